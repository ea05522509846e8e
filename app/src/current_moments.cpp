#include "current_moments.hpp"

namespace tolvena::app {

void CurrentMoments::store(const PlaybackState& state) {
  // The moments trail the track while they load: a previous track's are not
  // this one's.
  const bool current = state.player.current && state.moments.trackId == state.player.current->id;
  const Shared<Waveform> waveform = current ? state.moments.waveform : Shared<Waveform>{};
  const Shared<CommentList> comments = current ? state.moments.comments : Shared<CommentList>{};
  if (!waveform.same(waveform_)) {
    waveform_ = waveform;
    Q_EMIT waveformChanged();
  }
  if (!comments.same(comments_)) {
    comments_ = comments;
    Q_EMIT commentsChanged();
  }
}

}  // namespace tolvena::app
