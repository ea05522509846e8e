// The admin origin: tokens without a browser, knobs, faults, client-id
// rotation, the request log, the catalogue and the release manifest, as JSON.

#include <fmt/format.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>

#include "state.hpp"
#include "tolvena/log.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace json = boost::json;
namespace {

// Every refusal on the admin origin takes this shape: status 400 and a JSON object whose only
// member, "error", carries the message.
void bad_request(httplib::Response& res, const std::string& message) {
  set_json(res, json::object{{"error", message}}, 400);
}

// The request's JSON body; an empty body reads as an empty object.
std::optional<json::value> body_of(const httplib::Request& req, httplib::Response& res) {
  // A bodiless POST or PUT arrives here with an empty body, so it reads as {} and each handler
  // falls back to its defaults instead of refusing.
  if (req.body.empty()) return json::value(json::object{});
  boost::system::error_code ec;
  auto v = json::parse(req.body, ec);
  if (ec) {
    bad_request(res, "the body is not JSON: " + ec.message());
    return std::nullopt;
  }
  // Handlers call as_object() on the result without checking again, so anything that is not an
  // object, such as [] or 5, is refused here.
  if (!v.is_object()) {
    bad_request(res, "the body must be a JSON object");
    return std::nullopt;
  }
  return v;
}

// Links to pages and the ids of people, private items and sets the tests
// and the demo start from.
void people_examples(json::object& out, const Catalogue& c, const Collections& collections,
                     const Origins& origins) {
  const Wire wire(c, origins);
  const User* many = nullptr;
  const User* without = nullptr;
  const User* not_followed = nullptr;
  // The signed-in user is skipped. `many` keeps the first user with the most tracks, because a tie
  // does not replace it. `without` is the first user with no tracks, and `not_followed` is the
  // first user with tracks whom the signed-in user does not follow.
  for (const auto& u : c.users) {
    if (&u == &c.me_user()) continue;
    const auto tracks = c.works_of(u).tracks.size();
    if (many == nullptr || tracks > c.works_of(*many).tracks.size()) many = &u;
    if (without == nullptr && tracks == 0) without = &u;
    if (not_followed == nullptr && tracks > 0 && !collections.follows(u.id)) not_followed = &u;
  }
  // A limit of one is enough, since only the first followed id is reported. The catalogue answer
  // passes SIZE_MAX when it needs every id.
  const auto followed = collections.followings(0, 1, std::nullopt).user_ids;
  const Track* secret_track = nullptr;
  for (const auto& t : c.tracks) {
    if (secret_track == nullptr && t.is_private()) secret_track = &t;
  }
  const Playlist* secret_playlist = nullptr;
  const Playlist* playlist = nullptr;
  const Track* in_playlist = nullptr;
  for (const auto& p : c.playlists) {
    // The secret playlist is checked before the `continue` below. Once a public example is chosen,
    // the loop still runs on so that it can find the first private playlist.
    if (secret_playlist == nullptr && p.is_private()) secret_playlist = &p;
    // The public example must be someone else's public playlist of fewer than 100 tracks. It is
    // taken only if it holds a public track that is still in the catalogue, and that first such
    // track becomes `in_playlist`.
    if (playlist != nullptr || p.is_private() || p.user == c.me || p.track_ids.size() >= 100) {
      continue;
    }
    for (const auto id : p.track_ids) {
      const Track* t = c.track_by_id(id);
      if (t != nullptr && !t->is_private()) {
        playlist = &p;
        in_playlist = t;
        break;
      }
    }
  }
  // A public track long enough for "#t=1:23" to fall inside it, that plays whole.
  const Track* long_track = nullptr;
  // 90'000 ms is 1:30, so the "#t=1:23" mark (83 s) falls inside the track. Equal durations rule
  // out a snippet, and a BLOCK policy would keep it from playing.
  for (const auto& t : c.tracks) {
    if (!t.is_private() && t.full_duration_ms >= 90'000 && t.duration_ms == t.full_duration_ms &&
        t.policy != "BLOCK") {
      long_track = &t;
      break;
    }
  }
  // Both helpers answer JSON null for a missing item, so every key is present in the answer even
  // when the catalogue has nothing to offer.
  auto id_or_null = [](const auto* item) {
    return item != nullptr ? json::value(item->id) : json::value(nullptr);
  };
  auto url_or_null = [&](const auto* item, const std::string& suffix = "") {
    return item != nullptr ? json::value(wire.permalink_url(*item) + suffix) : json::value(nullptr);
  };
  out["followed_user"] = followed.empty() ? json::value(nullptr) : json::value(followed.front());
  out["not_followed_user"] = id_or_null(not_followed);
  out["user_with_many_tracks"] = id_or_null(many);
  out["user_without_tracks"] = id_or_null(without);
  out["secret_track"] = id_or_null(secret_track);
  out["secret_playlist"] = id_or_null(secret_playlist);

  json::object links;
  links["user"] = url_or_null(many);
  links["track"] = url_or_null(long_track);
  links["playlist"] = url_or_null(playlist);
  // For example, permalink_url(track) + "?in={user}/sets/{playlist}". It uses the owner's and the
  // playlist's permalinks, and only when a public example playlist was found.
  links["track_in_playlist"] =
      playlist != nullptr ? url_or_null(in_playlist, "?in=" + c.users[playlist->user].permalink +
                                                         "/sets/" + playlist->permalink)
                          : json::value(nullptr);
  links["track_at_time"] = url_or_null(long_track, "#t=1:23");
  links["secret_track"] = url_or_null(secret_track);
  links["secret_playlist"] = url_or_null(secret_playlist);
  // Well-formed, on a real user, naming no track of theirs.
  if (many != nullptr) {
    std::string name = "no-such-track";
    // The suffix starts at "no-such-track" and then tries "-2", "-3" and so on until `many` has no
    // track with that permalink. The link is well formed but names nothing.
    for (int n = 2; c.track_by_permalink(*many, name) != nullptr; ++n) {
      name = fmt::format("no-such-track-{}", n);
    }
    links["unknown"] = wire.permalink_url(*many) + "/" + name;
  } else {
    // This is reached only when no user other than the signed-in one exists.
    links["unknown"] = origins.web + "/no-such-user-anywhere";
  }
  out["links"] = std::move(links);
}

// The signed-in user's playlists as writes left them, one of another user's
// in the library, and tracks that none of theirs holds, for the editing tests.
void own_playlist_examples(json::object& out, const Catalogue& c, const Collections& collections) {
  // The edits are read inside with_deltas, so the playlists are seen as writes have left them. The
  // lambda fills `out` directly, and its return value is thrown away.
  collections.with_deltas([&](const CountDeltas& d) {
    const auto& edits = d.playlists;
    // The catalogue's own first, so that the examples stay put while tests create more.
    std::vector<const Playlist*> own;
    for (const auto& p : c.playlists) {
      // current() answers null for a deleted playlist, so deleted catalogue playlists drop out.
      // Only the signed-in user's playlists are looked up at all.
      const Playlist* now = p.user == c.me ? edits.current(p) : nullptr;
      if (now != nullptr) own.push_back(now);
    }
    // Playlists made by writes come after the catalogue's own. The first matches below therefore
    // stay the same while tests create more.
    for (const Playlist* p : edits.created()) own.push_back(p);
    // This counts the playlist's ids that still name catalogue tracks, duplicates included. An
    // open playlist needs at least five of them.
    auto known_tracks = [&](const Playlist& p) {
      return std::count_if(p.track_ids.begin(), p.track_ids.end(),
                           [&](std::int64_t id) { return c.track_by_id(id) != nullptr; });
    };
    const Playlist* open = nullptr;
    const Playlist* secret = nullptr;
    for (const Playlist* p : own) {
      if (open == nullptr && !p->is_private() && known_tracks(*p) >= 5) open = p;
      if (secret == nullptr && p->is_private()) secret = p;
    }
    const Playlist* others = nullptr;
    // Only playlists the library holds as playlist likes are considered. The first one that is
    // public and not an album is chosen.
    for (const auto& e : c.library) {
      if (e.type != LibraryEntry::Type::playlist_like) continue;
      const auto& p = c.playlists[e.index];
      if (!p.is_private() && !p.is_album) {
        others = &p;
        break;
      }
    }
    // This collects at most ten public, unblocked tracks that appear in none of the user's current
    // playlists, in catalogue order. A test can add them without meeting a duplicate.
    json::array addable;
    for (const auto& t : c.tracks) {
      if (addable.size() == 10) break;
      if (t.is_private() || t.policy == "BLOCK") continue;
      const bool held = std::any_of(own.begin(), own.end(), [&](const Playlist* p) {
        return std::find(p->track_ids.begin(), p->track_ids.end(), t.id) != p->track_ids.end();
      });
      if (!held) addable.push_back(t.id);
    }
    auto id_or_null = [](const Playlist* p) {
      return p != nullptr ? json::value(p->id) : json::value(nullptr);
    };
    out["own_playlist"] = id_or_null(open);
    out["own_private_playlist"] = id_or_null(secret);
    out["others_playlist"] = id_or_null(others);
    out["addable_tracks"] = std::move(addable);
    return 0;
  });
}

// Track ids of each kind the catalogue offers, so tests need not search for
// them; private tracks are never among them.
json::object examples(const Catalogue& c, const Collections& collections, const Origins& origins) {
  json::object out;
  // The key gets the id of the first public track the predicate accepts, or null if none does, so
  // every named key always appears.
  auto first = [&](const char* name, auto pred) {
    for (const auto& t : c.tracks) {
      if (!t.is_private() && pred(t)) {
        out[name] = t.id;
        return;
      }
    }
    out[name] = nullptr;
  };
  // A transcoding counts as encrypted when its protocol text contains "encrypted" anywhere.
  auto encrypted = [](const Transcoding& tc) {
    return tc.protocol.find("encrypted") != std::string::npos;
  };
  // Only the first transcoding is checked: it must be the aac_160k preset over HLS and not
  // snipped.
  first("hls_aac", [](const Track& t) {
    return !t.transcodings.empty() && t.transcodings[0].preset == "aac_160k" &&
           t.transcodings[0].protocol == "hls" && !t.transcodings[0].snipped;
  });
  first("progressive_mp3", [](const Track& t) {
    return !t.transcodings.empty() && t.transcodings[0].protocol == "progressive" &&
           !t.transcodings[0].snipped;
  });
  // Every transcoding must be encrypted. The empty check keeps all_of from accepting a track that
  // has no transcodings.
  first("drm_only", [&](const Track& t) {
    return !t.transcodings.empty() &&
           std::all_of(t.transcodings.begin(), t.transcodings.end(), encrypted);
  });
  // Every transcoding must be a snippet and none encrypted. A track with any whole or encrypted
  // transcoding is not chosen.
  first("preview_only", [&](const Track& t) {
    return !t.transcodings.empty() &&
           std::all_of(t.transcodings.begin(), t.transcodings.end(),
                       [&](const Transcoding& tc) { return tc.snipped && !encrypted(tc); });
  });
  // These two need at least two transcodings because index 1 is read. One is a snippet followed by
  // an encrypted transcoding; the other is a progressive snippet followed by a whole, unencrypted
  // one.
  first("preview_then_drm", [&](const Track& t) {
    return t.transcodings.size() > 1 && t.transcodings[0].snipped && encrypted(t.transcodings[1]);
  });
  first("preview_first", [&](const Track& t) {
    return t.transcodings.size() > 1 && t.transcodings[0].snipped &&
           t.transcodings[0].protocol == "progressive" && !t.transcodings[1].snipped &&
           !encrypted(t.transcodings[1]);
  });
  first("blocked", [](const Track& t) { return t.policy == "BLOCK"; });
  // Whole progressive tracks with and without related tracks, for autoplay.
  auto whole_progressive = [](const Track& t) {
    return !t.transcodings.empty() && t.transcodings[0].protocol == "progressive" &&
           !t.transcodings[0].snipped && t.policy != "BLOCK";
  };
  first("with_related", [&](const Track& t) { return whole_progressive(t) && has_related(t); });
  first("without_related", [&](const Track& t) { return whole_progressive(t) && !has_related(t); });
  first("liked", [&](const Track& t) { return collections.contains(CollectionKind::likes, t.id); });
  // The chosen track is neither liked nor reposted and not blocked, so a test can like it without
  // meeting an existing entry.
  first("not_liked", [&](const Track& t) {
    return !collections.contains(CollectionKind::likes, t.id) &&
           !collections.contains(CollectionKind::reposts, t.id) && t.policy != "BLOCK";
  });
  // Each waveform kind gets its own key, named "waveform_" plus the kind's name, for the first
  // public track of that kind.
  for (auto kind : kWaveformKinds) {
    const auto name = "waveform_" + std::string(waveform_kind_name(kind));
    first(name.c_str(), [kind](const Track& t) { return t.waveform == kind; });
  }
  // Enough comments for several pages, few enough to read them all quickly.
  first("with_comments",
        [](const Track& t) { return t.comment_count >= 20 && t.comment_count <= 200; });
  first("without_comments", [](const Track& t) { return t.commentable && t.comment_count == 0; });
  first("not_commentable", [](const Track& t) { return !t.commentable; });
  // This looks for exactly kManyComments comments. The /catalogue/tracks filter below instead
  // counts "many" as at least that.
  first("many_comments", [](const Track& t) { return t.comment_count == kManyComments; });
  const Playlist* other = nullptr;
  for (const auto& p : c.playlists) {
    // This is the first public playlist not owned by the signed-in user with fewer than 100
    // tracks, and unlike the link example it may hold no public track.
    if (p.user != c.me && !p.is_private() && p.track_ids.size() < 100) {
      other = &p;
      break;
    }
  }
  out["playlist"] = other ? json::value(other->id) : json::value(nullptr);
  out["long_playlist"] = c.playlists.size() > 3 ? json::value(c.playlists[3].id) : nullptr;
  own_playlist_examples(out, c, collections);
  out["system_playlist"] = c.system_playlists.front().urn;
  out["empty_system_playlist"] = c.system_playlists.back().urn;
  people_examples(out, c, collections, origins);
  return out;
}

json::object catalogue_json(State& state) {
  // The generation is read once and kept in `g`. The counts and examples then come from one
  // catalogue and its collections, even if POST /catalogue swaps in a new pair meanwhile.
  const auto g = state.generation();
  const auto& c = *g.catalogue;
  return {{"seed", c.seed},
          {"me", {{"id", c.me_user().id}, {"username", c.me_user().username}}},
          {"users", c.users.size()},
          {"tracks", c.tracks.size()},
          {"playlists", c.playlists.size()},
          {"system_playlists", c.system_playlists.size()},
          {"likes", g.collections->visible_count(CollectionKind::likes)},
          {"reposts", g.collections->visible_count(CollectionKind::reposts)},
          {"stream", c.stream.size()},
          {"followings", g.collections->followings(0, SIZE_MAX, std::nullopt).user_ids.size()},
          {"hidden_per_mille", c.size.hidden_per_mille},
          {"examples", examples(c, *g.collections, state.origins)}};
}

json::object release_json(const Release& r) {
  json::object downloads;
  for (const auto& [k, v] : r.downloads) downloads[k] = v;
  return {{"version", r.version}, {"url", r.url}, {"downloads", downloads}, {"notes", r.notes}};
}

json::array faults_json(State& state) {
  json::array out;
  for (const auto& r : state.faults.rules()) out.push_back(fault_to_json(r));
  return out;
}

// This returns the fallback when the key is missing. It refuses non-integers such as 5.0,
// negatives and values above `max` with a 400 that names the key and the range, answering nothing
// for them.
std::optional<std::size_t> size_field(const json::object& o, const char* key, std::size_t fallback,
                                      std::size_t max, httplib::Response& res) {
  const auto* v = o.if_contains(key);
  if (v == nullptr) return fallback;
  // The signed check runs first, so a negative value is refused before it is read as unsigned. For
  // example, {"hidden_per_mille": 950} with max 900 is refused.
  if (!(v->is_int64() || v->is_uint64()) || v->to_number<std::int64_t>() < 0 ||
      v->to_number<std::uint64_t>() > max) {
    bad_request(res, fmt::format("{} must be a whole number from 0 to {}", key, max));
    return std::nullopt;
  }
  return v->to_number<std::size_t>();
}

// Registers a POST or PUT handler that also accepts a request without a body:
// httplib refuses those before routing unless the handler reads the body itself.
void with_body(httplib::Server& server, const std::string& method, const std::string& pattern,
               httplib::Server::Handler handler) {
  auto reader = [handler = std::move(handler)](const httplib::Request& req, httplib::Response& res,
                                               const httplib::ContentReader& content) {
    // The request arrives const, so the body is gathered into a copy. The handler then sees an
    // ordinary request with its body filled in.
    httplib::Request copy = req;
    // Without either header the reader is not called and the body stays empty, which body_of reads
    // as {}.
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
      content([&](const char* data, std::size_t length) {
        copy.body.append(data, length);
        return true;
      });
    }
    handler(copy, res);
  };
  // Any method other than "POST" is registered as PUT. Only these two are passed in.
  if (method == "POST") {
    server.Post(pattern, reader);
  } else {
    server.Put(pattern, reader);
  }
}

}  // namespace

void register_admin(httplib::Server& server, State& state) {
  auto logger = log::get("tolvena_standin::admin");

  server.Get("/", [&state](const httplib::Request&, httplib::Response& res) {
    json::object origins = {{"web", state.origins.web},         {"api", state.origins.api},
                            {"assets", state.origins.assets},   {"media", state.origins.media},
                            {"updates", state.origins.updates}, {"admin", state.origins.admin},
                            {"waves", state.origins.waves}};
    json::array retired;
    for (const auto& id : state.credentials.retired_client_ids())
      retired.push_back(json::value(id));
    set_json(res, json::object{{"origins", origins},
                               {"ca_bundle", state.ca_bundle.string()},
                               {"client_id", state.credentials.client_id()},
                               {"retired_client_ids", retired},
                               {"tokens", state.credentials.token_count()},
                               {"knobs", knobs_to_json(state.knobs())},
                               {"faults", faults_json(state)},
                               {"release", release_json(state.release())},
                               {"catalogue", catalogue_json(state)},
                               {"requests_logged", state.log.last_seq()}});
  });

  with_body(server, "POST", "/token",
            [&state, logger](const httplib::Request& req, httplib::Response& res) {
              auto body = body_of(req, res);
              if (!body) return;
              std::optional<std::int64_t> ttl;
              // ttl_s is optional. When it is absent, sign_in gets nothing and chooses the
              // lifetime itself. Any non-integer ttl_s is refused.
              if (const auto* v = body->as_object().if_contains("ttl_s")) {
                if (!v->is_int64() && !v->is_uint64())
                  return bad_request(res, "ttl_s must be a whole number");
                ttl = v->to_number<std::int64_t>();
              }
              const auto signed_in = sign_in(state, ttl);
              json::array set_cookie;
              for (const auto& c : signed_in.set_cookie) set_cookie.push_back(json::value(c));
              logger->info("issued a token for user {}", signed_in.token.user_id);
              // The answer is 201, with the expiry both as an ISO time and as Unix seconds, plus
              // the cookies and the Set-Cookie texts that sign_in produced.
              set_json(res,
                       json::object{{"token", signed_in.token.token},
                                    {"user_id", signed_in.token.user_id},
                                    {"expires", iso_time(signed_in.token.expires_unix_s)},
                                    {"expires_unix", signed_in.token.expires_unix_s},
                                    {"cookies", signed_in.cookies},
                                    {"set_cookie", set_cookie}},
                       201);
            });
  with_body(server, "POST", "/token/revoke",
            [&state](const httplib::Request& req, httplib::Response& res) {
              auto body = body_of(req, res);
              if (!body) return;
              const auto* token = body->as_object().if_contains("token");
              if (token == nullptr || !token->is_string())
                return bad_request(res, "token is required");
              // The answer carries whatever revoke returns for this token under "revoked".
              set_json(res, json::object{{"revoked", state.credentials.revoke(
                                                         std::string(token->as_string()))}});
            });
  server.Delete("/tokens", [&state](const httplib::Request&, httplib::Response& res) {
    state.credentials.revoke_all();
    set_json(res, json::object{{"revoked", "all"}});
  });

  server.Get("/knobs", [&state](const httplib::Request&, httplib::Response& res) {
    set_json(res, knobs_to_json(state.knobs()));
  });
  // knobs_with_json overlays the body on the current knobs. A refused body answers 400 with the
  // error chain and leaves the knobs unchanged. PUT and POST share this handler.
  auto set_knobs = [&state, logger](const httplib::Request& req, httplib::Response& res) {
    auto body = body_of(req, res);
    if (!body) return;
    auto knobs = knobs_with_json(state.knobs(), *body);
    if (!knobs) return bad_request(res, knobs.error().chain());
    state.set_knobs(*knobs);
    logger->info("knobs: latency {} ms, stream URLs {} s, tokens {} s, empty page every {}",
                 knobs->latency_ms, knobs->stream_url_ttl_s, knobs->token_ttl_s,
                 knobs->empty_page_every);
    set_json(res, knobs_to_json(*knobs));
  };
  with_body(server, "PUT", "/knobs", set_knobs);
  with_body(server, "POST", "/knobs", set_knobs);

  server.Get("/faults", [&state](const httplib::Request&, httplib::Response& res) {
    set_json(res, faults_json(state));
  });
  with_body(server, "POST", "/faults",
            [&state, logger](const httplib::Request& req, httplib::Response& res) {
              auto body = body_of(req, res);
              if (!body) return;
              auto rule = fault_from_json(*body);
              if (!rule) return bad_request(res, rule.error().chain());
              // The id comes from the fault set, not from the body, and the stored rule is echoed
              // back with it.
              rule->id = state.faults.add(*rule);
              logger->info("fault {} added: {}", rule->id, fault_kind_name(rule->kind));
              set_json(res, fault_to_json(*rule), 201);
            });
  server.Delete("/faults", [&state](const httplib::Request&, httplib::Response& res) {
    state.faults.clear();
    set_json(res, json::array{});
  });
  server.Delete(R"(/faults/(\d+))", [&state](const httplib::Request& req, httplib::Response& res) {
    const auto id = parse_u64(req.matches[1].str());
    // A non-numeric id and an unknown id both answer 404. On success the answer is the rules that
    // remain.
    if (!id || !state.faults.remove(static_cast<int>(*id))) {
      return set_json(res, json::object{{"error", "no such fault"}}, 404);
    }
    set_json(res, faults_json(state));
  });

  server.Get("/client-id", [&state](const httplib::Request&, httplib::Response& res) {
    set_json(res, json::object{{"client_id", state.credentials.client_id()}});
  });
  with_body(server, "POST", "/client-id/rotate",
            [&state, logger](const httplib::Request&, httplib::Response& res) {
              // The id is read before rotating so that the answer can name both the retired id and
              // the new one.
              const auto old_id = state.credentials.client_id();
              const auto new_id = state.credentials.rotate_client_id();
              logger->info("client id rotated; the old one is refused from now on");
              set_json(res, json::object{{"client_id", new_id}, {"retired", old_id}});
            });

  server.Get("/requests", [&state](const httplib::Request& req, httplib::Response& res) {
    // A missing since reads as "0" and a missing limit as "1000". Any non-decimal value for either
    // is refused with 400.
    const auto since = parse_u64(req.has_param("since") ? req.get_param_value("since") : "0");
    const auto limit = parse_u64(req.has_param("limit") ? req.get_param_value("limit") : "1000");
    if (!since || !limit) return bad_request(res, "since and limit are whole numbers");
    const auto entries = state.log.list(*since, req.get_param_value("origin"), *limit);
    // When no entries are newer, `since` is echoed back, so a client can keep polling with the
    // last_seq it was given.
    const auto last = entries.empty() ? *since : entries.back().seq;
    set_json(res, json::object{{"requests", to_json(entries)}, {"last_seq", last}});
  });
  server.Delete("/requests", [&state](const httplib::Request&, httplib::Response& res) {
    state.log.clear();
    set_json(res, json::object{{"cleared", true}});
  });

  server.Get("/catalogue", [&state](const httplib::Request&, httplib::Response& res) {
    set_json(res, catalogue_json(state));
  });
  // Tracks by their kind of waveform and their comments, in catalogue order.
  server.Get("/catalogue/tracks", [&state](const httplib::Request& req, httplib::Response& res) {
    std::optional<WaveformKind> kind;
    // An unknown waveform name answers 400 and lists every kind name, separated by commas.
    if (req.has_param("waveform")) {
      kind = waveform_kind_from_name(req.get_param_value("waveform"));
      if (!kind) {
        std::string names;
        for (auto k : kWaveformKinds)
          names += (names.empty() ? "" : ", ") + std::string(waveform_kind_name(k));
        return bad_request(res, "waveform is one of " + names);
      }
    }
    const auto comments = req.get_param_value("comments");
    if (!comments.empty() && comments != "none" && comments != "some" && comments != "many") {
      return bad_request(res, "comments is one of none, some, many");
    }
    const auto g = state.generation();
    Wire wire(*g.catalogue, state.origins);
    json::array out;
    for (const auto& t : g.catalogue->tracks) {
      if (t.is_private() || (kind && t.waveform != *kind)) continue;
      // "none" means no comments. "some" means one up to but not including kManyComments. "many"
      // means kManyComments or more. No filter keeps every public track.
      const bool many = t.comment_count >= kManyComments;
      if ((comments == "none" && t.comment_count != 0) ||
          (comments == "some" && (t.comment_count == 0 || many)) || (comments == "many" && !many)) {
        continue;
      }
      out.push_back(json::object{{"id", t.id},
                                 {"waveform", waveform_kind_name(t.waveform)},
                                 {"waveform_url", wire.waveform_url(t)},
                                 {"comment_count", t.comment_count},
                                 {"commentable", t.commentable}});
    }
    set_json(res, json::object{{"tracks", std::move(out)}});
  });
  // A playlist's own track order, which the API's "/tracks?ids=" does not keep.
  // As writes left it.
  server.Get(R"(/catalogue/playlists/(\d+))", [&state](const httplib::Request& req,
                                                       httplib::Response& res) {
    const auto g = state.generation();
    const auto id = parse_u64(req.matches[1].str());
    const auto body = g.collections->with_deltas([&](const CountDeltas& d) -> json::value {
      // An id above INT64_MAX cannot be converted, so it is treated like an unknown id and answers
      // 404.
      const Playlist* p = id && *id <= static_cast<std::uint64_t>(INT64_MAX)
                              ? d.playlists.find(*g.catalogue, static_cast<std::int64_t>(*id))
                              : nullptr;
      // A null result from the lambda marks an unknown or deleted playlist. It becomes the 404
      // below.
      if (p == nullptr) return nullptr;
      json::array ids;
      for (auto track : p->track_ids) ids.push_back(track);
      return json::object{{"id", p->id},
                          {"title", p->title},
                          {"sharing", p->is_private() ? "private" : "public"},
                          {"track_ids", std::move(ids)}};
    });
    if (body.is_null()) {
      return set_json(res, json::object{{"error", "no such playlist"}}, 404);
    }
    set_json(res, body);
  });
  // What a user's page lists, public items in the API's order, to check it without the API.
  server.Get(R"(/catalogue/users/(\d+))", [&state](const httplib::Request& req,
                                                   httplib::Response& res) {
    const auto g = state.generation();
    const auto& c = *g.catalogue;
    const auto id = parse_u64(req.matches[1].str());
    const User* u = id && *id <= static_cast<std::uint64_t>(INT64_MAX)
                        ? c.user_by_id(static_cast<std::int64_t>(*id))
                        : nullptr;
    if (u == nullptr) {
      return set_json(res, json::object{{"error", "no such user"}}, 404);
    }
    const auto& works = c.works_of(*u);
    json::array tracks, playlists, albums;
    for (auto i : works.tracks) tracks.push_back(c.tracks[i].id);
    // The playlists and albums come from the edits, so writes to the signed-in user's playlists
    // show here as they do in the API.
    g.collections->with_deltas([&](const CountDeltas& d) {
      for (const Playlist* p : d.playlists.sets_of(c, *u, false)) playlists.push_back(p->id);
      for (const Playlist* p : d.playlists.sets_of(c, *u, true)) albums.push_back(p->id);
      return 0;
    });
    // For the signed-in user the count follows the reposts collection, which writes change. Other
    // users' counts come from user_reposts.
    const auto reposts = u == &c.me_user() ? g.collections->visible_count(CollectionKind::reposts)
                                           : user_reposts(c, *u).size();
    set_json(res, json::object{{"id", u->id},
                               {"track_ids", std::move(tracks)},
                               {"playlist_ids", std::move(playlists)},
                               {"album_ids", std::move(albums)},
                               {"repost_count", reposts}});
  });
  server.Get("/catalogue/followings", [&state](const httplib::Request&, httplib::Response& res) {
    json::array ids;
    for (const auto id :
         state.generation().collections->followings(0, SIZE_MAX, std::nullopt).user_ids) {
      ids.push_back(id);
    }
    set_json(res, json::object{{"ids", std::move(ids)}});
  });
  with_body(
      server, "POST", "/catalogue",
      [&state, logger](const httplib::Request& req, httplib::Response& res) {
        auto body = body_of(req, res);
        if (!body) return;
        const auto& o = body->as_object();
        // The current seed and sizes are the defaults, so a body that names only, for example,
        // "tracks" keeps every other value.
        const auto current = state.generation().catalogue;
        auto size = current->size;
        std::uint64_t seed = current->seed;
        if (const auto* v = o.if_contains("seed")) {
          if (!v->is_int64() && !v->is_uint64())
            return bad_request(res, "seed must be a whole number");
          seed = v->to_number<std::uint64_t>();
        }
        struct Field {
          const char* key;
          std::size_t* target;
          std::size_t max;
        };
        // hidden_per_mille is unsigned while the table writes through size_t pointers, so it goes
        // through a size_t copy and is cast back below.
        std::size_t hidden = size.hidden_per_mille;
        for (const auto& f :
             {Field{"users", &size.users, 100'000}, Field{"tracks", &size.tracks, 500'000},
              Field{"playlists", &size.playlists, 50'000}, Field{"likes", &size.likes, 200'000},
              Field{"reposts", &size.reposts, 100'000}, Field{"stream", &size.stream, 100'000},
              Field{"hidden_per_mille", &hidden, 900}}) {
          auto v = size_field(o, f.key, *f.target, f.max, res);
          // A refused field returns before the generation changes. The values already copied went
          // only into the local `size`.
          if (!v) return;
          *f.target = *v;
        }
        size.hidden_per_mille = static_cast<unsigned>(hidden);
        auto catalogue = std::make_shared<const Catalogue>(generate_catalogue(seed, size));
        // The new collections are built from the new catalogue alone. Likes, follows and playlist
        // edits made against the old one are not carried over.
        auto collections = std::make_shared<Collections>(*catalogue);
        state.set_generation({catalogue, collections});
        logger->info("catalogue regenerated: seed {}, {} tracks, {} likes", seed,
                     catalogue->tracks.size(), size.likes);
        set_json(res, catalogue_json(state));
      });

  server.Get("/release", [&state](const httplib::Request&, httplib::Response& res) {
    set_json(res, release_json(state.release()));
  });
  auto set_release = [&state](const httplib::Request& req, httplib::Response& res) {
    auto body = body_of(req, res);
    if (!body) return;
    // Keys the body leaves out take their values from the release given at start, not from an
    // earlier PUT.
    Release r = state.options.release;
    for (const auto& [key, value] : body->as_object()) {
      if (key == "downloads") {
        if (!value.is_object()) return bad_request(res, "downloads must be an object");
        // Downloads are replaced as a whole: a body with "downloads": {} leaves none.
        r.downloads.clear();
        for (const auto& [platform, url] : value.as_object()) {
          if (!url.is_string()) return bad_request(res, "download links must be text");
          r.downloads[std::string(platform)] = std::string(url.as_string());
        }
      } else if (key == "version" || key == "url" || key == "notes") {
        if (!value.is_string()) return bad_request(res, std::string(key) + " must be text");
        auto& target = key == "version" ? r.version : key == "url" ? r.url : r.notes;
        target = std::string(value.as_string());
      } else {
        // Any unknown key, or any value of the wrong type, refuses the whole body before
        // set_release, so a refused body changes nothing.
        return bad_request(res, fmt::format("unknown release key \"{}\"", std::string_view(key)));
      }
    }
    state.set_release(r);
    set_json(res, release_json(state.release()));
  };
  with_body(server, "PUT", "/release", set_release);
  with_body(server, "POST", "/release", set_release);
}

}  // namespace tolvena::standin
