#pragma once
// Strict readers from response bodies and parsed values to wire records.
// A failing value is reported with its path in the document
// ("collection[3].track.media.transcodings[0].format") and, when the body
// text is at hand, the line and column where that value ends.

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "trackwire/client/error.hpp"
#include "trackwire/models/items.hpp"
#include "trackwire/models/playlist.hpp"
#include "trackwire/models/track.hpp"
#include "trackwire/models/user.hpp"

namespace trackwire {

// Reads a whole body as one record. Any failure, syntax errors included, is a
// `json_failure_at` error. Available for `RawTrack`, `std::vector<RawTrack>` (the
// "/tracks?ids=" answer), `FullUser` ("/me"), `User` and `Playlist`.
template <class T>
tolvena::Result<T> convert_result(std::string_view body) = delete;

template <>
tolvena::Result<RawTrack> convert_result<RawTrack>(std::string_view body);
template <>
tolvena::Result<std::vector<RawTrack>> convert_result<std::vector<RawTrack>>(std::string_view body);
template <>
tolvena::Result<FullUser> convert_result<FullUser>(std::string_view body);
template <>
tolvena::Result<User> convert_result<User>(std::string_view body);
template <>
tolvena::Result<Playlist> convert_result<Playlist>(std::string_view body);
// What "/resolve" answers: a track, user or playlist, by its "kind".
template <>
tolvena::Result<SearchItem> convert_result<SearchItem>(std::string_view body);

// Reads a "/stream" page, {"collection": [...]}. All or nothing: the first
// element that does not read fails the page.
tolvena::Result<std::vector<StreamItem>> convert_stream_items(std::string_view body);

// Reads a whole search page the same way as `convert_stream_items`.
tolvena::Result<std::vector<SearchItem>> convert_search_items(std::string_view body);

// Pages of people ("/me/followings", "/search/users"), of playlists (a
// person's, "/search/playlists_without_albums") and of ids
// ("/me/followings/ids"), all or nothing as `convert_stream_items`.
tolvena::Result<std::vector<FullUser>> convert_users(std::string_view body);
tolvena::Result<std::vector<Playlist>> convert_playlists(std::string_view body);
tolvena::Result<std::vector<std::uint64_t>> convert_ids(std::string_view body);

// Reads one element of a likes page: a track like when it has a "track"
// member, otherwise a playlist like when it has a "playlist" member.
tolvena::Result<LikeItem> read_like_item(const boost::json::value& item);

// "track"."id" of a reposts element, when that is a non-negative integer.
std::optional<std::uint64_t> repost_track_id(const boost::json::value& item);

}  // namespace trackwire
