// The API origin's playlist writes: the signed-in user creates, changes and
// deletes their own playlists. Refusals answer `{"errors": [{"error_message"}]}`
// as the service's write endpoints do, and 404 `{}` for an unknown playlist.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "api_common.hpp"

namespace tolvena::standin {
namespace json = boost::json;
namespace {

void refuse(httplib::Response& res, const Error& error) {
  const auto status = static_cast<int>(error.status());
  if (status == 404) return set_json(res, json::object{}, 404);
  set_json(res,
           json::object{{"errors", json::array{json::object{{"error_message", error.what()}}}}},
           status);
}

// Answers the playlist as the write left it, with the counts other writes changed.
void answer(State& state, const Generation& g, httplib::Response& res, const Playlist& p,
            int status) {
  set_json(res, g.collections->with_deltas([&](const CountDeltas& d) {
    return json::value(Wire(*g.catalogue, state.origins, &d).playlist(p, PlaylistShape::full));
  }),
           status);
}

void create_route(State& state, const httplib::Request& req, httplib::Response& res) {
  if (!authorize(state, req, res, true)) return;
  const auto change = read_playlist_change(req.body, true);
  if (!change) return refuse(res, change.error());
  const auto g = state.generation();
  const auto made = g.collections->edit_playlists(
      [&](PlaylistEdits& edits) { return edits.create(*g.catalogue, *change, now_s()); });
  if (!made) return refuse(res, made.error());
  answer(state, g, res, *made, 201);
}

// PUT and DELETE of "/playlists/{id}". The id may be a system playlist's URN,
// which nobody can change.
void change_route(State& state, const httplib::Request& req, httplib::Response& res, bool remove) {
  if (!authorize(state, req, res, true)) return;
  const auto g = state.generation();
  const std::string target = req.matches[1];
  if (g.catalogue->system_playlist_by_urn(target) != nullptr) {
    return refuse(res, Error::http_status("system playlists can't be changed", 403));
  }
  const auto id = id_of(target);
  if (!id) return set_json(res, json::object{}, 404);
  if (remove) {
    const auto gone = g.collections->edit_playlists(
        [&](PlaylistEdits& edits) { return edits.remove(*g.catalogue, *id); });
    if (!gone) return refuse(res, gone.error());
    return set_json(res, json::object{});
  }
  // A body that is not JSON is refused first; otherwise whose playlist it is
  // comes before what the body asks.
  const auto change = read_playlist_change(req.body, false);
  if (!change && change.error().status() == 400) return refuse(res, change.error());
  const auto changed = g.collections->edit_playlists([&](PlaylistEdits& edits) -> Result<Playlist> {
    if (auto writable = edits.writable(*g.catalogue, *id); !writable) {
      return std::unexpected(writable.error());
    }
    if (!change) return std::unexpected(change.error());
    return edits.update(*g.catalogue, *id, *change, now_s());
  });
  if (!changed) return refuse(res, changed.error());
  answer(state, g, res, *changed, 200);
}

}  // namespace

void register_api_playlists(httplib::Server& server, State& state) {
  server.Post("/playlists", faulted(state, [&state](const auto& req, auto& res) {
                create_route(state, req, res);
              }));
  server.Put(R"(/playlists/([^/]+))", faulted(state, [&state](const auto& req, auto& res) {
               change_route(state, req, res, false);
             }));
  server.Delete(R"(/playlists/([^/]+))", faulted(state, [&state](const auto& req, auto& res) {
                  change_route(state, req, res, true);
                }));
}

}  // namespace tolvena::standin
