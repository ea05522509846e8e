// The platform factories for Linux.
#include "tolvena/pal/factories.hpp"

#include "desktop/queued_calls.hpp"
#include "tolvena/platform/desktop_idle_inhibitor.hpp"
#include "tolvena/platform/desktop_notifications.hpp"
#include "tolvena/platform/gstreamer_backend.hpp"
#include "tolvena/platform/linux_keychain.hpp"
#include "tolvena/platform/mpris_now_playing.hpp"
#include "tolvena/platform/secret_service_store.hpp"

namespace tolvena {
namespace {

// A primary store that holds nothing and takes nothing, so that every secret
// goes to the private files: for a demo or a test that must not touch the
// user's real keyring.
class NoSecretStore final : public platform::SecretStore {
 public:
  platform::SecretRead read(const std::string&, const std::string&) override {
    return platform::SecretRead::missing();
  }
  bool write(const std::string&, const std::string&, const std::string&) override { return false; }
  void remove(const std::string&, const std::string&) override {}
};

}  // namespace

std::shared_ptr<PlayerBackend> make_player_backend(const Environment& env) {
  return platform::GStreamerBackend::create(
      {.audio_sink = env.audio_sink, .ca_file = env.ca_bundle, .gst_debug_set = env.gst_debug_set});
}

std::shared_ptr<NowPlayingBackend> make_now_playing() {
  return platform::MprisNowPlaying::create();
}

std::shared_ptr<KeychainBackend> make_keychain_backend(const Environment& env) {
  std::unique_ptr<platform::SecretStore> primary;
  if (env.secrets_in_files_only) {
    primary = std::make_unique<NoSecretStore>();
  } else {
    primary = std::make_unique<platform::SecretServiceStore>();
  }
  return std::make_shared<platform::LinuxKeychain>(std::move(primary),
                                                   platform::FileKeychain(env.data_dir));
}

std::shared_ptr<Notifications> make_notifications() {
  return std::make_shared<platform::QueuedNotifications>(
      std::make_shared<platform::DesktopNotifications>(), platform::desktop_calls_thread());
}

std::shared_ptr<IdleInhibitor> make_idle_inhibitor() {
  return std::make_shared<platform::QueuedIdleInhibitor>(
      std::make_shared<platform::DesktopIdleInhibitor>(), platform::desktop_calls_thread());
}

}  // namespace tolvena
