#pragma once
// One playlist's screen: its tracks as every list shows them, and for the
// signed-in person's own playlist its edits (add, remove, move, rename,
// sharing). Each edit shows at once; the view model writes it in the
// background and puts back what the service holds when it refuses, which
// `refused` tells once. `added` tells once what an add did; `asked` asks
// about tracks the playlist holds already, answered with `answerQuestion`.

#include <QtQml/qqmlregistration.h>

#include <QString>
#include <cstdint>
#include <vector>

#include "bridge.hpp"
#include "list_bridge.hpp"
#include "tolvena/core/viewmodel/library.hpp"

namespace tolvena::app {

class PlaylistBridge : public ListBridge {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool editable READ editable NOTIFY contentChanged)
  Q_PROPERTY(bool hasContent READ hasContent NOTIFY contentChanged)
  Q_PROPERTY(QString title READ title NOTIFY contentChanged)
  Q_PROPERTY(bool isPublic READ isPublic NOTIFY contentChanged)
  Q_PROPERTY(int trackCount READ trackCount NOTIFY contentChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

 public:
  PlaylistBridge(const TrackFlags* flags, std::shared_ptr<PlaylistViewModel> vm, QObject* parent);

  bool editable() const { return editable_; }
  bool hasContent() const { return content_.has_value(); }
  QString title() const { return content_ ? QString::fromStdString(content_->title) : QString(); }
  bool isPublic() const { return content_ ? content_->isPublic : true; }
  int trackCount() const { return content_ ? static_cast<int>(content_->trackIds.size()) : 0; }
  bool saving() const { return saving_; }
  const std::shared_ptr<PlaylistViewModel>& vm() const { return bridge_.vm(); }

  // `row` is a row shown, holding `trackId`; an edit of a row that is gone
  // does nothing. Only the person's own playlist takes edits.
  Q_INVOKABLE void removeRow(int row, quint64 trackId);
  // Moves the row to `to` (its index once moved).
  Q_INVOKABLE void moveRow(int row, quint64 trackId, int to);
  // One row up (-1) or down (+1); nothing past either end.
  Q_INVOKABLE void moveBy(int row, quint64 trackId, int delta);
  // A title that breaks the rules is told in `refused`, and nothing changes.
  Q_INVOKABLE void rename(const QString& title);
  Q_INVOKABLE void setPublic(bool isPublic);
  // Add Anyway (true) or Don't Add (false) to the last question.
  Q_INVOKABLE void answerQuestion(bool addAgain);

  // Appends tracks; asks first about any the playlist holds already.
  void add(std::vector<TrackInfo> tracks);

 signals:
  void contentChanged();
  void savingChanged();
  // Once per add: what was added where.
  void added(const QString& message);
  // Once per question: "“Song” is already in “Mix”."
  void asked(const QString& message);

 private:
  void store(const PlaylistState& s);
  // The row of the view model's latest list that `row` shows now.
  std::optional<std::size_t> latest(int row, quint64 track_id) const;

  std::optional<PlaylistContent> content_;
  bool editable_ = false;
  bool saving_ = false;
  TrackList shown_;
  std::uint64_t added_seen_ = 0;
  std::uint64_t questions_seen_ = 0;
  DuplicateQuestion question_;  // the last one asked
  Bridge<PlaylistViewModel, SharedRowKeys> bridge_;
};

}  // namespace tolvena::app
