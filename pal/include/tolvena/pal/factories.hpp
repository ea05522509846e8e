#pragma once
// The platform factories. They are declared here and defined by whichever
// platform library the program links: the Linux platform for the application,
// the in-memory test platform for the core's tests.

#include <memory>

#include "tolvena/pal/idle_inhibitor.hpp"
#include "tolvena/pal/keychain_backend.hpp"
#include "tolvena/pal/notifications.hpp"
#include "tolvena/pal/now_playing_backend.hpp"
#include "tolvena/pal/player_backend.hpp"

namespace tolvena {

std::shared_ptr<PlayerBackend> make_player_backend();
// Registers the media-control handlers at once.
std::shared_ptr<NowPlayingBackend> make_now_playing();
// A fresh instance each call; instances share only the stores themselves.
std::shared_ptr<KeychainBackend> make_keychain_backend();
std::shared_ptr<Notifications> make_notifications();
std::shared_ptr<IdleInhibitor> make_idle_inhibitor();

}  // namespace tolvena
