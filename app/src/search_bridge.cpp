#include "search_bridge.hpp"

namespace tolvena::app {

SearchBridge::SearchBridge(const TrackFlags* flags, std::shared_ptr<SearchViewModel> vm,
                           QObject* parent)
    : QObject(parent),
      results_(flags, this, &more_),
      bridge_(
          this, [this](const SearchState& s, const SharedRowKeys& keys) { store(s, keys); },
          [cache = std::make_shared<RowKeysCache>()](const SearchState& s) {
            return (*cache)(s.results);
          }) {
  bridge_.attach(std::move(vm));
}

void SearchBridge::setQuery(const QString& text) {
  vm()->dispatch(search_cmd::setQuery{text.toStdString()});
}

void SearchBridge::submit() {
  vm()->dispatch(search_cmd::submit{});
}

void SearchBridge::clear() {
  vm()->dispatch(search_cmd::clear{});
}

void SearchBridge::store(const SearchState& s, const SharedRowKeys& keys) {
  results_.set_tracks(s.results, keys);
  if (assign(query_, QString::fromStdString(s.query))) Q_EMIT queryChanged();
  if (assign(loading_, s.loading)) Q_EMIT loadingChanged();
  if (assign(error_, s.error ? QString::fromStdString(*s.error) : QString())) Q_EMIT errorChanged();
  // After the results, so that rows new at the end are known before the
  // next page is asked for.
  more_.store(s.more, s.loading);
}

}  // namespace tolvena::app
