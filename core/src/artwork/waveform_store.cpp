/*
 * Loads a track's waveform. The waveform address is first turned into the address of a JSON
 * document. A readable, parseable copy kept in the disk cache is used when there is one; otherwise
 * the document is downloaded from the public hosts, parsed and written back. The cache sits in a
 * "waveforms" folder under the core's cache directory, or in a temporary one when the core has
 * none, and holds .json files. A failed cache write is only logged.
 */
#include "tolvena/core/artwork/waveform_store.hpp"

#include <fstream>
#include <iterator>

#include "cache_files.hpp"
#include "public_download.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/log.hpp"

namespace tolvena {
namespace {

namespace fs = std::filesystem;

// A document of the service's is under 10 KB; this leaves room for a few times its width.
constexpr std::size_t kMaxBytes = 256 * 1024;

const auto& logger() {
  static const auto log = log::get("tolvena_core::waveform");
  return log;
}

// Cuts at the first '?' or '#'. When there is neither, npos keeps the whole string.
std::string_view without_query(std::string_view url) {
  return url.substr(0, url.find_first_of("?#"));
}

// Reading to the end sets eof and fail but not bad, so only a real read error or an unopenable
// file gives nothing.
std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

}  // namespace

WaveformStore::WaveformStore(std::shared_ptr<Core> core, std::uintmax_t cap_bytes)
    : core_(std::move(core)),
      files_(std::make_unique<cache::CacheFiles>(
          core_->cache_dir() ? std::optional(*core_->cache_dir() / "waveforms") : std::nullopt,
          cap_bytes, std::vector<std::string>{".json"}, "waveforms")) {}

WaveformStore::~WaveformStore() = default;

std::optional<std::string> WaveformStore::document_url(std::string_view waveform_url,
                                                       const std::string& wave_origin) {
  const std::string_view path = without_query(waveform_url);
  if (!cache::is_web_address(path)) return std::nullopt;
  // A .json address is kept whole, query included.
  if (path.ends_with(".json")) return std::string(waveform_url);
  if (!path.ends_with(".png")) return std::nullopt;
  const auto slash = path.rfind('/');
  const std::string_view name = path.substr(slash + 1);
  const std::string_view key = name.substr(0, name.size() - 4);
  if (key.empty() || slash < path.find("://") + 3) return std::nullopt;
  return wave_origin + "/" + std::string(key) + ".json";
}

boost::asio::awaitable<Result<Shared<Waveform>>> WaveformStore::load(std::string waveform_url) {
  const std::string context = "waveform " + waveform_url;
  auto url = document_url(waveform_url, core_->hosts().wave_origin);
  if (!url) co_return std::unexpected(Error(context + ": no waveform document named"));
  // find marks the file as used now. An unreadable or unparseable file falls through to a fresh
  // download.
  if (auto kept = files_->find(*url)) {
    if (auto text = read_file(*kept)) {
      if (auto waveform = waveform_from_json(*text))
        co_return Shared<Waveform>(std::move(*waveform));
    }
    // Damaged on disk: fetched again, and the good copy replaces it.
    logger()->debug("{}: the kept file {} does not read", context, kept->string());
  }
  // Named, not braced in the call: GCC 12 may destroy temporaries of a
  // co_await expression twice.
  cache::PublicDownload download{.url = *url, .accept = "application/json", .max_bytes = kMaxBytes};
  auto body = co_await cache::download_public(*core_, std::move(download), context);
  if (!body) co_return std::unexpected(std::move(body).error());
  // Parsing happens before the cache write, so a body that does not parse is never kept.
  auto waveform = waveform_from_json(*body);
  if (!waveform) co_return std::unexpected(std::move(waveform).error().wrap(context));
  if (auto kept = files_->put(*url, *body, ".json"); !kept) {
    // Shown all the same; only the next play downloads it again.
    logger()->debug("{}", kept.error().wrap(context).chain());
  }
  co_return Shared<Waveform>(std::move(*waveform));
}

}  // namespace tolvena
