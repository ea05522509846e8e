#pragma once
// Finds places in JSON text. Used when something has gone wrong, to turn a
// path into an offset (tolvena::position_suffix makes that a line and column)
// and an offset into a path, so the fast path never tracks positions; and to
// find repeated member names, which a parsed value hides.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "trackwire/json/path.hpp"

namespace trackwire::json {

// The offset of the last character of the value at `path` in `text`, which
// must be well-formed JSON. For a repeated member name the last one counts,
// as it does in a parsed value.
std::optional<std::size_t> value_end(std::string_view text, const Path& path);

// The path of the value being read at `offset` in a text whose prefix up to
// `offset` is well-formed (where a parser stopped on an error).
Path path_at(std::string_view text, std::size_t offset);

// A member name given twice within one object. A parsed object keeps only
// the last of them, so a reader that must refuse repeats looks at the text.
struct RepeatedMember {
  std::string name;    // unescaped: "u\u0072l" repeats "url"
  std::size_t offset;  // the closing quote of the second occurrence
  Path path;           // of the object that holds it
  friend bool operator==(const RepeatedMember&, const RepeatedMember&) = default;
};

// Which repeats count; by default every name in every object.
struct RepeatFilter {
  bool root_only = false;                // only the members of the root object
  std::optional<std::string_view> name;  // only this member name
};

// The first repeat in `text` (well-formed JSON), in the order of the second
// occurrences. Names of sibling objects never repeat each other.
std::optional<RepeatedMember> repeated_member(std::string_view text,
                                              const RepeatFilter& filter = {});

}  // namespace trackwire::json
