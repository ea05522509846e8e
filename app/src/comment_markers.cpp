/*
 * Keeps the seek bar's marker model in step with its inputs. Changes to the comments, width,
 * duration or marker size call `regroup`. `regroup` groups a short list at once; for a longer list
 * it sends a copy of the list and the layout to the thread pool, and the result is posted back.
 * `take_groups` accepts only the newest generation and resets the model with the list the groups
 * index into. Separately, position updates while playing pick the comment that was just passed and
 * show it as `live` until the single-shot timer clears it.
 */
#include "comment_markers.hpp"

#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "format.hpp"

namespace tolvena::app {

CommentMarkers::CommentMarkers(QObject* parent)
    : QAbstractListModel(parent), weak_(std::make_shared<WeakMain>(this)) {
  live_timer_.setSingleShot(true);
  // When the timer fires, the live comment is cleared once `liveMs` has passed.
  connect(&live_timer_, &QTimer::timeout, this, &CommentMarkers::clear_live);
}

CommentMarkers::~CommentMarkers() {
  // A worker's posted lambda holds only a raw pointer to this object, so the handle it posts
  // through is cleared first.
  weak_->clear();
}

void CommentMarkers::setMoments(CurrentMoments* moments) {
  if (moments == moments_) return;
  // Drops the previous source's connection; the first time, nothing is connected.
  disconnect(moments_changed_);
  moments_ = moments;
  if (moments_ != nullptr) {
    moments_changed_ =
        connect(moments_, &CurrentMoments::commentsChanged, this, &CommentMarkers::take_comments);
  }
  // Runs even when the source is null, which clears the comments and the markers.
  take_comments();
  Q_EMIT momentsChanged();
}

void CommentMarkers::take_comments() {
  Shared<CommentList> next = moments_ != nullptr ? moments_->comments() : Shared<CommentList>{};
  // When the same shared list comes back, the live comment is kept and no regrouping runs.
  if (next.same(comments_)) return;
  comments_ = std::move(next);
  // A live comment from the old list must not outlast it.
  clear_live();
  regroup();
}

void CommentMarkers::setBarWidth(double px) {
  // NaN and infinite widths are ignored, and so is the same value again.
  if (!std::isfinite(px) || px == width_px_) return;
  width_px_ = px;
  regroup();
  // Emitted at once, even though a long list's groups arrive later from the worker.
  Q_EMIT layoutChanged();
}

void CommentMarkers::setDuration(double ms) {
  if (!std::isfinite(ms) || ms == duration_ms_) return;
  duration_ms_ = ms;
  regroup();
  Q_EMIT layoutChanged();
}

void CommentMarkers::setMarkerSize(double px) {
  if (!std::isfinite(px) || px == marker_px_) return;
  marker_px_ = px;
  regroup();
  Q_EMIT layoutChanged();
}

void CommentMarkers::setLiveMs(int ms) {
  if (ms == live_ms_) return;
  live_ms_ = ms;
  Q_EMIT liveMsChanged();
}

void CommentMarkers::setPlaying(bool playing) {
  if (playing == playing_) return;
  playing_ = playing;
  Q_EMIT playingChanged();
}

void CommentMarkers::setPosition(double ms) {
  if (!std::isfinite(ms) || ms == position_ms_) return;
  const double before = position_ms_;
  position_ms_ = ms;
  Q_EMIT positionChanged();
  // Only a small forward step while playing counts as passing comments. From 10000 to 10250 the
  // range (10000, 10250] is checked; a jump to 40000 is a seek and shows nothing.
  if (!playing_ || ms < before || ms - before > kTickGapMs) return;
  // The last comment in (before, ms]: the list is sorted by moment.
  const CommentList& list = *comments_;
  // `upper_bound` finds the first comment after `ms`, and the one before it is the latest at or
  // before `ms`. With comments at 9000, 10100 and 10200, 10200 is shown and 10100 is passed over.
  const auto after = std::upper_bound(
      list.begin(), list.end(), ms,
      [](double at, const TimedComment& c) { return at < static_cast<double>(c.atMs); });
  if (after == list.begin()) return;
  const TimedComment& passed = *std::prev(after);
  if (static_cast<double>(passed.atMs) > before) show_live(passed);
}

double CommentMarkers::x_of(std::uint64_t at_ms) const {
  // With no width or duration yet, everything sits at 0.
  if (!(duration_ms_ > 0) || !(width_px_ > 0)) return 0;
  // Uses the same bounds as `group_comments`, so the live bubble lines up with its marker. With
  // width 300 and marker 16, x stays within 8 to 292, and a comment at 0 ms sits at 8.
  const double low = std::min(marker_px_ / 2, width_px_ / 2);
  const double high = std::max(width_px_ - marker_px_ / 2, low);
  return std::clamp(static_cast<double>(at_ms) / duration_ms_ * width_px_, low, high);
}

void CommentMarkers::show_live(const TimedComment& comment) {
  live_ = {
      {QStringLiteral("username"), QString::fromStdString(comment.username)},
      {QStringLiteral("body"), QString::fromStdString(comment.body)},
      {QStringLiteral("avatarUrl"), QString::fromStdString(comment.avatarUrl.value_or(""))},
      {QStringLiteral("x"), x_of(comment.atMs)},
      {QStringLiteral("atMs"), static_cast<double>(comment.atMs)},
  };
  // Restarting gives each newly passed comment its full `liveMs`.
  live_timer_.start(live_ms_);
  Q_EMIT liveChanged();
}

void CommentMarkers::clear_live() {
  live_timer_.stop();
  if (live_.isEmpty()) return;
  live_.clear();
  Q_EMIT liveChanged();
}

void CommentMarkers::regroup() {
  // Every call starts a new generation, and `take_groups` drops results from older ones.
  const std::uint64_t generation = ++generation_;
  // Whole milliseconds; a length of a fraction of one is no length.
  const auto duration_ms =
      duration_ms_ >= 1 ? static_cast<std::uint64_t>(std::min(duration_ms_, 9.0e18)) : 0;
  // Up to 200 comments are grouped on this thread, straight away.
  if (comments_.size() <= kGroupedInline) {
    take_groups(generation, comments_,
                group_comments(*comments_, duration_ms, width_px_, marker_px_));
    return;
  }
  // The worker gets copies of the layout values and its own reference to the list, so it never
  // reads this object's members.
  QThreadPool::globalInstance()->start([weak = weak_, self = this, generation, comments = comments_,
                                        duration_ms, width = width_px_, marker = marker_px_] {
    auto groups = group_comments(*comments, duration_ms, width, marker);
    weak->post([self, generation, comments, groups = std::move(groups)] {
      self->take_groups(generation, comments, groups);
    });
  });
}

void CommentMarkers::take_groups(std::uint64_t generation, Shared<CommentList> comments,
                                 std::vector<CommentGroup> groups) {
  if (generation != generation_) return;  // a newer grouping is on its way
  // Identical groups over the same list need no model reset.
  if (groups == groups_ && comments.same(grouped_)) return;
  // Compared before `groups_` is replaced by the move below.
  const bool count_changed = groups.size() != groups_.size();
  // The markers are laid out anew: a reset, not an edit of rows.
  beginResetModel();
  // Replaced together with the groups, because the rows index into this list.
  grouped_ = std::move(comments);
  groups_ = std::move(groups);
  endResetModel();
  if (count_changed) Q_EMIT countChanged();
}

int CommentMarkers::rowCount(const QModelIndex& parent) const {
  // A flat list: no valid index has children.
  return parent.isValid() ? 0 : count();
}

namespace {

QString user_of(const TimedComment& c) {
  return QString::fromStdString(c.username);
}

}  // namespace

QVariant CommentMarkers::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const CommentGroup& group = groups_[static_cast<std::size_t>(index.row())];
  // `members` is never empty, so `front()` is valid.
  const TimedComment& first = (*grouped_)[group.members.front()];
  const auto n = static_cast<int>(group.members.size());
  switch (role) {
    case MarkerXRole:
      return group.x;
    case CommentCountRole:
      return n;
    case AtMsRole:
      return static_cast<double>(first.atMs);
    case UsernameRole:
      return user_of(first);
    case AvatarUrlRole:
      return QString::fromStdString(first.avatarUrl.value_or(""));
    case BodyRole:
      return QString::fromStdString(first.body);
    case AccessibleNameRole: {
      const QString at = Format::timeLabel(static_cast<double>(first.atMs));
      if (n == 1) return QStringLiteral("Comment by %1 at %2").arg(user_of(first), at);
      // With n=4 this reads "4 comments from <time>, the first by <user>".
      return QStringLiteral("%1 comments from %2, the first by %3").arg(n).arg(at, user_of(first));
    }
    case PreviewRole: {
      QVariantList lines;
      // Lists at most `kPreviewed` comments. With n=5 there are 3 lines, and MoreRole gives 2.
      for (int i = 0; i < std::min(n, kPreviewed); ++i) {
        const TimedComment& c = (*grouped_)[group.members[static_cast<std::size_t>(i)]];
        lines.push_back(QVariantMap{
            {QStringLiteral("username"), user_of(c)},
            {QStringLiteral("body"), QString::fromStdString(c.body)},
            {QStringLiteral("time"), Format::timeLabel(static_cast<double>(c.atMs))},
        });
      }
      return lines;
    }
    case MoreRole:
      // Never negative: with n=2 this gives 0.
      return std::max(0, n - kPreviewed);
    default:
      return {};
  }
}

QHash<int, QByteArray> CommentMarkers::roleNames() const {
  // These are the names the roles have in QML delegates.
  return {
      {MarkerXRole, "markerX"},
      {CommentCountRole, "commentCount"},
      {AtMsRole, "atMs"},
      {UsernameRole, "username"},
      {AvatarUrlRole, "avatarUrl"},
      {BodyRole, "body"},
      {AccessibleNameRole, "accessibleName"},
      {PreviewRole, "preview"},
      {MoreRole, "more"},
  };
}

}  // namespace tolvena::app
