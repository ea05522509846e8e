// The API origin's people and links: a user's tracks, playlists and albums,
// the signed-in user's followings and their writes, and "/resolve", which
// turns a service page URL into the user, track or playlist it shows.

#include <fmt/format.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "api_common.hpp"
#include "tolvena/standin/links.hpp"
#include "tolvena/standin/rng.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace json = boost::json;
namespace {

// Both the cap and the default page size of "/me/followings/ids"; the full-user listing keeps 10
// and kMaxLimit.
constexpr std::size_t kMaxFollowingIds = 5000;

// Returns nullptr both for text that is not a valid id and for an id with no user, so callers
// answer 404 either way.
const User* user_of(const Generation& g, const std::string& text) {
  const auto id = id_of(text);
  return id ? g.catalogue->user_by_id(*id) : nullptr;
}

// "2025-03-01T00:00:00.000Z,tracks,00000000001923456789": where the last page
// ended, by display date and id, as the service's cursor for a user's tracks.
std::string tracks_cursor(const Track& t) {
  // Milliseconds come from the whole-second display date; the id is zero-padded to 20 digits, so
  // cursors of one date sort by id as text.
  return fmt::format("{},tracks,{:020}", iso_time_ms(t.display_date_s * 1000), t.id);
}

// Gives nullopt unless the text has two commas with "tracks" between them, a readable time before
// them and an id within INT64_MAX after them.
std::optional<std::pair<std::int64_t, std::int64_t>> read_tracks_cursor(std::string_view text) {
  const auto first = text.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find(',', first + 1);
  if (second == std::string_view::npos || text.substr(first + 1, second - first - 1) != "tracks") {
    return std::nullopt;
  }
  const auto ms = parse_iso_time_ms(text.substr(0, first));
  const auto id = parse_u64(text.substr(second + 1));
  if (!ms || !id || *id > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  // Display dates are whole seconds; floor division keeps dates before 1970 right.
  const auto s = *ms >= 0 ? *ms / 1000 : -((-*ms + 999) / 1000);
  return std::pair{s, static_cast<std::int64_t>(*id)};
}

// "/users/{id}/tracks": public tracks, newest display date first, by cursor.
// About one page in five comes back short and still names the next, as the
// service's pages do; which ones is fixed by where the page starts.
void user_tracks_route(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!authorize(state, req, res, true)) return;
  const auto g = state.generation();
  // Only the user's existence is checked here; the limit is read after, so an unknown user answers
  // 404 even with a bad limit.
  const User* user = user_of(g, req.matches[1]);
  if (user == nullptr) return set_json(res, json::object{}, 404);
  const auto limit = limit_of(req, res, 10);
  if (!limit) return;
  const auto& c = *g.catalogue;
  const auto& tracks = c.works_of(*user).tracks;
  std::size_t start = 0;
  const auto offset = req.get_param_value("offset");
  // An absent or "0" offset starts at the first track; any other value must be a cursor made by
  // `tracks_cursor`.
  if (!offset.empty() && offset != "0") {
    const auto cursor = read_tracks_cursor(offset);
    if (!cursor) return set_json_error(res, 400, fmt::format("invalid offset \"{}\"", offset));
    const auto [date_s, id] = *cursor;
    // The first track after the cursor in the list's order.
    const auto it = std::partition_point(tracks.begin(), tracks.end(), [&](std::size_t i) {
      const auto& t = c.tracks[i];
      return t.display_date_s > date_s || (t.display_date_s == date_s && t.id >= id);
    });
    start = static_cast<std::size_t>(it - tracks.begin());
  }
  // The seed comes from the offset text (with "0" when absent) and the user's id, so the same page
  // request always gets the same length; when shortened, length becomes 1 + rng.below(length - 1).
  std::size_t length = *limit;
  Rng rng(
      stable_hash(offset.empty() ? "0" : offset, c.seed ^ static_cast<std::uint64_t>(user->id)));
  if (length > 1 && rng.chance(20)) length = 1 + rng.below(length - 1);
  // Past the end of the list `end` is clamped, so a late cursor gives an empty page with no
  // next_href.
  const auto end = std::min(tracks.size(), start + length);
  json::array items = g.collections->with_deltas([&](const CountDeltas& d) {
    Wire wire(c, state.origins, &d);
    json::array out;
    for (auto i = start; i < end; ++i) out.push_back(wire.track(c.tracks[tracks[i]]));
    return out;
  });
  std::optional<std::string> next;
  // The next cursor names the last track actually sent, so a shortened page still continues right
  // after it, and the next link carries the asked limit, not the shortened one.
  if (end < tracks.size()) {
    next = fmt::format("{}/users/{}/tracks?offset={}&linked_partitioning=1&limit={}",
                       state.origins.api, user->id,
                       url_encode(tracks_cursor(c.tracks[tracks[end - 1]])), *limit);
  }
  set_json(res, page_body(std::move(items), next));
}

// "/users/{id}/playlists_without_albums" and "/users/{id}/albums": compact
// sets, newest first, by numeric offset.
void user_sets_route(State& state, const httplib::Request& req, httplib::Response& res,
                     bool albums) {
  const auto window = numeric_window(state, req, res);
  if (!window) return;
  const auto [limit, offset] = *window;
  const auto g = state.generation();
  const User* user = user_of(g, req.matches[1]);
  if (user == nullptr) return set_json(res, json::object{}, 404);
  const auto& c = *g.catalogue;
  // The signed-in user's sets are listed as their writes left them.
  auto [items, more] = g.collections->with_deltas([&](const CountDeltas& d) {
    // Sets come from the playlist deltas, so creates, changes and deletes by the signed-in user
    // show up here.
    const auto sets = d.playlists.sets_of(c, *user, albums);
    // An offset beyond the list clamps to its size and gives an empty page.
    const auto start = std::min(offset, sets.size());
    const auto end = std::min(sets.size(), start + limit);
    Wire wire(c, state.origins, &d);
    json::array out;
    for (auto i = start; i < end; ++i)
      out.push_back(wire.playlist(*sets[i], PlaylistShape::compact));
    // `more` is decided under the same lock as the items, so the next link matches what was read.
    return std::pair{std::move(out), end < sets.size()};
  });
  std::optional<std::string> next;
  if (more) {
    // The next offset is offset + limit; because `more` implies a full page was sent, this equals
    // `end`.
    const auto end = offset + limit;
    next = fmt::format("{}/users/{}/{}?offset={}&limit={}", state.origins.api, user->id,
                       albums ? "albums" : "playlists_without_albums", end, limit);
  }
  set_json(res, page_body(std::move(items), next));
}

// "/me/followings" (full users) and "/me/followings/ids", newest follow
// first. The next page is read as of the version the first was, named by
// `as_of` in next_href, so follows made meanwhile shift nothing.
void followings_route(State& state, const httplib::Request& req, httplib::Response& res,
                      bool ids_only) {
  if (!authorize(state, req, res, true)) return;
  // The ids listing allows and defaults to 5000 per page; full users default to 10 and are capped
  // at 200.
  const auto max = ids_only ? kMaxFollowingIds : kMaxLimit;
  const auto limit = limit_of(req, res, ids_only ? kMaxFollowingIds : 10, max);
  if (!limit) return;
  const auto offset = numeric_offset(req, res);
  if (!offset) return;
  std::optional<std::uint64_t> as_of;
  if (req.has_param("as_of")) {
    const auto text = req.get_param_value("as_of");
    // A present "as_of" that `parse_u64` rejects answers 400; an absent one leaves the version for
    // `followings` to choose.
    as_of = parse_u64(text);
    if (!as_of) return set_json_error(res, 400, fmt::format("invalid as_of \"{}\"", text));
  }
  const auto g = state.generation();
  const auto page = g.collections->followings(*offset, *limit, as_of);
  json::array items = g.collections->with_deltas([&](const CountDeltas& d) {
    Wire wire(*g.catalogue, state.origins, &d);
    json::array out;
    for (const auto id : page.user_ids) {
      if (ids_only) {
        out.push_back(id);
      } else if (const User* u = g.catalogue->user_by_id(id)) {
        out.push_back(wire.full_user(*u));
      }
    }
    return out;
  });
  std::optional<std::string> next;
  // The next link carries the version this page was read at (`page.as_of`), which keeps later
  // pages on the same snapshot.
  if (page.next_offset) {
    next = fmt::format("{}/me/followings{}?offset={}&as_of={}&limit={}", state.origins.api,
                       ids_only ? "/ids" : "", *page.next_offset, page.as_of, *limit);
  }
  set_json(res, page_body(std::move(items), next));
}

void follow_route(State& state, const httplib::Request& req, httplib::Response& res, bool follow) {
  if (!authorize(state, req, res, true)) return;
  const auto g = state.generation();
  const User* user = user_of(g, req.matches[1]);
  // The self-follow check runs before the null check and only for PUT; a DELETE on one's own id
  // goes on to `unfollow`.
  if (follow && user == &g.catalogue->me_user()) {
    return set_json(res, json::object{{"error", "you cannot follow yourself"}}, 400);
  }
  if (user == nullptr) return set_json(res, json::object{}, 404);
  if (!follow) {
    // Unfollowing a user who is not followed answers 404; a successful unfollow answers an empty
    // object.
    if (!g.collections->unfollow(user->id)) return set_json(res, json::object{}, 404);
    return set_json(res, json::object{});
  }
  // Following twice is not an error: a new follow answers 201 and a repeat answers 200, both with
  // the full user.
  const bool added = g.collections->follow(user->id);
  set_json(res, g.collections->with_deltas([&](const CountDeltas& d) {
    return json::value(Wire(*g.catalogue, state.origins, &d).full_user(*user));
  }),
           added ? 201 : 200);
}

void resolve_link_route(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!authorize(state, req, res, true)) return;
  const auto url = req.get_param_value("url");
  // A missing and an empty "url" both answer 400.
  if (url.empty()) return set_json(res, json::object{{"error", "url is required"}}, 400);
  const auto g = state.generation();
  // Under the read lock: a playlist is found as writes left it.
  const auto body = g.collections->with_deltas([&](const CountDeltas& d) -> json::value {
    const auto target = resolve_page_url(*g.catalogue, state.origins.web, url, &d.playlists);
    Wire wire(*g.catalogue, state.origins, &d);
    if (target.user != nullptr) return wire.full_user(*target.user);
    if (target.track != nullptr) return wire.track(*target.track);
    if (target.playlist != nullptr) return wire.playlist(*target.playlist, PlaylistShape::full);
    // A URL that resolves to nothing yields null, which becomes the 404 below.
    return nullptr;
  });
  if (body.is_null()) return set_json(res, json::object{}, 404);
  set_json(res, body);
}

}  // namespace

void register_api_people(httplib::Server& server, State& state) {
  // Wraps each GET handler in `faulted`; the PUT and DELETE routes below are wrapped directly.
  auto get = [&](const std::string& pattern, httplib::Server::Handler h) {
    server.Get(pattern, faulted(state, std::move(h)));
  };
  get(R"(/users/(\d+)/tracks)",
      [&state](const auto& req, auto& res) { user_tracks_route(state, req, res); });
  get(R"(/users/(\d+)/playlists_without_albums)",
      [&state](const auto& req, auto& res) { user_sets_route(state, req, res, false); });
  get(R"(/users/(\d+)/albums)",
      [&state](const auto& req, auto& res) { user_sets_route(state, req, res, true); });
  get("/me/followings",
      [&state](const auto& req, auto& res) { followings_route(state, req, res, false); });
  get("/me/followings/ids",
      [&state](const auto& req, auto& res) { followings_route(state, req, res, true); });
  server.Put(R"(/me/followings/(\d+))", faulted(state, [&state](const auto& req, auto& res) {
               follow_route(state, req, res, true);
             }));
  server.Delete(R"(/me/followings/(\d+))", faulted(state, [&state](const auto& req, auto& res) {
                  follow_route(state, req, res, false);
                }));
  get("/resolve", [&state](const auto& req, auto& res) { resolve_link_route(state, req, res); });
}

}  // namespace tolvena::standin
