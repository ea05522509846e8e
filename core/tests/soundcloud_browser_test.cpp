// Stream URL resolution and like/repost writes, through the browser session,
// against an HTTPS server playing the service.
#include <gtest/gtest.h>

#include "service_fixture.hpp"
#include "service_samples.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/testing/log_capture.hpp"
#include "tolvena/user_agent.hpp"
#include "trackwire/models/convert.hpp"

namespace tolvena::testing {
namespace {

class SoundCloudBrowserTest : public SignedInFixture {
 protected:
  Track track(const boost::json::object& wire) {
    return Track::from_raw(trackwire::convert_result<trackwire::RawTrack>(dump(wire)).value());
  }

  // Answers every media URL with `status`, or with a stream URL naming it on 200.
  void answer_media(const std::string& path, int status) {
    server.on("GET", path, [path, status](const RecordedRequest&) {
      if (status != 200) return ScriptedResponse::json("{\"error\":\"no\"}", status);
      return ScriptedResponse::json("{\"url\":\"https://cdn.example" + path + "/signed\"}");
    });
  }

  std::vector<std::string> media_requests() {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) {
      if (r.path.starts_with("/media/")) out.push_back(r.path);
    }
    return out;
  }
};

TEST_F(SoundCloudBrowserTest, ProgressiveIsTriedFirstThenHlsInListOrder) {
  auto t = track(
      track_with(42, server.origin(), {{"hls", false}, {"progressive", false}, {"hls", false}}));
  answer_media("/media/42/1/progressive", 403);
  answer_media("/media/42/0/hls", 200);
  LogCapture log;
  auto url = run(*core, client->resolve_stream_url(t));
  ASSERT_TRUE(url) << url.error().chain();
  EXPECT_EQ(*url, "https://cdn.example/media/42/0/hls/signed");
  EXPECT_EQ(media_requests(),
            (std::vector<std::string>{"/media/42/1/progressive", "/media/42/0/hls"}));

  const auto first = server.requests("/media/42/1/progressive").at(0);
  EXPECT_EQ(first.params(), (std::map<std::string, std::string>{
                                {"client_id", "cid-42"}, {"track_authorization", "auth-token"}}));
  EXPECT_EQ(first.header("Authorization"), "OAuth 2-token");
  EXPECT_EQ(first.header("User-Agent"), kBrowserUserAgent);
  EXPECT_EQ(
      log.starting_with("transcoding skipped protocol=progressive preset=preset mime=audio/mpeg: "
                        "resolve transcoding (progressive): http error: status code 403 Forbidden")
          .size(),
      1u);
  EXPECT_EQ(log.count("resolved transcoding protocol=hls preset=preset mime=audio/mpeg"), 1u);
}

TEST_F(SoundCloudBrowserTest, AWholeRenditionWinsOverAPreviewListedFirst) {
  auto t = track(
      track_with(43, server.origin(), {{"progressive", true}, {"hls", false}, {"hls", true}}));
  answer_media("/media/43/0/progressive", 200);
  answer_media("/media/43/1/hls", 200);
  auto url = run(*core, client->resolve_stream_url(t));
  ASSERT_TRUE(url) << url.error().chain();
  EXPECT_EQ(*url, "https://cdn.example/media/43/1/hls/signed");

  // When the whole one fails, the preview still plays: better than nothing.
  answer_media("/media/43/1/hls", 404);
  url = run(*core, client->resolve_stream_url(t));
  ASSERT_TRUE(url) << url.error().chain();
  EXPECT_EQ(*url, "https://cdn.example/media/43/0/progressive/signed");
}

TEST_F(SoundCloudBrowserTest, FailuresAndTheirTexts) {
  struct Row {
    std::vector<std::pair<std::string, bool>> transcodings;
    std::string authorization;
    int status;            // every media URL answers this
    std::string body;      // on 200
    std::string error;     // the whole chain
    std::size_t requests;  // media requests made
  };
  const Row rows[] = {
      {{{"ctr-encrypted-hls", false}, {"cbc-encrypted-hls", false}},
       "a",
       200,
       "",
       "track is DRM-protected (encrypted HLS only); not supported",
       0},
      // A snipped preview does not make an encrypted-only track playable.
      {{{"progressive", true}, {"ctr-encrypted-hls", false}},
       "a",
       200,
       "",
       "track is DRM-protected (encrypted HLS only); not supported",
       0},
      {{}, "a", 200, "", "no usable transcoding (progressive or hls)", 0},
      {{{"opus-hls", false}}, "a", 200, "", "no usable transcoding (progressive or hls)", 0},
      {{{"hls", false}, {"hls", false}},
       "a",
       404,
       "",
       "resolve transcoding (hls): http error: status code 404 Not Found",
       2},
      {{{"progressive", false}},
       "",
       200,
       "{\"location\":\"x\"}",
       "parsing transcoding response: missing field `url`",
       1},
      {{{"progressive", false}},
       "",
       200,
       "{\"url\":\"a\",\"url\":\"b\"}",
       "parsing transcoding response: duplicate field `url`",
       1},
      {{{"progressive", false}}, "", 200, "<html>", "parsing transcoding response: ", 1},
  };
  std::uint64_t id = 100;
  for (const auto& row : rows) {
    ++id;
    server.clear_requests();
    auto t = track(track_with(id, server.origin(), row.transcodings, row.authorization));
    for (std::size_t n = 0; n < row.transcodings.size(); ++n) {
      const std::string path = "/media/" + std::to_string(id) + "/" + std::to_string(n) + "/" +
                               row.transcodings[n].first;
      server.on("GET", path, [status = row.status, body = row.body](const RecordedRequest&) {
        return ScriptedResponse::json(status == 200 ? body : "{}", status);
      });
    }
    auto url = run(*core, client->resolve_stream_url(t));
    ASSERT_FALSE(url) << id;
    EXPECT_TRUE(url.error().chain().starts_with(row.error)) << url.error().chain();
    EXPECT_EQ(media_requests().size(), row.requests) << id;
    if (row.authorization.empty() && !media_requests().empty()) {
      EXPECT_EQ(server.requests().back().params().count("track_authorization"),
                0u);  // empty: not sent
    }
  }
}

TEST_F(SoundCloudBrowserTest, ALikeSendsTheBrowserHeadersInOrder) {
  server.on("PUT", "/users/7/track_likes/42",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}", 201); });
  auto done = run(*core, client->write_toggle(SoundCloud::WriteKind::like, true, 42));
  ASSERT_TRUE(done) << done.error().chain();
  const auto req = server.requests("/users/7/track_likes/42").at(0);
  EXPECT_EQ(req.method, "PUT");
  EXPECT_EQ(req.body, "{}");
  EXPECT_EQ(req.query, "client_id=cid-42");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"User-Agent", kBrowserUserAgent},
      {"Authorization", "OAuth 2-token"},
      {"Accept", "application/json, text/javascript, */*; q=0.01"},
      {"Accept-Language", "en-US,en;q=0.9"},
      {"sec-fetch-dest", "empty"},
      {"sec-fetch-mode", "cors"},
      {"sec-fetch-site", "same-site"},
      {"Origin", server.origin()},
      {"Referer", server.origin() + "/"},
  };
  std::size_t at = 0;
  for (const auto& [name, value] : req.headers) {
    if (at < expected.size() && name == expected[at].first) {
      EXPECT_EQ(value, expected[at].second) << name;
      ++at;
    }
  }
  EXPECT_EQ(at, expected.size()) << "headers out of order";
}

TEST_F(SoundCloudBrowserTest, UnrepostDeletesWithoutBodyOrUserLookup) {
  server.on("DELETE", "/me/track_reposts/42",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}"); });
  ASSERT_TRUE(run(*core, client->write_toggle(SoundCloud::WriteKind::repost, false, 42)));
  const auto req = server.requests("/me/track_reposts/42").at(0);
  EXPECT_EQ(req.method, "DELETE");
  EXPECT_EQ(req.body, "");
  EXPECT_EQ(req.header("Content-Type"), std::nullopt);
  EXPECT_TRUE(server.requests("/me").empty());
}

// The error names the verb and the status and keeps the status to decide on;
// the service's answer goes to the log only.
TEST_F(SoundCloudBrowserTest, RefusedWritesNameTheVerbAndStatusAndLogTheBody) {
  server.on("DELETE", "/users/7/track_likes/42", [](const RecordedRequest&) {
    return ScriptedResponse::json("{\"error\":\"gone\"}", 404);
  });
  server.on("PUT", "/me/track_reposts/42",
            [](const RecordedRequest&) { return ScriptedResponse::json("token expired", 401); });
  LogCapture log;
  const auto unlike = run(*core, client->write_toggle(SoundCloud::WriteKind::like, false, 42));
  EXPECT_EQ(unlike.error().chain(), "unlike track 42 returned 404 Not Found");
  EXPECT_EQ(unlike.error().status(), 404);
  const auto repost = run(*core, client->write_toggle(SoundCloud::WriteKind::repost, true, 42));
  EXPECT_EQ(repost.error().chain(), "repost track 42 returned 401 Unauthorized");
  EXPECT_EQ(repost.error().status(), 401);
  EXPECT_EQ(log.count("unlike track 42 returned 404 Not Found: {\"error\":\"gone\"}"), 1u);
  EXPECT_EQ(log.count("repost track 42 returned 401 Unauthorized: token expired"), 1u);
}

TEST_F(SoundCloudBrowserTest, AScrapedClientIdIsPercentEncoded) {
  serve_client_id("ab&admin=1#x");
  auto authorization = std::make_shared<trackwire::Authorization>(core->hosts().api_base);
  authorization->set("2-token");
  auto fresh =
      run(*core, SoundCloud::create(core->engine(), core->hosts(), authorization, {})).value();
  server.on("PUT", "/me/track_reposts/5",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}"); });
  ASSERT_TRUE(run(*core, fresh->write_toggle(SoundCloud::WriteKind::repost, true, 5)));
  const auto req = server.requests("/me/track_reposts/5").at(0);
  EXPECT_EQ(req.query, "client_id=ab%26admin%3D1%23x");
  EXPECT_EQ(req.params(), (std::map<std::string, std::string>{{"client_id", "ab&admin=1#x"}}));
}

// The service retires its public id whenever its site is deployed and
// refuses the old one with 401.
TEST_F(SoundCloudBrowserTest, CallsRefusedForARetiredIdShareOneDiscoveryAndGoAgain) {
  server.on("GET", "/tracks/5", [](const RecordedRequest& r) {
    return r.params()["client_id"] == "cid-43" ? ScriptedResponse::json(dump(samples::track(5)))
                                               : ScriptedResponse::json("{}", 401);
  });
  // A slow home page (the server answers other requests meanwhile), so that
  // every refused call arrives while the first discovery runs.
  serve_client_id("cid-43");
  auto serve_slowly = [this](int status) {
    const std::string page = "<html><script crossorigin src=\"" + server.origin() +
                             "/assets/app-1.js\"></script></html>";
    server.on("GET", "/", [page, status](const RecordedRequest&) {
      auto answer = status == 200 ? ScriptedResponse::text(page, "text/html")
                                  : ScriptedResponse::json("{}", status);
      answer.delay = std::chrono::milliseconds(2000);
      return answer;
    });
  };
  for (int status : {503, 200}) {
    SCOPED_TRACE(status);
    serve_slowly(status);
    server.clear_requests();
    std::vector<std::future<Result<Track>>> calls;
    for (int i = 0; i < 10; ++i) calls.push_back(start(*core, client->get_track(5)));
    for (auto& call : calls) {
      auto track = call.get();
      if (status == 200) {
        ASSERT_TRUE(track) << track.error().chain();
        EXPECT_EQ(track->id, 5u);
      } else {
        // No new id: the refusal stands as the service gave it.
        ASSERT_FALSE(track);
        EXPECT_EQ(track.error().status(), 401) << track.error().chain();
      }
    }
    if (status == 200) {
      // One discovery served every refused call; a call that set out after
      // it (a slow machine) went with the new id straight away.
      EXPECT_EQ(discoveries(), 1u);
      EXPECT_LE(server.requests("/tracks/5").size(), 20u);
    } else {
      // Not cached when it failed: a refusal arriving after it ended (a slow
      // machine) tries again. Nothing is sent twice without a new id.
      EXPECT_GE(discoveries(), 1u);
      EXPECT_LT(discoveries(), calls.size());
      EXPECT_EQ(server.requests("/tracks/5").size(), 10u);
    }
  }
  server.clear_requests();
  EXPECT_TRUE(run(*core, client->get_track(5)));
  EXPECT_EQ(discoveries(), 0u);  // the new id is kept
  EXPECT_EQ(server.requests("/tracks/5").size(), 1u);

  // A write goes again with a new id too.
  serve_client_id("cid-44");
  server.on("PUT", "/users/7/track_likes/5", [](const RecordedRequest& r) {
    return r.params()["client_id"] == "cid-44" ? ScriptedResponse::json("{}")
                                               : ScriptedResponse::json("{}", 401);
  });
  EXPECT_TRUE(run(*core, client->write_toggle(SoundCloud::WriteKind::like, true, 5)));
  EXPECT_EQ(server.requests("/users/7/track_likes/5").size(), 2u);
}

TEST_F(SoundCloudBrowserTest, TwoLikesAfterANewSignInShareOneUserLookup) {
  server.on("PUT", "/users/7/track_likes/1",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}"); });
  server.on("PUT", "/users/7/track_likes/2",
            [](const RecordedRequest&) { return ScriptedResponse::json("{}"); });
  ASSERT_TRUE(run(*core, client->write_toggle(SoundCloud::WriteKind::like, true, 1)));
  LogCapture log;
  core->use_credentials(Credentials{.token = "2-renewed"});
  ASSERT_TRUE(
      wait_until([&] { return log.count("core: credentials in use on the live client") == 1; }));
  server.clear_requests();
  ASSERT_TRUE(run(*core, client->write_toggle(SoundCloud::WriteKind::like, true, 1)));
  ASSERT_TRUE(run(*core, client->write_toggle(SoundCloud::WriteKind::like, true, 2)));
  EXPECT_EQ(server.requests("/me").size(), 1u);
  EXPECT_EQ(server.requests("/users/7/track_likes/2").at(0).header("Authorization"),
            "OAuth 2-renewed");
}

TEST_F(SoundCloudBrowserTest, ASilentServerIsATransportFailure) {
  server.on("PUT", "/me/track_reposts/9", [](const RecordedRequest&) {
    return ScriptedResponse{.body = std::string(100, 'x'),
                            .fault = ScriptedResponse::Fault::drop_mid_body};
  });
  auto failed = run(*core, client->write_toggle(SoundCloud::WriteKind::repost, true, 9));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().what(), "network");
  ASSERT_NE(failed.error().cause(), nullptr);
  EXPECT_TRUE(failed.error().cause()->what().starts_with("request: "));
}

}  // namespace
}  // namespace tolvena::testing
