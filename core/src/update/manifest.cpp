/*
 * Reads the update manifest from JSON: a required version and url, plus an optional map of
 * download links. `download_url` picks the entry under `kDownloadKey` when it is https, falls back
 * to `url`, and otherwise gives nothing. `manifest_url` uses a configured address only when it is
 * valid UTF-8.
 */
#include "tolvena/core/update/manifest.hpp"

#include <boost/json/object.hpp>
#include <cstdlib>

#include "trackwire/json/document.hpp"

namespace tolvena::update {

namespace {

constexpr std::string_view kHttps = "https://";

bool is_https(std::string_view link) {
  return link.starts_with(kHttps);
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      // A stray continuation byte or a lead byte above the four-byte form ends validation.
      return false;
    }
    // A sequence cut off by the end of the string is invalid.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are invalid.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace

// Found by the reader's templates beside the record it reads.
bool read_value(trackwire::json::Reader& r, const boost::json::value& v, Manifest& out) {
  const boost::json::object* o = r.as_object(v);
  // `downloads` may be absent, while a missing or mistyped `version` or `url` fails the whole
  // read.
  return o != nullptr && r.required(*o, "version", out.version) && r.required(*o, "url", out.url) &&
         r.if_present(*o, "downloads", out.downloads);
}

std::optional<std::string> Manifest::download_url() const {
  if (auto it = downloads.find(std::string(kDownloadKey));
      it != downloads.end() && is_https(it->second)) {
    return it->second;
  }
  if (is_https(url)) return url;
  return std::nullopt;
}

Result<Manifest> parse_manifest(std::string_view text) {
  auto manifest = trackwire::json::read_text<Manifest>(text);
  // The error is wrapped with "manifest", so logs show which document failed.
  if (!manifest) return std::unexpected(std::move(manifest.error()).wrap("manifest"));
  return manifest;
}

std::string manifest_url(const std::optional<std::string>& configured) {
  // An empty `optional` and text that is not valid UTF-8 both fall back to the default address.
  if (configured && valid_utf8(*configured)) return *configured;
  return std::string(kDefaultManifestUrl);
}

}  // namespace tolvena::update
