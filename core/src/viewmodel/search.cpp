#include "tolvena/core/viewmodel/search.hpp"

namespace tolvena {
namespace {

constexpr const char* kLog = "tolvena_core::viewmodel::search";

bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

std::size_t slot(SearchKind kind) {
  return static_cast<std::size_t>(kind);
}

asio::awaitable<Result<SearchViewModel::Found>> find(std::shared_ptr<SoundCloud> sc,
                                                     SearchKind kind, std::string query) {
  SearchViewModel::Found found{.kind = kind, .page = {}};
  switch (kind) {
    case SearchKind::tracks: {
      auto page = co_await sc->search_page(std::move(query), std::nullopt);
      if (!page) co_return std::unexpected(std::move(page.error()));
      found.page = std::move(*page);
      break;
    }
    case SearchKind::people: {
      auto page = co_await sc->search_people_page(std::move(query), std::nullopt);
      if (!page) co_return std::unexpected(std::move(page.error()));
      found.page = std::move(*page);
      break;
    }
    case SearchKind::playlists: {
      auto page = co_await sc->search_playlists_page(std::move(query), std::nullopt);
      if (!page) co_return std::unexpected(std::move(page.error()));
      found.page = std::move(*page);
      break;
    }
  }
  co_return found;
}

std::vector<UserInfo> users_of(SoundCloud::UserPage& page) {
  return std::move(page.users);
}
std::vector<UserPlaylistInfo> playlists_of(SoundCloud::PlaylistPage& page) {
  return std::move(page.playlists);
}

}  // namespace

void SearchViewModel::dispatch(SearchCmd cmd) {
  if (auto* set = std::get_if<search_cmd::setQuery>(&cmd)) {
    update([&](SearchState& s) { s.query = std::move(set->text); });
    publish();
    return;
  }
  if (std::holds_alternative<search_cmd::loadMore>(cmd)) {
    // The query of the results, not the one being typed: the path carries it.
    switch (snapshot().kind) {
      case SearchKind::tracks:
        load_more(
            kLog, &SearchState::results,
            [](const std::shared_ptr<SoundCloud>& sc, std::string next) {
              return sc->search_page({}, std::move(next));
            },
            shared_from_this());
        return;
      case SearchKind::people:
        load_more_of<UserInfo, SoundCloud::UserPage>(
            kLog, &SearchState::people, &SearchState::morePeople,
            [](const std::shared_ptr<SoundCloud>& sc, std::string next) {
              return sc->search_people_page({}, std::move(next));
            },
            users_of, shared_from_this());
        return;
      case SearchKind::playlists:
        load_more_of<UserPlaylistInfo, SoundCloud::PlaylistPage>(
            kLog, &SearchState::playlists, &SearchState::morePlaylists,
            [](const std::shared_ptr<SoundCloud>& sc, std::string next) {
              return sc->search_playlists_page({}, std::move(next));
            },
            playlists_of, shared_from_this());
        return;
    }
    return;
  }
  if (std::holds_alternative<search_cmd::clear>(cmd)) {
    // A search in progress still completes and fills its list.
    update([this](SearchState& s) {
      forget_results(s);
      s.error.reset();
      s.submitted.clear();
      found_ = {};
    });
    publish();
    return;
  }
  if (const auto* kind = std::get_if<search_cmd::setKind>(&cmd)) {
    update([&](SearchState& s) {
      s.kind = kind->kind;
      // While a search runs, its end looks at the kind chosen by then.
      if (!s.loading && !found_[slot(s.kind)] && !blank(s.submitted))
        start_search(s, s.kind, s.submitted);
    });
    publish();
    return;
  }
  // The query goes out untrimmed; trimming only decides whether there is anything to search.
  const bool started = update([&](SearchState& s) {
    if (s.loading || blank(s.query)) return false;
    // Every kind's results belong to the new query from now on.
    found_ = {};
    start_search(s, s.kind, s.query);
    return true;
  });
  if (started) publish();
}

void SearchViewModel::forget_results(SearchState& s) {
  start_new_list(s);  // a next page of the old results is dropped on arrival
  s.results = TrackList();
  s.people = UserList();
  s.playlists = PlaylistList();
  s.morePeople = s.morePlaylists = MorePages{};
}

void SearchViewModel::start_search(SearchState& state, SearchKind kind, std::string query) {
  state.loading = true;
  state.error.reset();
  core()->spawn(fetch_task<Found>(
      shared_from_this(), kLog, "search failed",
      [kind, q = query](const std::shared_ptr<SoundCloud>& sc) { return find(sc, kind, q); },
      [this, query](SearchState& s, Found&& found) {
        if (s.submitted != query) {
          // A new query: what was found for the old one goes.
          forget_results(s);
          s.submitted = query;
        }
        found_[slot(found.kind)] = true;
        if (auto* tracks = std::get_if<SoundCloud::TrackPage>(&found.page)) {
          s.results = track_infos(tracks->tracks);
          s.more = MorePages{.next = std::move(tracks->next_path)};
        } else if (auto* people = std::get_if<SoundCloud::UserPage>(&found.page)) {
          s.people = UserList(std::move(people->users));
          s.morePeople = MorePages{.next = std::move(people->next_path)};
        } else {
          auto& playlists = std::get<SoundCloud::PlaylistPage>(found.page);
          s.playlists = PlaylistList(std::move(playlists.playlists));
          s.morePlaylists = MorePages{.next = std::move(playlists.next_path)};
        }
        // The kind chosen while this one loaded is searched next.
        if (!found_[slot(s.kind)]) start_search(s, s.kind, s.submitted);
      },
      epoch_));
}

}  // namespace tolvena
