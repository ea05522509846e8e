// The media origin: signed, expiring URLs for progressive MP3 (with Range),
// MP3 over HLS, AAC over HLS in fMP4 segments, the adaptive master playlist and
// the encrypted renditions' playlists.

#include <fmt/format.h>

#include "state.hpp"
#include "tolvena/standin/clips.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace {

constexpr const char* kPlaylistType = "application/vnd.apple.mpegurl";

void access_denied(const httplib::Request& req, httplib::Response& res,
                   const std::string& message) {
  // The refusal is whole, not a byte range of the media: left in place,
  // httplib would cut the asked range out of this short body and answer 416
  // to a seek instead of the 403 the service gives.
  const_cast<httplib::Request&>(req).ranges.clear();
  res.status = 403;
  res.set_content(
      fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>AccessDenied"
                  "</Code><Message>{}</Message></Error>",
                  message),
      "application/xml");
}

// Serves a whole file; httplib cuts out the requested byte ranges. Ranges that
// start past the end are refused here with the size, as RFC 9110 asks.
void serve_bytes(const httplib::Request& req, httplib::Response& res,
                 const std::shared_ptr<const std::string>& data, const char* type) {
  res.set_header("Accept-Ranges", "bytes");
  res.set_header("Cache-Control", "private, max-age=300");
  const auto size = static_cast<ssize_t>(data->size());
  for (const auto& [first, last] : req.ranges) {
    const bool suffix = first < 0;
    if ((suffix && last <= 0) || (!suffix && first >= size) ||
        (!suffix && last >= 0 && last < first)) {
      res.status = 416;
      res.set_header("Content-Range", fmt::format("bytes */{}", size));
      return;
    }
  }
  res.status = req.ranges.empty() ? 200 : 206;
  res.set_content(*data, type);
}

}  // namespace

std::string sign_media_path(const State& state, const std::string& path, std::int64_t expires_s) {
  const auto signature =
      hex(hmac_sha256(state.signing_key, fmt::format("{}|{}", path, expires_s))).substr(0, 40);
  return fmt::format("{}?expires={}&Signature={}", path, expires_s, signature);
}

bool media_signature_ok(const State& state, const std::string& path, const std::string& expires,
                        const std::string& signature) {
  const auto e = parse_u64(expires);
  if (!e) return false;
  const auto expected =
      hex(hmac_sha256(state.signing_key, fmt::format("{}|{}", path, *e))).substr(0, 40);
  return signature == expected;
}

void register_media(httplib::Server& server, State& state) {
  server.Get(
      R"(/([A-Za-z0-9]+)/([a-z0-9-]+)/(full|preview)/([A-Za-z0-9_-]+\.[a-z0-9]+))",
      faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
        const std::string media_id = req.matches[1], variant_text = req.matches[2],
                          clip_kind = req.matches[3], file = req.matches[4];
        const auto expires = req.get_param_value("expires");
        if (!media_signature_ok(state, req.path, expires, req.get_param_value("Signature"))) {
          return access_denied(req, res, "Access denied");
        }
        const auto expires_s = static_cast<std::int64_t>(*parse_u64(expires));
        if (expires_s <= now_s()) return access_denied(req, res, "Request has expired");

        const auto g = state.generation();
        const Track* track = g.catalogue->track_by_media_id(media_id);
        const auto variant = variant_from_name(variant_text);
        const bool preview = clip_kind == "preview";
        bool offered = false;
        if (track != nullptr && variant) {
          for (const auto& tc : track->transcodings) {
            offered = offered || (tc.variant == *variant && tc.snipped == preview);
          }
        }
        if (!offered) {
          res.status = 404;
          return;
        }
        const std::string clip(preview ? kPreviewClip.name : kClips[track->clip].name);
        const auto base = fmt::format("/{}/{}/{}/", media_id, variant_text, clip_kind);
        auto sign = [&](const std::string& name) {
          return state.origins.media + sign_media_path(state, base + name, expires_s);
        };
        auto media = state.media;

        if (*variant == MediaVariant::mp3) {
          auto data = file == "stream.mp3" ? media->clip_file(clip, "stream.mp3") : nullptr;
          if (!data) {
            res.status = 404;
            return;
          }
          return serve_bytes(req, res, data, "audio/mpeg");
        }
        if (*variant == MediaVariant::abr_hls && file == "master.m3u8") {
          res.set_content(fmt::format("#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-INDEPENDENT-SEGMENTS\n"
                                      "#EXT-X-STREAM-INF:BANDWIDTH=176000,AVERAGE-BANDWIDTH=165000,"
                                      "CODECS=\"mp4a.40.2\"\n{}\n",
                                      sign("playlist.m3u8")),
                          kPlaylistType);
          return;
        }
        const bool mp3_segments = *variant == MediaVariant::mp3_hls;
        const std::string kind = mp3_segments ? "mp3-hls" : "aac";
        if (file == "playlist.m3u8") {
          const auto* lines = media->playlist(clip, kind);
          if (lines == nullptr) {
            res.status = 404;
            return;
          }
          std::string key;
          if (*variant == MediaVariant::aac_ctr_hls || *variant == MediaVariant::aac_cbc_hls) {
            key = fmt::format(
                "#EXT-X-KEY:METHOD={},URI=\"skd://"
                "{}\",KEYFORMAT=\"com.apple.streamingkeydelivery\","
                "KEYFORMATVERSIONS=\"1\"\n",
                *variant == MediaVariant::aac_ctr_hls ? "SAMPLE-AES-CTR" : "SAMPLE-AES", media_id);
          }
          // Every segment URL is signed with the playlist's own expiry.
          std::string out;
          constexpr std::string_view kMap = "#EXT-X-MAP:URI=\"";
          for (const auto& line : *lines) {
            if (line.starts_with(kMap)) {
              out += key;
              key.clear();
              const auto close = line.find('"', kMap.size());
              out +=
                  fmt::format("{}{}{}\n", kMap, sign(line.substr(kMap.size(), close - kMap.size())),
                              line.substr(close));
            } else if (!line.empty() && line.front() != '#') {
              out += key;
              key.clear();
              out += sign(line) + "\n";
            } else {
              out += line + "\n";
            }
          }
          res.set_content(out, kPlaylistType);
          return;
        }
        const bool segment = mp3_segments ? file.ends_with(".mp3") && file.starts_with("seg")
                                          : (file == "init.mp4" ||
                                             (file.starts_with("seg") && file.ends_with(".m4s")));
        auto data = segment ? media->clip_file(clip, kind + "/" + file) : nullptr;
        if (!data) {
          res.status = 404;
          return;
        }
        serve_bytes(req, res, data, mp3_segments ? "audio/mpeg" : "audio/mp4");
      }));
}

}  // namespace tolvena::standin
