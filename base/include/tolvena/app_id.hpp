#pragma once
// The one application id: it names the D-Bus name of the single instance and
// the media player's desktop entry, and (CMake reads it from this line) the
// desktop file, the icon and the AppStream metadata. The object path follows.

#include <array>
#include <cstddef>

namespace tolvena {

inline constexpr char kAppId[] = "io.vardell.Tolvena";

namespace detail {
// "/io/vardell/Tolvena" from "io.vardell.Tolvena", at compile time.
template <std::size_t N>
constexpr std::array<char, N + 1> object_path_of(const char (&id)[N]) {
  std::array<char, N + 1> path{};
  path[0] = '/';
  for (std::size_t i = 0; i + 1 < N; ++i) path[i + 1] = id[i] == '.' ? '/' : id[i];
  return path;
}
inline constexpr auto kAppObjectPathChars = object_path_of(kAppId);
}  // namespace detail

inline constexpr const char* kAppObjectPath = detail::kAppObjectPathChars.data();
// The program's name: its executable, and how it names itself to the desktop.
inline constexpr const char* kAppName = "tolvena";
// As a person reads it.
inline constexpr const char* kAppDisplayName = "Tolvena";

}  // namespace tolvena
