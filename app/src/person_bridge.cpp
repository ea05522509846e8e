#include "person_bridge.hpp"

#include "linked_text.hpp"
#include "value_rows.hpp"

namespace tolvena::app {

PersonBridge::PersonBridge(const TrackFlags* flags, FollowingBridge* following,
                           std::shared_ptr<PersonViewModel> vm, QObject* parent)
    : QObject(parent),
      user_id_(vm->user_id()),
      following_(following),
      tracks_(flags, this, &more_tracks_),
      playlists_(playlist_role_names(), this, &more_playlists_),
      reposts_(flags, this, &more_reposts_),
      followed_(following->follows(user_id_)),
      bridge_(
          this, [this](const PersonState& s, const Keys& keys) { store(s, keys); },
          [tracks = std::make_shared<RowKeysCache>(),
           reposts = std::make_shared<RowKeysCache>()](const PersonState& s) {
            return Keys{(*tracks)(s.tracks), (*reposts)(s.reposts)};
          }) {
  connect(following_, &FollowingBridge::followedChanged, this, [this] {
    if (assign(followed_, following_->follows(user_id_))) Q_EMIT followedChanged();
  });
  bridge_.attach(std::move(vm));
}

QString PersonBridge::username() const {
  return user_ ? QString::fromStdString(user_->username) : QString();
}

QString PersonBridge::fullName() const {
  return user_ ? other_name(*user_) : QString();
}

QString PersonBridge::avatarUrl() const {
  return user_ && user_->avatarUrl ? QString::fromStdString(*user_->avatarUrl) : QString();
}

QString PersonBridge::permalinkUrl() const {
  return user_ ? QString::fromStdString(user_->permalinkUrl) : QString();
}

QString PersonBridge::followersText() const {
  return user_ ? followers_text(user_->followersCount) : QString();
}

QString PersonBridge::description() const {
  return user_ ? QString::fromStdString(user_->description) : QString();
}

QString PersonBridge::location() const {
  return user_ ? location_text(user_->city, user_->countryCode) : QString();
}

void PersonBridge::refresh() {
  bridge_.with_vm([](PersonViewModel& model) { model.dispatch(person_cmd::refresh{}); });
}

void PersonBridge::setFollowed(bool desired) {
  if (user_) following_->follow(*user_, desired);
}

void PersonBridge::load_more(PersonList list) {
  bridge_.with_vm([list](PersonViewModel& model) { model.dispatch(person_cmd::loadMore{list}); });
}

void PersonBridge::store(const PersonState& s, const Keys& keys) {
  if (s.user != user_) {
    user_ = s.user;
    description_html_ = user_ ? linked_text(QString::fromStdString(user_->description)) : QString();
    Q_EMIT userChanged();
  }
  tracks_.set_tracks(s.tracks, keys.tracks);
  if (!s.playlists.same(shown_playlists_)) {
    shown_playlists_ = s.playlists;
    playlists_.set_rows(playlist_rows(s.playlists));
  }
  reposts_.set_tracks(s.reposts, keys.reposts);
  if (assign(loading_, s.loading)) Q_EMIT loadingChanged();
  if (assign(error_, s.error ? QString::fromStdString(*s.error) : QString())) Q_EMIT errorChanged();
  // After the rows: rows new at the end are known before the next page is asked for.
  more_tracks_.store(s.moreTracks, s.loading);
  more_playlists_.store(s.morePlaylists, s.loading);
  more_reposts_.store(s.moreReposts, s.loading);
}

}  // namespace tolvena::app
