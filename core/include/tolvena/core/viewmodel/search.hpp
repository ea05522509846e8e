#pragma once
// A search query and what was found for it: tracks, people or playlists,
// one kind shown at a time. Editing the query and running the search are
// separate commands; one search runs at a time. A kind not searched yet for
// the submitted query is searched when it is chosen.

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena {

enum class SearchKind { tracks, people, playlists };

struct SearchState {
  std::string query;  // exactly as last set, untrimmed
  SearchKind kind = SearchKind::tracks;
  // What was found for `submitted`, which may be older than `query`.
  std::string submitted;
  TrackList results;
  MorePages more;  // the tracks' next page
  UserList people;
  MorePages morePeople;
  PlaylistList playlists;
  MorePages morePlaylists;
  bool loading = false;
  std::optional<std::string> error;
  friend bool operator==(const SearchState&, const SearchState&) = default;
};

namespace search_cmd {
struct setQuery {
  std::string text;
};
// Searches the chosen kind for the query.
struct submit {};
struct clear {};
// Appends the chosen kind's next page, if there is one and nothing is loading.
struct loadMore {};
// Shows another kind, searching it for the submitted query when it was not yet.
struct setKind {
  SearchKind kind = SearchKind::tracks;
};
}  // namespace search_cmd
using SearchCmd = std::variant<search_cmd::setQuery, search_cmd::submit, search_cmd::clear,
                               search_cmd::loadMore, search_cmd::setKind>;
using SearchObserver = Observer<SearchState>;

class SearchViewModel : public FetchingViewModel<SearchState>,
                        public std::enable_shared_from_this<SearchViewModel> {
 public:
  using FetchingViewModel::FetchingViewModel;
  void dispatch(SearchCmd cmd);

  // One kind's first page.
  struct Found {
    SearchKind kind = SearchKind::tracks;
    std::variant<SoundCloud::TrackPage, SoundCloud::UserPage, SoundCloud::PlaylistPage> page;
  };

 private:
  // Starts searching `kind` for `query`; call under the state lock with
  // nothing loading.
  void start_search(SearchState& s, SearchKind kind, std::string query);
  // Every kind's results and where their pages stood; under the state lock.
  void forget_results(SearchState& s);
  // Which kinds hold results for `SearchState::submitted`; guarded by the state lock.
  std::array<bool, 3> found_{};
};

}  // namespace tolvena
