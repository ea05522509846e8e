#pragma once
// Finds places in JSON text. Used only when something has gone wrong, to turn
// a path into an offset (tolvena::position_suffix makes that a line and
// column) and an offset into a path, so the fast path never tracks positions.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "path.hpp"

namespace trackwire::detail {

// The offset of the last character of the value at `path` in `text`, which
// must be well-formed JSON. For a repeated member name the last one counts,
// as it does in a parsed value.
std::optional<std::size_t> value_end(std::string_view text, const Path& path);

// The path of the value being read at `offset` in a text whose prefix up to
// `offset` is well-formed (where a parser stopped on an error).
Path path_at(std::string_view text, std::size_t offset);

// The offset of the closing quote of the second occurrence of the member
// `name` in the root object of `text` (well-formed JSON), if it repeats.
std::optional<std::size_t> repeated_root_member(std::string_view text, std::string_view name);

}  // namespace trackwire::detail
