#pragma once
// The core's one client of the service, shared by every task. It sends reads
// through the request layer and the web player's own calls (stream
// resolution, likes and reposts) through a browser session seeded with the
// sign-in cookies. Each field sits behind its own awaitable reader-writer
// lock and is held by shared pointer, so a credential change never pulls a
// value out from under a running task.

#include <atomic>
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolvena/core/api/service_types.hpp"
#include "tolvena/core/async_rw_lock.hpp"
#include "tolvena/core/playback/track_moments.hpp"
#include "tolvena/credentials.hpp"
#include "tolvena/error.hpp"
#include "trackwire/client/authorization.hpp"
#include "trackwire/client/soundcloud_client.hpp"
#include "trackwire/hosts.hpp"
#include "trackwire/http/browser_session.hpp"
#include "trackwire/http/engine.hpp"

namespace tolvena {

namespace asio = boost::asio;

class SoundCloud {
 public:
  // Builds the request layer (discovering its client id over the network)
  // and the browser session. Every request to the API carries the token
  // `authorization` holds at the time. Fails with "constructing trackwire
  // client: {}". Each request to the service waits `request_delay` first.
  static asio::awaitable<Result<std::shared_ptr<SoundCloud>>> create(
      std::shared_ptr<trackwire::http::Engine> engine, trackwire::Hosts hosts,
      std::shared_ptr<const trackwire::Authorization> authorization,
      std::vector<CookieRecord> cookies,
      std::chrono::milliseconds request_delay = std::chrono::milliseconds::zero());

  // After a new sign-in (the holder has the new token): forgets the cached
  // user id and swaps in a browser session with `cookies`; requests under
  // way keep the old one.
  asio::awaitable<void> follow_sign_in(std::vector<CookieRecord> cookies);

  // The public client id every call carries, discovered when the client is
  // built and cached; a failure ("generate_client_id: {}") is not cached. One
  // discovery runs at a time, and calls that waited for it share its outcome.
  asio::awaitable<Result<std::string>> client_id();
  // Discovers the client id again (a new sign-in starts with a fresh one);
  // on failure the known id stays.
  asio::awaitable<Result<std::string>> refresh_client_id();

  // --- Reads, through the request layer. Errors name the step ("get_track: {}").

  // The signed-in user's id, cached until the token changes.
  asio::awaitable<Result<std::uint64_t>> me_id();
  // Fetches "/me" every time (and refreshes the id cache).
  asio::awaitable<Result<MeInfo>> get_me_info();
  // One page of a list that grows as it is scrolled: its tracks, in order,
  // and the path of the page after it (nothing at the end).
  struct TrackPage {
    std::vector<Track> tracks;
    std::optional<std::string> next_path;
  };
  // The stream's tracks, in order: the first page, or the page at `next_path`.
  asio::awaitable<Result<TrackPage>> stream_page(std::optional<std::string> next_path);
  // Every liked track and its id, in the service's order, paging through
  // "next_href" (at most 50 pages that carry likes). Each page's likes are
  // converted while the next page is on its way, and nothing else of them is
  // kept; likes of playlists and elements that do not read are skipped. Any
  // failing page fails the whole.
  struct LikedTracks {
    std::vector<Track> tracks;
    std::vector<std::uint64_t> ids;
  };
  asio::awaitable<Result<LikedTracks>> liked_tracks();
  asio::awaitable<Result<std::vector<std::uint64_t>>> reposted_track_ids();
  asio::awaitable<Result<Library>> library();
  // A user playlist: what its owner edits, and the tracks that read, in the
  // playlist's own order. `secret`: the token a private playlist's link carries.
  struct UserPlaylistDetail {
    EditablePlaylist playlist;
    std::vector<Track> tracks;
  };
  asio::awaitable<Result<UserPlaylistDetail>> user_playlist(
      std::uint64_t playlist_id, std::optional<std::string> secret = std::nullopt);
  asio::awaitable<Result<std::vector<Track>>> system_playlist_tracks(std::string urn);
  // Tracks by id in chunks of 50, one request after another.
  asio::awaitable<Result<std::vector<trackwire::RawTrack>>> fetch_tracks_chunked(
      std::vector<std::uint64_t> ids);
  asio::awaitable<Result<std::map<std::uint64_t, Track>>> get_tracks_by_id(
      std::vector<std::uint64_t> ids);
  // A 404 becomes "get_track: invalid id". A private track opened by its
  // secret link before is asked for with its token.
  asio::awaitable<Result<Track>> get_track(std::uint64_t id);
  // Tracks like this one, which the service's own player goes on with when
  // a queue runs out; often none.
  asio::awaitable<Result<std::vector<Track>>> related_tracks(std::uint64_t id);
  // The comments left at moments of a track `duration_ms` long (0:
  // unknown), sorted by moment: pages of "/tracks/{id}/comments" are read
  // until there are none left, `TrackMoments::kMaxComments` are kept or 50
  // pages were read. Comments without a moment within the track, and
  // elements that do not read, are left out. A failing first page fails; a
  // later one ends paging with what was read.
  asio::awaitable<Result<CommentList>> timed_comments(std::uint64_t track_id,
                                                      std::uint64_t duration_ms);
  // The search's tracks: the first page for `query`, or the page at `next_path`.
  asio::awaitable<Result<TrackPage>> search_page(std::string query,
                                                 std::optional<std::string> next_path);

  // --- People and links. Each list's first page, or the page at `next_path`.

  struct UserPage {
    std::vector<UserInfo> users;
    std::optional<std::string> next_path;
  };
  struct PlaylistPage {
    std::vector<UserPlaylistInfo> playlists;
    std::optional<std::string> next_path;
  };
  // A person's profile; a 404 becomes "get_user: invalid id".
  asio::awaitable<Result<UserInfo>> get_user(std::uint64_t id);
  // Their tracks, newest first.
  asio::awaitable<Result<TrackPage>> user_tracks_page(std::uint64_t id,
                                                      std::optional<std::string> next_path);
  // Their playlists, albums left out.
  asio::awaitable<Result<PlaylistPage>> user_playlists_page(std::uint64_t id,
                                                            std::optional<std::string> next_path);
  // The tracks they reposted; reposted playlists are left out.
  asio::awaitable<Result<TrackPage>> user_reposts_page(std::uint64_t id,
                                                       std::optional<std::string> next_path);
  // The people the signed-in person follows, the latest first.
  asio::awaitable<Result<UserPage>> followings_page(std::optional<std::string> next_path);
  // The ids of everyone the signed-in person follows (at most 50 pages).
  asio::awaitable<Result<std::vector<std::uint64_t>>> following_ids();
  asio::awaitable<Result<UserPage>> search_people_page(std::string query,
                                                       std::optional<std::string> next_path);
  asio::awaitable<Result<PlaylistPage>> search_playlists_page(std::string query,
                                                              std::optional<std::string> next_path);
  // What a page of the service's web site shows, by its address ("/resolve");
  // a 404 becomes "resolve: nothing at this address" with the status kept.
  // A private track's secret is kept for later reads of it.
  using Resolved = std::variant<Track, UserInfo, UserPlaylistInfo>;
  asio::awaitable<Result<Resolved>> resolve(std::string url);

  // --- The web player's own calls, through the browser session.

  // A playable stream URL: progressive transcodings first, then HLS; tracks
  // offered only encrypted are refused. Nothing is cached: URLs expire.
  asio::awaitable<Result<std::string>> resolve_stream_url(Track track);
  asio::awaitable<Result<std::string>> try_resolve_transcoding(std::string track_authorization,
                                                               trackwire::Transcoding transcoding);

  enum class WriteKind { like, repost };
  // Likes or reposts (desired true) or undoes it (false).
  asio::awaitable<Result<void>> write_toggle(WriteKind kind, bool desired, std::uint64_t track_id);
  // Follows a person (desired true) or stops following them.
  asio::awaitable<Result<void>> write_following(std::uint64_t user_id, bool desired);

  // The person's own playlists, written as the web player does. Refusals
  // keep the status; the service's answer goes to the log only.
  // Makes a playlist ("POST /playlists") and answers what the service made.
  asio::awaitable<Result<EditablePlaylist>> create_playlist(PlaylistContent content);
  // Replaces a playlist's title, sharing and whole track list.
  asio::awaitable<Result<EditablePlaylist>> update_playlist(std::uint64_t id,
                                                            PlaylistContent content);
  asio::awaitable<Result<void>> delete_playlist(std::uint64_t id);

  // A copy of the current browser session.
  asio::awaitable<std::shared_ptr<trackwire::http::BrowserSession>> http();

  const trackwire::Hosts& hosts() const { return hosts_; }

 private:
  // The first page of a list at `first` with `query`, or the one at
  // `next_path`; `read` makes the page's items of its body. Failures are
  // wrapped under `step`. Defined in src/api/list_page.hpp.
  template <class Page, class Read>
  asio::awaitable<Result<Page>> list_page(std::string first, trackwire::StringMap query,
                                          std::optional<std::string> next_path, std::string step,
                                          Read read);
  // One page of the request layer under a read lock on it.
  asio::awaitable<tolvena::Result<std::string>> api_get(std::string path,
                                                        trackwire::StringMap query = {});
  // `send(id)` with `id`, the client id in use. The service retires its
  // public id whenever its site is deployed and refuses the old one with
  // 401: a 401 makes one shared discovery, and when it finds a new id the
  // request is sent once more with it. The same id again means the token is
  // refused, and the 401 stands. Defined in src/api/fresh_id.hpp.
  template <class Send>
  auto with_fresh_id(std::string id, Send send) -> decltype(send(std::string{}));
  // One GET through `client` with the current client id, as `with_fresh_id`.
  asio::awaitable<tolvena::Result<std::string>> get_with_fresh_id(
      const trackwire::SoundCloudClient& client, std::string path, trackwire::StringMap query);
  // `get_with_fresh_id` without a query, as the pager calls it.
  auto fresh_get() {
    return [this](const trackwire::SoundCloudClient& client, std::string path) {
      return get_with_fresh_id(client, std::move(path), trackwire::StringMap{});
    };
  }
  // The id that replaces `stale`: the one another call already found, or a
  // fresh discovery's. Equal to `stale` when the service still names it.
  asio::awaitable<Result<std::string>> replacement_client_id(std::string stale);
  // A PUT (`desired`) or DELETE of `path` on the API host, as the web player
  // sends its writes; a refusal names `what` and keeps the status. The
  // service's answer goes to the log only.
  asio::awaitable<Result<void>> write(std::string path, bool desired, std::string what);
  // Sends `method` to `path` with a JSON `body` (or none) as the web
  // player's writes go, and answers the service's body on success.
  asio::awaitable<Result<std::string>> send_write(std::string method, std::string path,
                                                  std::optional<std::string> body,
                                                  std::string what);
  // "/tracks?ids=" for the ids of `order`, each once, answered in the order
  // of `order` (a track listed twice appears twice); ids the service did not
  // return are left out.
  asio::awaitable<Result<std::vector<Track>>> tracks_in_order(std::vector<std::uint64_t> order);
  // Runs a discovery with the slot's write lock held.
  asio::awaitable<Result<std::string>> discover_locked();
  // Where a playlist is read and how its failures are worded.
  struct PlaylistSource {
    std::string path;
    trackwire::StringMap query;
    std::string read_failure;
    std::string parse_failure;
    std::string tracks_failure;
  };
  asio::awaitable<Result<std::vector<Track>>> playlist_tracks(PlaylistSource source);
  // "/tracks" for at most 50 ids.
  asio::awaitable<tolvena::Result<std::vector<trackwire::RawTrack>>> get_tracks_page(
      const std::vector<std::uint64_t>& ids);

  SoundCloud(std::shared_ptr<trackwire::http::Engine> engine, trackwire::Hosts hosts,
             std::shared_ptr<const trackwire::Authorization> authorization,
             trackwire::SoundCloudClient client,
             std::shared_ptr<trackwire::http::BrowserSession> http);

  std::shared_ptr<trackwire::http::Engine> engine_;
  std::chrono::milliseconds request_delay_{};
  trackwire::Hosts hosts_;
  std::shared_ptr<const trackwire::Authorization> authorization_;
  std::shared_ptr<Locked<trackwire::SoundCloudClient>> service_client_;
  std::shared_ptr<Locked<std::optional<std::uint64_t>>> me_id_;
  // The discovered id, and the outcome of the discovery that ran last.
  struct ClientIdSlot {
    std::optional<std::string> id;
    std::atomic<std::uint64_t> finished{0};  // discoveries so far; read before locking
    std::optional<Error> last_failure;
  };
  std::shared_ptr<Locked<ClientIdSlot>> client_id_;
  std::shared_ptr<Locked<std::shared_ptr<trackwire::http::BrowserSession>>> http_;
  // Private tracks' secrets by id, from their links (few: one per link opened).
  std::mutex secrets_mutex_;
  std::map<std::uint64_t, std::string> secrets_;
};

// A browser session holding `cookies` as if the web origin had set them. Never fails.
std::shared_ptr<trackwire::http::BrowserSession> build_http(
    std::shared_ptr<trackwire::http::Engine> engine, const trackwire::Hosts& hosts,
    const std::vector<CookieRecord>& cookies);

// The Set-Cookie text a captured cookie is replayed as.
std::string set_cookie_text(const CookieRecord& cookie);

}  // namespace tolvena
