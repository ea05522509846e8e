#include "tolvena/core/persistence/config_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tolvena::persistence {
namespace {

constexpr const char* kAppDir = "tolvena";

std::optional<std::filesystem::path> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

// The account's home from the password database, for sessions without $HOME.
std::optional<std::filesystem::path> passwd_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> config_dir() {
  // The XDG base directory rules ignore a relative value.
  if (auto xdg = non_empty_env("XDG_CONFIG_HOME"); xdg && xdg->is_absolute()) {
    return *xdg / kAppDir;
  }
  auto home = non_empty_env("HOME");
  if (!home) home = passwd_home();
  if (!home) return std::nullopt;
  return *home / ".config" / kAppDir;
}

}  // namespace tolvena::persistence
