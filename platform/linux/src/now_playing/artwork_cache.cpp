#include "now_playing/artwork_cache.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "tolvena/log.hpp"

namespace tolvena::platform {
namespace {

constexpr const char* kTarget = "tolvena_platform_linux::now_playing";
constexpr std::size_t kMaxBytes = 8 * 1024 * 1024;
constexpr long kTimeoutS = 20;

// 64-bit FNV-1a: a stable file name for a URL across runs.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The file extension for the image's own format, from its first bytes.
std::optional<std::string> image_extension(const std::string& data) {
  auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return data.size() >= at + magic.size() && data.compare(at, magic.size(), magic) == 0;
  };
  if (starts("\xFF\xD8\xFF")) return ".jpg";
  if (starts("\x89PNG\r\n\x1A\n")) return ".png";
  if (starts("GIF87a") || starts("GIF89a")) return ".gif";
  if (starts("RIFF") && starts("WEBP", 8)) return ".webp";
  return std::nullopt;
}

std::size_t append(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  if (body->size() + size * count > kMaxBytes) return 0;  // aborts the transfer
  body->append(data, size * count);
  return size * count;
}

std::optional<std::string> download(const std::string& url) {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::nullopt;
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTimeoutS);
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  // The stand-in service signs its artwork host with its own certificate.
  if (const char* ca = std::getenv("TOLVENA_CA_BUNDLE")) {
    curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca);
  }
  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK) {
    log::get(kTarget)->debug("artwork {}: {}", url, curl_easy_strerror(code));
    return std::nullopt;
  }
  return body;
}

// Removes the images used longest ago until the cache holds at most
// `cap_bytes`; `keep` stays whatever its age. Files of other downloads still
// being written (".tmp") are left alone.
void prune(const std::filesystem::path& dir, std::uintmax_t cap_bytes,
           const std::filesystem::path& keep) {
  struct Entry {
    std::filesystem::path path;
    std::uintmax_t size;
    std::filesystem::file_time_type used;
  };
  std::vector<Entry> entries;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec) || e.path().extension() == ".tmp") continue;
    const auto size = e.file_size(ec);
    if (ec) continue;
    entries.push_back({e.path(), size, e.last_write_time(ec)});
    total += size;
  }
  if (total <= cap_bytes) return;
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.used < b.used; });
  for (const auto& e : entries) {
    if (total <= cap_bytes) break;
    if (e.path == keep) continue;
    if (std::filesystem::remove(e.path, ec)) total -= e.size;
  }
}

}  // namespace

std::optional<std::filesystem::path> artwork_cache_dir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "tolvena" / "artwork";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".cache" / "tolvena" / "artwork";
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> fetch_artwork(const std::string& url,
                                                   const std::filesystem::path& cache_dir,
                                                   std::uintmax_t cap_bytes) {
  const auto stem = fmt::format("{:016x}", fnv1a(url));
  std::error_code ec;
  for (const char* ext : {".jpg", ".png", ".gif", ".webp"}) {
    auto cached = cache_dir / (stem + ext);
    if (std::filesystem::is_regular_file(cached, ec)) {
      // Used now: the pruning takes the images used longest ago.
      std::filesystem::last_write_time(cached, std::filesystem::file_time_type::clock::now(), ec);
      return cached;
    }
  }
  auto body = download(url);
  if (!body) return std::nullopt;
  auto ext = image_extension(*body);
  if (!ext) {
    log::get(kTarget)->debug("artwork {}: not an image", url);
    return std::nullopt;
  }
  std::filesystem::create_directories(cache_dir, ec);
  const auto path = cache_dir / (stem + *ext);
  // Each download writes its own temporary file, so parallel loads of one URL
  // cannot interleave; the rename makes the file appear whole.
  const auto tmp =
      cache_dir / fmt::format("{}.{}.{}.tmp", stem, ::getpid(),
                              std::hash<std::thread::id>{}(std::this_thread::get_id()));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(body->data(), static_cast<std::streamsize>(body->size()));
    if (!out) {
      log::get(kTarget)->debug("artwork cache write({}) failed", tmp.string());
      std::filesystem::remove(tmp, ec);
      return std::nullopt;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    log::get(kTarget)->debug("artwork cache rename({}): {}", path.string(), ec.message());
    std::filesystem::remove(tmp, ec);
    return std::nullopt;
  }
  prune(cache_dir, cap_bytes, path);
  return path;
}

}  // namespace tolvena::platform
