#pragma once
// Service page links: what a page path or a whole page URL names in the
// catalogue, as "/resolve" and the web origin's pages read them. Paths are
// "/{user}", "/{user}/{track}" and "/{user}/sets/{playlist}"; a private
// item's path ends with its "s-" secret token, and only the right one opens it.

#include <string>
#include <string_view>
#include <vector>

#include "tolvena/standin/catalogue.hpp"
#include "tolvena/standin/playlist_edits.hpp"

namespace tolvena::standin {

// One of a user, a track or a playlist; all null when the link names nothing.
struct LinkTarget {
  const User* user = nullptr;
  const Track* track = nullptr;
  const Playlist* playlist = nullptr;
  bool found() const { return user != nullptr || track != nullptr || playlist != nullptr; }
};

// The page named by a path's decoded segments; an empty last segment (a
// trailing slash) is allowed, any other empty segment is not. With `edits`,
// playlists are found as writes left them.
LinkTarget resolve_page_segments(const Catalogue& c, const std::vector<std::string>& segments,
                                 const PlaylistEdits* edits = nullptr);

// The page a URL names when it is on `web_origin` ("https://127.0.0.1:47800")
// or on the service's own site (soundcloud.com, www. or m.). Its query and
// fragment are ignored and its path is percent-decoded.
LinkTarget resolve_page_url(const Catalogue& c, std::string_view web_origin, std::string_view url,
                            const PlaylistEdits* edits = nullptr);

// "/a/b/" as {"a", "b", ""}; the text is taken as it is (already decoded or not).
std::vector<std::string> split_path(std::string_view path);

}  // namespace tolvena::standin
