#pragma once
// One way the service offers a track's audio ("media"."transcodings"), and the
// answer to resolving one into a stream URL.

#include <cstdint>
#include <string>
#include <string_view>

#include "tolvena/error.hpp"

namespace trackwire {

struct TranscodingFormat {
  std::string protocol;   // "progressive", "hls", or e.g. "ctr-encrypted-hls"
  std::string mime_type;  // e.g. audio/mp4; codecs="mp4a.40.2"
  friend bool operator==(const TranscodingFormat&, const TranscodingFormat&) = default;
};

struct Transcoding {
  std::string url;  // resolves to the real stream URL
  std::string preset;
  std::uint64_t duration_ms = 0;
  bool snipped = false;  // a preview excerpt rather than the whole track
  TranscodingFormat format;
  std::string quality;
  bool is_legacy_transcoding = false;
  friend bool operator==(const Transcoding&, const Transcoding&) = default;
};

// Reads the answer to a transcoding URL, {"url": "<signed stream URL>", ...},
// and returns the "url". Errors are the parser's texts, with line and column:
// "missing field `url`", "duplicate field `url`", a wrong type or a syntax error.
tolvena::Result<std::string> parse_transcoding_response(std::string_view body);

}  // namespace trackwire
