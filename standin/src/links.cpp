/*
 * Maps web page URLs, or their path segments, to a user, track or playlist in the catalogue.
 * resolve_page_url accepts only the configured web origin or the hosts in kServiceHosts. It strips
 * the query and fragment, percent-decodes each segment and hands them to resolve_page_segments.
 * That function reads the shapes user, user/track, user/track/secret, user/sets/name and
 * user/sets/name/secret. Private items resolve only with their matching secret segment, and an
 * empty LinkTarget means no page.
 */
#include "tolvena/standin/links.hpp"

#include <array>

#include "tolvena/ascii.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace {

constexpr std::array<std::string_view, 3> kServiceHosts = {"soundcloud.com", "www.soundcloud.com",
                                                           "m.soundcloud.com"};

bool is_secret(std::string_view segment) {
  // A secret segment is "s-" followed by at least one character; "s-" alone does not count.
  return segment.size() > 2 && segment.starts_with("s-");
}

}  // namespace

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> out;
  // One leading slash is dropped and empty segments are kept, so "/a//b/" gives "a", "", "b", "".
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) return out;
  for (;;) {
    const auto slash = path.find('/');
    out.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

LinkTarget resolve_page_segments(const Catalogue& c, const std::vector<std::string>& segments,
                                 const PlaylistEdits* edits) {
  auto parts = segments;
  // Only one trailing slash is tolerated; any other empty segment resolves to nothing.
  if (!parts.empty() && parts.back().empty()) parts.pop_back();  // a trailing slash
  if (parts.empty()) return {};
  for (const auto& p : parts) {
    if (p.empty()) return {};
  }
  const User* user = c.user_by_permalink(parts[0]);
  if (user == nullptr) return {};
  // A private item needs its token; a public one has no token segment.
  auto open = [](const auto* item, const std::string* token) -> decltype(item) {
    if (item == nullptr) return nullptr;
    // A public item named together with a secret segment resolves to nothing, as does a private
    // item named without its token.
    if (token == nullptr) return item->is_private() ? nullptr : item;
    return item->is_private() && item->secret_token == *token ? item : nullptr;
  };
  // When edits are given, playlists are looked up through them.
  auto set_named = [&](const std::string& permalink) {
    return edits != nullptr ? edits->find_by_permalink(c, *user, permalink)
                            : c.playlist_by_permalink(*user, permalink);
  };
  LinkTarget out;
  switch (parts.size()) {
    case 1:
      out.user = user;
      break;
    case 2:
      out.track = open(c.track_by_permalink(*user, parts[1]), nullptr);
      break;
    case 3:
      // "sets" in second place always means a playlist, even when a track has that permalink.
      if (parts[1] == "sets") {
        out.playlist = open(set_named(parts[2]), nullptr);
      } else if (is_secret(parts[2])) {
        out.track = open(c.track_by_permalink(*user, parts[1]), &parts[2]);
      }
      break;
    case 4:
      if (parts[1] == "sets" && is_secret(parts[3])) {
        out.playlist = open(set_named(parts[2]), &parts[3]);
      }
      break;
    default:
      break;
  }
  return out;
}

LinkTarget resolve_page_url(const Catalogue& c, std::string_view web_origin, std::string_view url,
                            const PlaylistEdits* edits) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  const auto authority_end = url.find_first_of("/?#", scheme_end + 3);
  // The scheme, host and any port are lowercased together. A port makes the address fail to match
  // the hosts in kServiceHosts.
  const auto origin = ascii::lower(std::string(url.substr(0, authority_end)));
  const auto scheme = origin.substr(0, scheme_end);
  const auto host = origin.substr(scheme_end + 3);
  bool known = origin == ascii::lower(std::string(web_origin));
  for (auto h : kServiceHosts) {
    known = known || ((scheme == "https" || scheme == "http") && host == h);
  }
  if (!known || authority_end == std::string_view::npos || url[authority_end] != '/') return {};
  // The query (`?in=…`, `?si=…`, `utm_…`) and the fragment (`#t=1:23`) name no other page.
  auto path = url.substr(authority_end);
  path = path.substr(0, path.find_first_of("?#"));
  std::vector<std::string> segments;
  for (const auto& raw : split_path(path)) {
    auto decoded = url_decode(raw);
    // A segment with bad percent-encoding makes the whole URL resolve to nothing.
    if (!decoded) return {};
    segments.push_back(std::move(*decoded));
  }
  return resolve_page_segments(c, segments, edits);
}

}  // namespace tolvena::standin
