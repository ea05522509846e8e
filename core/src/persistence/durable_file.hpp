#pragma once
// The file-system steps of an atomic, durable replace: write a sibling and
// flush it to disk, rename it over the target, then flush the directory so
// the rename itself survives a power loss. Without the first flush some file
// systems (ext4 with delayed allocation, XFS) can commit the rename before the
// data and leave an empty target after a crash.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tolvena::persistence {

// Creates or truncates `path`, writes all of `bytes` and flushes them to disk.
std::error_code write_synced(const std::filesystem::path& path, std::string_view bytes);

// Flushes the entries of `dir` (a rename done in it) to disk.
std::error_code sync_directory(const std::filesystem::path& dir);

}  // namespace tolvena::persistence
