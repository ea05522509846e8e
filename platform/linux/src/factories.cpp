// The platform factories for Linux.
#include "tolvena/pal/factories.hpp"

#include "tolvena/platform/desktop_notifications.hpp"
#include "tolvena/platform/gstreamer_backend.hpp"
#include "tolvena/platform/linux_keychain.hpp"
#include "tolvena/platform/mpris_now_playing.hpp"
#include "tolvena/platform/secret_service_store.hpp"

namespace tolvena {

std::shared_ptr<PlayerBackend> make_player_backend() {
  return platform::GStreamerBackend::create();
}

std::shared_ptr<NowPlayingBackend> make_now_playing() {
  return platform::MprisNowPlaying::create();
}

std::shared_ptr<KeychainBackend> make_keychain_backend() {
  return std::make_shared<platform::LinuxKeychain>(std::make_unique<platform::SecretServiceStore>(),
                                                   platform::FileKeychain());
}

std::shared_ptr<Notifications> make_notifications() {
  return std::make_shared<platform::DesktopNotifications>();
}

}  // namespace tolvena
