#include "tolvena/core/artwork/artwork_store.hpp"

#include <chrono>
#include <exception>

#include "artwork_files.hpp"
#include "tolvena/ascii.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/log.hpp"
#include "tolvena/user_agent.hpp"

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

// Only the web's addresses: never a local file or another of libcurl's schemes.
bool is_web_address(std::string_view url) {
  for (std::string_view scheme : {"https://", "http://"}) {
    if (url.size() > scheme.size() && ascii::iequals(url.substr(0, scheme.size()), scheme) &&
        url[scheme.size()] != '/') {
      return true;
    }
  }
  return false;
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
  return std::shared_ptr<ArtworkStore>(new ArtworkStore(std::move(core), cap_bytes));
}

ArtworkStore::ArtworkStore(std::shared_ptr<Core> core, std::uintmax_t cap_bytes)
    : core_(std::move(core)),
      files_(std::make_unique<artwork::ArtworkFiles>(
          core_->cache_dir() ? std::optional(*core_->cache_dir() / "artwork") : std::nullopt,
          cap_bytes)) {}

ArtworkStore::~ArtworkStore() = default;

void ArtworkStore::fetch(std::string url, Done done) {
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    auto& waiting = waiting_[url];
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
    waiting = std::move(it->second);
    self->waiting_.erase(it);
  }
  for (auto& done : waiting) done(file);
}

boost::asio::awaitable<Result<fs::path>> ArtworkStore::file_for(const std::string& url) {
  const auto context = "artwork " + url;
  if (!is_web_address(url)) co_return std::unexpected(Error(context + ": not a web address"));
  if (auto kept = files_->find(url)) co_return *kept;

  trackwire::http::Request request;
  request.url = url;
  request.headers = {{"Accept", "image/*"}};
  request.user_agent = kBrowserUserAgent;
  request.total_timeout = kTimeout;
  // Pictures are served from a CDN that may redirect. No credentials go
  // along: the request carries no Authorization header and no cookie jar.
  request.follow_redirects = true;
  auto outcome = co_await core_->engine()->perform(std::move(request), nullptr);
  if (!outcome) co_return std::unexpected(std::move(outcome).error().wrap(context));
  if (outcome->status < 200 || outcome->status > 299) {
    co_return std::unexpected(
        trackwire::status_failure(outcome->status, outcome->reason).wrap(context));
  }
  if (outcome->body.size() > kMaxBytes) {
    co_return std::unexpected(
        Error(fmt::format("{}: {} bytes, more than a picture", context, outcome->body.size()),
              ErrorKind::parse));
  }
  auto kept = files_->put(url, outcome->body);
  if (!kept) co_return std::unexpected(std::move(kept).error().wrap(context));
  co_return *kept;
}

}  // namespace tolvena
