#pragma once
// The comments along the seek bar as a list model of markers: one row per
// group of comments whose markers would overlap at the bar's width. The
// groups are made again only when the comments, the width, the track's
// length or the marker's size change, on a worker thread for a long list.
// While the track plays, the comment whose moment the playhead has just
// passed is `live` for a few seconds (the latest passed wins).

#include <QtQml/qqmlregistration.h>

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "comment_groups.hpp"
#include "current_moments.hpp"
#include "weak_main.hpp"

namespace tolvena::app {

class CommentMarkers : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(
      tolvena::app::CurrentMoments* moments READ moments WRITE setMoments NOTIFY momentsChanged)
  Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY layoutChanged)
  Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY layoutChanged)
  Q_PROPERTY(double markerSize READ markerSize WRITE setMarkerSize NOTIFY layoutChanged)
  Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
  Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY playingChanged)
  Q_PROPERTY(int liveMs READ liveMs WRITE setLiveMs NOTIFY liveMsChanged)
  // {username, body, avatarUrl, x, atMs} of the comment the playhead just
  // passed; empty when none shows.
  Q_PROPERTY(QVariantMap live READ live NOTIFY liveChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    MarkerXRole = Qt::UserRole + 1,  // the marker's centre from the bar's left
    CommentCountRole,
    AtMsRole,  // the first comment's moment
    UsernameRole,
    AvatarUrlRole,
    BodyRole,
    AccessibleNameRole,
    // The first few comments as {username, body, time}, and how many more.
    PreviewRole,
    MoreRole,
  };
  // A group's popup lists this many comments, then "and N more".
  static constexpr int kPreviewed = 3;
  // Longer lists are grouped on a worker thread.
  static constexpr std::size_t kGroupedInline = 200;
  // A position further on than this since the last is a seek, not playing
  // past a comment.
  static constexpr double kTickGapMs = 1500;

  explicit CommentMarkers(QObject* parent = nullptr);
  ~CommentMarkers() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  CurrentMoments* moments() const { return moments_; }
  void setMoments(CurrentMoments* moments);
  double barWidth() const { return width_px_; }
  void setBarWidth(double px);
  double duration() const { return duration_ms_; }
  void setDuration(double ms);
  double markerSize() const { return marker_px_; }
  void setMarkerSize(double px);
  double position() const { return position_ms_; }
  void setPosition(double ms);
  bool playing() const { return playing_; }
  void setPlaying(bool playing);
  int liveMs() const { return live_ms_; }
  void setLiveMs(int ms);
  QVariantMap live() const { return live_; }
  int count() const { return static_cast<int>(groups_.size()); }

  // The groups shown, for tests and the popups.
  const std::vector<CommentGroup>& groups() const { return groups_; }

 signals:
  void momentsChanged();
  void layoutChanged();
  void positionChanged();
  void playingChanged();
  void liveMsChanged();
  void liveChanged();
  void countChanged();

 private:
  void take_comments();
  void regroup();
  void take_groups(std::uint64_t generation, Shared<CommentList> comments,
                   std::vector<CommentGroup> groups);
  void show_live(const TimedComment& comment);
  void clear_live();
  double x_of(std::uint64_t at_ms) const;

  QPointer<CurrentMoments> moments_;  // the bridge's, which outlives the window
  QMetaObject::Connection moments_changed_;
  Shared<CommentList> comments_;  // the newest list
  // The list the shown groups index into, which trails `comments_` while a
  // worker groups the newest.
  Shared<CommentList> grouped_;
  std::vector<CommentGroup> groups_;
  double width_px_ = 0;
  double duration_ms_ = 0;
  double marker_px_ = 16;
  double position_ms_ = 0;
  bool playing_ = false;
  int live_ms_ = 3000;
  QVariantMap live_;
  QTimer live_timer_;
  std::uint64_t generation_ = 0;
  std::shared_ptr<WeakMain> weak_;
};

}  // namespace tolvena::app
