#include "tolvena/core/error_text.hpp"

#include <gtest/gtest.h>

namespace tolvena {
namespace {

// Every kind and status the request layer produces reads as one sentence in
// the person's terms. The text of the chain (ids, hosts, the transport's
// words) never decides, and never shows.
TEST(ErrorTextTest, TheKindAndStatusDecideTheSentence) {
  struct Row {
    Error error;
    const char* sentence;
  };
  const auto status = [](long code) {
    return Error("user likes page 1", Error::http_status("http error: status code", code));
  };
  const Row rows[] = {
      {Error("get_my_stream", Error("request: Could not connect to server", ErrorKind::network)),
       "Can't reach SoundCloud; check the internet connection"},
      {Error("constructing trackwire client",
             Error("request: SSL certificate problem: unable to get local issuer certificate",
                   ErrorKind::tls)),
       "Can't reach SoundCloud: its certificate isn't trusted"},
      {Error("get_my_stream",
             Error("request: Operation timed out after 10001 milliseconds", ErrorKind::timeout)),
       "SoundCloud took too long to answer"},
      {status(400), "SoundCloud refused the request"},
      {status(401), "You're signed out of SoundCloud; sign in again"},
      {status(403), "SoundCloud doesn't allow it"},
      {status(404), "SoundCloud doesn't have it any more"},
      {status(410), "SoundCloud doesn't have it any more"},
      {status(422), "SoundCloud refused the request"},
      {status(429), "SoundCloud is getting too many requests; try again in a moment"},
      {status(500), "SoundCloud ran into a problem; try again in a moment"},
      {status(502), "SoundCloud is busy right now; try again in a moment"},
      {status(503), "SoundCloud is busy right now; try again in a moment"},
      {status(504), "SoundCloud is busy right now; try again in a moment"},
      {status(599), "SoundCloud ran into a problem; try again in a moment"},
      {status(302), "SoundCloud answered in a way Tolvena doesn't understand"},
      {Error("parsing /me", Error("json parse error at `id`: invalid type", ErrorKind::parse)),
       "SoundCloud sent an answer Tolvena can't read"},
      {Error("not signed in", ErrorKind::signed_out), "You're not signed in to SoundCloud"},
      {Error("encrypted only", ErrorKind::drm),
       "SoundCloud offers it only with DRM, which Tolvena can't play"},
      {Error("blocked", ErrorKind::blocked), "Not available in your country"},
      {Error("no usable transcoding", ErrorKind::no_stream),
       "SoundCloud offers it in no format Tolvena can play"},
      {Error("writing state.json: No space left on device"),
       "Something went wrong (the log has the details)"},
      // Digits of an id or an address say nothing about what happened.
      {Error("get_track 4041", Error("https://cdn.example/401/503.mp3", ErrorKind::network)),
       "Can't reach SoundCloud; check the internet connection"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(error_sentence(row.error), row.sentence) << row.error.chain();
  }
}

TEST(ErrorTextTest, AReasonFollowsWhatFailed) {
  const Error busy("get_track", Error::http_status("status code 503", 503));
  EXPECT_EQ(couldnt("load the track", busy),
            "Couldn't load the track: SoundCloud is busy right now; try again in a moment");
  EXPECT_EQ(
      couldnt("play \"Neon\" by Mira", Error("x", ErrorKind::tls)),
      "Couldn't play \"Neon\" by Mira: can't reach SoundCloud: its certificate isn't trusted");
}

}  // namespace
}  // namespace tolvena
