/*
 * Startup decisions made from plain arguments: finding "--version", wording the no-display message
 * and picking the link arguments.
 */
#include "process_entry.hpp"

#include <string_view>

namespace tolvena::app {

bool wants_version(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") return true;
  }
  return false;
}

std::optional<std::string> missing_display_message(bool display_named) {
  // A platform chosen by hand (offscreen, vnc, eglfs) needs no display server.
  if (display_named) return std::nullopt;
  return "tolvena: no display to show a window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
         "start it from a desktop session";
}

// Skips arguments[0] and empty strings; "-x" counts as an option until "--". For example
// {"prog","-v","a","--","-b"} gives {"a","-b"}.
std::vector<std::string> links_given(const std::vector<std::string>& arguments) {
  std::vector<std::string> links;
  bool options = true;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (options && a == "--") {
      options = false;
    } else if (!a.empty() && !(options && a.starts_with('-'))) {
      links.push_back(a);
    }
  }
  return links;
}

}  // namespace tolvena::app
