#include "tolvena/environment.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace tolvena {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAppDir = "tolvena";

std::optional<std::string> raw(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> non_empty(const char* name) {
  auto value = raw(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> absolute(const std::optional<std::string>& value) {
  if (!value || !value->starts_with('/')) return std::nullopt;
  return value;
}

bool equals(const char* name, std::string_view wanted) {
  const auto value = raw(name);
  return value && *value == wanted;
}

// The account's home from the password database, for sessions without $HOME.
std::optional<std::string> passwd_home() {
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

// The three folders keep the rules each had when it was resolved on its own,
// so that files already stored are still found.
std::optional<fs::path> resolve_config(const std::optional<std::string>& home) {
  // The XDG base directory rules ignore a relative value.
  if (auto xdg = absolute(non_empty("XDG_CONFIG_HOME"))) return fs::path(*xdg) / kAppDir;
  auto base = home ? home : passwd_home();
  if (!base) return std::nullopt;
  return fs::path(*base) / ".config" / kAppDir;
}

std::optional<fs::path> resolve_data(const std::optional<std::string>& home) {
  if (auto xdg = absolute(raw("XDG_DATA_HOME"))) return fs::path(*xdg) / kAppDir;
  auto base = absolute(home);
  if (!base) base = absolute(passwd_home());
  if (!base) return std::nullopt;
  return fs::path(*base) / ".local" / "share" / kAppDir;
}

std::optional<fs::path> resolve_cache(const std::optional<std::string>& home) {
  if (auto xdg = absolute(raw("XDG_CACHE_HOME"))) return fs::path(*xdg) / kAppDir;
  if (auto base = absolute(home)) return fs::path(*base) / ".cache" / kAppDir;
  return std::nullopt;
}

}  // namespace

Environment Environment::read() {
  Environment env;
  const auto home = non_empty("HOME");
  env.config_dir = resolve_config(home);
  env.data_dir = resolve_data(home);
  env.cache_dir = resolve_cache(home);
  if (home) env.home = fs::path(*home);

  env.api_base = non_empty("TOLVENA_API_BASE");
  env.web_origin = non_empty("TOLVENA_WEB_ORIGIN");
  env.asset_origin = non_empty("TOLVENA_ASSET_ORIGIN");
  env.wave_origin = non_empty("TOLVENA_WAVE_ORIGIN");
  env.ca_bundle = non_empty("TOLVENA_CA_BUNDLE");
  env.update_url = raw("TOLVENA_UPDATE_URL");
  env.log_filter = raw("TOLVENA_LOG");
  env.audio_sink = non_empty("TOLVENA_AUDIO_SINK");
  env.color_scheme = non_empty("TOLVENA_COLOR_SCHEME");
  env.request_delay_ms = raw("TRACKWIRE_REQUEST_DELAY_MS");
  env.chromium_flags = raw("QTWEBENGINE_CHROMIUM_FLAGS");

  env.secrets_in_files_only = equals("TOLVENA_SECRET_STORE", "file");
  env.notify = !equals("TOLVENA_NOTIFY", "0");
  env.idle_inhibit = !equals("TOLVENA_IDLE_INHIBIT", "0");
  env.frame_times = equals("TOLVENA_FRAME_TIMES", "1");
  env.display_named =
      non_empty("DISPLAY") || non_empty("WAYLAND_DISPLAY") || non_empty("QT_QPA_PLATFORM");
  env.gst_debug_set = raw("GST_DEBUG").has_value();
  return env;
}

}  // namespace tolvena
