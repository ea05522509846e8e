#pragma once
// What the process decides before Qt starts: "--version", and whether there is
// a display to open a window on.

#include <optional>
#include <string>

namespace tolvena::app {

// True when any argument after the program name is exactly "--version".
bool wants_version(int argc, const char* const* argv);

// The one line to print when there is no display to show a window on
// (neither DISPLAY nor WAYLAND_DISPLAY, and no platform chosen through
// QT_QPA_PLATFORM: `Environment::display_named`); nothing when there is one.
std::optional<std::string> missing_display_message(bool display_named);

}  // namespace tolvena::app
