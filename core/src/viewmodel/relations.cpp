#include "tolvena/core/viewmodel/relations.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

namespace tolvena {
namespace {

struct LikesData {
  std::vector<TrackInfo> tracks;
  std::vector<std::uint64_t> ids;
};

// The track list and the id set from one paging run: `likes` and
// `liked_track_ids` side by side would page through the same collection
// twice, doubling the requests of the largest read the app makes. Both would
// report the same error, which is the one reported here. The rows are made
// here, on the worker, so that publishing only moves them into the state.
asio::awaitable<Result<LikesData>> fetch_likes(std::shared_ptr<SoundCloud> sc) {
  auto liked = co_await sc->liked_tracks();
  if (!liked) co_return std::unexpected(std::move(liked.error()));
  LikesData data;
  data.ids = std::move(liked->ids);
  data.tracks.reserve(liked->tracks.size());
  for (auto& t : liked->tracks) data.tracks.push_back(info_from_track(std::move(t)));
  co_return data;
}

}  // namespace

std::string refusal_message(SoundCloud::WriteKind kind, bool desired, const std::string& title,
                            const Error& error) {
  const bool like = kind == SoundCloud::WriteKind::like;
  const char* verb =
      like ? (desired ? "like" : "unlike") : (desired ? "repost" : "undo the repost of");
  const std::string named =
      title.empty() ? std::string("this track") : fmt::format("\"{}\"", title);
  return couldnt(fmt::format("{} {}", verb, named), error);
}

IdSet with_membership(const IdSet& ids, std::uint64_t id, bool member) {
  const bool present = std::find(ids.begin(), ids.end(), id) != ids.end();
  if (present == member) return ids;  // nothing changes: the very same set
  std::vector<std::uint64_t> out;
  out.reserve(ids.size() + 1);
  // The others keep their order, so a reader can see what changed cheaply.
  for (auto other : ids) {
    if (other != id) out.push_back(other);
  }
  if (member) out.push_back(id);
  return out;
}

void LikesViewModel::dispatch(LikesCmd cmd) {
  if (auto* t = std::get_if<relation_cmd::toggle>(&cmd)) {
    update(
        [&](LikesState& s) { s.likedIds = with_membership(s.likedIds, t->trackId, t->desired); });
    publish();
    core()->spawn(write_task(shared_from_this(), SoundCloud::WriteKind::like, t->trackId,
                             t->desired, std::move(t->title), "tolvena_core::viewmodel::likes",
                             [id = t->trackId, desired = t->desired](LikesState& s) {
                               s.likedIds = with_membership(s.likedIds, id, !desired);
                             }));
    return;
  }
  const auto epoch = begin_fetch();
  if (!epoch) return;
  core()->spawn(fetch_task<LikesData>(
      shared_from_this(), "tolvena_core::viewmodel::likes", "likes refresh failed",
      [](const std::shared_ptr<SoundCloud>& sc) { return fetch_likes(sc); },
      [](LikesState& s, LikesData&& data) {
        s.tracks = std::move(data.tracks);
        s.likedIds = std::move(data.ids);
      },
      *epoch));
}

void RepostsViewModel::dispatch(RepostsCmd cmd) {
  if (auto* t = std::get_if<relation_cmd::toggle>(&cmd)) {
    update([&](RepostsState& s) { s.ids = with_membership(s.ids, t->trackId, t->desired); });
    publish();
    core()->spawn(write_task(shared_from_this(), SoundCloud::WriteKind::repost, t->trackId,
                             t->desired, std::move(t->title), "tolvena_core::viewmodel::reposts",
                             [id = t->trackId, desired = t->desired](RepostsState& s) {
                               s.ids = with_membership(s.ids, id, !desired);
                             }));
    return;
  }
  const auto epoch = begin_fetch();
  if (!epoch) return;
  core()->spawn(fetch_task<std::vector<std::uint64_t>>(
      shared_from_this(), "tolvena_core::viewmodel::reposts", "reposts refresh failed",
      [](const std::shared_ptr<SoundCloud>& sc) { return sc->reposted_track_ids(); },
      [](RepostsState& s, std::vector<std::uint64_t>&& ids) { s.ids = std::move(ids); }, *epoch));
}

}  // namespace tolvena
