#pragma once
// The artwork directory on disk: one image file per URL, named by a stable
// hash of the URL and the image's own format, kept within a size cap by
// removing the files used longest ago (a file's modification time is its
// last use). Blocking file work: called on the core's workers only.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tolvena/error.hpp"

namespace tolvena::artwork {

// ".jpg", ".png", ".gif" or ".webp" by the data's first bytes; nothing when
// they are of no image format kept here.
std::optional<std::string> image_extension(std::string_view data);

class ArtworkFiles {
 public:
  // Without a folder (no cache folder known) a private temporary one is made
  // on first use.
  ArtworkFiles(std::optional<std::filesystem::path> dir, std::uintmax_t cap_bytes);

  // The file kept for `url`, marked used now; nothing when none is kept.
  std::optional<std::filesystem::path> find(const std::string& url);
  // Keeps `image` as the file for `url` and makes room for it. An image of
  // no known format is refused (`parse`); a failed write, or a directory
  // that is not absolute, is `other`.
  Result<std::filesystem::path> put(const std::string& url, std::string_view image);

 private:
  void prune(const std::filesystem::path& keep);
  // The folder, made up first when none was given; false when there is none
  // to be had. With mutex_ held.
  bool have_folder();

  std::filesystem::path dir_;  // guarded by mutex_
  bool make_temporary_;        // guarded by mutex_
  std::uintmax_t cap_bytes_;
  std::mutex mutex_;  // one caller at a time reads or changes the directory
  // What the directory holds, counted on the first write and kept since, so
  // that a write lists the directory only when the cap is passed.
  std::optional<std::uintmax_t> held_bytes_;
};

}  // namespace tolvena::artwork
