// The web player's own calls, made through the browser session: stream URL
// resolution and the like, repost and follow writes.
#include <fmt/format.h>

#include "fresh_id.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/log.hpp"
#include "trackwire/http/charset.hpp"
#include "trackwire/http/curl_adapter.hpp"

namespace tolvena {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::api");
  return log;
}

// Renders the fields that decide a transcoding's rank for the debug log; `{{` and `}}` print
// literal braces.
std::string describe(const trackwire::Transcoding& t) {
  return fmt::format("{{protocol:{},preset:{},mime:{},quality:{},legacy:{},snipped:{}}}",
                     t.format.protocol, t.preset, t.format.mime_type, t.quality,
                     t.is_legacy_transcoding, t.snipped);
}

// Decodes the body by the charset named in Content-Type.
std::string text_of(const trackwire::http::Response& response) {
  return trackwire::http::decode_body(response.body, response.header("Content-Type"));
}

}  // namespace

asio::awaitable<Result<std::string>> SoundCloud::resolve_stream_url(Track track) {
  std::vector<std::string> described;
  described.reserve(track.transcodings.size());
  for (const auto& t : track.transcodings) described.push_back(describe(t));
  logger()->debug("resolve_stream_url track={} ({}); transcodings=[{}]", track.id, track.title,
                  fmt::join(described, ", "));

  // Progressive first, then HLS, each in list order; whole renditions before
  // previews, so that a track listing a 30-second excerpt first still plays
  // in full when it can. Previews stay as the last resort (preview-only
  // tracks have nothing else).
  std::vector<const trackwire::Transcoding*> candidates;
  // Candidates are pointers into `track.transcodings`; the track is owned by this coroutine and
  // not changed while they are used. A list of [hls full, progressive preview, progressive full]
  // is tried as progressive full, hls full, progressive preview.
  for (const bool snipped : {false, true}) {
    for (const auto* protocol : {"progressive", "hls"}) {
      for (const auto& t : track.transcodings) {
        if (t.format.protocol == protocol && t.snipped == snipped) candidates.push_back(&t);
      }
    }
  }
  // Other protocols are never candidates; they are only logged.
  for (const auto& t : track.transcodings) {
    if (t.format.protocol != "progressive" && t.format.protocol != "hls") {
      logger()->debug("skipping non-supported transcoding protocol={} preset={} mime={}",
                      t.format.protocol, t.preset, t.format.mime_type);
    }
  }
  // These checks come before any request, so such tracks fail with their own error kind even when
  // candidates exist.
  if (track.is_drm_protected()) {
    co_return std::unexpected(
        Error("track is DRM-protected (encrypted HLS only); not supported", ErrorKind::drm));
  }
  if (track.is_blocked()) {
    co_return std::unexpected(
        Error("the service blocks the track in this country", ErrorKind::blocked));
  }
  if (candidates.empty()) {
    co_return std::unexpected(
        Error("no usable transcoding (progressive or hls)", ErrorKind::no_stream));
  }

  std::optional<Error> last;
  for (const auto* t : candidates) {
    auto url = co_await try_resolve_transcoding(track.track_authorization, *t);
    if (url) {
      logger()->debug("resolved transcoding protocol={} preset={} mime={}", t->format.protocol,
                      t->preset, t->format.mime_type);
      co_return std::move(*url);
    }
    logger()->debug("transcoding skipped protocol={} preset={} mime={}: {}", t->format.protocol,
                    t->preset, t->format.mime_type, url.error().chain());
    // Each failure replaces the one before, so the error returned is the last candidate's.
    last = std::move(url.error());
  }
  if (last) co_return std::unexpected(std::move(*last));
  co_return fail("all transcodings failed");
}

asio::awaitable<Result<std::string>> SoundCloud::try_resolve_transcoding(
    std::string track_authorization, trackwire::Transcoding transcoding) {
  const std::string& protocol = transcoding.format.protocol;
  // A client id failure is passed up as it is, without the transcoding label.
  auto id = co_await client_id();
  if (!id) co_return std::unexpected(std::move(id.error()));
  auto session = co_await http();

  // The URL is rebuilt on each call with the id given, adding `track_authorization` only when it
  // is non-empty. Authorization headers are worked out for that exact URL.
  auto send = [&](std::string client_id) -> asio::awaitable<trackwire::http::Outcome> {
    trackwire::StringMap query{{"client_id", std::move(client_id)}};
    if (!track_authorization.empty()) query["track_authorization"] = track_authorization;
    auto url = trackwire::http::with_query(transcoding.url, query);
    if (!url) {
      co_return std::unexpected(
          trackwire::request_failure(fmt::format("invalid URL {}", transcoding.url)));
    }
    trackwire::http::HeaderList headers;
    authorization_->add_to(*url, headers);
    auto sent = co_await session->send("GET", *url, std::move(headers));
    co_return sent;
  };
  auto response = co_await with_fresh_id(std::move(*id), send);
  if (!response) {
    co_return std::unexpected(
        response.error().wrap(fmt::format("resolve transcoding ({})", protocol)));
  }
  // A response outside 2xx counts as a failure for this candidate, and the caller moves on to the
  // next one.
  if (response->status < 200 || response->status > 299) {
    co_return std::unexpected(
        trackwire::status_failure(response->status, response->reason)
            .wrap(fmt::format("resolve transcoding ({}): http error", protocol)));
  }
  // The body of a successful answer is parsed for the stream URL itself.
  auto stream_url = trackwire::parse_transcoding_response(text_of(*response));
  if (!stream_url)
    co_return std::unexpected(Error("parsing transcoding response", std::move(stream_url.error())));
  co_return std::move(*stream_url);
}

asio::awaitable<Result<void>> SoundCloud::write_toggle(WriteKind kind, bool desired,
                                                       std::uint64_t track_id) {
  const bool like = kind == WriteKind::like;
  const char* verb = like ? (desired ? "like" : "unlike") : (desired ? "repost" : "unrepost");
  std::string path;
  // A like's path needs the user's id, so sign-in is checked before asking for it. Reposts go
  // through "me" and rely on `send_write`'s check. For example, unliking track 42 as user 7 sends
  // DELETE users/7/track_likes/42, described as "unlike track 42".
  if (like) {
    if (!authorization_->signed_in())
      co_return std::unexpected(Error("not signed in", ErrorKind::signed_out));
    auto user = co_await me_id();
    if (!user) co_return std::unexpected(std::move(user.error()));
    path = fmt::format("users/{}/track_likes/{}", *user, track_id);
  } else {
    path = fmt::format("me/track_reposts/{}", track_id);
  }
  auto written =
      co_await write(std::move(path), desired, fmt::format("{} track {}", verb, track_id));
  co_return written;
}

asio::awaitable<Result<void>> SoundCloud::write_following(std::uint64_t user_id, bool desired) {
  auto written =
      co_await write(fmt::format("me/followings/{}", user_id), desired,
                     fmt::format("{} user {}", desired ? "follow" : "unfollow", user_id));
  co_return written;
}

// Setting sends PUT with an empty JSON object; clearing sends DELETE with no body. The answer's
// text is discarded.
asio::awaitable<Result<void>> SoundCloud::write(std::string path, bool desired, std::string what) {
  std::optional<std::string> body;
  if (desired) body = "{}";
  auto sent = co_await send_write(desired ? "PUT" : "DELETE", std::move(path), std::move(body),
                                  std::move(what));
  if (!sent) co_return std::unexpected(std::move(sent.error()));
  co_return Result<void>{};
}

asio::awaitable<Result<std::string>> SoundCloud::send_write(std::string method, std::string path,
                                                            std::optional<std::string> body,
                                                            std::string what) {
  // The client id is fetched before the sign-in check, so a failed discovery is reported even when
  // signed out.
  auto id = co_await client_id();
  if (!id) co_return std::unexpected(std::move(id.error()));
  if (!authorization_->signed_in())
    co_return std::unexpected(Error("not signed in", ErrorKind::signed_out));
  auto session = co_await http();

  // These headers make the call look like the web player's own cross-site request from the web
  // origin.
  const trackwire::http::HeaderList headers{
      {"Accept", "application/json, text/javascript, */*; q=0.01"},
      {"Accept-Language", "en-US,en;q=0.9"},
      {"sec-fetch-dest", "empty"},
      {"sec-fetch-mode", "cors"},
      {"sec-fetch-site", "same-site"},
      {"Origin", hosts_.web_origin},
      {"Referer", hosts_.web_origin + "/"},
  };
  auto send = [&](std::string client_id) -> asio::awaitable<trackwire::http::Outcome> {
    // The id is scraped from a web page: encoded, an "&" or "#" in it cannot
    // change the request.
    const std::string url = fmt::format("{}/{}?client_id={}", hosts_.api_base, path,
                                        trackwire::http::form_encode(client_id));
    trackwire::http::HeaderList sent_headers;
    // Order of headers: authorization first, then the fixed ones, then Content-Type only when
    // there is a body.
    authorization_->add_to(url, sent_headers);
    sent_headers.insert(sent_headers.end(), headers.begin(), headers.end());
    if (body) sent_headers.emplace_back("Content-Type", "application/json");
    auto sent = co_await session->send(method, url, std::move(sent_headers), body);
    co_return sent;
  };
  auto response = co_await with_fresh_id(std::move(*id), send);
  // Anything `with_fresh_id` reports as failed is labelled as a network error.
  if (!response) co_return std::unexpected(Error("network", response.error()));
  // Only 2xx answers return their decoded body.
  if (response->status >= 200 && response->status <= 299) co_return text_of(*response);
  // The service's answer goes to the log only: a person is shown the
  // status, never a response body.
  const std::string status_text = trackwire::status_text(response->status, response->reason);
  logger()->warn("{} returned {}: {}", what, status_text, text_of(*response));
  co_return std::unexpected(
      Error::http_status(fmt::format("{} returned {}", what, status_text), response->status));
}

}  // namespace tolvena
