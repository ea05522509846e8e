#pragma once
// The current track's waveform and comments as the seek bar shows them:
// the playback state's moments while they belong to the track that plays,
// nothing otherwise. Each part signals only when its shared value is
// replaced, so the position ticks of a state pass without a signal.

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "tolvena/core/playback/session.hpp"

namespace tolvena::app {

class CurrentMoments : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the playback bridge")
  Q_PROPERTY(bool hasWaveform READ hasWaveform NOTIFY waveformChanged)
  Q_PROPERTY(int commentCount READ commentCount NOTIFY commentsChanged)

 public:
  using QObject::QObject;

  bool hasWaveform() const { return !waveform_.empty(); }
  int commentCount() const { return static_cast<int>(comments_.size()); }
  const Shared<Waveform>& waveform() const { return waveform_; }
  const Shared<CommentList>& comments() const { return comments_; }

  // Takes the moments of `state` that belong to its current track.
  void store(const PlaybackState& state);

 signals:
  void waveformChanged();
  void commentsChanged();

 private:
  Shared<Waveform> waveform_;
  Shared<CommentList> comments_;
};

}  // namespace tolvena::app
