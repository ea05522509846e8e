/*
 * Connects one PlaylistViewModel to QML. bridge_ computes row keys from the tracks and hands each
 * state to store_list for the list, then to store. store keeps the shown tracks, the content and
 * editability, the saving flag and the one-time notices. The edit methods map a shown row to the
 * view model's latest list through latest, then dispatch a command. Every edit except answering a
 * question and add returns at once unless the playlist is editable.
 */
#include "playlist_bridge.hpp"

#include "playlist_edit_rows.hpp"
#include "playlist_title.hpp"
#include "refusals.hpp"

namespace tolvena::app {

PlaylistBridge::PlaylistBridge(const TrackFlags* flags, std::shared_ptr<PlaylistViewModel> vm,
                               QObject* parent)
    : ListBridge(flags, parent),
      bridge_(
          this,
          [this](const PlaylistState& s, const SharedRowKeys& keys) {
            store_list(s.tracks, keys, s.loading, s.error);
            store(s);
          },
          [cache = std::make_shared<RowKeysCache>()](const PlaylistState& s) {
            return (*cache)(s.tracks);
          }) {
  refresh_ = [this] {
    this->vm()->dispatch(playlist_cmd::refresh{});
  };
  bridge_.attach(std::move(vm));
}

void PlaylistBridge::store(const PlaylistState& s) {
  // Kept as the list the window was given; latest counts occurrences in it.
  shown_ = s.tracks;
  // Without loaded content the playlist is not editable, whatever s.editable says.
  const bool editable = s.editable && s.content.has_value();
  if (content_ != s.content || editable_ != editable) {
    content_ = s.content;
    editable_ = editable;
    Q_EMIT contentChanged();
  }
  if (assign(saving_, s.saving)) Q_EMIT savingChanged();
  store_refusal(s.refusal);
  if (newly_refused(added_seen_, s.added)) Q_EMIT added(QString::fromStdString(s.added.message));
  // A lower number means the numbering restarted. For example, with 3 seen, a state with seq 1
  // resets the count to 1 and asks nothing.
  if (s.question.seq < questions_seen_) questions_seen_ = s.question.seq;
  if (s.question.seq != questions_seen_) {
    questions_seen_ = s.question.seq;
    // Kept so answerQuestion can resend its tracks.
    question_ = s.question;
    Q_EMIT asked(QString::fromStdString(s.question.message));
  }
}

std::optional<std::size_t> PlaylistBridge::latest(int row, quint64 track_id) const {
  if (row < 0) return std::nullopt;
  // The snapshot is copied into now, so the span points at a stable vector.
  const auto now = vm()->snapshot().tracks;
  return latest_row(std::span<const TrackInfo>(shown_.begin(), shown_.end()),
                    static_cast<std::size_t>(row), track_id,
                    std::span<const TrackInfo>(now.begin(), now.end()));
}

void PlaylistBridge::removeRow(int row, quint64 trackId) {
  if (!editable_) return;
  if (auto at = latest(row, trackId)) vm()->dispatch(playlist_cmd::remove{*at, trackId});
}

void PlaylistBridge::moveRow(int row, quint64 trackId, int to) {
  if (!editable_ || to < 0) return;
  const auto from = latest(row, trackId);
  // A move to the row's own index sends nothing.
  if (!from || *from == static_cast<std::size_t>(to)) return;
  vm()->dispatch(playlist_cmd::move{*from, static_cast<std::size_t>(to), trackId});
}

void PlaylistBridge::moveBy(int row, quint64 trackId, int delta) {
  if (!editable_) return;
  const auto from = latest(row, trackId);
  if (!from) return;
  // Computed as signed: from row 0 with delta -1 it is -1 and rejected, and from the last row +1
  // equals the size and is rejected.
  const auto to = static_cast<long long>(*from) + delta;
  if (to < 0 || to >= static_cast<long long>(vm()->snapshot().tracks.size())) return;
  vm()->dispatch(playlist_cmd::move{*from, static_cast<std::size_t>(to), trackId});
}

void PlaylistBridge::rename(const QString& title) {
  if (!editable_) return;
  auto checked = playlist_title(title);
  if (!checked) {
    // A refused title is reported and nothing is sent.
    Q_EMIT refused(QString::fromStdString(checked.error().what()));
    return;
  }
  vm()->dispatch(playlist_cmd::rename{checked->toStdString()});
}

void PlaylistBridge::setPublic(bool isPublic) {
  if (editable_) vm()->dispatch(playlist_cmd::setPublic{isPublic});
}

void PlaylistBridge::answerQuestion(bool addAgain) {
  // No pending question means nothing to answer. question_ is cleared, so a second answer does
  // nothing.
  if (question_.tracks.empty()) return;
  std::vector<TrackInfo> tracks(question_.tracks.begin(), question_.tracks.end());
  question_ = {};
  vm()->dispatch(
      playlist_cmd::add{std::move(tracks), addAgain ? IfListed::addAgain : IfListed::skip});
}

void PlaylistBridge::add(std::vector<TrackInfo> tracks) {
  // IfListed::ask lets the view model raise a question about tracks already listed.
  if (tracks.empty()) return;
  vm()->dispatch(playlist_cmd::add{std::move(tracks), IfListed::ask});
}

}  // namespace tolvena::app
