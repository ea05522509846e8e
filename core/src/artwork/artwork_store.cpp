/*
 * Turns artwork URLs into local files. fetch queues each caller's callback under its URL, and only
 * the first caller for a URL spawns load, which resolves the file once and answers every queued
 * callback with the same result. file_for looks in the on-disk cache first; otherwise it downloads
 * the picture with a size cap and timeout, identifies its format from the leading bytes and keeps
 * it under that extension.
 */
#include "tolvena/core/artwork/artwork_store.hpp"

#include <chrono>
#include <exception>

#include "cache_files.hpp"
#include "public_download.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/log.hpp"

namespace tolvena {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kTimeout{20};
// No picture the service shows comes near this.
constexpr std::size_t kMaxBytes = 8 * 1024 * 1024;

const auto& logger() {
  static const auto log = log::get("tolvena_core::artwork");
  return log;
}

// ".jpg", ".png", ".gif" or ".webp" by the data's first bytes; nothing when
// they are of no image format kept here.
std::optional<std::string> image_extension(std::string_view data) {
  // True only when data holds magic at offset at; the size check keeps substr from throwing on
  // short data.
  auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return data.size() >= at + magic.size() && data.substr(at, magic.size()) == magic;
  };
  if (starts("\xFF\xD8\xFF")) return ".jpg";
  if (starts("\x89PNG\r\n\x1A\n")) return ".png";
  if (starts("GIF87a") || starts("GIF89a")) return ".gif";
  // WebP has "RIFF" at offset 0 and "WEBP" at offset 8; bytes 4 to 7 are not checked.
  if (starts("RIFF") && starts("WEBP", 8)) return ".webp";
  return std::nullopt;
}

}  // namespace

std::shared_ptr<ArtworkStore> ArtworkStore::create(std::shared_ptr<Core> core,
                                                   std::uintmax_t cap_bytes) {
  const auto& cache = core->cache_dir();
  if (cache) {
    // Earlier versions kept pictures in a folder of their own; nothing reads it now.
    core->write_files([old = *cache / "images"] {
      std::error_code ec;
      fs::remove_all(old, ec);
    });
  }
  // A shared_ptr is required because fetch calls shared_from_this to keep the store alive while
  // load runs.
  return std::shared_ptr<ArtworkStore>(new ArtworkStore(std::move(core), cap_bytes));
}

ArtworkStore::ArtworkStore(std::shared_ptr<Core> core, std::uintmax_t cap_bytes)
    : core_(std::move(core)),
      files_(std::make_unique<cache::CacheFiles>(
          core_->cache_dir() ? std::optional(*core_->cache_dir() / "artwork") : std::nullopt,
          cap_bytes, std::vector<std::string>{".jpg", ".png", ".gif", ".webp"}, "artwork")) {}

ArtworkStore::~ArtworkStore() = default;

void ArtworkStore::fetch(std::string url, Done done) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    auto& waiting = waiting_[url];
    // A fetch for a URL already loading only joins the queue: three fetches before load finishes
    // mean one download and three callbacks.
    first = waiting.empty();
    waiting.push_back(std::move(done));
  }
  if (first) core_->spawn(load(shared_from_this(), std::move(url)));
}

boost::asio::awaitable<void> ArtworkStore::load(std::shared_ptr<ArtworkStore> self,
                                                std::string url) {
  Result<fs::path> file = std::unexpected(Error("artwork not loaded"));
  try {
    file = co_await self->file_for(url);
  } catch (const std::exception& e) {
    // Whatever went wrong, every asker hears of it.
    file = fail("artwork {}: {}", url, e.what());
  }
  if (!file) logger()->debug("{}", file.error().chain());
  std::vector<Done> waiting;
  {
    std::lock_guard lock(self->mutex_);
    auto it = self->waiting_.find(url);
    // The entry exists because the first fetch made it. Erasing it before the callbacks run lets a
    // fetch made from a callback start a fresh load.
    waiting = std::move(it->second);
    self->waiting_.erase(it);
  }
  // Callbacks run with the mutex released.
  for (auto& done : waiting) done(file);
}

boost::asio::awaitable<Result<fs::path>> ArtworkStore::file_for(const std::string& url) {
  const auto context = "artwork " + url;
  if (!cache::is_web_address(url))
    co_return std::unexpected(Error(context + ": not a web address"));
  if (auto kept = files_->find(url)) co_return *kept;
  // Named, not braced in the call: GCC 12 may destroy temporaries of a
  // co_await expression twice.
  cache::PublicDownload download{
      .url = url, .accept = "image/*", .max_bytes = kMaxBytes, .timeout = kTimeout};
  auto image = co_await cache::download_public(*core_, std::move(download), context);
  if (!image) co_return std::unexpected(std::move(image).error());
  auto ext = image_extension(*image);
  // Downloaded data with no recognised image header is refused as a parse error and never written.
  if (!ext) co_return std::unexpected(Error(context + ": not an image", ErrorKind::parse));
  auto kept = files_->put(url, *image, *ext);
  if (!kept) co_return std::unexpected(std::move(kept).error().wrap(context));
  co_return *kept;
}

}  // namespace tolvena
