// The API origin: the signed-in user, stream, likes, reposts, library,
// playlists, tracks and their comments, search, stream URL resolution and the
// like and repost writes, each refused without a known client id or a valid
// token. Users' pages, following and links are in api_people.cpp.

#include <fmt/format.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "api_common.hpp"
#include "state.hpp"
#include "tolvena/ascii.hpp"
#include "tolvena/standin/clips.hpp"
#include "tolvena/standin/comments.hpp"
#include "tolvena/standin/rng.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace json = boost::json;
namespace {

constexpr std::size_t kMaxIds = 50;

// A private track or playlist is read only with its `secret_token`; a public one with or without.
template <class Item>
bool secret_ok(const httplib::Request& req, const Item& item) {
  // A public item passes whatever the query says; a private one passes only when the
  // `secret_token` parameter equals the item's token exactly.
  return !item.is_private() || req.get_param_value("secret_token") == item.secret_token;
}

// Likes and reposts share their paging; only the items differ.
void collection_route(State& state, const httplib::Request& req, httplib::Response& res,
                      CollectionKind kind, const std::string& path) {
  if (!authorize(state, req, res, true)) return;
  // One generation is taken for the whole request, so the catalogue and collections read below all
  // come from the same snapshot.
  const auto g = state.generation();
  // A path id that does not parse, or names no user, ends in an empty 404 body.
  const auto user_id = id_of(req.matches[1]);
  const User* user = user_id ? g.catalogue->user_by_id(*user_id) : nullptr;
  if (user == nullptr) {
    set_json(res, json::object{}, 404);
    return;
  }
  // When limit_of yields nothing, the response is left as it set it and the request ends here.
  const auto limit = limit_of(req, res, 10);
  if (!limit) return;
  std::optional<CollectionEntry> after;
  // A missing offset or "0" starts at the beginning; any other text must decode as a cursor, or
  // the reply is a 400 quoting it.
  if (const auto offset = req.get_param_value("offset"); !offset.empty() && offset != "0") {
    after = decode_cursor(offset);
    if (!after) {
      set_json_error(res, 400, fmt::format("invalid offset \"{}\"", offset));
      return;
    }
  }
  // The signed-in user's likes and reposts change with writes; other users
  // have generated reposts and no likes.
  const bool mine = user->id == g.catalogue->me_user().id;
  // Another user's likes always come back as an empty page with no next_href.
  if (!mine && kind == CollectionKind::likes) {
    set_json(res, page_body({}, std::nullopt));
    return;
  }
  // The signed-in user's page comes from the live collections; anyone else's from reposts
  // generated for that user.
  const auto page =
      mine ? g.collections->page(kind, after, *limit)
           : page_entries(user_reposts(*g.catalogue, *user), kind, user->id, after, *limit);
  // The empty page names this very page as its next, marked as already
  // preceded, so that following next_href reads every item exactly once.
  if (const auto every = static_cast<std::size_t>(state.knobs().empty_page_every);
      every > 0 && !req.has_param("after_empty") && (page.start / *limit) % every == 0) {
    // An absent offset is written as "0" so the repeated request starts at the same place.
    const auto offset = req.get_param_value("offset");
    set_json(res,
             page_body({}, fmt::format("{}{}?after_empty=1&offset={}&limit={}", state.origins.api,
                                       fmt::format(fmt::runtime(path), user->id),
                                       url_encode(offset.empty() ? "0" : offset), *limit)));
    return;
  }
  // The wire items are built inside with_deltas so their counts reflect the writes made since the
  // catalogue was generated.
  json::array items = g.collections->with_deltas([&](const CountDeltas& deltas) {
    Wire wire(*g.catalogue, state.origins, &deltas);
    json::array out;
    for (const auto& e : page.items) {
      // A deleted playlist leaves the list, as a deleted track does.
      if (e.kind == ItemKind::playlist && deltas.playlists.is_deleted(e.item_id)) continue;
      // Because deleted playlists are skipped, a page can hold fewer than `limit` items while
      // next_href still points further on.
      out.push_back(kind == CollectionKind::likes ? wire.like_item(e) : wire.repost_item(e, *user));
    }
    return out;
  });
  std::optional<std::string> next;
  // next_href is set only when the collection reports a next cursor; the path template's {} is
  // filled with the user id.
  if (page.next_cursor) {
    // Absolute on the API host, with its own cursor and limit and no client id.
    next = fmt::format("{}{}?offset={}&limit={}", state.origins.api,
                       fmt::format(fmt::runtime(path), user->id), url_encode(*page.next_cursor),
                       *limit);
  }
  set_json(res, page_body(std::move(items), next));
}

void stream_route(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!authorize(state, req, res, true)) return;
  const auto g = state.generation();
  const auto limit = limit_of(req, res, 10);
  if (!limit) return;
  const auto& items = g.catalogue->stream;
  std::size_t start = 0;
  // Only the part after the last comma is read back, e.g. "…,stream-items,abc" yields "abc". Text
  // without a comma gives an empty uuid, looked up like any other.
  if (const auto offset = req.get_param_value("offset"); !offset.empty() && offset != "0") {
    // The cursor ends with the uuid of the last item of the previous page.
    const auto comma = offset.rfind(',');
    const auto uuid = comma == std::string::npos ? std::string{} : offset.substr(comma + 1);
    auto it = std::find_if(items.begin(), items.end(),
                           [&](const StreamItem& s) { return s.uuid == uuid; });
    if (it == items.end()) {
      set_json_error(res, 400, fmt::format("invalid offset \"{}\"", offset));
      return;
    }
    // The page starts just after the matched item: a match at index 9 starts the page at 10.
    start = static_cast<std::size_t>(it - items.begin()) + 1;
  }
  // The end is clamped to the stream's length, so the final page may be short.
  const auto end = std::min(items.size(), start + *limit);
  json::array out = g.collections->with_deltas([&](const CountDeltas& deltas) {
    Wire wire(*g.catalogue, state.origins, &deltas);
    json::array a;
    for (auto i = start; i < end; ++i) {
      const auto& s = items[i];
      const bool set =
          s.type == StreamItem::Type::playlist || s.type == StreamItem::Type::playlist_repost;
      // `index` is a place in the catalogue's playlists; a playlist or playlist repost whose
      // playlist has since been deleted is dropped from the page.
      if (set && deltas.playlists.is_deleted(g.catalogue->playlists[s.index].id)) continue;
      a.push_back(wire.stream_item(s));
    }
    return a;
  });
  std::optional<std::string> next;
  // The next cursor is built from the last item in the window, even if that item was skipped, so
  // the following page begins right after it.
  if (end < items.size()) {
    const auto& last = items[end - 1];
    next = fmt::format("{}/stream?offset={}&limit={}", state.origins.api,
                       url_encode(fmt::format("{},stream-items,{}",
                                              iso_time_ms(last.created_at_s * 1000), last.uuid)),
                       *limit);
  }
  set_json(res, page_body(std::move(out), next));
}

// "/me/library/all": playlists the person made first, newest first, then the
// catalogue's entries without the deleted ones.
void library_route(State& state, const httplib::Request& req, httplib::Response& res) {
  const auto window = numeric_window(state, req, res);
  if (!window) return;
  const auto [limit, offset] = *window;
  const auto g = state.generation();
  const auto& c = *g.catalogue;
  auto [out, end, total] = g.collections->with_deltas([&](const CountDeltas& d) {
    // Playlists created through writes come ahead of every catalogue entry.
    const auto made = d.playlists.created();
    std::vector<const LibraryEntry*> kept;
    for (const auto& e : c.library) {
      // System-playlist like entries are always kept; any other entry is dropped once its playlist
      // is deleted.
      if (e.type != LibraryEntry::Type::system_playlist_like &&
          d.playlists.is_deleted(c.playlists[e.index].id)) {
        continue;
      }
      kept.push_back(&e);
    }
    // The window runs over both lists joined. Example: 2 made, 5 kept, offset 1, limit 3 gives
    // start 1, stop 4, yielding made[1], kept[0] and kept[1].
    const auto size = made.size() + kept.size();
    const auto start = std::min(offset, size);
    const auto stop = std::min(size, start + limit);
    Wire wire(c, state.origins, &d);
    json::array items;
    for (auto i = start; i < stop; ++i) {
      items.push_back(i < made.size() ? wire.own_playlist_item(*made[i])
                                      : wire.library_item(*kept[i - made.size()]));
    }
    return std::tuple{std::move(items), stop, size};
  });
  std::optional<std::string> next;
  // A numeric next offset equal to `stop` is given while entries remain; the last page has no
  // next_href.
  if (end < total) {
    next = fmt::format("{}/me/library/all?offset={}&limit={}", state.origins.api, end, limit);
  }
  set_json(res, page_body(std::move(out), next));
}

void search_route(State& state, const httplib::Request& req, httplib::Response& res) {
  const auto window = numeric_window(state, req, res);
  if (!window) return;
  const auto [limit, offset] = *window;
  const auto g = state.generation();
  // "", "tracks", "users", "playlists" or "playlists_without_albums"
  const std::string scope = req.matches[1];
  const auto q = req.get_param_value("q");

  std::vector<std::string> words;
  {
    // The query is lowercased and split on spaces, tabs and line breaks; runs of separators leave
    // no empty words.
    const auto lower = ascii::lower(q);
    std::size_t i = 0;
    while (i < lower.size()) {
      const auto j = lower.find_first_of(" \t\r\n", i);
      const auto word = lower.substr(i, j == std::string::npos ? std::string::npos : j - i);
      if (!word.empty()) words.push_back(word);
      if (j == std::string::npos) break;
      i = j + 1;
    }
  }
  auto matches = [&](const std::string& haystack) {
    // A query with no words matches nothing. Otherwise every word must occur somewhere in the
    // lowercased text, in any order. Example: "Foo bar" matches "barfoo x".
    if (words.empty()) return false;
    const auto lower = ascii::lower(haystack);
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return lower.find(w) != std::string::npos; });
  };
  const auto& c = *g.catalogue;
  // Under the read lock throughout: playlists are matched as writes left them.
  auto [out, total, next_offset] = g.collections->with_deltas([&](const CountDeltas& deltas) {
    std::vector<std::size_t> users, tracks;
    std::vector<const Playlist*> playlists;
    // "/search/tracks" mixes in matching users and playlists as the service's
    // search does; the kind-specific scopes keep to their kind. Private items
    // are never found.
    const bool all = scope.empty() || scope == "tracks";
    const bool sets_only = scope == "playlists_without_albums";
    if (all || scope == "users") {
      for (std::size_t i = 0; i < c.users.size(); ++i) {
        // Users are matched on username and full name joined by a space.
        if (matches(c.users[i].username + " " + c.users[i].full_name)) users.push_back(i);
      }
    }
    if (all) {
      for (std::size_t i = 0; i < c.tracks.size(); ++i) {
        const auto& t = c.tracks[i];
        // Tracks are matched on title plus their owner's username, so an artist's name finds their
        // tracks.
        if (!t.is_private() && matches(t.title + " " + c.users[t.user].username)) {
          tracks.push_back(i);
        }
      }
    }
    if (all || scope == "playlists" || sets_only) {
      auto consider = [&](const Playlist* p) {
        if (p != nullptr && !p->is_private() && !(sets_only && p->is_album) &&
            matches(p->title + " " + c.users[p->user].username)) {
          playlists.push_back(p);
        }
      };
      // Playlists made through writes are considered first. current() gives each catalogue
      // playlist as writes left it, and a null result is passed over.
      for (const Playlist* p : deltas.playlists.created()) consider(p);
      for (const auto& p : c.playlists) consider(deltas.playlists.current(p));
    }
    // Interleave: a user, then tracks, a playlist, more tracks.
    enum class K { user, track, playlist };
    std::vector<std::pair<K, std::size_t>> order;  // playlists by their place in `playlists`
    std::size_t iu = 0, it = 0, ip = 0;
    // Six slots repeat: 0 a user, 3 a playlist, the rest tracks. A slot whose kind is used up
    // falls back to a track, then a user, then a playlist. Example: 2 users, 3 tracks and 1
    // playlist give u0, t0, t1, p0, t2, u1.
    for (std::size_t k = 0; iu < users.size() || it < tracks.size() || ip < playlists.size(); ++k) {
      const auto slot = k % 6;
      if (slot == 0 && iu < users.size()) {
        order.emplace_back(K::user, users[iu++]);
      } else if (slot == 3 && ip < playlists.size()) {
        order.emplace_back(K::playlist, ip++);
      } else if (it < tracks.size()) {
        order.emplace_back(K::track, tracks[it++]);
      } else if (iu < users.size()) {
        order.emplace_back(K::user, users[iu++]);
      } else {
        // Reached only when users and tracks are used up, so the loop condition leaves a playlist
        // to take.
        order.emplace_back(K::playlist, ip++);
      }
    }
    const auto start = std::min(offset, order.size());
    const auto end = std::min(order.size(), start + limit);
    Wire wire(c, state.origins, &deltas);
    json::array a;
    for (auto i = start; i < end; ++i) {
      const auto [kind, index] = order[i];
      if (kind == K::user) {
        a.push_back(wire.full_user(c.users[index]));
      } else if (kind == K::track) {
        a.push_back(wire.track(c.tracks[index]));
      } else {
        a.push_back(wire.playlist(*playlists[index], PlaylistShape::full));
      }
    }
    // total is the whole interleaved count, not the page size. A next offset of 0 stands for no
    // next page, which leaves next_href null.
    return std::tuple{std::move(a), order.size(), end < order.size() ? end : std::size_t{0}};
  });
  // query_urn is derived from the query text alone, from two stable_hash values of q each written
  // as 16 hex digits, so repeating a query repeats its urn.
  const auto query_urn =
      fmt::format("soundcloud:search:{:016x}{:016x}", stable_hash(q), stable_hash(q, 0x9e37));
  json::value next = nullptr;
  if (next_offset > 0) {
    // next_href keeps the scope, the urn, the query and the limit, and gives the numeric offset
    // where this page ended.
    next = fmt::format("{}/search{}?query_urn={}&offset={}&q={}&limit={}", state.origins.api,
                       scope.empty() ? "" : "/" + scope, url_encode(query_urn), next_offset,
                       url_encode(q), limit);
  }
  set_json(res, json::object{{"collection", std::move(out)},
                             {"total_results", total},
                             {"next_href", next},
                             {"query_urn", query_urn}});
}

void resolve_route(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!authorize(state, req, res, false)) return;
  const auto g = state.generation();
  const auto id = id_of(req.matches[1]);
  // An unknown track or a transcoding uuid not on that track leaves `tc` null; if uuids repeated,
  // the last match would win.
  const Track* track = id ? g.catalogue->track_by_id(*id) : nullptr;
  const Transcoding* tc = nullptr;
  if (track != nullptr) {
    for (const auto& t : track->transcodings) {
      if (t.uuid == req.matches[2]) tc = &t;
    }
  }
  const bool progressive = req.matches[3] == "progressive";
  // The URL's last segment must agree with the transcoding: a progressive transcoding requested
  // through /hls, or an HLS one through /progressive, is a 404.
  if (tc == nullptr || (tc->protocol == "progressive") != progressive) {
    set_json(res, json::object{}, 404);
    return;
  }
  // Only tracks that carry a track_authorization check it, and the parameter must equal it
  // exactly.
  if (!track->track_authorization.empty() &&
      req.get_param_value("track_authorization") != track->track_authorization) {
    set_json_error(res, 403, "invalid track_authorization");
    return;
  }
  const auto expires = now_s() + state.knobs().stream_url_ttl_s;
  // The file name follows the variant: mp3 gives stream.mp3, abr_hls gives master.m3u8, and every
  // other variant gives playlist.m3u8.
  std::string file = "playlist.m3u8";
  if (tc->variant == MediaVariant::mp3) file = "stream.mp3";
  if (tc->variant == MediaVariant::abr_hls) file = "master.m3u8";
  // Example: a snipped mp3 transcoding maps to "/<media_id>/<variant name>/preview/stream.mp3",
  // which is then signed with the expiry time.
  const auto path = fmt::format("/{}/{}/{}/{}", track->media_id, variant_name(tc->variant),
                                tc->snipped ? "preview" : "full", file);
  json::object body = {{"url", state.origins.media + sign_media_path(state, path, expires)}};
  if (tc->protocol.find("encrypted") != std::string::npos) {
    // Protocols whose name contains "encrypted" also get a license token, the base64url
    // HMAC-SHA256 of the media id under the signing key, so it is the same for every request on
    // that track.
    body["licenseAuthToken"] = base64url(hmac_sha256(state.signing_key, track->media_id));
  }
  set_json(res, body);
}

// "/tracks/{id}/comments": pages of comments by a numeric offset. `threaded`
// and `filter_replies` are accepted and change nothing (the generated comments
// have no replies); `limit` is clamped to 1..200 as the service does.
void comments_route(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!authorize(state, req, res, true)) return;
  const auto g = state.generation();
  const auto id = id_of(req.matches[1]);
  const Track* t = id ? g.catalogue->track_by_id(*id) : nullptr;
  if (t == nullptr) return set_json(res, json::object{}, 404);
  std::size_t limit = 10;
  if (req.has_param("limit")) {
    const auto text = req.get_param_value("limit");
    const auto n = parse_u64(text);
    if (!n) return set_json_error(res, 400, fmt::format("invalid limit \"{}\"", text));
    // A number out of range is clamped rather than refused: 0 becomes 1, and anything above
    // kMaxLimit becomes kMaxLimit.
    limit = static_cast<std::size_t>(std::clamp<std::uint64_t>(*n, 1, kMaxLimit));
  }
  // numeric_offset sets the response itself when it returns nothing.
  const auto offset = numeric_offset(req, res);
  if (!offset) return;
  const auto page = comments_page(*g.catalogue, *t, *offset, limit);
  json::array items = g.collections->with_deltas([&](const CountDeltas& d) {
    Wire wire(*g.catalogue, state.origins, &d);
    json::array out;
    for (const auto& cm : page.comments) out.push_back(wire.comment(*t, cm));
    return out;
  });
  json::value next = nullptr;
  if (page.next_offset) {
    // As the service's: a numeric offset, the client id, no filter_replies.
    const auto threaded = req.has_param("threaded")
                              ? "threaded=" + url_encode(req.get_param_value("threaded")) + "&"
                              : std::string{};
    next = fmt::format("{}/tracks/{}/comments?{}offset={}&limit={}&client_id={}", state.origins.api,
                       t->id, threaded, *page.next_offset, limit,
                       url_encode(req.get_param_value("client_id")));
  }
  set_json(res, json::object{{"collection", std::move(items)},
                             {"next_href", next},
                             {"query_urn", fmt::format("soundcloud:comments:{:016x}",
                                                       stable_hash(std::to_string(t->id)))}});
}

void write_route(State& state, const httplib::Request& req, httplib::Response& res,
                 CollectionKind kind, bool present) {
  if (!authorize(state, req, res, true)) return;
  const auto g = state.generation();
  std::string track_text;
  // The likes route has the user id and the track id as groups 1 and 2; the reposts route has only
  // the track id, as group 1.
  if (kind == CollectionKind::likes) {
    const auto user_id = id_of(req.matches[1]);
    // A like can only be changed under the signed-in user's own id; any other id, or one that does
    // not parse, is a 403.
    if (!user_id || *user_id != g.catalogue->me_user().id) {
      set_json_error(res, 403, "you can only change your own likes");
      return;
    }
    track_text = req.matches[2];
  } else {
    track_text = req.matches[1];
  }
  const auto track_id = id_of(track_text);
  if (!track_id || g.catalogue->track_by_id(*track_id) == nullptr) {
    set_json(res, json::object{}, 404);
    return;
  }
  // `changed` reports whether the collection actually differed afterwards, so repeating a write is
  // told apart from a first one.
  const bool changed = g.collections->set(kind, *track_id, present, now_unix_ms());
  if (!present && !changed) {
    set_json(res, json::object{}, 404);  // nothing to remove
    return;
  }
  // PUT of a new item gives 201, PUT of one already present gives 200, and DELETE of a present
  // item gives 200.
  set_json(res, json::object{}, present && changed ? 201 : 200);
}

}  // namespace

void register_api(httplib::Server& server, State& state) {
  // Every GET handler registered here is wrapped by faulted with the shared state.
  auto get = [&](const std::string& pattern, httplib::Server::Handler h) {
    server.Get(pattern, faulted(state, std::move(h)));
  };
  get("/me", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!authorize(state, req, res, true)) return;
    const auto g = state.generation();
    auto me = g.collections->with_deltas([&](const CountDeltas& d) {
      return Wire(*g.catalogue, state.origins, &d).full_user(g.catalogue->me_user());
    });
    // likes_count is replaced by the collections' visible count of the signed-in user's likes,
    // overriding what full_user wrote.
    me["likes_count"] = g.collections->visible_count(CollectionKind::likes);
    me["primary_email_confirmed"] = true;
    // The private playlist count is taken from the user's own playlists as writes left them, so
    // making or deleting a private playlist changes it.
    me["private_playlists_count"] = g.collections->with_deltas([&](const CountDeltas& d) {
      const auto own = d.playlists.own(*g.catalogue);
      return std::count_if(own.begin(), own.end(),
                           [](const Playlist* p) { return p->is_private(); });
    });
    me["private_tracks_count"] = 0;
    me["locale"] = "";
    set_json(res, me);
  });
  get("/stream", [&state](const auto& req, auto& res) { stream_route(state, req, res); });
  get(R"(/users/(\d+)/likes)", [&state](const auto& req, auto& res) {
    collection_route(state, req, res, CollectionKind::likes, "/users/{}/likes");
  });
  get(R"(/stream/users/(\d+)/reposts)", [&state](const auto& req, auto& res) {
    collection_route(state, req, res, CollectionKind::reposts, "/stream/users/{}/reposts");
  });
  get(R"(/users/(\d+))", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!authorize(state, req, res, true)) return;
    const auto g = state.generation();
    const auto id = id_of(req.matches[1]);
    const User* u = id ? g.catalogue->user_by_id(*id) : nullptr;
    if (u == nullptr) return set_json(res, json::object{}, 404);
    set_json(res, g.collections->with_deltas([&](const CountDeltas& d) {
      return json::value(Wire(*g.catalogue, state.origins, &d).full_user(*u));
    }));
  });
  get("/me/library/all", [&state](const auto& req, auto& res) { library_route(state, req, res); });
  get(R"(/playlists/(\d+))", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!authorize(state, req, res, true)) return;
    const auto g = state.generation();
    const auto& c = *g.catalogue;
    const auto id = id_of(req.matches[1]);
    const auto body = g.collections->with_deltas([&](const CountDeltas& d) -> json::value {
      // find() goes through the deltas, so playlists created or edited by writes are found, and
      // deleted ones are not.
      const Playlist* p = id ? d.playlists.find(c, *id) : nullptr;
      // Every token is the signed-in user's, and its owner reads a private one without the secret.
      if (p == nullptr || (p->user != c.me && !secret_ok(req, *p))) return nullptr;
      return Wire(c, state.origins, &d).playlist(*p, PlaylistShape::full);
    });
    // A null body covers unknown, deleted and unreadable private playlists alike, and all of them
    // answer 404.
    if (body.is_null()) return set_json(res, json::object{}, 404);
    set_json(res, body);
  });
  get(R"(/system-playlists/([^/]+))",
      [&state](const httplib::Request& req, httplib::Response& res) {
        if (!authorize(state, req, res, true)) return;
        const auto g = state.generation();
        // The whole path segment after /system-playlists/ is used as the urn to look up.
        const SystemPlaylist* s = g.catalogue->system_playlist_by_urn(req.matches[1]);
        if (s == nullptr) return set_json(res, json::object{}, 404);
        set_json(res, g.collections->with_deltas([&](const CountDeltas& d) {
          return json::value(Wire(*g.catalogue, state.origins, &d).system_playlist(*s));
        }));
      });
  get("/tracks", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!authorize(state, req, res, true)) return;
    const auto g = state.generation();
    const auto text = req.get_param_value("ids");
    std::vector<const Track*> found;
    std::size_t count = 0;
    std::string_view rest = text;
    // The ids are split on commas, and a trailing comma adds no item: "1," yields just "1".
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const auto item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      const auto id = id_of(std::string(item));
      // Any item that is not an id refuses the whole request with a 400 quoting that item.
      if (!id) return set_json_error(res, 400, fmt::format("invalid id \"{}\"", item));
      // Every item counts toward kMaxIds, unknown and repeated ones included, so a 51st item is a
      // 400.
      if (++count > kMaxIds) {
        return set_json_error(res, 400, fmt::format("at most {} ids per request", kMaxIds));
      }
      // Private tracks are left out like unknown ones: a list never shows them.
      const Track* t = g.catalogue->track_by_id(*id);
      // Repeats of the same track are listed once.
      if (t != nullptr && !t->is_private() &&
          std::find(found.begin(), found.end(), t) == found.end())
        found.push_back(t);
    }
    // Reached only when `ids` is absent or empty.
    if (count == 0) return set_json_error(res, 400, "ids is required");
    // The service answers in its own order, not the request's.
    std::sort(found.begin(), found.end(),
              [](const Track* a, const Track* b) { return a->media_id < b->media_id; });
    set_json(res, g.collections->with_deltas([&](const CountDeltas& d) {
      Wire wire(*g.catalogue, state.origins, &d);
      json::array out;
      for (const Track* t : found) out.push_back(wire.track(*t));
      return json::value(std::move(out));
    }));
  });
  get(R"(/tracks/(\d+))", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!authorize(state, req, res, true)) return;
    const auto g = state.generation();
    const auto id = id_of(req.matches[1]);
    const Track* t = id ? g.catalogue->track_by_id(*id) : nullptr;
    // A private track needs its secret_token here even for its owner; failing that, the answer is
    // the same 404 as for an unknown id.
    if (t == nullptr || !secret_ok(req, *t)) return set_json(res, json::object{}, 404);
    set_json(res, g.collections->with_deltas([&](const CountDeltas& d) {
      return json::value(Wire(*g.catalogue, state.origins, &d).track(*t));
    }));
  });
  // "Similar sounds": the tracks after this one in the catalogue that share
  // its genre or its artist, in a fixed order. Every seventh track has none,
  // as many real tracks have none.
  get(R"(/tracks/(\d+)/related)", [&state](const httplib::Request& req, httplib::Response& res) {
    if (!authorize(state, req, res, true)) return;
    const auto limit = limit_of(req, res, 10);
    if (!limit) return;
    const auto g = state.generation();
    const auto id = id_of(req.matches[1]);
    const Track* t = id ? g.catalogue->track_by_id(*id) : nullptr;
    if (t == nullptr) return set_json(res, json::object{}, 404);
    json::array collection;
    if (has_related(*t)) {
      const auto& tracks = g.catalogue->tracks;
      // The track's place in the catalogue comes from its address in the tracks vector.
      const auto here = static_cast<std::size_t>(t - tracks.data());
      g.collections->with_deltas([&](const CountDeltas& d) {
        Wire wire(*g.catalogue, state.origins, &d);
        // The walk wraps past the end and stops one short of a full circle, so the track never
        // lists itself. Example: 5 tracks from index 3 visit 4, 0, 1 and 2.
        for (std::size_t step = 1; step < tracks.size() && collection.size() < *limit; ++step) {
          const Track& other = tracks[(here + step) % tracks.size()];
          if (!other.is_private() && (other.user == t->user || other.genre == t->genre)) {
            collection.push_back(wire.track(other));
          }
        }
        // The return value is not used; the lambda fills `collection` directly.
        return 0;
      });
    }
    set_json(res, json::object{{"collection", std::move(collection)},
                               {"query_urn", fmt::format("soundcloud:similarsounds:{:x}", *id)},
                               {"variant", "sim_sounds_v3"}});
  });
  get(R"(/tracks/(\d+)/comments)",
      [&state](const auto& req, auto& res) { comments_route(state, req, res); });
  get(R"(/search/?(|tracks|users|playlists|playlists_without_albums))",
      [&state](const auto& req, auto& res) { search_route(state, req, res); });
  get(R"(/media/soundcloud:tracks:(\d+)/([^/]+)/stream/(hls|progressive))",
      [&state](const auto& req, auto& res) { resolve_route(state, req, res); });

  auto write = [&](const std::string& pattern, CollectionKind kind) {
    // Each write pattern gets a PUT that adds the item and a DELETE that removes it, both wrapped
    // by faulted.
    server.Put(pattern, faulted(state, [&state, kind](const auto& req, auto& res) {
                 write_route(state, req, res, kind, true);
               }));
    server.Delete(pattern, faulted(state, [&state, kind](const auto& req, auto& res) {
                    write_route(state, req, res, kind, false);
                  }));
  };
  write(R"(/users/(\d+)/track_likes/(\d+))", CollectionKind::likes);
  write(R"(/me/track_reposts/(\d+))", CollectionKind::reposts);
  // The people and playlist routes are registered on the same server after these.
  register_api_people(server, state);
  register_api_playlists(server, state);
}

}  // namespace tolvena::standin
