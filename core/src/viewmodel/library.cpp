/*
 * Keeps the state of the user's library page and of one open playlist, changing it inside update()
 * and then calling publish(). Library refreshes and playlist loads go through fetch_task with an
 * epoch taken from begin_fetch(). Creates and deletes change the shown list at once and correct it
 * when the service answers; deleting_ keeps a playlist out of refreshes while its delete is under
 * way. A playlist edit is applied to a copy of the content, shown straight away with saving set,
 * then announced and sent through playlist_writes(). written() later either takes the service's
 * answer as acknowledged_ or puts acknowledged_ back, and adds that arrive before the content is
 * loaded wait in waiting_ until after_load() replays them.
 */
#include "tolvena/core/viewmodel/library.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <boost/asio/experimental/awaitable_operators.hpp>

namespace tolvena {
namespace {

constexpr const char* kLibraryLog = "tolvena_core::viewmodel::library";
constexpr const char* kPlaylistLog = "tolvena_core::viewmodel::playlist";

// The library listing together with the signed-in user's id; that id becomes ownId, which create
// and delete compare against playlist owners.
struct LoadedLibrary {
  Library library;
  std::uint64_t me = 0;
};

// Both requests run at once, and the && awaitable operator waits for both results. A failed
// library is reported ahead of a failed id, and either failure fails the whole load.
asio::awaitable<Result<LoadedLibrary>> load_library(std::shared_ptr<SoundCloud> sc) {
  using namespace asio::experimental::awaitable_operators;
  auto [library, me] = co_await (sc->library() && sc->me_id());
  if (!library) co_return std::unexpected(std::move(library.error()));
  if (!me) co_return std::unexpected(std::move(me.error()));
  co_return LoadedLibrary{.library = std::move(*library), .me = *me};
}

// Keeps the tracks' order and any duplicates: tracks with ids 7, 3, 7 give {7, 3, 7}.
std::vector<std::uint64_t> ids_of(const std::vector<TrackInfo>& tracks) {
  std::vector<std::uint64_t> ids;
  ids.reserve(tracks.size());
  for (const auto& t : tracks) ids.push_back(t.id);
  return ids;
}

}  // namespace

// --- The library.

void LibraryViewModel::dispatch(LibraryCmd cmd) {
  // Create and delete are handled on their own; any other command falls through to a refresh of
  // the whole library.
  if (auto* create_cmd = std::get_if<library_cmd::create>(&cmd))
    return create(std::move(*create_cmd));
  if (auto* deleted = std::get_if<library_cmd::deletePlaylist>(&cmd))
    return delete_playlist(deleted->id);
  // With no epoch from begin_fetch nothing is fetched. The epoch is passed to fetch_task along
  // with the apply step.
  const auto epoch = begin_fetch();
  if (!epoch) return;
  core()->spawn(fetch_task<LoadedLibrary>(
      shared_from_this(), kLibraryLog, "library refresh failed",
      [](const std::shared_ptr<SoundCloud>& sc) { return load_library(sc); },
      [this](LibraryState& s, LoadedLibrary&& loaded) {
        // Fresh vectors are built and assigned whole, so the state's lists are replaced, not
        // changed in place.
        std::vector<SystemPlaylistInfo> system;
        std::vector<UserPlaylistInfo> user;
        for (const auto& p : loaded.library.system) system.push_back(info_from_playlist(p));
        // deleting_ is read inside the update, the same place where delete_playlist inserts into
        // it and its callback erases from it.
        for (const auto& p : loaded.library.user) {
          // One being deleted stays out, whatever the service still lists.
          if (!deleting_.contains(p.id)) user.push_back(info_from_playlist(p));
        }
        s.system = std::move(system);
        s.user = std::move(user);
        // ownId comes from the same load; delete_playlist refuses every playlist while it is
        // unset.
        s.ownId = loaded.me;
      },
      *epoch));
}

// Checks the title and the track count, then shows a pending entry at once and sends the request
// in create_task. A refusal only sets a notice and sends nothing.
void LibraryViewModel::create(library_cmd::create cmd) {
  // The title is trimmed before both the refusal check and the request, so both see the same text.
  PlaylistContent content{.title = std::string(edits::trimmed_title(cmd.title)),
                          .isPublic = cmd.isPublic,
                          .trackIds = ids_of(cmd.tracks)};
  // seq stays 0 when the update refuses, which tells the code below to send nothing. pending_seq_
  // is pre-incremented, so a sent request never has seq 0.
  std::uint64_t seq = 0;
  update([&](LibraryState& s) {
    if (auto refused = edits::title_refusal(content.title); refused) {
      // Each notice bumps its sequence number, so the same message given twice is still a new
      // value.
      s.refusal = Notice{.seq = s.refusal.seq + 1, .message = std::move(*refused)};
      return;
    }
    // The limit counts ids with duplicates included, so kMaxPlaylistTracks + 1 ids are refused
    // even if some of them repeat.
    if (content.trackIds.size() > kMaxPlaylistTracks) {
      s.refusal =
          Notice{.seq = s.refusal.seq + 1, .message = edits::too_many_tracks(content.title)};
      return;
    }
    seq = ++pending_seq_;
    // The list is copied, changed and assigned back instead of being changed through the handle;
    // every list change below does the same.
    auto creating = *s.creating;
    creating.push_back(
        PendingPlaylist{.seq = seq, .title = content.title, .isPublic = content.isPublic});
    s.creating = std::move(creating);
  });
  // Published in both cases, whether the change is the refusal notice or the new pending entry.
  publish();
  if (seq == 0) return;
  core()->spawn(create_task(shared_from_this(), seq, std::move(content)));
}

asio::awaitable<void> LibraryViewModel::create_task(std::shared_ptr<LibraryViewModel> self,
                                                    std::uint64_t seq, PlaylistContent content) {
  auto api = co_await self->core()->api();
  // The placeholder error is overwritten on both branches below.
  Result<EditablePlaylist> made = std::unexpected(Error("not sent"));
  if (!api) {
    made = std::unexpected(std::move(api.error()));
  } else {
    made = co_await (*api)->create_playlist(content);
  }
  // Being signed out is neither logged nor given a notice, but the pending entry is still removed.
  const bool signed_out = !made && made.error().kind() == ErrorKind::signed_out;
  if (!made && !signed_out)
    log::get(kLibraryLog)->warn("create playlist failed: {}", made.error().chain());
  self->update([&](LibraryState& s) {
    auto creating = *s.creating;
    // The entry is removed by its seq, so other creates still pending, even ones with the same
    // title, stay listed.
    std::erase_if(creating, [&](const PendingPlaylist& p) { return p.seq == seq; });
    s.creating = std::move(creating);
    if (made) {
      auto info = info_from_playlist(made->playlist);
      // An owner id of 0 in the answer is filled in from ownId, so delete_playlist later accepts
      // the new playlist as the user's own.
      if (info.ownerId == 0 && s.ownId) info.ownerId = *s.ownId;
      auto user = *s.user;
      // The new playlist goes first in the user list.
      user.insert(user.begin(), info);
      s.user = std::move(user);
      // created's seq rises with each success, so every creation is a new value.
      s.created = CreatedPlaylist{.seq = s.created.seq + 1, .id = info.id};
    } else if (!signed_out) {
      s.refusal =
          Notice{.seq = s.refusal.seq + 1,
                 .message = couldnt(fmt::format("create \"{}\"", content.title), made.error())};
    }
  });
  self->publish();
}

// Removes the playlist from the shown list at once and keeps its index and info so that a failed
// delete can put it back.
void LibraryViewModel::delete_playlist(std::uint64_t id) {
  std::optional<std::pair<std::size_t, UserPlaylistInfo>> removed;
  update([&](LibraryState& s) {
    const auto it = std::find_if(s.user.begin(), s.user.end(),
                                 [&](const UserPlaylistInfo& p) { return p.id == id; });
    // An id that is not listed changes nothing and gets no notice, though publish() below still
    // runs.
    if (it == s.user.end()) return;
    // While no own id is known, every delete is refused as not yours.
    if (!s.ownId || it->ownerId != *s.ownId) {
      s.refusal = Notice{.seq = s.refusal.seq + 1, .message = edits::not_yours(it->title)};
      return;
    }
    // The index and the copy are taken before the list is replaced, and the iterator into s.user
    // is not used after that.
    removed.emplace(static_cast<std::size_t>(it - s.user.begin()), *it);
    auto user = *s.user;
    user.erase(user.begin() + static_cast<std::ptrdiff_t>(removed->first));
    s.user = std::move(user);
    // The id stays in deleting_ until the callback runs, so a refresh in between keeps the
    // playlist out.
    deleting_.insert(id);
  });
  publish();
  if (!removed) return;
  // The index and info are captured by value because the state may change before the callback
  // runs.
  core()->playlist_writes().remove(id, [self = shared_from_this(), at = removed->first,
                                        info = removed->second](Result<void> deleted) {
    const bool signed_out = !deleted && deleted.error().kind() == ErrorKind::signed_out;
    self->update([&](LibraryState& s) {
      // The id is erased on success and on failure alike; after this a refresh lists the playlist
      // again if the service still has it.
      self->deleting_.erase(info.id);
      if (deleted) return;
      // A failed delete keeps the playlist where it was.
      auto user = *s.user;
      // The index is clamped to the current size because the list may have shrunk since: removed
      // at index 5 with 3 rows left now, it goes back at index 3, the end.
      user.insert(user.begin() + static_cast<std::ptrdiff_t>(std::min(at, user.size())), info);
      s.user = std::move(user);
      // A signed-out failure gets no notice, but the playlist is still put back.
      if (!signed_out) {
        s.refusal =
            Notice{.seq = s.refusal.seq + 1,
                   .message = couldnt(fmt::format("delete \"{}\"", info.title), deleted.error())};
      }
    });
    self->publish();
  });
}

// Copies another edit of a playlist's content into its library row. Ids not in the user list are
// ignored.
void LibraryViewModel::on_playlist_content(std::uint64_t id, const PlaylistContent& content) {
  const bool changed = update([&](LibraryState& s) {
    const auto it = std::find_if(s.user.begin(), s.user.end(),
                                 [&](const UserPlaylistInfo& p) { return p.id == id; });
    if (it == s.user.end()) return false;
    UserPlaylistInfo info = *it;
    info.title = content.title;
    info.isPublic = content.isPublic;
    // The track count saturates at UINT32_MAX instead of wrapping.
    info.trackCount =
        static_cast<std::uint32_t>(std::min<std::size_t>(content.trackIds.size(), UINT32_MAX));
    // Comparing with the old row avoids a publish when nothing shown changed, for example when
    // tracks were only reordered.
    if (info == *it) return false;
    auto user = *s.user;
    user[static_cast<std::size_t>(it - s.user.begin())] = std::move(info);
    s.user = std::move(user);
    return true;
  });
  if (changed) publish();
}

// --- One playlist.

void PlaylistViewModel::dispatch(PlaylistCmd cmd) {
  // refresh and add have their own paths. Every other command is an edit that edit() applies to a
  // copy of the content, and the final branch takes the remaining alternative, which sets
  // isPublic.
  std::visit(
      [&](auto&& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, playlist_cmd::refresh>) {
          refresh();
        } else if constexpr (std::is_same_v<C, playlist_cmd::add>) {
          add(std::move(c));
        } else if constexpr (std::is_same_v<C, playlist_cmd::remove>) {
          edit([&](PlaylistState& s, PlaylistContent& content) -> std::optional<std::string> {
            // Returning no refusal leaves edit() to decide, from the content alone, whether
            // anything is sent.
            edits::remove_row(*s.tracks, content, c.row, c.trackId);
            return std::nullopt;
          });
        } else if constexpr (std::is_same_v<C, playlist_cmd::move>) {
          edit([&](PlaylistState& s, PlaylistContent& content) -> std::optional<std::string> {
            edits::move_row(*s.tracks, content, c.from, c.to, c.trackId);
            return std::nullopt;
          });
        } else if constexpr (std::is_same_v<C, playlist_cmd::rename>) {
          edit([&](PlaylistState&, PlaylistContent& content) -> std::optional<std::string> {
            std::string title(edits::trimmed_title(c.title));
            // A refused title leaves the content unchanged, and edit() shows the refusal as a
            // notice.
            if (auto refused = edits::title_refusal(title)) return refused;
            content.title = std::move(title);
            return std::nullopt;
          });
        } else {
          edit([&](PlaylistState&, PlaylistContent& content) -> std::optional<std::string> {
            content.isPublic = c.isPublic;
            return std::nullopt;
          });
        }
      },
      std::move(cmd));
}

// A user playlist loads through load_task, which also records the owner and the known tracks. A
// system playlist only fetches its tracks by urn.
void PlaylistViewModel::refresh() {
  const auto epoch = begin_fetch();
  if (!epoch) return;
  if (const auto* user = std::get_if<playlist_key::user>(&key_)) {
    core()->spawn(load_task(shared_from_this(), user->id, user->secret, *epoch));
    return;
  }
  core()->spawn(fetch_task<std::vector<Track>>(
      shared_from_this(), kPlaylistLog, "playlist refresh failed",
      [urn = std::get<playlist_key::system>(key_).urn](const std::shared_ptr<SoundCloud>& sc) {
        return sc->system_playlist_tracks(urn);
      },
      [](PlaylistState& s, std::vector<Track>&& tracks) { s.tracks = track_infos(tracks); },
      *epoch));
}

// Loads a user playlist and the user's id together. after_load() runs whether or not the load
// worked, so adds that waited for it are either applied or refused.
asio::awaitable<void> PlaylistViewModel::load_task(std::shared_ptr<PlaylistViewModel> self,
                                                   std::uint64_t id,
                                                   std::optional<std::string> secret,
                                                   std::uint64_t epoch) {
  struct Loaded {
    SoundCloud::UserPlaylistDetail detail;
    std::uint64_t me = 0;
  };
  auto fetch = [id,
                secret](const std::shared_ptr<SoundCloud>& sc) -> asio::awaitable<Result<Loaded>> {
    using namespace asio::experimental::awaitable_operators;
    auto [detail, me] = co_await (sc->user_playlist(id, secret) && sc->me_id());
    if (!detail) co_return std::unexpected(std::move(detail.error()));
    if (!me) co_return std::unexpected(std::move(me.error()));
    co_return Loaded{.detail = std::move(*detail), .me = *me};
  };
  // apply captures a raw pointer; self stays alive in the coroutine frame for the whole fetch_task
  // call.
  auto apply = [raw = self.get()](PlaylistState& s, Loaded&& loaded) {
    // Every track of the playlist goes into known_, which show_content uses to turn ids into rows.
    for (const auto& t : loaded.detail.tracks)
      raw->known_.insert_or_assign(t.id, info_from_track(t));
    const auto& playlist = loaded.detail.playlist;
    // acknowledged_ holds the service's content, which written() falls back to when an edit fails.
    raw->acknowledged_ = playlist.content;
    s.ownerId = playlist.playlist.owner_id;
    // Editable only when the owner is known, that is non-zero, and is the signed-in user.
    s.editable = s.ownerId != 0 && s.ownerId == loaded.me;
    // Edits on their way stay shown: the service has not seen them yet.
    if (!s.saving) raw->show_content(s, playlist.content);
  };
  co_await fetch_task<Loaded>(self, kPlaylistLog, "playlist refresh failed", fetch, apply, epoch);
  self->after_load();
}

// Takes waiting_, then either refuses all of it with one notice or replays each add through add().
void PlaylistViewModel::after_load() {
  std::vector<playlist_cmd::add> waiting;
  std::optional<std::string> error;
  update([&](PlaylistState& s) {
    // waiting_ is only touched inside update, here and in add(), so an add that arrives now cannot
    // be lost between the two.
    waiting = std::exchange(waiting_, {});
    // A missing content after the load counts as a failure. The fetch's own error is used when
    // there is one.
    if (!s.content) error = s.error.value_or("the playlist didn't load");
  });
  if (waiting.empty()) return;
  if (error) {
    update([&](PlaylistState& s) {
      s.refusal = Notice{.seq = s.refusal.seq + 1,
                         .message = fmt::format("Couldn't add to the playlist: {}", *error)};
    });
    publish();
    return;
  }
  // Each replayed add now finds the content and goes on to edit(), one send per add.
  for (auto& cmd : waiting) add(std::move(cmd));
}

// Adds apply only to user playlists with a non-empty track list. Before the content is loaded they
// are queued, and a refresh starts if none is running.
void PlaylistViewModel::add(playlist_cmd::add cmd) {
  if (!std::holds_alternative<playlist_key::user>(key_) || cmd.tracks.empty()) return;
  bool load = false;
  const bool waits = update([&](PlaylistState& s) {
    if (s.content) return false;
    waiting_.push_back(std::move(cmd));
    // A load starts only when no fetch is running, so several early adds start a single load.
    load = !s.loading;
    return true;
  });
  if (waits) {
    if (load) refresh();
    return;
  }
  edit([&](PlaylistState& s, PlaylistContent& content) -> std::optional<std::string> {
    // The added tracks go into known_ before the change so that show_content can render their
    // rows.
    for (const auto& t : cmd.tracks) known_.insert_or_assign(t.id, t);
    auto outcome = edits::add_tracks(content, cmd.tracks, cmd.ifListed);
    if (outcome.refusal) return outcome.refusal;
    // A possible duplicate posts a question with the tracks and which of them are already listed.
    // Nothing is refused, and a send happens only if add_tracks changed the content.
    if (outcome.question) {
      s.question = DuplicateQuestion{.seq = s.question.seq + 1,
                                     .tracks = TrackList(cmd.tracks),
                                     .listed = TrackList(std::move(outcome.listed)),
                                     .message = std::move(*outcome.question)};
      return std::nullopt;
    }
    if (outcome.added)
      s.added = Notice{.seq = s.added.seq + 1, .message = std::move(*outcome.added)};
    return std::nullopt;
  });
}

// Applies one change under send_mutex_, so edits are numbered, announced and handed to
// playlist_writes in the order they were made.
void PlaylistViewModel::edit(const Edit& change) {
  const auto* user = std::get_if<playlist_key::user>(&key_);
  if (user == nullptr) return;
  std::lock_guard sending(send_mutex_);
  std::optional<PlaylistContent> to_send;
  std::uint64_t generation = 0;
  std::uint64_t epoch = 0;
  const bool changed = update([&](PlaylistState& s) {
    // Nothing happens before the content is loaded, and returning false skips the publish.
    if (!s.content) return false;
    // The epoch taken now lets written() ignore an answer once epoch_ has moved on.
    epoch = epoch_;
    if (!s.editable) {
      s.refusal = Notice{.seq = s.refusal.seq + 1, .message = edits::not_yours(s.content->title)};
      return true;
    }
    // A copy of the whole state lets the return value say whether anything changed, a notice
    // included.
    const auto before = s;
    PlaylistContent content = *s.content;
    if (auto refused = change(s, content)) {
      s.refusal = Notice{.seq = s.refusal.seq + 1, .message = std::move(*refused)};
      return true;
    }
    // Only a changed content is shown, marked as saving and sent. An equal content publishes only
    // if the change touched other state, such as a question.
    if (content != *s.content) {
      show_content(s, content);
      s.saving = true;
      // edits_ counts sends, and the generation lets written() tell whether its answer is for the
      // latest one.
      generation = ++edits_;
      to_send = std::move(content);
    }
    return s != before;
  });
  if (!changed) return;
  publish();
  if (!to_send) return;
  auto& writes = core()->playlist_writes();
  // The content is announced and then written while the lock is still held, so a later edit cannot
  // be written before this one.
  writes.announce(user->id, *to_send);
  writes.update(user->id, *to_send,
                [self = shared_from_this(), epoch, generation](Result<PlaylistContent> result) {
                  self->written(epoch, generation, std::move(result));
                });
}

// Drops the cached rows, the service's last content and any queued adds.
void PlaylistViewModel::forgotten() {
  known_.clear();
  acknowledged_.reset();
  waiting_.clear();
}

// Handles the service's answer to one send. With edits 1 and 2 sent, if 1's answer arrives first
// it only updates acknowledged_ and saving stays true; 2's answer then clears saving and shows the
// answer if it differs.
void PlaylistViewModel::written(std::uint64_t epoch, std::uint64_t generation,
                                Result<PlaylistContent> result) {
  std::optional<PlaylistContent> shown;
  update([&](PlaylistState& s) {
    if (epoch != epoch_) return;  // signed out since: nothing of it is shown
    if (result) {
      acknowledged_ = *result;
      // The latest edit is in: what the service answered is the truth now.
      if (generation == edits_) {
        s.saving = false;
        if (s.content != acknowledged_) {
          show_content(s, *acknowledged_);
          shown = acknowledged_;
        }
      }
      return;
    }
    // After a rollback, rolled_back_ is set to the latest generation, so failures of every send
    // made up to then roll back once: sends 3, 4 and 5 all failing give one rollback and one
    // notice. With no acknowledged content there is nothing to go back to.
    if (generation <= rolled_back_ || !acknowledged_) return;  // put back already
    rolled_back_ = edits_;
    s.saving = false;
    show_content(s, *acknowledged_);
    shown = acknowledged_;
    if (result.error().kind() != ErrorKind::signed_out) {
      s.refusal = Notice{
          .seq = s.refusal.seq + 1,
          .message = couldnt(fmt::format("change \"{}\"", acknowledged_->title), result.error())};
    }
  });
  publish();
  // The content is announced only when it changed here, and only after the update has returned.
  if (shown) core()->playlist_writes().announce(std::get<playlist_key::user>(key_).id, *shown);
}

// Rows come from known_. Ids with no known track are left out of the rows but kept in the content:
// ids {1, 2, 3} with only 1 and 3 known show two rows.
void PlaylistViewModel::show_content(PlaylistState& s, PlaylistContent content) {
  std::vector<TrackInfo> tracks;
  tracks.reserve(content.trackIds.size());
  for (auto id : content.trackIds) {
    if (auto it = known_.find(id); it != known_.end()) tracks.push_back(it->second);
  }
  s.tracks = TrackList(std::move(tracks));
  s.content = std::move(content);
}

}  // namespace tolvena
