#pragma once
// What the process decides before Qt starts: "--version", whether there is
// a display to open a window on, and the links it was given to open.

#include <optional>
#include <string>
#include <vector>

namespace tolvena::app {

// True when any argument after the program name is exactly "--version".
bool wants_version(int argc, const char* const* argv);

// The one line to print when there is no display to show a window on
// (neither DISPLAY nor WAYLAND_DISPLAY, and no platform chosen through
// QT_QPA_PLATFORM: `Environment::display_named`); nothing when there is one.
std::optional<std::string> missing_display_message(bool display_named);

// The arguments after the program name that are not options: the links to
// open (the desktop entry's "%U"). After "--" every argument is one.
std::vector<std::string> links_given(const std::vector<std::string>& arguments);

}  // namespace tolvena::app
