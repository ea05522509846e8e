#pragma once
// The shortest edit script between two lists of track ids (Myers' algorithm,
// after trimming the common head and tail), so that a list model can announce
// a refresh as the rows inserted and removed instead of a reset. Ids may
// repeat: a playlist can list a track twice.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tolvena::app {

struct Edit {
  enum class Kind { keep, remove, insert };
  Kind kind;
  std::size_t count;
  friend bool operator==(const Edit&, const Edit&) = default;
};

// Runs of kept, removed and inserted entries that turn `from` into `to`, in
// list order, with no two neighbouring runs of one kind. Nothing when more
// than `max_edits` removals and insertions would be needed: the caller then
// replaces the list wholesale.
std::optional<std::vector<Edit>> diff_ids(std::span<const std::uint64_t> from,
                                          std::span<const std::uint64_t> to, std::size_t max_edits);

}  // namespace tolvena::app
