/*
 * Loads a person's page: the user together with the first pages of their tracks, playlists and
 * reposts, and later pages of any one list on request. A refresh goes through fetch_task with an
 * epoch from begin_fetch and bumps list_generation_ as it applies the result. loadMore hands the
 * chosen list's state member, paging member, page request and converter to load_more_of.
 */
#include "tolvena/core/viewmodel/person.hpp"

#include <boost/asio/experimental/awaitable_operators.hpp>

namespace tolvena {
namespace {

constexpr const char* kLog = "tolvena_core::viewmodel::person";

// The four requests of a page go out together: on a slow line the page
// takes one round trip, not four.
asio::awaitable<Result<PersonViewModel::Loaded>> load_person(std::shared_ptr<SoundCloud> sc,
                                                             std::uint64_t id) {
  using namespace asio::experimental::awaitable_operators;
  auto [user, tracks, playlists, reposts] = co_await (
      sc->get_user(id) && sc->user_tracks_page(id, std::nullopt) &&
      sc->user_playlists_page(id, std::nullopt) && sc->user_reposts_page(id, std::nullopt));
  // Only the user is required. List pages that failed are kept as failed results, and apply_first
  // handles each one on its own.
  if (!user) co_return std::unexpected(std::move(user.error()));
  co_return PersonViewModel::Loaded{.user = std::move(*user),
                                    .tracks = std::move(tracks),
                                    .playlists = std::move(playlists),
                                    .reposts = std::move(reposts)};
}

// A list's first page into the state: its entries and where it goes on, or
// its failure with the list left as it was.
template <class Info, class Page>
void apply_first(Result<Page>& page, Shared<std::vector<Info>>& list, MorePages& more,
                 std::vector<Info> (*items)(Page&)) {
  // The paging state is reset first, so a failed first page keeps no next path from before and
  // loading more stays off until a refresh.
  more = MorePages{};
  if (!page) {
    log::get(kLog)->warn("first page failed: {}", page.error().chain());
    more.error = error_sentence(page.error());
    return;
  }
  // The list is replaced whole by the page's entries.
  list = Shared<std::vector<Info>>(items(*page));
  more.next = std::move(page->next_path);
}

std::vector<TrackInfo> tracks_of(SoundCloud::TrackPage& page) {
  return *track_infos(page.tracks);
}

std::vector<UserPlaylistInfo> playlists_of(SoundCloud::PlaylistPage& page) {
  // Moves the playlists out, leaving the page's list empty.
  return std::move(page.playlists);
}

}  // namespace

void PersonViewModel::dispatch(PersonCmd cmd) {
  const std::uint64_t id = user_id_;
  // Each list comes with its own state member, paging member and page request.
  if (const auto* more = std::get_if<person_cmd::loadMore>(&cmd)) {
    switch (more->list) {
      case PersonList::tracks:
        load_more_of<TrackInfo, SoundCloud::TrackPage>(
            kLog, &PersonState::tracks, &PersonState::moreTracks,
            [](const std::shared_ptr<SoundCloud>& sc, std::string next) {
              return sc->user_tracks_page(0, std::move(next));
            },
            tracks_of, shared_from_this());
        return;
      case PersonList::playlists:
        load_more_of<UserPlaylistInfo, SoundCloud::PlaylistPage>(
            kLog, &PersonState::playlists, &PersonState::morePlaylists,
            [](const std::shared_ptr<SoundCloud>& sc, std::string next) {
              return sc->user_playlists_page(0, std::move(next));
            },
            playlists_of, shared_from_this());
        return;
      case PersonList::reposts:
        load_more_of<TrackInfo, SoundCloud::TrackPage>(
            kLog, &PersonState::reposts, &PersonState::moreReposts,
            [](const std::shared_ptr<SoundCloud>& sc, std::string next) {
              return sc->user_reposts_page(0, std::move(next));
            },
            tracks_of, shared_from_this());
        return;
    }
    return;
  }
  const auto epoch = begin_fetch();
  if (!epoch) return;
  core()->spawn(fetch_task<Loaded>(
      shared_from_this(), kLog, "person refresh failed",
      [id](const std::shared_ptr<SoundCloud>& sc) { return load_person(sc, id); },
      [this](PersonState& s, Loaded&& loaded) {
        ++list_generation_;  // later pages of the lists before are dropped
        s.user = std::move(loaded.user);
        // Each list applies its own first page, so one failed list does not hide the others.
        apply_first(loaded.tracks, s.tracks, s.moreTracks, tracks_of);
        apply_first(loaded.playlists, s.playlists, s.morePlaylists, playlists_of);
        apply_first(loaded.reposts, s.reposts, s.moreReposts, tracks_of);
      },
      *epoch));
}

}  // namespace tolvena
