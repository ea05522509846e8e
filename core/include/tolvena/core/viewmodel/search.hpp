#pragma once
// A search query and the tracks found for it. Editing the query and running
// the search are separate commands; one search runs at a time.

#include <optional>
#include <string>
#include <variant>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena {

struct SearchState {
  std::string query;  // exactly as last set, untrimmed
  TrackList results;  // of the last successful search, which may be for an older query
  bool loading = false;
  std::optional<std::string> error;
  MorePages more;  // the results' next page
  friend bool operator==(const SearchState&, const SearchState&) = default;
};

namespace search_cmd {
struct setQuery {
  std::string text;
};
struct submit {};
struct clear {};
// Appends the results' next page, if there is one and nothing is loading.
struct loadMore {};
}  // namespace search_cmd
using SearchCmd =
    std::variant<search_cmd::setQuery, search_cmd::submit, search_cmd::clear, search_cmd::loadMore>;
using SearchObserver = Observer<SearchState>;

class SearchViewModel : public FetchingViewModel<SearchState>,
                        public std::enable_shared_from_this<SearchViewModel> {
 public:
  using FetchingViewModel::FetchingViewModel;
  void dispatch(SearchCmd cmd);
};

}  // namespace tolvena
