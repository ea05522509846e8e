/*
 * Builds JSON values shaped like the service's answers for the model tests, from single users,
 * tracks and transcodings up to whole stream and likes pages. Larger builders nest smaller ones:
 * track holds user and transcodings, playlist extends compact_playlist with full tracks and stubs,
 * like and stream items wrap a track or playlist, and the page builders collect items. Each value
 * is derived from the arguments, mostly through remainders of the id, so the same arguments give
 * the same object and tests can recompute expected ids and users. No state is kept between calls.
 */
#pragma once
// Answers shaped like the real service's: every member it sends, the nulls
// and empty strings it is known for, URN-style `uri`s, encrypted and legacy
// transcodings, and free text with CR LF, emoji, curly quotes and raw HTML.
// Builders return values so that tests can remove or change one member.

#include <boost/json.hpp>
#include <cstdint>
#include <string>

namespace trackwire::samples {

inline std::string str(std::uint64_t n) {
  return std::to_string(n);
}

// The reduced user nested in tracks and playlists.
inline boost::json::object user(std::uint64_t id) {
  // Members vary with the id so that a page mixes shapes. Odd ids get a full_name and a city, and
  // even ids an empty name and a null city. Ids divisible by 3 are verified, and those divisible
  // by 5 have pro_unlimited. For id 900002 the user is even, not verified and has no
  // pro_unlimited.
  const std::string name = "artist-" + str(id);
  return {
      {"avatar_url", "https://i1.sndcdn.com/avatars-" + str(id) + "-a1b2c3-large.jpg"},
      {"first_name", ""},
      {"followers_count", 1200 + id % 977},
      {"full_name", id % 2 ? "Mira Okafor" : ""},
      {"id", id},
      {"kind", "user"},
      {"last_modified", "2025-06-14T09:12:44Z"},
      {"last_name", ""},
      {"permalink", name},
      {"permalink_url", "https://soundcloud.com/" + name},
      {"uri", "https://api.soundcloud.com/users/soundcloud%3Ausers%3A" + str(id)},
      {"urn", "soundcloud:users:" + str(id)},
      {"username", "Artist \u2018" + str(id) + "\u2019 \xF0\x9F\x8E\xA7"},
      {"verified", id % 3 == 0},
      {"city", id % 2 ? boost::json::value("Lagos") : boost::json::value(nullptr)},
      {"country_code", nullptr},
      {"badges",
       {{"pro", false},
        {"creator_mid_tier", false},
        {"pro_unlimited", id % 5 == 0},
        {"verified", false}}},
      {"station_urn", "soundcloud:system-playlists:artist-stations:" + str(id)},
      {"station_permalink", "artist-stations:" + str(id)},
  };
}

// The signed-in user ("/me"): the reduced user plus counts and profile.
inline boost::json::object me(std::uint64_t id) {
  // Starts from the reduced user and adds the profile members, with description, visuals and
  // reposts_count left null.
  boost::json::object u = user(id);
  u["visuals"] = nullptr;
  u["created_at"] = "2014-02-03T18:22:01Z";
  u["description"] = nullptr;
  u["likes_count"] = 845;
  u["track_count"] = 3;
  u["groups_count"] = 0;
  u["reposts_count"] = nullptr;
  u["comments_count"] = 12;
  u["playlist_count"] = 7;
  u["followings_count"] = 301;
  u["creator_subscription"] = {{"product", {{"id", "free"}}}};
  u["creator_subscriptions"] = boost::json::array{{{"product", {{"id", "free"}}}}};
  u["playlist_likes_count"] = 19;
  return u;
}

// Only the progressive protocol gets a url ending in /stream/progressive; every other protocol
// gets /stream/hls. Snipped previews last 30000, full ones 215000 + track_id % 60000. For track
// 2'000'002 that is 215000 + 20002 = 235002, and the url segment is 2'000'002 % 1000 = 2.
inline boost::json::object transcoding(std::uint64_t track_id, const char* preset,
                                       const char* protocol, const char* mime, bool snipped,
                                       bool legacy) {
  const std::string path =
      protocol == std::string_view("progressive") ? "/stream/progressive" : "/stream/hls";
  return {
      {"url", "https://api-v2.soundcloud.com/media/soundcloud:tracks:" + str(track_id) +
                  "/5f0c0d6e-3b9a-4a57-9a3e-" + str(track_id % 1000) + path},
      {"preset", preset},
      {"duration", snipped ? 30000 : 215000 + track_id % 60000},
      {"snipped", snipped},
      {"format", {{"protocol", protocol}, {"mime_type", mime}}},
      {"quality", "sq"},
      {"is_legacy_transcoding", legacy},
  };
}

// AAC HLS, adaptive HLS, their encrypted variants, legacy MP3 and Opus.
inline boost::json::array transcodings(std::uint64_t id, bool snipped = false) {
  // The seven entries come in a fixed order. Only the last three, mp3 over HLS, progressive mp3
  // and opus, are marked legacy, and the two encrypted protocols reuse the presets of the first
  // two.
  return {
      transcoding(id, "aac_160k", "hls", "audio/mp4; codecs=\"mp4a.40.2\"", snipped, false),
      transcoding(id, "abr_sq", "hls", "audio/mpegurl", snipped, false),
      transcoding(id, "aac_160k", "ctr-encrypted-hls", "audio/mp4; codecs=\"mp4a.40.2\"", snipped,
                  false),
      transcoding(id, "abr_sq", "cbc-encrypted-hls", "audio/mpegurl", snipped, false),
      transcoding(id, "mp3_0_0", "hls", "audio/mpeg", snipped, true),
      transcoding(id, "mp3_1_0", "progressive", "audio/mpeg", snipped, true),
      transcoding(id, "opus_0_0", "hls", "audio/ogg; codecs=\"opus\"", snipped, true),
  };
}

// Between a heading with curly quotes and a closing raw HTML link with a bare ampersand come 4 +
// id % 5 repeated lines ending in CR LF, so id 7 gives six.
inline std::string description(std::uint64_t id) {
  std::string d = "Recorded live at \u201cThe Lantern\u201d \xF0\x9F\x8C\x99\r\n\r\n";
  for (std::uint64_t i = 0; i < 4 + id % 5; ++i)
    d += "Mixed and mastered by the band; thanks to everyone who came out. \r\n";
  d += "<a href=\"https://example.org/tickets\">Tickets</a> & more \xE2\x9C\xA8";
  return d;
}

// A full track object as the service sends it.
inline boost::json::object track(std::uint64_t id) {
  const std::string permalink = "track-" + str(id);
  // The uploader id is 900000 + id % 50, the same formula compact_playlist uses, so tests can
  // recompute who uploaded a given track.
  const std::uint64_t user_id = 900000 + id % 50;
  // Optional parts follow the id. Artwork is null when id % 4 is 0, and genre is empty when id % 3
  // is 0. Odd ids get a two-member publisher_metadata and null visuals, even ids the full ones.
  return {
      {"artwork_url", id % 4 ? boost::json::value("https://i1.sndcdn.com/artworks-" + str(id) +
                                                  "-x7y8z9-large.jpg")
                             : boost::json::value(nullptr)},
      {"caption", nullptr},
      {"commentable", true},
      {"comment_count", 14 + id % 100},
      {"created_at", "2024-11-02T20:15:31Z"},
      {"description", description(id)},
      {"downloadable", false},
      {"download_count", 0},
      {"duration", 215000 + id % 60000},
      {"full_duration", 215000 + id % 60000},
      {"embeddable_by", "all"},
      {"genre", id % 3 ? "Electronic" : ""},
      {"has_downloads_left", true},
      {"id", id},
      {"kind", "track"},
      {"label_name", ""},
      {"last_modified", "2025-01-09T11:40:02Z"},
      {"license", "all-rights-reserved"},
      {"likes_count", 5300 + id % 1000},
      {"permalink", permalink},
      {"permalink_url", "https://soundcloud.com/artist-" + str(user_id) + "/" + permalink},
      {"playback_count", 120450 + id},
      {"public", true},
      {"publisher_metadata",
       id % 2 ? boost::json::value{{"id", id}, {"urn", "soundcloud:tracks:" + str(id)}}
              : boost::json::value{{"id", id},
                                   {"urn", "soundcloud:tracks:" + str(id)},
                                   {"artist", "Mira Okafor"},
                                   {"album_title", "Night Buses"},
                                   {"contains_music", true},
                                   {"isrc", "GBXYZ2400" + str(id % 1000)},
                                   {"explicit", false},
                                   {"p_line", "2024 Lantern Records"}}},
      {"purchase_title", nullptr},
      {"purchase_url", nullptr},
      {"release_date", nullptr},
      {"reposts_count", 210 + id % 50},
      {"secret_token", nullptr},
      {"sharing", "public"},
      {"state", "finished"},
      {"streamable", true},
      {"tag_list", "ambient \"night music\" lagos"},
      {"title", "Night Bus \u2116" + str(id) + " (live) \xF0\x9F\x9A\x8C"},
      {"uri", "https://api.soundcloud.com/tracks/soundcloud%3Atracks%3A" + str(id)},
      {"urn", "soundcloud:tracks:" + str(id)},
      {"user_id", user_id},
      {"visuals",
       id % 2
           ? boost::json::value(nullptr)
           : boost::json::value{{"urn", "soundcloud:users:" + str(user_id)},
                                {"enabled", true},
                                {"visuals", boost::json::array{{{"urn", "soundcloud:visuals:1"},
                                                                {"entry_time", 0},
                                                                {"visual_url",
                                                                 "https://i1.sndcdn.com/v.jpg"}}}},
                                {"tracking", nullptr}}},
      {"waveform_url", "https://wave.sndcdn.com/" + str(id) + "_m.json"},
      {"display_date", "2024-11-02T20:15:31Z"},
      {"media", {{"transcodings", transcodings(id)}}},
      {"station_urn", "soundcloud:system-playlists:track-stations:" + str(id)},
      {"station_permalink", "track-stations:" + str(id)},
      {"track_authorization", "eyJ0eXAiOiJKV1QiLCJhbGciOiJIUzI1NiJ9.eyJnZW8iOiJORyIsInN1YiI6IiIs" +
                                  str(id) + ".c2lnbmF0dXJl"},
      {"monetization_model", "NOT_APPLICABLE"},
      {"policy", "ALLOW"},
      {"user", user(user_id)},
  };
}

// The four-member record that stands for most tracks of a long playlist.
inline boost::json::object stub(std::uint64_t id) {
  return {{"id", id},
          {"kind", "track"},
          {"monetization_model", "AD_SUPPORTED"},
          {"policy", "MONETIZE"}};
}

// A compact playlist, as inside likes: no "tracks", "description" or "genre".
inline boost::json::object compact_playlist(std::uint64_t id) {
  // track_count is fixed at 451 and duration at 1234567890. playlist overwrites track_count with
  // its real entry count but keeps the duration.
  const std::uint64_t user_id = 900000 + id % 50;
  return {
      {"artwork_url", nullptr},
      {"created_at", "2023-05-05T10:00:00Z"},
      {"duration", 1234567890},
      {"embeddable_by", "all"},
      {"id", id},
      {"kind", "playlist"},
      {"label_name", nullptr},
      {"last_modified", "2025-02-01T08:00:00Z"},
      {"license", "all-rights-reserved"},
      {"likes_count", 44},
      {"managed_by_feeds", false},
      {"permalink", "set-" + str(id)},
      {"permalink_url", "https://soundcloud.com/artist-" + str(user_id) + "/sets/set-" + str(id)},
      {"public", true},
      {"purchase_title", nullptr},
      {"purchase_url", nullptr},
      {"release_date", nullptr},
      {"reposts_count", 3},
      {"secret_token", nullptr},
      {"sharing", "public"},
      {"tag_list", ""},
      {"title", "Late \u201cnight\u201d set " + str(id)},
      {"uri", "https://api.soundcloud.com/playlists/soundcloud%3Aplaylists%3A" + str(id)},
      {"user_id", user_id},
      {"set_type", ""},
      {"is_album", false},
      {"published_at", nullptr},
      {"display_date", "2023-05-05T10:00:00Z"},
      {"user", user(user_id)},
      {"track_count", 451},
  };
}

// A playlist whose "tracks" hold `full` full tracks followed by `stubs` stubs.
inline boost::json::object playlist(std::uint64_t id, int full, int stubs) {
  // Entry ids are id * 1000 + position, full tracks first and stubs continuing the count. So
  // playlist(7, 5, 446) holds full tracks 7000 to 7004 and stubs 7005 to 7450.
  boost::json::object p = compact_playlist(id);
  p["description"] = "A set for \r\nlong drives \xF0\x9F\x9A\x97";
  p["genre"] = "";
  boost::json::array tracks;
  for (int i = 0; i < full; ++i) tracks.emplace_back(track(id * 1000 + i));
  for (int i = 0; i < stubs; ++i) tracks.emplace_back(stub(id * 1000 + full + i));
  p["tracks"] = std::move(tracks);
  p["track_count"] = full + stubs;
  return p;
}

inline boost::json::object track_like(std::uint64_t id) {
  return {{"created_at", "2025-03-01T12:00:00Z"}, {"kind", "like"}, {"track", track(id)}};
}

inline boost::json::object playlist_like(std::uint64_t id) {
  // Playlist likes wrap the compact playlist, so unlike track likes they carry no tracks member.
  return {
      {"created_at", "2025-03-01T12:00:00Z"}, {"kind", "like"}, {"playlist", compact_playlist(id)}};
}

// A stream item; `type` is "track", "track-repost", "playlist" or "playlist-repost".
inline boost::json::object stream_item(const char* type, std::uint64_t id) {
  // Any type not starting with "track", unknown ones included, gets a playlist of two full tracks
  // and three stubs. The poster is user 700 + id % 7, separate from the content's uploader.
  const bool is_track = std::string_view(type).starts_with("track");
  boost::json::object item{
      {"created_at", "2025-04-04T04:04:04.000Z"},
      {"type", type},
      {"user", user(700 + id % 7)},
      {"uuid", "9f1c2e3d-" + str(id)},
      {"caption", nullptr},
  };
  if (is_track)
    item["track"] = track(id);
  else
    item["playlist"] = playlist(id, 2, 3);
  return item;
}

// A likes page of `n` track likes, as "/users/{}/likes?limit=200" answers.
inline boost::json::object likes_page(int n) {
  boost::json::array collection;
  // Liked track ids are 1'000'000 + i for i from 0 to n - 1.
  for (int i = 0; i < n; ++i) collection.emplace_back(track_like(1'000'000 + i));
  return {
      {"collection", std::move(collection)},
      {"next_href",
       "https://api-v2.soundcloud.com/users/900001/likes?offset=1737040000000,user-track-likes,"
       "000-00000000000900001-00000000001982636567&limit=200"},
      {"query_urn", nullptr},
  };
}

// A stream page of `n` items: mostly tracks, some reposts and playlists.
inline boost::json::object stream_page(int n) {
  // The type list repeats every eight items, and item i uses id 2'000'000 + i. So item 2 is a
  // repost of track 2'000'002 and item 4 a playlist post.
  static const char* const kTypes[] = {"track",    "track", "track-repost", "track",
                                       "playlist", "track", "track-repost", "playlist-repost"};
  boost::json::array collection;
  for (int i = 0; i < n; ++i)
    collection.emplace_back(stream_item(kTypes[i % 8], 2'000'000 + static_cast<std::uint64_t>(i)));
  return {
      {"collection", std::move(collection)},
      {"next_href",
       "https://api-v2.soundcloud.com/stream?offset=2025-04-04T04%3A04%3A04.000Z&limit=50"},
      {"query_urn", "soundcloud:stream:4e1f"},
  };
}

}  // namespace trackwire::samples
