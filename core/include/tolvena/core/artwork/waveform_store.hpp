#pragma once
// Tracks' waveforms: each document is downloaded once from the wave host
// (without credentials) and kept as a small file in one directory of
// bounded size beside the artwork, the files used longest ago going first.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tolvena/core/playback/track_moments.hpp"
#include "tolvena/error.hpp"

namespace tolvena {

class Core;

namespace cache {
class CacheFiles;
}

class WaveformStore {
 public:
  // A document is a few kilobytes: this keeps a couple of thousand.
  static constexpr std::uintmax_t kCapBytes = 16ULL * 1024 * 1024;

  // Keeps its files in the "waveforms" folder of the core's cache folder (a
  // private temporary folder when none is known). Holds `core`.
  explicit WaveformStore(std::shared_ptr<Core> core, std::uintmax_t cap_bytes = kCapBytes);
  ~WaveformStore();
  WaveformStore(const WaveformStore&) = delete;
  WaveformStore& operator=(const WaveformStore&) = delete;

  // The waveform a track's `waveform_url` names, from the kept file or
  // downloaded and kept. On the core's workers. An empty address fails
  // (`other`); so does one that names no document. Download failures keep
  // their kind and status; a document that does not read fails (`parse`) and
  // is not kept.
  boost::asio::awaitable<Result<Shared<Waveform>>> load(std::string waveform_url);

  // The document's address: a JSON one as it is; an older track's PNG
  // ("https://wis.sndcdn.com/<key>_m.png") becomes the same key's document on
  // `wave_origin`; anything else has none.
  static std::optional<std::string> document_url(std::string_view waveform_url,
                                                 const std::string& wave_origin);

 private:
  std::shared_ptr<Core> core_;
  std::unique_ptr<cache::CacheFiles> files_;
};

}  // namespace tolvena
