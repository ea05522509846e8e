#include "cache_files.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "tolvena/log.hpp"

namespace tolvena::cache {
namespace {

namespace fs = std::filesystem;

const auto& logger() {
  static const auto log = log::get("tolvena_core::cache");
  return log;
}

// 64-bit FNV-1a: a file name for a URL that stays the same across runs.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string stem_of(const std::string& url) {
  return fmt::format("{:016x}", fnv1a(url));
}

bool is_temporary(const fs::path& path) {
  return path.extension() == ".tmp";
}

}  // namespace

CacheFiles::CacheFiles(std::optional<fs::path> dir, std::uintmax_t cap_bytes,
                       std::vector<std::string> extensions, std::string name)
    : extensions_(std::move(extensions)),
      name_(std::move(name)),
      dir_(dir.value_or(fs::path())),
      make_temporary_(!dir),
      cap_bytes_(cap_bytes) {}

bool CacheFiles::have_folder() {
  if (std::exchange(make_temporary_, false)) {
    std::error_code ec;
    std::string pattern =
        (fs::temp_directory_path(ec) / fmt::format("tolvena-{}-XXXXXX", name_)).string();
    if (!ec && ::mkdtemp(pattern.data()) != nullptr) {
      dir_ = pattern;
      logger()->warn("no cache folder: {} kept in {}", name_, pattern);
    } else {
      // Every ask fails: the views show placeholders, the seek bar its plain form.
      logger()->warn("no cache folder: {} is not kept", name_);
    }
  }
  // Never a file relative to wherever the program was started.
  return dir_.is_absolute();
}

std::optional<fs::path> CacheFiles::find(const std::string& url) {
  const auto stem = stem_of(url);
  std::lock_guard lock(mutex_);
  if (!have_folder()) return std::nullopt;
  std::error_code ec;
  for (const auto& ext : extensions_) {
    auto kept = dir_ / (stem + ext);
    if (!fs::is_regular_file(kept, ec)) continue;
    // Used now: pruning takes the files used longest ago.
    fs::last_write_time(kept, fs::file_time_type::clock::now(), ec);
    return kept;
  }
  return std::nullopt;
}

Result<fs::path> CacheFiles::put(const std::string& url, std::string_view data,
                                 const std::string& extension) {
  const auto stem = stem_of(url);
  std::lock_guard lock(mutex_);
  if (!have_folder()) return fail("no folder to keep {} in", name_);
  const auto path = dir_ / (stem + extension);
  // Each write has a temporary file of its own (another process may write
  // the same URL), and the rename makes the file appear whole.
  static std::atomic<std::uint64_t> writes{0};
  const auto tmp = dir_ / fmt::format("{}.{}.{}.tmp", stem, ::getpid(), writes++);
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) return fail("cannot make {}: {}", dir_.string(), ec.message());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
      fs::remove(tmp, ec);
      return fail("cannot write {}", tmp.string());
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    const auto message = ec.message();
    fs::remove(tmp, ec);
    return fail("cannot keep {}: {}", path.string(), message);
  }
  if (!held_bytes_) {
    prune(path);  // counts what earlier runs left
  } else {
    *held_bytes_ += data.size();
    if (*held_bytes_ > cap_bytes_) prune(path);
  }
  return path;
}

void CacheFiles::prune(const fs::path& keep) {
  struct Entry {
    fs::path path;
    std::uintmax_t size;
    fs::file_time_type used;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir_, ec)) {
    // Another download's file, still being written, is left alone.
    if (!e.is_regular_file(ec) || is_temporary(e.path())) continue;
    const auto size = e.file_size(ec);
    if (ec) continue;
    const auto used = e.last_write_time(ec);
    if (ec) continue;
    entries.push_back({e.path(), size, used});
    total += size;
  }
  if (total > cap_bytes_) {
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const auto& e : entries) {
      if (total <= cap_bytes_) break;
      if (e.path == keep) continue;
      if (fs::remove(e.path, ec)) total -= e.size;
    }
  }
  held_bytes_ = total;
}

}  // namespace tolvena::cache
