#pragma once
// Renders catalogue records as the service's JSON: the members, their types,
// their nulls and empty strings, the URN-style `uri`, absolute URLs on the
// stand-in's origins. Pure functions of the catalogue, the origins and the
// counts changed by writes.

#include <boost/json/object.hpp>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "tolvena/standin/catalogue.hpp"
#include "tolvena/standin/comments.hpp"
#include "tolvena/standin/playlist_edits.hpp"

namespace tolvena::standin {

// Where each part of the stand-in answers: scheme, host and port, no trailing slash.
struct Origins {
  std::string web, api, assets, media, updates, admin;
  std::string waves;  // the waveforms' host, as the service's is a host of its own
};

// What writes changed that answers show: counts of likes and reposts keyed
// by track id, followers by user id, the signed-in user's followings, and
// their playlists as created, edited and deleted.
struct CountDeltas {
  std::unordered_map<std::int64_t, std::int64_t> likes, reposts, followers;
  std::int64_t my_followings = 0;
  PlaylistEdits playlists;
};

enum class PlaylistShape {
  full,     // with `tracks`: the first five full, the rest stubs
  compact,  // inside likes and the library: no `tracks`, `description` or `genre`
};

class Wire {
 public:
  Wire(const Catalogue& catalogue, const Origins& origins, const CountDeltas* deltas = nullptr)
      : c_(catalogue), o_(origins), deltas_(deltas) {}

  boost::json::object reduced_user(const User& u) const;
  // The shape of "/me", "/users/{id}" and of users in search results.
  boost::json::object full_user(const User& u) const;
  boost::json::object track(const Track& t) const;
  boost::json::object playlist(const Playlist& p, PlaylistShape shape) const;
  boost::json::object system_playlist(const SystemPlaylist& s) const;
  boost::json::object stream_item(const StreamItem& s) const;
  // `{"created_at", "kind": "like", "track" | "playlist"}`; nothing for hidden entries.
  boost::json::object like_item(const CollectionEntry& e) const;
  // A stream-style repost item by the signed-in user, or by `by`.
  boost::json::object repost_item(const CollectionEntry& e) const;
  boost::json::object repost_item(const CollectionEntry& e, const User& by) const;
  // A catalogue entry, its playlist as it now is (the caller leaves out deleted ones).
  boost::json::object library_item(const LibraryEntry& e) const;
  // The library entry of a playlist the signed-in user made by a write.
  boost::json::object own_playlist_item(const Playlist& p) const;
  // An item of "/tracks/{id}/comments", its user reduced plus badges and station.
  boost::json::object comment(const Track& t, const Comment& cm) const;

  std::string artwork_url(const std::string& key) const;
  std::string avatar_url(const User& u) const;
  std::string transcoding_url(const Track& t, const Transcoding& tc) const;
  // Page URLs on the web origin; a private item's ends with its secret token.
  std::string permalink_url(const User& u) const;
  std::string permalink_url(const Track& t) const;
  std::string permalink_url(const Playlist& p) const;
  // The wave origin's JSON, the asset origin's PNG, or "" by the track's kind.
  std::string waveform_url(const Track& t) const;

  // A playlist as writes left it: nullptr when deleted (or, by id, unknown).
  const Playlist* playlist_now(const Playlist& p) const;
  const Playlist* playlist_by_id(std::int64_t id) const;

 private:
  boost::json::array playlist_tracks(const std::vector<std::int64_t>& ids) const;
  const Catalogue& c_;
  const Origins& o_;
  const CountDeltas* deltas_;
};

}  // namespace tolvena::standin
