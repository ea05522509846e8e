// The read operations: each goes through the request layer, holds its read
// lock per request (paging operations from their first page to their last),
// and wraps failures under a message that names the step.
#include <fmt/format.h>

#include <algorithm>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "list_page.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/log.hpp"
#include "trackwire/models/convert.hpp"
#include "trackwire/models/json.hpp"
#include "trackwire/models/moments.hpp"

namespace tolvena {
namespace {

namespace json = boost::json;

const auto& logger() {
  static const auto log = log::get("tolvena_core::api");
  return log;
}

constexpr int kMaxPages = 50;
constexpr std::size_t kChunk = 50;

// How one paging operation reads its pages.
struct Pager {
  const char* page_error;     // "user likes page {}"
  const char* parse_error;    // "parsing /likes response"
  const char* bail_warning;   // "fetch_all_likes: bailing after 50 pages"
  bool warn_on_foreign_href;  // likes warn, reposts stop silently
};

}  // namespace

asio::awaitable<tolvena::Result<std::string>> SoundCloud::api_get(std::string path,
                                                                  trackwire::StringMap query) {
  auto guard = co_await service_client_->lock.read();
  auto body = co_await get_with_fresh_id(service_client_->value, std::move(path), std::move(query));
  co_return body;
}

asio::awaitable<Result<std::uint64_t>> SoundCloud::me_id() {
  {
    auto guard = co_await me_id_->lock.read();
    if (me_id_->value) co_return *me_id_->value;
  }
  auto body = co_await api_get("/me");
  if (!body) co_return std::unexpected(body.error().wrap("get_me"));
  auto user = trackwire::convert_result<trackwire::FullUser>(*body);
  if (!user) co_return std::unexpected(user.error().wrap("get_me"));
  auto guard = co_await me_id_->lock.write();
  me_id_->value = user->id;
  co_return user->id;
}

asio::awaitable<Result<MeInfo>> SoundCloud::get_me_info() {
  auto body = co_await api_get("/me");
  if (!body) co_return std::unexpected(body.error().wrap("get_me"));
  auto user = trackwire::convert_result<trackwire::FullUser>(*body);
  if (!user) co_return std::unexpected(user.error().wrap("get_me"));
  {
    auto guard = co_await me_id_->lock.write();
    me_id_->value = user->id;
  }
  co_return MeInfo::from_user(*user);
}

namespace {

// The path of `href` on the API host, or nothing. A prefix test alone would
// also accept "https://api-host.example.net/..." as being under the base.
std::optional<std::string> path_under(std::string_view href, const std::string& api_base) {
  if (href.size() < api_base.size() || !href.starts_with(api_base) ||
      !href.substr(api_base.size()).starts_with('/')) {
    return std::nullopt;
  }
  return std::string(href.substr(api_base.size()));
}

// The path of the page after this one, from its "next_href"; nothing when
// paging ends here.
std::optional<std::string> next_page_path(const json::object& page, const std::string& api_base,
                                          const Pager& pager) {
  const json::value* next = page.if_contains("next_href");
  if (next == nullptr || !next->is_string()) return std::nullopt;
  auto path = path_under(next->get_string(), api_base);
  if (!path && pager.warn_on_foreign_href) {
    logger()->warn("next_href not under api-v2 base: {}", std::string_view(next->get_string()));
  }
  return path;
}

}  // namespace

std::optional<std::string> guess_next_page_path(std::string_view body,
                                                const std::string& api_base) {
  // The service writes "next_href" after the collection, so it is looked
  // for from the end. A guess is only a head start: the parsed page decides.
  static constexpr std::string_view kKey = "\"next_href\"";
  const auto key = body.rfind(kKey);
  if (key == std::string_view::npos) return std::nullopt;
  std::size_t at = key + kKey.size();
  const auto skip_space = [&] {
    while (at < body.size() &&
           (body[at] == ' ' || body[at] == '\n' || body[at] == '\r' || body[at] == '\t')) {
      ++at;
    }
  };
  skip_space();
  if (at >= body.size() || body[at] != ':') return std::nullopt;
  ++at;
  skip_space();
  if (at >= body.size() || body[at] != '"') return std::nullopt;
  const auto end = body.find('"', at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  const auto href = body.substr(at + 1, end - at - 1);
  // Escapes would need the parser; such a page waits for it.
  if (href.find('\\') != std::string_view::npos) return std::nullopt;
  return path_under(href, api_base);
}

namespace {

constexpr Pager kLikesPager{"user likes page {}", "parsing /likes response",
                            "fetch_all_likes: bailing after 50 pages", true};

// What reading one page found: where paging goes next, or why it stops.
struct PageRead {
  std::optional<Error> error;
  bool stop = false;
  std::optional<std::string> next;
};

// Parses one page, decides on the next (the cap counts pages that carried
// items: the service hides deleted and blocked tracks on read, so an empty
// page may still have more after it; a run of empty pages as long as the cap
// ends paging all the same) and calls `take` on every element. A coroutine,
// so that it runs while the next page is on its way.
template <class Take>
asio::awaitable<PageRead> read_page(const std::string* body, const std::string* api_base,
                                    const Pager* pager, int* filled, int* empty_run, Take* take) {
  // A page is read and dropped: its tree is freed at once, not walked.
  auto doc = trackwire::parse_document(*body);
  if (!doc) co_return PageRead{.error = Error(pager->parse_error, std::move(doc.error()))};
  const json::object* root = doc->value().if_object();
  const json::value* collection = root != nullptr ? root->if_contains("collection") : nullptr;
  if (collection == nullptr || !collection->is_array()) co_return PageRead{.stop = true};
  const json::array& elements = collection->get_array();
  if (elements.empty()) {
    ++*empty_run;
  } else {
    ++*filled;
    *empty_run = 0;
  }
  auto next = next_page_path(*root, *api_base, *pager);
  if (next && (*filled == kMaxPages || *empty_run == kMaxPages)) {
    logger()->warn("{}", pager->bail_warning);
    next.reset();
  }
  for (const auto& element : elements) (*take)(element);
  co_return PageRead{.next = std::move(next)};
}

// Pages from `first_path` on, calling `take` on every collection element, in
// order. Holds the request layer's read lock throughout. Returns the page
// counter. The next page is asked for as soon as its "next_href" is seen in
// the raw answer, before this page is parsed and read: the service's time
// and ours overlap instead of adding up. The parsed page has the last word;
// a head start it does not confirm is dropped.
// `get` sends one GET through the client it is given.
template <class Get, class Take>
asio::awaitable<Result<int>> page_through(Locked<trackwire::SoundCloudClient>& client, Get get,
                                          const std::string& api_base, std::string path,
                                          const Pager& pager, Take take) {
  using namespace asio::experimental::awaitable_operators;
  auto guard = co_await client.lock.read();
  int page = 1;
  int filled = 0;
  int empty_run = 0;
  auto body = co_await get(client.value, path);
  for (;;) {
    if (!body) {
      co_return std::unexpected(
          body.error().wrap(fmt::format(fmt::runtime(pager.page_error), page)));
    }
    const std::string current = std::move(*body);
    // No head start where the cap may end paging: the count of requests
    // stays exact.
    const bool near_cap = filled == kMaxPages - 1 || empty_run == kMaxPages - 1;
    auto guess = near_cap ? std::nullopt : guess_next_page_path(current, api_base);
    PageRead read;
    if (guess) {
      // Built outside the co_await: GCC 12 may destroy temporaries of a
      // co_await expression twice.
      auto fetch_and_read = get(client.value, *guess) &&
                            read_page(&current, &api_base, &pager, &filled, &empty_run, &take);
      std::tie(body, read) = co_await std::move(fetch_and_read);
    } else {
      read = co_await read_page(&current, &api_base, &pager, &filled, &empty_run, &take);
    }
    if (read.error) co_return std::unexpected(std::move(*read.error));
    if (read.stop || !read.next) break;
    if (read.next != guess) {
      if (guess) logger()->debug("next_href guess {} dropped for {}", *guess, *read.next);
      body = co_await get(client.value, *read.next);
    }
    ++page;
  }
  co_return page;
}

}  // namespace

asio::awaitable<Result<SoundCloud::LikedTracks>> SoundCloud::liked_tracks() {
  auto user = co_await me_id();
  if (!user) co_return std::unexpected(std::move(user.error()));
  LikedTracks liked;
  std::size_t items = 0;
  auto pages =
      co_await page_through(*service_client_, fresh_get(), hosts_.api_base,
                            fmt::format("/users/{}/likes?limit=200", *user), kLikesPager,
                            [&liked, &items](const json::value& element) {
                              auto item = trackwire::read_like_item(element);
                              if (!item) return;  // skipped, as fetch_all_likes does
                              ++items;
                              auto* like = std::get_if<trackwire::TrackLike>(&*item);
                              if (like == nullptr) return;
                              liked.ids.push_back(like->track.id);
                              liked.tracks.push_back(Track::from_raw(std::move(like->track)));
                            });
  if (!pages) co_return std::unexpected(std::move(pages.error()));
  logger()->debug("fetch_all_likes: {} items across {} page(s)", items, *pages);
  co_return liked;
}

asio::awaitable<Result<std::vector<std::uint64_t>>> SoundCloud::reposted_track_ids() {
  auto user = co_await me_id();
  if (!user) co_return std::unexpected(std::move(user.error()));
  static constexpr Pager kReposts{"user reposts page {}", "parsing /reposts response",
                                  "reposted_track_ids: bailing after 50 pages", false};
  std::vector<std::uint64_t> ids;
  auto pages = co_await page_through(*service_client_, fresh_get(), hosts_.api_base,
                                     fmt::format("/stream/users/{}/reposts?limit=200", *user),
                                     kReposts, [&ids](const json::value& element) {
                                       if (auto id = trackwire::repost_track_id(element))
                                         ids.push_back(*id);
                                     });
  if (!pages) co_return std::unexpected(std::move(pages.error()));
  logger()->debug("reposted_track_ids: {} ids across {} page(s)", ids.size(), *pages);
  co_return ids;
}

asio::awaitable<Result<Library>> SoundCloud::library() {
  auto body = co_await api_get("/me/library/all?limit=200");
  if (!body) co_return std::unexpected(body.error().wrap("library"));
  auto doc = trackwire::parse_json(*body);
  if (!doc)
    co_return std::unexpected(Error("parsing /me/library/all response", std::move(doc.error())));
  auto lib = Library::from_page(*doc);
  if (!lib) co_return fail("library: missing collection");
  co_return std::move(*lib);
}

asio::awaitable<Result<SoundCloud::UserPlaylistDetail>> SoundCloud::user_playlist(
    std::uint64_t playlist_id, std::optional<std::string> secret) {
  trackwire::StringMap query;
  if (secret) query.emplace("secret_token", std::move(*secret));
  auto body = co_await api_get(fmt::format("/playlists/{}", playlist_id), std::move(query));
  if (!body)
    co_return std::unexpected(body.error().wrap(fmt::format("user playlist {}", playlist_id)));
  auto doc = trackwire::parse_json(*body);
  if (!doc) co_return std::unexpected(Error("parsing /playlists response", std::move(doc.error())));
  auto playlist = EditablePlaylist::from_value(*doc);
  if (!playlist) co_return fail("user playlist {}: not a playlist", playlist_id);
  auto tracks = co_await tracks_in_order(playlist->content.trackIds);
  if (!tracks) {
    co_return std::unexpected(Error(fmt::format("get_tracks for user playlist {}", playlist_id),
                                    std::move(tracks.error())));
  }
  co_return UserPlaylistDetail{.playlist = std::move(*playlist), .tracks = std::move(*tracks)};
}

asio::awaitable<Result<std::vector<Track>>> SoundCloud::system_playlist_tracks(std::string urn) {
  PlaylistSource source{.path = fmt::format("/system-playlists/{}", urn),
                        .read_failure = fmt::format("system_playlist {}", urn),
                        .parse_failure = "parsing /system-playlists response",
                        .tracks_failure = fmt::format("get_tracks for system playlist {}", urn)};
  auto tracks = co_await playlist_tracks(std::move(source));
  co_return tracks;
}

asio::awaitable<Result<std::vector<Track>>> SoundCloud::playlist_tracks(PlaylistSource source) {
  auto body = co_await api_get(source.path, std::move(source.query));
  if (!body) co_return std::unexpected(body.error().wrap(source.read_failure));
  auto doc = trackwire::parse_json(*body);
  if (!doc) co_return std::unexpected(Error(source.parse_failure, std::move(doc.error())));
  auto tracks = co_await tracks_in_order(playlist_track_ids(*doc));
  if (!tracks) co_return std::unexpected(Error(source.tracks_failure, std::move(tracks.error())));
  co_return std::move(*tracks);
}

asio::awaitable<Result<std::vector<Track>>> SoundCloud::tracks_in_order(
    std::vector<std::uint64_t> order) {
  if (order.empty()) co_return std::vector<Track>{};
  // Each id is fetched once, however often the playlist lists it.
  std::vector<std::uint64_t> ids;
  std::unordered_set<std::uint64_t> seen;
  for (auto id : order) {
    if (seen.insert(id).second) ids.push_back(id);
  }
  auto raw = co_await fetch_tracks_chunked(std::move(ids));
  if (!raw) co_return std::unexpected(std::move(raw.error()));
  // "/tracks?ids=" answers in an order of its own: the playlist's order is
  // the truth. Ids the service did not return stay missing; a track listed
  // twice appears twice.
  std::unordered_map<std::uint64_t, Track> by_id;
  for (auto& t : *raw) {
    auto track = Track::from_raw(std::move(t));
    const auto id = track.id;
    by_id.insert_or_assign(id, std::move(track));
  }
  std::vector<Track> tracks;
  tracks.reserve(order.size());
  for (auto id : order) {
    if (auto it = by_id.find(id); it != by_id.end()) tracks.push_back(it->second);
  }
  co_return tracks;
}

asio::awaitable<tolvena::Result<std::vector<trackwire::RawTrack>>> SoundCloud::get_tracks_page(
    const std::vector<std::uint64_t>& ids) {
  if (ids.size() > kChunk) {
    co_return std::unexpected(trackwire::shape_failure("Limit of 50 track_ids exceeded"));
  }
  trackwire::StringMap query{{"ids", fmt::format("{}", fmt::join(ids, ","))}};
  auto body = co_await api_get("/tracks", std::move(query));
  if (!body) co_return std::unexpected(std::move(body.error()));
  co_return trackwire::convert_result<std::vector<trackwire::RawTrack>>(*body);
}

asio::awaitable<Result<std::vector<trackwire::RawTrack>>> SoundCloud::fetch_tracks_chunked(
    std::vector<std::uint64_t> ids) {
  std::vector<trackwire::RawTrack> out;
  out.reserve(ids.size());
  for (std::size_t start = 0; start < ids.size(); start += kChunk) {
    const std::vector<std::uint64_t> chunk(
        ids.begin() + static_cast<std::ptrdiff_t>(start),
        ids.begin() + static_cast<std::ptrdiff_t>(std::min(start + kChunk, ids.size())));
    auto page = co_await get_tracks_page(chunk);
    if (!page) {
      co_return std::unexpected(
          page.error().wrap(fmt::format("get_tracks chunk {}..{}", chunk.front(), chunk.back())));
    }
    for (auto& t : *page) out.push_back(std::move(t));
  }
  co_return out;
}

asio::awaitable<Result<std::map<std::uint64_t, Track>>> SoundCloud::get_tracks_by_id(
    std::vector<std::uint64_t> ids) {
  auto raw = co_await fetch_tracks_chunked(std::move(ids));
  if (!raw) co_return std::unexpected(std::move(raw.error()));
  std::map<std::uint64_t, Track> out;
  for (auto& t : *raw) {
    auto track = Track::from_raw(std::move(t));
    const auto id = track.id;
    out.insert_or_assign(id, std::move(track));  // a repeated id: the later record wins
  }
  co_return out;
}

asio::awaitable<Result<Track>> SoundCloud::get_track(std::uint64_t id) {
  trackwire::StringMap query;
  {
    std::lock_guard lock(secrets_mutex_);
    if (auto it = secrets_.find(id); it != secrets_.end())
      query.emplace("secret_token", it->second);
  }
  auto body = co_await api_get(fmt::format("/tracks/{}", id), std::move(query));
  if (!body) {
    if (body.error().status() == 404)
      co_return std::unexpected(trackwire::invalid_id().wrap("get_track"));
    co_return std::unexpected(body.error().wrap("get_track"));
  }
  auto raw = trackwire::convert_result<trackwire::RawTrack>(*body);
  if (!raw) co_return std::unexpected(raw.error().wrap("get_track"));
  co_return Track::from_raw(std::move(*raw));
}

asio::awaitable<Result<std::vector<Track>>> SoundCloud::related_tracks(std::uint64_t id) {
  trackwire::StringMap query{{"limit", "20"}};
  auto body = co_await api_get(fmt::format("/tracks/{}/related", id), std::move(query));
  if (!body) co_return std::unexpected(body.error().wrap("related_tracks"));
  // The same shape as a search's answer: a collection of full tracks.
  auto items = trackwire::convert_search_items(*body);
  if (!items) co_return std::unexpected(items.error().wrap("related_tracks"));
  std::vector<Track> tracks;
  for (auto& item : *items) {
    if (auto* raw = std::get_if<trackwire::RawTrack>(&item)) {
      tracks.push_back(Track::from_raw(std::move(*raw)));
    }
  }
  co_return tracks;
}

std::optional<std::string> next_of(std::string_view body, const std::string& api_base) {
  auto doc = trackwire::parse_document(body);
  if (!doc) return std::nullopt;  // the items' reader has reported it already
  const json::object* root = doc->value().if_object();
  if (root == nullptr) return std::nullopt;
  const json::value* next = root->if_contains("next_href");
  if (next == nullptr || !next->is_string()) return std::nullopt;
  return path_under(next->get_string(), api_base);
}

asio::awaitable<Result<CommentList>> SoundCloud::timed_comments(std::uint64_t track_id,
                                                                std::uint64_t duration_ms) {
  CommentList comments;
  std::size_t skipped = 0;
  std::size_t untimed = 0;
  std::optional<std::string> next_path;
  int page = 1;
  for (; page <= kMaxPages; ++page) {
    // The service's own player asks for these; a next page's path carries its own query.
    trackwire::StringMap query{{"threaded", "0"}, {"filter_replies", "1"}, {"limit", "200"}};
    if (next_path) query.clear();
    auto body = co_await api_get(next_path.value_or(fmt::format("/tracks/{}/comments", track_id)),
                                 std::move(query));
    auto read = body ? trackwire::convert_comment_page(*body)
                     : Result<trackwire::CommentPage>(std::unexpected(std::move(body).error()));
    if (!read) {
      auto error = std::move(read).error().wrap(fmt::format("comments page {}", page));
      if (page == 1) co_return std::unexpected(std::move(error).wrap("timed_comments"));
      logger()->info("timed_comments({}): {}; keeping {} comments", track_id, error.chain(),
                     comments.size());
      break;
    }
    skipped += read->skipped;
    for (auto& comment : read->comments) {
      if (comments.size() == TrackMoments::kMaxComments) break;
      if (auto timed = timed_comment(std::move(comment), duration_ms))
        comments.push_back(std::move(*timed));
      else
        ++untimed;
    }
    next_path = read->next_href ? path_under(*read->next_href, hosts_.api_base) : std::nullopt;
    if (!next_path || comments.size() == TrackMoments::kMaxComments) break;
  }
  std::stable_sort(comments.begin(), comments.end(),
                   [](const TimedComment& a, const TimedComment& b) { return a.atMs < b.atMs; });
  logger()->debug(
      "timed_comments({}): {} kept, {} without a moment on the track, {} unread, {} "
      "page(s)",
      track_id, comments.size(), untimed, skipped, std::min(page, kMaxPages));
  co_return comments;
}

asio::awaitable<Result<SoundCloud::TrackPage>> SoundCloud::stream_page(
    std::optional<std::string> next_path) {
  // Named, not braced in the call: GCC 12 cannot copy braced lists of
  // literals into a coroutine frame.
  trackwire::StringMap query{{"limit", "50"}, {"offset", "0"}};
  auto page = co_await list_page<TrackPage>("/stream", std::move(query), std::move(next_path),
                                            "get_my_stream", tracks_posted);
  co_return page;
}

asio::awaitable<Result<SoundCloud::TrackPage>> SoundCloud::search_page(
    std::string query, std::optional<std::string> next_path) {
  trackwire::StringMap params{{"q", std::move(query)}, {"limit", "50"}, {"offset", "0"}};
  auto page = co_await list_page<TrackPage>("/search/tracks", std::move(params),
                                            std::move(next_path), "search_tracks", tracks_among);
  co_return page;
}

}  // namespace tolvena
