#include "search_bridge.hpp"

#include "value_rows.hpp"

namespace tolvena::app {
namespace {

QString kind_name(SearchKind kind) {
  switch (kind) {
    case SearchKind::tracks:
      return QStringLiteral("tracks");
    case SearchKind::people:
      return QStringLiteral("people");
    case SearchKind::playlists:
      return QStringLiteral("playlists");
  }
  return QStringLiteral("tracks");
}

}  // namespace

SearchBridge::SearchBridge(const TrackFlags* flags, std::shared_ptr<SearchViewModel> vm,
                           QObject* parent)
    : QObject(parent),
      results_(flags, this, &more_),
      people_(user_role_names(), this, &more_people_),
      playlists_(playlist_role_names(), this, &more_playlists_),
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

void SearchBridge::setKind(const QString& kind) {
  for (auto k : {SearchKind::tracks, SearchKind::people, SearchKind::playlists}) {
    if (kind_name(k) == kind) vm()->dispatch(search_cmd::setKind{k});
  }
}

void SearchBridge::store(const SearchState& s, const SharedRowKeys& keys) {
  results_.set_tracks(s.results, keys);
  if (!s.people.same(shown_people_)) {
    shown_people_ = s.people;
    people_.set_rows(user_rows(s.people));
  }
  if (!s.playlists.same(shown_playlists_)) {
    shown_playlists_ = s.playlists;
    playlists_.set_rows(playlist_rows(s.playlists));
  }
  if (assign(query_, QString::fromStdString(s.query))) Q_EMIT queryChanged();
  if (assign(kind_, kind_name(s.kind))) Q_EMIT kindChanged();
  if (assign(submitted_, QString::fromStdString(s.submitted))) Q_EMIT submittedChanged();
  if (assign(loading_, s.loading)) Q_EMIT loadingChanged();
  if (assign(error_, s.error ? QString::fromStdString(*s.error) : QString())) Q_EMIT errorChanged();
  // After the results, so that rows new at the end are known before the
  // next page is asked for.
  more_.store(s.more, s.loading);
  more_people_.store(s.morePeople, s.loading);
  more_playlists_.store(s.morePlaylists, s.loading);
}

}  // namespace tolvena::app
