#pragma once
// Artwork for the now-playing display, kept as local files so that desktop
// shells can show it through a file:// URL.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tolvena::platform {

// `$XDG_CACHE_HOME/tolvena/artwork`, or `~/.cache/tolvena/artwork`; nothing when
// neither can be found.
std::optional<std::filesystem::path> artwork_cache_dir();

// What the artwork cache may hold on disk; the images used longest ago go
// first when a new one would pass it.
inline constexpr std::uintmax_t kArtworkCacheCapBytes = 64ULL * 1024 * 1024;

// The cached file for `url`, downloading it first when it is not cached yet.
// Blocks; nothing when it cannot be fetched or is not an image. Call it off the
// threads that must stay responsive.
std::optional<std::filesystem::path> fetch_artwork(
    const std::string& url, const std::filesystem::path& cache_dir,
    std::uintmax_t cap_bytes = kArtworkCacheCapBytes);

}  // namespace tolvena::platform
