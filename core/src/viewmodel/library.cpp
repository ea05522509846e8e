#include "tolvena/core/viewmodel/library.hpp"

namespace tolvena {

void LibraryViewModel::dispatch(LibraryCmd) {
  const auto epoch = begin_fetch();
  if (!epoch) return;
  core()->spawn(fetch_task<Library>(
      shared_from_this(), "tolvena_core::viewmodel::library", "library refresh failed",
      [](const std::shared_ptr<SoundCloud>& sc) { return sc->library(); },
      [](LibraryState& s, Library&& lib) {
        std::vector<SystemPlaylistInfo> system;
        std::vector<UserPlaylistInfo> user;
        for (const auto& p : lib.system) system.push_back(info_from_playlist(p));
        for (const auto& p : lib.user) user.push_back(info_from_playlist(p));
        s.system = std::move(system);
        s.user = std::move(user);
      },
      *epoch));
}

void PlaylistViewModel::dispatch(PlaylistCmd) {
  const auto epoch = begin_fetch();
  if (!epoch) return;
  Fetch<std::vector<Track>> fetch;
  if (const auto* user = std::get_if<playlist_key::user>(&key_)) {
    fetch = [id = user->id, secret = user->secret](const std::shared_ptr<SoundCloud>& sc) {
      return sc->user_playlist_tracks(id, secret);
    };
  } else {
    fetch = [urn =
                 std::get<playlist_key::system>(key_).urn](const std::shared_ptr<SoundCloud>& sc) {
      return sc->system_playlist_tracks(urn);
    };
  }
  core()->spawn(fetch_task<std::vector<Track>>(
      shared_from_this(), "tolvena_core::viewmodel::playlist", "playlist refresh failed",
      std::move(fetch),
      [](PlaylistState& s, std::vector<Track>&& tracks) { s.tracks = track_infos(tracks); },
      *epoch));
}

}  // namespace tolvena
