#include "tolvena/core/update/manifest.hpp"

#include <boost/json/object.hpp>
#include <cstdlib>

#include "../persistence/json_read.hpp"

namespace tolvena::update {
namespace json = boost::json;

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
      return false;
    }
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

Result<std::string> required_string(const json::object& obj, std::string_view key) {
  const auto* v = obj.if_contains(key);
  if (v == nullptr) return fail("missing key \"{}\"", key);
  return json_read::as_string(*v, key);
}

}  // namespace

std::optional<std::string> Manifest::download_url() const {
  if (auto it = downloads.find(std::string(kDownloadKey));
      it != downloads.end() && is_https(it->second)) {
    return it->second;
  }
  if (is_https(url)) return url;
  return std::nullopt;
}

Result<Manifest> parse_manifest(std::string_view text) {
  auto root = json_read::parse(text);
  if (!root) return std::unexpected(root.error().wrap("manifest"));
  auto obj = json_read::as_object(*root, "manifest");
  if (!obj) return std::unexpected(obj.error());

  Manifest m;
  auto version = required_string(**obj, "version");
  if (!version) return std::unexpected(version.error().wrap("manifest"));
  m.version = std::move(*version);
  auto url = required_string(**obj, "url");
  if (!url) return std::unexpected(url.error().wrap("manifest"));
  m.url = std::move(*url);

  if (const auto* v = (*obj)->if_contains("downloads")) {
    auto downloads = json_read::as_object(*v, "downloads");
    if (!downloads) return std::unexpected(downloads.error().wrap("manifest"));
    for (const auto& [platform, link] : **downloads) {
      auto text_link =
          json_read::as_string(link, fmt::format("downloads.{}", std::string_view(platform)));
      if (!text_link) return std::unexpected(text_link.error().wrap("manifest"));
      m.downloads.insert_or_assign(std::string(platform), std::move(*text_link));
    }
  }
  return m;
}

std::string manifest_url() {
  const char* value = std::getenv("TOLVENA_UPDATE_URL");
  if (value != nullptr && valid_utf8(value)) return value;
  return std::string(kDefaultManifestUrl);
}

}  // namespace tolvena::update
