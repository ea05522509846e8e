#pragma once
// The people the signed-in person follows: the Following screen's list
// (which loads its next pages as it is scrolled), the ids each person's page
// reads its Follow button from, and follow or unfollow, shown at once.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <unordered_set>

#include "bridge.hpp"
#include "keyed_list_model.hpp"
#include "paging_bridge.hpp"
#include "tolvena/core/viewmodel/following.hpp"

namespace tolvena::app {

class FollowingBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(tolvena::app::KeyedListModel* users READ users CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  FollowingBridge(std::shared_ptr<FollowingViewModel> vm, QObject* parent);

  KeyedListModel* users() { return &users_; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  bool follows(std::uint64_t user_id) const { return followed_.contains(user_id); }
  const std::shared_ptr<FollowingViewModel>& vm() const { return bridge_.vm(); }

  Q_INVOKABLE void refresh();
  // Follows or unfollows at once; a refusal (`refused`) puts it back.
  void follow(const UserInfo& user, bool desired);

 signals:
  void loadingChanged();
  void errorChanged();
  // Someone was followed or unfollowed (or the list of ids was loaded).
  void followedChanged();
  // The service refused a follow and it was taken back; once per refusal.
  void refused(const QString& message);

 private:
  void store(const FollowingState& s);

  // Before the list, which asks through it.
  PagingBridge more_{[this] { vm()->dispatch(following_cmd::loadMore{}); }, this};
  KeyedListModel users_;
  UserList shown_;
  IdSet followed_ids_;
  std::unordered_set<std::uint64_t> followed_;
  bool loading_ = false;
  QString error_;
  std::uint64_t refusals_seen_ = 0;
  Bridge<FollowingViewModel> bridge_;
};

}  // namespace tolvena::app
