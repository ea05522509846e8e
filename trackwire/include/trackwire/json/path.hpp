#pragma once
// Where a value sits in a JSON document: member names and array positions
// from the root. Rendered as "collection[3].track.media"; the root is ".".

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace trackwire::json {

using PathSegment = std::variant<std::string, std::size_t>;  // member name or array position
using Path = std::vector<PathSegment>;

std::string render_path(const Path& path);

}  // namespace trackwire::json
