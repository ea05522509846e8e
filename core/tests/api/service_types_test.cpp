// Tracks as the core sees them: what is taken from the wire, the artist and
// duration rules, the DRM test, and the shared record the lists show.
#include "tolvena/core/api/service_types.hpp"

#include <gtest/gtest.h>

#include "samples.hpp"
#include "trackwire/models/convert.hpp"

namespace tolvena {
namespace {

namespace json = boost::json;
using trackwire::RawTrack;
using trackwire::Transcoding;

// Serializes the JSON object and parses it the way wire data is parsed; a parse failure fails the
// calling test with the whole error chain and returns a default RawTrack, so the test goes on
// checking instead of crashing on an empty optional.
RawTrack raw_track(json::object t) {
  auto raw = trackwire::convert_result<RawTrack>(json::serialize(t));
  EXPECT_TRUE(raw.has_value()) << raw.error().chain();
  return raw.value_or(RawTrack{});
}

// Each playback field of the Track is compared with the parsed wire record rather than with
// literals, so only the artist and the empty authorization depend on the overrides below.
TEST(TrackTest, FromRawTakesWhatPlaybackNeeds) {
  json::object wire = trackwire::samples::track(1982636567);
  // The uploader's username is overwritten so the artist check has a known value: from_raw takes
  // the artist from the uploader.
  wire["user"].as_object()["username"] = "Mira Okafor";
  // An empty authorization string has to come through as an empty string; it is not dropped or
  // replaced.
  wire["track_authorization"] = "";
  const RawTrack raw = raw_track(wire);

  const Track track = Track::from_raw(raw);
  EXPECT_EQ(track.id, 1982636567u);
  EXPECT_EQ(track.title, raw.title);
  EXPECT_EQ(track.artist, "Mira Okafor");
  // The wire duration is signed while Track keeps unsigned milliseconds, so the two are compared
  // after a cast; the negative cases are covered in the next test.
  EXPECT_EQ(track.duration_ms, static_cast<std::uint64_t>(raw.duration_ms));
  EXPECT_EQ(track.artwork_url, raw.artwork_url);
  EXPECT_EQ(track.permalink_url, raw.permalink_url);
  EXPECT_EQ(track.transcodings, raw.media.transcodings);
  EXPECT_EQ(track.track_authorization, "");

  // Moving out of the wire record gives the same track.
  EXPECT_EQ(Track::from_raw(RawTrack(raw)), track);
  // from_base takes the artist from its second argument and ignores the uploader's username.
  EXPECT_EQ(Track::from_base(raw, "Someone Else").artist, "Someone Else");
}

// Negative wire durations clamp to zero and the others pass unchanged: -1 gives 0 and 30 000 gives
// 30 000.
TEST(TrackTest, DurationsBelowZeroBecomeZero) {
  struct Row {
    std::int64_t wire;
    std::uint64_t ms;
  };
  // The rows run from the smallest 32-bit signed value, through zero, up to the largest one, which
  // must survive the move to unsigned without change.
  const Row rows[] = {
      {-1, 0}, {-2'147'483'648, 0}, {0, 0}, {30'000, 30'000}, {2'147'483'647, 2'147'483'647}};
  for (const auto& row : rows) {
    json::object wire = trackwire::samples::track(1);
    wire["duration"] = row.wire;
    // The wire value goes into the failure message to show which row failed.
    EXPECT_EQ(Track::from_raw(raw_track(wire)).duration_ms, row.ms) << row.wire;
  }
}

TEST(TrackTest, NoArtworkStaysAbsent) {
  json::object wire = trackwire::samples::track(4);  // every fourth sample has none
  // This guards the premise of the test: if this sample came with artwork, the check below would
  // pass for the wrong reason.
  ASSERT_TRUE(wire["artwork_url"].is_null());
  EXPECT_EQ(Track::from_raw(raw_track(wire)).artwork_url, std::nullopt);
}

// Track posts and track reposts each yield a Track, and playlist items yield none; for a repost
// the artist is the track's uploader and not the account that reposted it.
TEST(TrackTest, StreamItemsYieldTheirTrackWithItsUploader) {
  auto items = trackwire::convert_stream_items(json::serialize(trackwire::samples::stream_page(8)));
  ASSERT_TRUE(items.has_value()) << items.error().chain();
  // Types in the sample page: track, track, track-repost, track, playlist,
  // track, track-repost, playlist-repost.
  const bool yields[] = {true, true, true, true, false, true, true, false};
  for (std::size_t i = 0; i < items->size(); ++i) {
    const auto& item = (*items)[i];
    auto track = Track::from_stream_item(item);
    ASSERT_EQ(track.has_value(), yields[i]) << i;
    if (!track) continue;
    // A track was yielded, so the payload is read as a repost if it is one and as a post
    // otherwise.
    const auto* repost = std::get_if<trackwire::stream_item::track_repost>(&item.payload);
    const RawTrack& wire =
        repost ? repost->track : std::get<trackwire::stream_item::track_post>(item.payload).track;
    EXPECT_EQ(track->id, wire.id) << i;
    EXPECT_EQ(track->artist, wire.user.username) << i;
    if (repost) {
      EXPECT_NE(track->artist, item.user.username) << i;  // not the reposter
    }
    // A copy passed as an rvalue exercises the overload that moves; it has to give the same
    // optional track.
    EXPECT_EQ(Track::from_stream_item(trackwire::StreamItem(item)), track) << i;
  }
}

// The address ends in the protocol, so transcodings that differ only in protocol also differ in
// URL.
Transcoding transcoding(std::string protocol, bool snipped) {
  Transcoding t;
  t.url = "https://api-v2.soundcloud.com/media/x/" + protocol;
  t.format.protocol = std::move(protocol);
  t.snipped = snipped;
  return t;
}

// By these rows, a track is protected when it has a whole encrypted transcoding and no whole
// transcoding of any other protocol, even an unknown one. Snipped transcodings are ignored, so a
// track with none, or with only snipped ones, is not protected.
TEST(TrackTest, DrmProtectedOnlyWhenNoWholeUnencryptedTranscodingExists) {
  struct Row {
    const char* what;
    std::vector<Transcoding> transcodings;
    bool protected_;
  };
  const Row rows[] = {
      {"none at all", {}, false},
      {"two encrypted",
       {transcoding("ctr-encrypted-hls", false), transcoding("cbc-encrypted-hls", false)},
       true},
      {"encrypted and a snipped progressive",
       {transcoding("ctr-encrypted-hls", false), transcoding("cbc-encrypted-hls", false),
        transcoding("progressive", true)},
       true},
      {"encrypted and a whole progressive",
       {transcoding("ctr-encrypted-hls", false), transcoding("progressive", false)},
       false},
      {"encrypted and a whole transcoding of an unknown protocol",
       {transcoding("cbc-encrypted-hls", false), transcoding("dash", false)},
       false},
      {"only snipped previews",
       {transcoding("hls", true), transcoding("progressive", true)},
       false},
      {"plain hls", {transcoding("hls", false)}, false},
  };
  for (const auto& row : rows) {
    // A default Track with only its transcodings set is enough, since the DRM check reads nothing
    // else.
    Track track;
    track.transcodings = row.transcodings;
    EXPECT_EQ(track.is_drm_protected(), row.protected_) << row.what;
  }
}

// The service's answer for a track kept from the listener's country is
// "BLOCK" with nothing to play; its word alone, or no transcodings alone,
// is not enough.
TEST(TrackTest, BlockedWhenTheServiceSaysBlockAndOffersNothing) {
  // The rows cross the policy word with whether there is anything to play: only "BLOCK" together
  // with an empty list counts as blocked.
  struct Row {
    const char* policy;
    std::vector<Transcoding> transcodings;
    bool blocked;
  };
  const Row rows[] = {
      {"BLOCK", {}, true},
      {"BLOCK", {transcoding("hls", false)}, false},
      {"ALLOW", {}, false},
      {"SNIP", {transcoding("hls", true)}, false},
  };
  for (const auto& row : rows) {
    json::object wire = trackwire::samples::track(9);
    wire["policy"] = row.policy;
    // The policy comes from the wire and the transcodings are replaced after parsing, so each row
    // sets both inputs independently.
    Track track = Track::from_raw(raw_track(wire));
    track.transcodings = row.transcodings;
    EXPECT_EQ(track.is_blocked(), row.blocked) << row.policy;
    // The blocked flag is carried into TrackInfo, and playable() is its negation for every row.
    const TrackInfo info = info_from_track(track);
    EXPECT_EQ(info.blocked, row.blocked) << row.policy;
    EXPECT_EQ(info.playable(), !row.blocked) << row.policy;
  }
}

// A track is a preview only when every transcoding is snipped and there is at least one.
// durationMs is always the excerpt's 30 000 ms, and fullDurationMs is the whole length.
TEST(TrackTest, APreviewOnlyTrackIsMarkedAndKeepsTheWholeLength) {
  struct Row {
    const char* what;
    std::vector<Transcoding> transcodings;
    std::int64_t full_duration;
    bool preview, drm;
    std::uint64_t whole_ms;
  };
  const Row rows[] = {
      {"only snipped previews",
       {transcoding("hls", true), transcoding("progressive", true)},
       245'000,
       true,
       false,
       245'000},
      {"a preview listed before the whole track",
       {transcoding("progressive", true), transcoding("hls", false)},
       245'000,
       false,
       false,
       245'000},
      {"a preview beside an encrypted whole track",
       {transcoding("hls", true), transcoding("ctr-encrypted-hls", false)},
       245'000,
       false,
       true,
       245'000},
      {"no transcodings at all", {}, 245'000, false, false, 245'000},
      // A whole length shorter than the excerpt is not believed.
      {"whole length missing", {transcoding("hls", true)}, 0, true, false, 30'000},
  };
  for (const auto& row : rows) {
    json::object wire = trackwire::samples::track(9);
    // Every row plays a 30 000 ms excerpt. In the last row full_duration is 0, which is below the
    // excerpt, so the whole length falls back to 30 000.
    wire["duration"] = 30'000;
    wire["full_duration"] = row.full_duration;
    Track track = Track::from_raw(raw_track(wire));
    track.transcodings = row.transcodings;
    EXPECT_EQ(track.is_preview(), row.preview) << row.what;

    const TrackInfo info = info_from_track(track);
    EXPECT_EQ(info.preview, row.preview) << row.what;
    // A snipped hls beside a whole encrypted one leaves the track protected, as in the DRM rule.
    EXPECT_EQ(info.drmProtected, row.drm) << row.what;
    EXPECT_EQ(info.durationMs, 30'000u) << row.what;  // what plays
    EXPECT_EQ(info.fullDurationMs, row.whole_ms) << row.what;
  }
}

// durationHuman is hh:mm:ss with the milliseconds cut off: 3 723 999 ms is 3 723 s, which is 1 h 2
// min 3 s, giving "01:02:03". With no whole length given, fullDurationMs equals durationMs. The
// fields left out of the initializer must keep their defaults, so the track is neither a preview
// nor blocked.
TEST(TrackInfoTest, CarriesTheTrackAndItsDisplayFields) {
  Track track;
  track.id = 77;
  track.title = "Night Bus";
  track.artist = "Mira";
  track.duration_ms = 3'723'999;  // 1 h 2 min 3.999 s
  track.artwork_url = "https://i1.sndcdn.com/artworks-77-large.jpg";
  track.permalink_url = "https://soundcloud.com/mira/night-bus";
  track.transcodings = {transcoding("ctr-encrypted-hls", false)};

  const TrackInfo info = info_from_track(track);
  EXPECT_EQ(info, (TrackInfo{
                      .id = 77,
                      .title = "Night Bus",
                      .artist = "Mira",
                      .durationMs = 3'723'999,
                      .artworkUrl = "https://i1.sndcdn.com/artworks-77-large.jpg",
                      .permalinkUrl = "https://soundcloud.com/mira/night-bus",
                      .durationHuman = "01:02:03",
                      .drmProtected = true,
                      .fullDurationMs = 3'723'999,
                  }));
  // Adding a whole unencrypted hls makes drmProtected false, as in the DRM rows.
  track.transcodings.push_back(transcoding("hls", false));
  EXPECT_FALSE(info_from_track(track).drmProtected);
}

TEST(MeInfoTest, TakesNameAndAvatarOfTheSignedInUser) {
  auto me =
      trackwire::convert_result<trackwire::FullUser>(json::serialize(trackwire::samples::me(5)));
  ASSERT_TRUE(me.has_value()) << me.error().chain();
  // The username is compared with the parsed user, but the avatar address is written out in full,
  // so this check depends on what this sample produces.
  EXPECT_EQ(MeInfo::from_user(*me),
            (MeInfo{me->username, "https://i1.sndcdn.com/avatars-5-a1b2c3-large.jpg"}));
}

}  // namespace
}  // namespace tolvena
