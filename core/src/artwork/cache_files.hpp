#pragma once
// A cache directory on disk (the artwork's, the waveforms'): one file per
// URL, named by a stable hash of the URL and an extension that says what it
// holds, kept within a size cap by removing the files used longest ago (a
// file's modification time is its last use). Blocking file work: called on
// the core's workers only.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/error.hpp"

namespace tolvena::cache {

class CacheFiles {
 public:
  // Files end in one of `extensions` (".jpg", ".json"). Without a folder (no
  // cache folder known) a private temporary one named after `name` is made
  // on first use.
  CacheFiles(std::optional<std::filesystem::path> dir, std::uintmax_t cap_bytes,
             std::vector<std::string> extensions, std::string name);

  // The file kept for `url`, marked used now; nothing when none is kept.
  std::optional<std::filesystem::path> find(const std::string& url);
  // Keeps `data` as the file for `url`, ending in `extension` (one of the
  // cache's), and makes room for it. A failed write, or a directory that is
  // not absolute, is `other`.
  Result<std::filesystem::path> put(const std::string& url, std::string_view data,
                                    const std::string& extension);

 private:
  void prune(const std::filesystem::path& keep);
  // The folder, made up first when none was given; false when there is none
  // to be had. With mutex_ held.
  bool have_folder();

  std::vector<std::string> extensions_;
  std::string name_;
  std::filesystem::path dir_;  // guarded by mutex_
  bool make_temporary_;        // guarded by mutex_
  std::uintmax_t cap_bytes_;
  std::mutex mutex_;  // one caller at a time reads or changes the directory
  // What the directory holds, counted on the first write and kept since, so
  // that a write lists the directory only when the cap is passed.
  std::optional<std::uintmax_t> held_bytes_;
};

}  // namespace tolvena::cache
