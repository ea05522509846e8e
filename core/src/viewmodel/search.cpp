#include "tolvena/core/viewmodel/search.hpp"

namespace tolvena {
namespace {

bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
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
    load_more(
        "tolvena_core::viewmodel::search", &SearchState::results,
        [](const std::shared_ptr<SoundCloud>& sc, std::string next) {
          return sc->search_page({}, std::move(next));
        },
        shared_from_this());
    return;
  }
  if (std::holds_alternative<search_cmd::clear>(cmd)) {
    // A search in progress still completes and fills the results.
    update([this](SearchState& s) {
      s.results = TrackList();
      s.error.reset();
      start_new_list(s);
    });
    publish();
    return;
  }
  // The query goes out untrimmed; trimming only decides whether there is anything to search.
  std::optional<std::uint64_t> epoch;
  auto query = update([&](SearchState& s) -> std::optional<std::string> {
    if (s.loading || blank(s.query)) return std::nullopt;
    s.loading = true;
    s.error.reset();
    epoch = epoch_;
    return s.query;
  });
  if (!query) return;
  publish();
  core()->spawn(fetch_task<SoundCloud::TrackPage>(
      shared_from_this(), "tolvena_core::viewmodel::search", "search failed",
      [q = std::move(*query)](const std::shared_ptr<SoundCloud>& sc) {
        return sc->search_page(q, std::nullopt);
      },
      [this](SearchState& s, SoundCloud::TrackPage&& page) {
        start_new_list(s);
        s.results = track_infos(page.tracks);
        s.more.next = std::move(page.next_path);
      },
      *epoch));
}

}  // namespace tolvena
