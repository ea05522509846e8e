// Reading tracks and users strictly: everything the service is known to send
// reads; a missing, null or mistyped required member fails with its path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "samples.hpp"
#include "support.hpp"
#include "trackwire/models/convert.hpp"

namespace trackwire {
namespace {

using ::testing::StartsWith;
using testing::text;
namespace json = boost::json;

// The expected numbers are worked out from the id in the same way the sample builds them, so a
// change to samples::track means changing them here too.
TEST(TrackReaderTest, ReadsAFullTrack) {
  json::object wire = samples::track(1982636567);
  // Free text comes back byte for byte: escapes, CR LF, HTML, emoji.
  const std::string title = "<b>Live</b>\t\"at\"\r\n\\ \u2116 \xE2\x80\x94 \xF0\x9F\x92\xBF";
  // The title is set on the wire object before serializing, so the check goes through the JSON
  // escaping done by text() and the unescaping done by the reader.
  wire["title"] = title;
  auto track = convert_result<RawTrack>(text(wire));
  ASSERT_TRUE(track.has_value()) << track.error().chain();
  EXPECT_EQ(track->id, 1982636567u);
  EXPECT_EQ(track->title, title);
  // 1982636567 % 60000 is 56567, so the track must read as 215000 + 56567 = 271567 ms.
  EXPECT_EQ(track->duration_ms, 215000 + 1982636567 % 60000);
  // The full sample has no preview cut, so the full length must equal the playable length.
  EXPECT_EQ(track->full_duration_ms, track->duration_ms);
  EXPECT_EQ(track->kind, "track");
  EXPECT_EQ(track->user_id, 900017u);
  EXPECT_EQ(track->permalink_url, "https://soundcloud.com/artist-900017/track-1982636567");
  EXPECT_EQ(track->artwork_url, "https://i1.sndcdn.com/artworks-1982636567-x7y8z9-large.jpg");
  EXPECT_EQ(track->policy, "ALLOW");
  EXPECT_TRUE(track->streamable);
  EXPECT_THAT(track->track_authorization, StartsWith("eyJ0eXAiOiJKV1Qi"));
  EXPECT_EQ(track->user.id, 900017u);
  EXPECT_EQ(track->user.kind, "user");
  EXPECT_EQ(track->user.username, "Artist \u2018900017\u2019 \xF0\x9F\x8E\xA7");
  EXPECT_EQ(track->user.permalink_url, "https://soundcloud.com/artist-900017");
  EXPECT_EQ(track->user.avatar_url, "https://i1.sndcdn.com/avatars-900017-a1b2c3-large.jpg");
  // This is ASSERT rather than EXPECT because the lines below index up to [6], which would be out
  // of range in a shorter list.
  ASSERT_EQ(track->media.transcodings.size(), 7u);
  const Transcoding& aac = track->media.transcodings[0];
  EXPECT_EQ(aac.preset, "aac_160k");
  EXPECT_EQ(aac.format.protocol, "hls");
  EXPECT_EQ(aac.format.mime_type, "audio/mp4; codecs=\"mp4a.40.2\"");
  EXPECT_FALSE(aac.snipped);
  EXPECT_EQ(track->media.transcodings[2].format.protocol, "ctr-encrypted-hls");
  EXPECT_TRUE(track->media.transcodings[6].is_legacy_transcoding);
}

// Answers the real service gives, each a change to a full track.
TEST(TrackReaderTest, AcceptsWhatTheServiceSends) {
  // Each row has a label, printed only on failure, and an edit applied to a fresh copy of the
  // sample.
  struct Row {
    const char* what;
    std::function<void(json::object&)> change;
  };
  const Row rows[] = {
      {"no publisher_metadata",
       [](json::object& t) {
         t.erase("publisher_metadata");
       }},
      {"null publisher_metadata",
       [](json::object& t) {
         t["publisher_metadata"] = nullptr;
       }},
      {"publisher_metadata with other keys",
       [](json::object& t) {
         t["publisher_metadata"] = {{"upc_or_ean", "123"}, {"explicit", true}};
       }},
      {"visuals object",
       [](json::object& t) {
         t["visuals"] = {{"urn", "x"}, {"enabled", false}};
       }},
      {"no optional member at all",
       [](json::object& t) {
         // erase on a key that is absent removes nothing, so this list can name keys the sample
         // may not carry.
         for (const char* k :
              {"artwork_url",    "caption",        "comment_count",  "created_at",
               "description",    "download_count", "genre",          "label_name",
               "license",        "likes_count",    "playback_count", "publisher_metadata",
               "purchase_title", "purchase_url",   "release_date",   "reposts_count",
               "secret_token",   "visuals",        "station_urn",    "station_permalink"})
           t.erase(k);
       }},
      {"every optional member null",
       [](json::object& t) {
         // A null value must read the same as an absent one for every optional member listed here.
         for (const char* k : {"artwork_url", "description", "genre", "label_name", "license",
                               "likes_count", "reposts_count", "playback_count", "release_date"})
           t[k] = nullptr;
       }},
      {"empty texts",
       [](json::object& t) {
         t["genre"] = "";
         t["tag_list"] = "";
         t["description"] = "";
         t["track_authorization"] = "";
       }},
      {"blocked: no transcodings",
       [](json::object& t) {
         // A blocked track still reads even when its transcoding list is empty.
         t["policy"] = "BLOCK";
         t["media"] = {{"transcodings", json::array()}};
       }},
      {"preview only",
       [](json::object& t) {
         // Playable and full lengths may differ widely, here 30 s against two hours.
         t["policy"] = "SNIP";
         t["duration"] = 30000;
         t["full_duration"] = 7'200'000;
         t["media"] = {{"transcodings", samples::transcodings(1, true)}};
       }},
      {"negative duration",
       [](json::object& t) {
         // -1 fits in i32, so it reads; only values outside i32 fail in the rejection test.
         t["duration"] = -1;
       }},
      {"id above the signed range",
       [](json::object& t) {
         // This is 18446744073709551615, above i64 but inside u64, which is the type the id reads
         // as.
         t["id"] = std::numeric_limits<std::uint64_t>::max();
       }},
      {"unknown members",
       [](json::object& t) {
         t["track_format"] = "single-track";
       }},
      {"members named like known ones",
       [](json::object& t) {
         // The near-miss names include an empty key, a trailing space and a case change. Each
         // holds an array with a null in it, and each must be skipped as unknown rather than
         // matched loosely.
         for (const char* k : {"titles", "Title", "i", "", "idd", "duration_ms", "urn ", "user_"})
           t[k] = json::array{nullptr};
       }},
      {"empty city, no station_urn",
       [](json::object& t) {
         t["user"].as_object()["city"] = "";
         t["user"].as_object().erase("station_urn");
       }},
      {"a huge description",
       [](json::object& t) {
         // 8 << 20 is 8388608 bytes, so a multi-megabyte free text must not trip any size check.
         t["description"] = std::string(8 << 20, 'x');
       }},
  };
  // Each row starts again from a fresh sample, so edits never pile up across rows.
  for (const auto& row : rows) {
    json::object t = samples::track(42);
    row.change(t);
    auto track = convert_result<RawTrack>(text(t));
    ASSERT_TRUE(track.has_value()) << row.what << ": " << track.error().chain();
  }
}

// Each row breaks one value and names the error it must give (without the
// position, which PositionsPointAtTheFailingValue checks).
TEST(TrackReaderTest, RejectsBrokenValuesWithTheirPath) {
  // The error text sits between the "json parse error " prefix and the " at line" suffix, which
  // the loop adds.
  struct Row {
    std::function<void(json::object&)> change;
    std::string error;
  };
  // This gives a reference into t itself, so edits through it change the body under test; it
  // expects the sample to have at least four transcodings, since index 3 is used.
  auto transcoding = [](json::object& t, std::size_t i) -> json::object& {
    return t["media"].as_object()["transcodings"].as_array()[i].as_object();
  };
  // A missing member is reported at its enclosing object (`.` for the root), a bad value at its
  // own path. An integer out of range is an "invalid value" (3000000000 > 2147483647, and
  // -2147483649 is one below the i32 minimum), while a wrong JSON kind is an "invalid type".
  const Row rows[] = {
      {[](json::object& t) { t.erase("waveform_url"); }, "at `.`: missing field `waveform_url`"},
      {[](json::object& t) { t.erase("user"); }, "at `.`: missing field `user`"},
      {[](json::object& t) { t["title"] = nullptr; },
       "at `title`: invalid type: null, expected a string"},
      {[](json::object& t) { t["id"] = "42"; },
       "at `id`: invalid type: string \"42\", expected u64"},
      {[](json::object& t) { t["id"] = -42; },
       "at `id`: invalid value: integer `-42`, expected u64"},
      {[](json::object& t) { t["duration"] = 3'000'000'000; },
       "at `duration`: invalid value: integer `3000000000`, expected i32"},
      {[](json::object& t) { t["full_duration"] = -2'147'483'649; },
       "at `full_duration`: invalid value: integer `-2147483649`, expected i32"},
      {[](json::object& t) { t["duration"] = 1.5; },
       "at `duration`: invalid type: floating point `1.5`, expected i32"},
      {[](json::object& t) { t["public"] = "true"; },
       "at `public`: invalid type: string \"true\", expected a boolean"},
      {[](json::object& t) { t["genre"] = 5; },
       "at `genre`: invalid type: integer `5`, expected a string"},
      {[](json::object& t) { t["visuals"] = "none"; },
       "at `visuals`: invalid type: string \"none\", expected an object"},
      {[](json::object& t) { t["media"] = json::object(); },
       "at `media`: missing field `transcodings`"},
      {[](json::object& t) {
         // Null for the required transcodings array fails, whereas optional members accept null.
         t["media"] = {{"transcodings", nullptr}};
       },
       "at `media.transcodings`: invalid type: null, expected an array"},
      {[&](json::object& t) { transcoding(t, 1)["format"].as_object().erase("protocol"); },
       "at `media.transcodings[1].format`: missing field `protocol`"},
      {[&](json::object& t) { transcoding(t, 3)["snipped"] = 0; },
       "at `media.transcodings[3].snipped`: invalid type: integer `0`, expected a boolean"},
      {[](json::object& t) { t["user"].as_object()["username"] = nullptr; },
       "at `user.username`: invalid type: null, expected a string"},
      {[](json::object& t) { t["user"].as_object()["badges"] = json::array(); },
       "at `user.badges`: invalid type: an array, expected an object"},
      {[](json::object& t) { t["description"] = json::array{1}; },
       "at `description`: invalid type: an array, expected a string"},
      {[](json::object& t) {
         // An object literal is assigned here, so this row checks object-for-string as the row
         // above checks array-for-string.
         t["tag_list"] = {{"a", 1}};
       },
       "at `tag_list`: invalid type: an object, expected a string"},
  };
  for (const auto& row : rows) {
    json::object t = samples::track(42);
    row.change(t);
    auto track = convert_result<RawTrack>(text(t));
    ASSERT_FALSE(track.has_value()) << row.error;
    // Every rejection in the table, whatever its cause, must be classed as parse.
    EXPECT_EQ(track.error().kind(), tolvena::ErrorKind::parse);
    // Only the start is compared, because the line and column after " at line " vary with the
    // serialized body.
    EXPECT_THAT(track.error().chain(), StartsWith("json parse error " + row.error + " at line "));
  }
}

// The id is 30 'a', two two-byte characters and 30 'b', which is 62 characters in 64 bytes.
TEST(TrackReaderTest, LongStringsAreCutInMessages) {
  json::object t = samples::track(42);
  // The cut keeps 40 characters, here 30 + 2 + 8, then closes the quote and adds "...", without
  // ending in the middle of a multibyte character.
  t["id"] = std::string(30, 'a') + "\xC3\xA9\xC3\xA9" + std::string(30, 'b');
  auto track = convert_result<RawTrack>(text(t));
  ASSERT_FALSE(track.has_value());
  // 40 characters, and the cut does not split the two-byte "é".
  EXPECT_THAT(
      track.error().chain(),
      StartsWith("json parse error at `id`: invalid type: string \"" + std::string(30, 'a') +
                 "\xC3\xA9\xC3\xA9" + std::string(8, 'b') + "\"..., expected u64"));
}

TEST(UserReaderTest, PositionsPointAtTheFailingValue) {
  // A missing member is reported at the closing brace of its object, a bad
  // value at its last character.
  const std::string body = R"({
  "id": 7,
  "kind": "user",
  "username": "José 🎧",
  "permalink": "jose",
  "permalink_url": "https://soundcloud.com/jose",
  "uri": "https://api.soundcloud.com/users/7",
  "urn": "soundcloud:users:7",
  "avatar_url": "https://i1.sndcdn.com/avatars-7-large.jpg",
  "city": null,
  "country_code": null,
  "followers_count": "many"
})";
  auto user = convert_result<User>(body);
  ASSERT_FALSE(user.has_value());
  EXPECT_EQ(user.error().chain(),
            "json parse error at `followers_count`: invalid type: string \"many\", expected i64 at "
            "line 12 column 27");

  // "many" becomes 1200, so the one remaining fault is the missing avatar_url.
  std::string no_avatar = body;
  no_avatar.replace(no_avatar.find("\"many\""), 6, "1200");
  no_avatar.erase(no_avatar.find("  \"avatar_url\""),
                  no_avatar.find("  \"city\"") - no_avatar.find("  \"avatar_url\""));
  auto missing = convert_result<User>(no_avatar);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().chain(),
            "json parse error at `.`: missing field `avatar_url` at line 12 column 1");
}

TEST(UserReaderTest, ReadsTheSignedInUser) {
  auto me = convert_result<FullUser>(text(samples::me(900001)));
  ASSERT_TRUE(me.has_value()) << me.error().chain();
  EXPECT_EQ(me->id, 900001u);
  EXPECT_EQ(me->avatar_url, "https://i1.sndcdn.com/avatars-900001-a1b2c3-large.jpg");
  // Members that are absent or null in the sample must come back as nullopt, not as zero.
  EXPECT_EQ(me->reposts_count, std::nullopt);
  EXPECT_EQ(me->likes_count, 845);
  EXPECT_EQ(me->playlist_likes_count, 19);
  // What a person's page shows; null or absent reads as nothing.
  EXPECT_EQ(me->full_name, "Mira Okafor");
  EXPECT_EQ(me->city, "Lagos");
  EXPECT_EQ(me->country_code, std::nullopt);
  // 900001 % 977 is 184, so 1384 is expected.
  EXPECT_EQ(me->followers_count, 1200 + 900001 % 977);
  EXPECT_EQ(me->verified, false);
  EXPECT_EQ(me->description, std::nullopt);

  json::object broken = samples::me(900001);
  // creator_subscriptions, when present, must be an array. The body from text() is one line, so
  // only the column is unknown and the check compares a prefix.
  broken["creator_subscriptions"] = "free";
  auto failed = convert_result<FullUser>(text(broken));
  ASSERT_FALSE(failed.has_value());
  EXPECT_THAT(failed.error().chain(),
              StartsWith("json parse error at `creator_subscriptions`: invalid type: string "
                         "\"free\", expected an array at line 1 column "));
}

TEST(TracksByIdTest, ReadsABareArrayAndNamesTheFailingElement) {
  // The ids are out of order, to show the reader keeps the array's order and does not sort.
  json::array tracks{samples::track(3), samples::track(1), samples::track(2)};
  auto read = convert_result<std::vector<RawTrack>>(text(tracks));
  ASSERT_TRUE(read.has_value()) << read.error().chain();
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0].id, 3u);  // the service's order, kept
  EXPECT_EQ((*read)[2].id, 2u);

  // Only the second element is broken, so the error path must carry the index [1].
  tracks[1].as_object()["user"].as_object().erase("username");
  const std::string body = text(tracks);
  auto failed = convert_result<std::vector<RawTrack>>(body);
  ASSERT_FALSE(failed.has_value());
  // The position is the closing brace of the second track's user.
  const std::string user_text = text(tracks[1].as_object()["user"]);
  // This finds the second track's user text in the body by starting the search just after the
  // first track's start. user_end is then the byte offset of that user object's closing brace.
  const std::size_t user_end =
      body.find(user_text, body.find(text(tracks[0])) + 1) + user_text.size() - 1;
  // at_column_of turns the byte offset into a 1-based character column, so multibyte characters in
  // earlier tracks count once each.
  EXPECT_EQ(failed.error().chain(), "json parse error at `[1].user`: missing field `username`" +
                                        testing::at_column_of(body, user_end));

  // An empty array reads as an empty vector, not as an error.
  auto empty = convert_result<std::vector<RawTrack>>("[]");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());

  auto not_found = convert_result<std::vector<RawTrack>>("{}");  // a 404's body
  ASSERT_FALSE(not_found.has_value());
  // For "{}" the closing brace is at column 2, following the rule that a bad value is reported at
  // its last character.
  EXPECT_EQ(
      not_found.error().chain(),
      "json parse error at `.`: invalid type: an object, expected an array at line 1 column 2");
}

TEST(TracksByIdTest, ATruncatedHugeBodyNamesWhereItStopped) {
  json::array tracks;
  // 2000 tracks make a body of several megabytes, checking that positions stay right far into a
  // long single line.
  for (std::uint64_t id = 1; id <= 2000; ++id) tracks.emplace_back(samples::track(id));
  const std::string whole = text(tracks);  // several megabytes
  // "\"title\":\"" is 9 bytes, so last + 12 keeps three bytes of the final track's title and
  // leaves its string unclosed.
  const std::size_t last = whole.rfind("\"title\":\"");
  const std::string body = whole.substr(0, last + 12);
  auto failed = convert_result<std::vector<RawTrack>>(body);
  ASSERT_FALSE(failed.has_value());
  // The failing element is index 1999, the last one, and the column is one past the final
  // character of the cut body.
  EXPECT_EQ(failed.error().chain(), "json parse error at `[1999].title`: incomplete JSON" +
                                        testing::at_column_of(body, body.size()));
}

}  // namespace
}  // namespace trackwire
