// Stream URL resolution and the media it points at: checks of the client id and
// the track authorisation, signed URLs that expire, Range on progressive MP3,
// HLS playlists and fMP4 segments with the service's MIME types.

#include <boost/json.hpp>
#include <sstream>
#include <thread>

#include "standin_fixture.hpp"

namespace tolvena::standin::testing {
namespace {

namespace json = boost::json;

class MediaTest : public StandinTest {
 protected:
  // The example name is looked up in the fixture's examples, so an unknown name throws from at();
  // the track is then read with a user token.
  json::object track(const char* example) {
    return api("/tracks/" + std::to_string(examples().at(example).as_int64()), token())
        .json()
        .as_object();
  }
  // Only the first transcoding is used; a track whose transcodings array is empty makes at(0)
  // throw.
  static std::string first_transcoding_url(const json::object& t) {
    return std::string(t.at("media").at("transcodings").at(0).at("url").as_string());
  }
  // Resolves a transcoding the way the client does; the reply's "url" when 200.
  Reply resolve(const std::string& transcoding_url, const std::string& authorization,
                const std::string& id) {
    // client_id opens the query, so transcoding_url must carry no query of its own; an empty id
    // still sends "client_id=" with nothing after it, which the first test expects to be refused
    // with 401.
    std::string url = transcoding_url + "?client_id=" + id;
    // An empty authorization leaves the parameter out entirely rather than sending it empty.
    if (!authorization.empty()) url += "&track_authorization=" + authorization;
    return get(url);
  }
  std::string stream_url(const json::object& t) {
    const auto reply = resolve(first_transcoding_url(t),
                               std::string(t.at("track_authorization").as_string()), client_id());
    // A non-200 reply is recorded as a failure, but the function still goes on to read "url" from
    // that body.
    EXPECT_EQ(reply.status, 200) << reply.body;
    return std::string(reply.json().at("url").as_string());
  }
};

TEST_F(MediaTest, ResolutionChecksClientIdAndTrackAuthorisation) {
  const auto t = track("hls_aac");
  const auto url = first_transcoding_url(t);
  const std::string auth(t.at("track_authorization").as_string());
  // Faults in the client id answer 401 while faults in the track authorisation answer 403; one
  // appended character is enough to make the authorisation invalid.
  EXPECT_EQ(resolve(url, auth, "").status, 401);
  EXPECT_EQ(resolve(url, auth, "nope").status, 401);
  EXPECT_EQ(resolve(url, "", client_id()).status, 403);
  EXPECT_EQ(resolve(url, auth + "x", client_id()).status, 403);
  const auto ok = resolve(url, auth, client_id());
  ASSERT_EQ(ok.status, 200);
  // The resolved URL must point at the media origin, not at the API origin it was resolved on.
  EXPECT_TRUE(std::string(ok.json().at("url").as_string()).starts_with(origins().media));
  // A token sent along must be valid.
  EXPECT_EQ(get(url + "?client_id=" + client_id() + "&track_authorization=" + auth,
                {{"Authorization", "OAuth 2-0-0-forged"}})
                .status,
            401);
}

TEST_F(MediaTest, SignedUrlsExpireAndCannotBeAltered) {
  const auto t = track("progressive_mp3");
  const auto good = stream_url(t);
  EXPECT_EQ(get(good).status, 200);
  auto tampered = good;
  // This flips the last character between '0' and '1', so the URL differs in exactly one character
  // whatever it ended with.
  tampered.back() = tampered.back() == '0' ? '1' : '0';
  EXPECT_EQ(get(tampered).status, 403);
  // The expiry is part of the signature: a later one is refused too.
  const auto at = good.find("expires=") + 8;
  auto extended = good;
  // Only the third digit of the expiry changes, to 9, or to 8 if it was already 9, while the
  // signature is left as it was.
  extended[at + 2] = extended[at + 2] == '9' ? '8' : '9';
  EXPECT_EQ(get(extended).status, 403);

  // The one-second TTL applies to URLs resolved from here on; this test does not put the knob
  // back.
  admin("PUT", "/knobs", R"({"stream_url_ttl_s":1})");
  const auto short_lived = stream_url(t);
  // Waiting 2.1 s goes past the one-second TTL and leaves a margin in case the expiry is counted
  // in whole seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const auto expired = get(short_lived);
  EXPECT_EQ(expired.status, 403);
  EXPECT_NE(expired.body.find("expired"), std::string::npos);
  // A player's seek asks for a range far into the file: refused all the same.
  const auto seek = get(short_lived, {{"Range", "bytes=150000-"}});
  EXPECT_EQ(seek.status, 403);
  EXPECT_NE(seek.body.find("expired"), std::string::npos);
}

TEST_F(MediaTest, ProgressiveMp3HonoursRangeRequests) {
  const auto t = track("progressive_mp3");
  EXPECT_EQ(t.at("media").at("transcodings").at(0).at("format").at("mime_type"), "audio/mpeg");
  const auto url = stream_url(t);
  const auto whole = get(url);
  ASSERT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("Content-Type"), "audio/mpeg");
  EXPECT_EQ(whole.header("Accept-Ranges"), "bytes");
  // At least 100 000 bytes are required, so the ranges below, starting at offsets 0 and 1000 or
  // taking the last 500 bytes, all fall inside the file.
  ASSERT_GT(whole.body.size(), 100'000u);
  const auto size = whole.body.size();

  struct Case {
    std::string range;
    std::size_t first, length;
  };
  // The three forms of Range are closed, open-ended and suffix. For a 120 000-byte file,
  // "bytes=-500" gives first 119500 and length 500, so Content-Range must read "bytes
  // 119500-119999/120000".
  for (const auto& c : std::vector<Case>{{"bytes=0-99", 0, 100},
                                         {"bytes=1000-", 1000, size - 1000},
                                         {"bytes=-500", size - 500, 500}}) {
    const auto part = get(url, {{"Range", c.range}});
    EXPECT_EQ(part.status, 206) << c.range;
    EXPECT_EQ(part.body, whole.body.substr(c.first, c.length)) << c.range;
    EXPECT_EQ(part.header("Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                std::to_string(c.first + c.length - 1) + "/" +
                                                std::to_string(size));
  }
  const auto beyond = get(url, {{"Range", "bytes=" + std::to_string(size) + "-"}});
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(beyond.header("Content-Range"), "bytes */" + std::to_string(size));
  // Real MPEG audio: an ID3 tag or a frame sync at the start.
  EXPECT_TRUE(whole.body.starts_with("ID3") ||
              (static_cast<unsigned char>(whole.body[0]) == 0xff &&
               (static_cast<unsigned char>(whole.body[1]) & 0xe0) == 0xe0));
}

TEST_F(MediaTest, HlsAacIsFmp4WithTheServiceMimeTypes) {
  const auto t = track("hls_aac");
  EXPECT_EQ(t.at("media").at("transcodings").at(0).at("format").at("mime_type"),
            "audio/mp4; codecs=\"mp4a.40.2\"");
  const auto playlist = get(stream_url(t));
  ASSERT_EQ(playlist.status, 200);
  EXPECT_EQ(playlist.header("Content-Type"), "application/vnd.apple.mpegurl");
  ASSERT_TRUE(playlist.body.starts_with("#EXTM3U"));

  // init comes from the EXT-X-MAP tag and segment is the first line that is neither empty nor a
  // tag; both are fetched exactly as written, so the playlist must carry absolute URIs.
  std::string init, segment;
  std::istringstream lines(playlist.body);
  for (std::string line; std::getline(lines, line);) {
    // 16 is the length of the prefix up to and including the opening quote, and the URI runs to
    // the next quote. A later MAP line would overwrite init, while segment keeps the first media
    // line it finds.
    if (line.starts_with("#EXT-X-MAP:URI=\"")) init = line.substr(16, line.find('"', 16) - 16);
    if (segment.empty() && !line.empty() && line[0] != '#') segment = line;
  }
  ASSERT_FALSE(init.empty());
  ASSERT_FALSE(segment.empty());
  const auto init_reply = get(init);
  ASSERT_EQ(init_reply.status, 200);
  EXPECT_EQ(init_reply.header("Content-Type"), "audio/mp4");
  // An MP4 box begins with a four-byte size, so the type of the first box sits at bytes 4 to 7.
  EXPECT_EQ(init_reply.body.substr(4, 4), "ftyp");
  const auto seg = get(segment);
  ASSERT_EQ(seg.status, 200);
  EXPECT_EQ(seg.header("Content-Type"), "audio/mp4");
  // Only the presence of the moof and mdat box types is searched for, not where they sit.
  EXPECT_NE(seg.body.find("moof"), std::string::npos);
  EXPECT_NE(seg.body.find("mdat"), std::string::npos);
}

TEST_F(MediaTest, EncryptedOnlyTracksResolveToKeyedPlaylists) {
  const auto t = track("drm_only");
  // Every transcoding of this track must name a protocol containing "encrypted", not just the
  // first one.
  for (const auto& tc : t.at("media").at("transcodings").as_array()) {
    EXPECT_NE(std::string(tc.at("format").at("protocol").as_string()).find("encrypted"),
              std::string::npos);
  }
  const auto reply = resolve(first_transcoding_url(t),
                             std::string(t.at("track_authorization").as_string()), client_id());
  ASSERT_EQ(reply.status, 200);
  // For an encrypted track, the resolve reply carries licenseAuthToken alongside the url.
  EXPECT_TRUE(reply.json().as_object().contains("licenseAuthToken"));
  const auto playlist = get(std::string(reply.json().at("url").as_string()));
  EXPECT_NE(playlist.body.find("#EXT-X-KEY:METHOD=SAMPLE-AES"), std::string::npos);
  // A blocked track lists no transcodings at all, so there is nothing to resolve.
  EXPECT_TRUE(track("blocked").at("media").at("transcodings").as_array().empty());
}

TEST_F(MediaTest, ArtworkRenditionsAreServed) {
  const auto t = track("hls_aac");
  ASSERT_TRUE(t.at("artwork_url").is_string());
  const std::string large(t.at("artwork_url").as_string());
  ASSERT_TRUE(large.ends_with("-large.jpg"));
  // 10 is the length of "-large.jpg"; the stem is kept and "-t500x500.jpg" takes its place.
  const auto big = large.substr(0, large.size() - 10) + "-t500x500.jpg";
  const auto a = get(large), b = get(big);
  ASSERT_EQ(a.status, 200);
  ASSERT_EQ(b.status, 200);
  EXPECT_EQ(a.header("Content-Type"), "image/jpeg");
  // The body must begin with the JPEG file signature.
  EXPECT_TRUE(a.body.starts_with("\xff\xd8"));
  EXPECT_GT(b.body.size(), a.body.size());
  // The avatar URL is fetched exactly as given, with no client id and no token.
  EXPECT_EQ(get(std::string(t.at("user").at("avatar_url").as_string())).status, 200);
}

}  // namespace
}  // namespace tolvena::standin::testing
