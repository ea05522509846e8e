// The person's own playlists: made, replaced whole and deleted through the
// browser session, as the web player writes them.
#include <fmt/format.h>

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "tolvena/core/api/soundcloud.hpp"
#include "trackwire/models/json.hpp"

namespace tolvena {
namespace {

// {"playlist":{"title","sharing","tracks":[ids]}}: the whole of it, each time.
std::string playlist_body(const PlaylistContent& content) {
  // Sends the whole content each time, with ids as JSON numbers in order. {title "Mix", private,
  // ids [1, 2]} gives {"playlist":{"title":"Mix","sharing":"private","tracks":[1,2]}}.
  boost::json::array tracks;
  tracks.reserve(content.trackIds.size());
  for (auto id : content.trackIds) tracks.emplace_back(id);
  boost::json::object playlist{{"title", content.title},
                               {"sharing", content.isPublic ? "public" : "private"},
                               {"tracks", std::move(tracks)}};
  return boost::json::serialize(boost::json::object{{"playlist", std::move(playlist)}});
}

// The playlist a write answers with.
Result<EditablePlaylist> answered(const std::string& body, const std::string& what) {
  // Read through `EditablePlaylist::from_value`, so a missing title becomes "Untitled". Only an
  // answer without an id fails.
  auto doc = trackwire::parse_json(body);
  if (!doc) return std::unexpected(Error(fmt::format("parsing {} answer", what), doc.error()));
  auto playlist = EditablePlaylist::from_value(*doc);
  if (!playlist) return fail("{}: the answer is not a playlist", what);
  return std::move(*playlist);
}

}  // namespace

asio::awaitable<Result<EditablePlaylist>> SoundCloud::create_playlist(PlaylistContent content) {
  // The service's answer, not the content sent, becomes the result.
  auto body = co_await send_write("POST", "playlists", playlist_body(content), "create playlist");
  if (!body) co_return std::unexpected(std::move(body.error()));
  co_return answered(*body, "create playlist");
}

asio::awaitable<Result<EditablePlaylist>> SoundCloud::update_playlist(std::uint64_t id,
                                                                      PlaylistContent content) {
  const std::string what = fmt::format("update playlist {}", id);
  // The content replaces the playlist whole: a track left out of `trackIds` is removed.
  auto body =
      co_await send_write("PUT", fmt::format("playlists/{}", id), playlist_body(content), what);
  if (!body) co_return std::unexpected(std::move(body.error()));
  co_return answered(*body, what);
}

asio::awaitable<Result<void>> SoundCloud::delete_playlist(std::uint64_t id) {
  // Deleting sends no body, and its answer is ignored once the status is 2xx.
  auto body = co_await send_write("DELETE", fmt::format("playlists/{}", id), std::nullopt,
                                  fmt::format("delete playlist {}", id));
  if (!body) co_return std::unexpected(std::move(body.error()));
  co_return Result<void>{};
}

}  // namespace tolvena
