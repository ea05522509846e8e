#pragma once
// One person's page: their profile as properties, their tracks, playlists
// and reposts as lists that load their next pages as they are scrolled, and
// whether they are followed (from the following bridge). Made and cached by
// AppModel, one per person shown; it loads when made.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "bridge.hpp"
#include "following_bridge.hpp"
#include "keyed_list_model.hpp"
#include "paging_bridge.hpp"
#include "row_keys.hpp"
#include "tolvena/core/viewmodel/person.hpp"
#include "track_list_model.hpp"

namespace tolvena::app {

class PersonBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(quint64 userId READ userId CONSTANT)
  Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
  Q_PROPERTY(QString username READ username NOTIFY userChanged)
  // The full name when it differs from the username; else empty.
  Q_PROPERTY(QString fullName READ fullName NOTIFY userChanged)
  Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY userChanged)
  Q_PROPERTY(QString permalinkUrl READ permalinkUrl NOTIFY userChanged)
  Q_PROPERTY(bool verified READ verified NOTIFY userChanged)
  Q_PROPERTY(QString followersText READ followersText NOTIFY userChanged)
  Q_PROPERTY(QString location READ location NOTIFY userChanged)
  // The description as it was written, and escaped with its addresses as
  // links (styled text).
  Q_PROPERTY(QString description READ description NOTIFY userChanged)
  Q_PROPERTY(QString descriptionHtml READ descriptionHtml NOTIFY userChanged)
  Q_PROPERTY(bool followed READ followed NOTIFY followedChanged)
  Q_PROPERTY(tolvena::app::TrackListModel* tracks READ tracks CONSTANT)
  Q_PROPERTY(tolvena::app::KeyedListModel* playlists READ playlists CONSTANT)
  Q_PROPERTY(tolvena::app::TrackListModel* reposts READ reposts CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  PersonBridge(const TrackFlags* flags, FollowingBridge* following,
               std::shared_ptr<PersonViewModel> vm, QObject* parent);

  quint64 userId() const { return user_id_; }
  bool hasUser() const { return user_.has_value(); }
  QString username() const;
  QString fullName() const;
  QString avatarUrl() const;
  QString permalinkUrl() const;
  bool verified() const { return user_ && user_->verified; }
  QString followersText() const;
  QString location() const;
  QString description() const;
  QString descriptionHtml() const { return description_html_; }
  bool followed() const { return followed_; }
  TrackListModel* tracks() { return &tracks_; }
  KeyedListModel* playlists() { return &playlists_; }
  TrackListModel* reposts() { return &reposts_; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }
  const std::optional<UserInfo>& user() const { return user_; }
  const std::shared_ptr<PersonViewModel>& vm() const { return bridge_.vm(); }

  Q_INVOKABLE void refresh();
  // Follows or unfollows once the profile is known; before, nothing happens.
  Q_INVOKABLE void setFollowed(bool desired);

 signals:
  void userChanged();
  void followedChanged();
  void loadingChanged();
  void errorChanged();

 private:
  struct Keys {
    SharedRowKeys tracks;
    SharedRowKeys reposts;
  };
  void store(const PersonState& s, const Keys& keys);
  void load_more(PersonList list);

  const quint64 user_id_;
  FollowingBridge* following_;
  // Before the lists, which ask through them.
  PagingBridge more_tracks_{[this] { load_more(PersonList::tracks); }, this};
  PagingBridge more_playlists_{[this] { load_more(PersonList::playlists); }, this};
  PagingBridge more_reposts_{[this] { load_more(PersonList::reposts); }, this};
  TrackListModel tracks_;
  KeyedListModel playlists_;
  TrackListModel reposts_;
  PlaylistList shown_playlists_;
  std::optional<UserInfo> user_;
  QString description_html_;
  bool followed_ = false;
  bool loading_ = false;
  QString error_;
  Bridge<PersonViewModel, Keys> bridge_;
};

}  // namespace tolvena::app
