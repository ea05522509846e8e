#pragma once
// The one application id: it names the desktop file, the icon, the D-Bus name
// of the single instance and the media player's desktop entry.

namespace tolvena::app {

inline constexpr const char* kAppId = "io.vardell.Tolvena";
inline constexpr const char* kAppObjectPath = "/io/vardell/Tolvena";
inline constexpr const char* kAppName = "tolvena";

}  // namespace tolvena::app
