#pragma once
// The platform factories. They are declared here and defined by whichever
// platform library the program links: the Linux platform for the application,
// the in-memory test platform for the core's tests.

#include <memory>

#include "tolvena/environment.hpp"
#include "tolvena/pal/idle_inhibitor.hpp"
#include "tolvena/pal/keychain_backend.hpp"
#include "tolvena/pal/notifications.hpp"
#include "tolvena/pal/now_playing_backend.hpp"
#include "tolvena/pal/player_backend.hpp"

namespace tolvena {

// The audio sink and the media's extra authorities as `env` names them.
std::shared_ptr<PlayerBackend> make_player_backend(const Environment& env);
// Registers the media-control handlers at once.
std::shared_ptr<NowPlayingBackend> make_now_playing();
// A fresh instance each call; instances share only the stores themselves.
// `env` chooses the stores and where the private files live.
std::shared_ptr<KeychainBackend> make_keychain_backend(const Environment& env);
std::shared_ptr<Notifications> make_notifications();
std::shared_ptr<IdleInhibitor> make_idle_inhibitor();

}  // namespace tolvena
