/*
 * Renders a Path as text, joining names with dots and putting indices in brackets with no dot, so
 * a, 2, b becomes `a[2].b` and an empty path becomes `.`.
 */
#include "trackwire/json/path.hpp"

#include <fmt/format.h>

namespace trackwire::json {

std::string render_path(const Path& path) {
  if (path.empty()) return ".";
  std::string out;
  for (const auto& segment : path) {
    if (const auto* key = std::get_if<std::string>(&segment)) {
      if (!out.empty()) out += '.';
      out += *key;
    } else {
      out += fmt::format("[{}]", std::get<std::size_t>(segment));
    }
  }
  return out;
}

}  // namespace trackwire::json
