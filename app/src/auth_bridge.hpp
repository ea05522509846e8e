#pragma once
// Who is signed in. Saving and clearing credentials talk to the Secret
// Service, and so does making the view model (it reads the stored token):
// all of that runs on the background lane, never on the main thread. Until
// the view model arrives the state is "not signed in" and commands wait.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariantList>

#include "bridge.hpp"
#include "lane.hpp"
#include "tolvena/core/viewmodel/auth.hpp"

namespace tolvena::app {

class AuthBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool authed READ authed NOTIFY authedChanged)
  Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY profileChanged)
  Q_PROPERTY(QString username READ username NOTIFY profileChanged)
  Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY profileChanged)

 public:
  AuthBridge(Lane& lane, QObject* parent);

  bool authed() const { return state_.authed; }
  bool hasProfile() const { return state_.me.has_value(); }
  QString username() const;
  QString avatarUrl() const;
  const AuthState& state() const { return state_; }

  // Called with the view model made on the lane.
  void attach(std::shared_ptr<AuthViewModel> vm) { bridge_.attach(std::move(vm)); }

  void save_token(auth_cmd::saveToken cmd);
  // The sign-in sheet's capture: `expires` is an RFC 3339 text or null;
  // each cookie a map of name, value, domain, path and expires (Unix
  // seconds, or null for a session cookie).
  Q_INVOKABLE void saveToken(const QString& token, const QVariant& expires,
                             const QVariantList& cookies);
  Q_INVOKABLE void clearToken();
  Q_INVOKABLE void refreshMe();

 signals:
  void authedChanged();
  void profileChanged();

 private:
  void store(const AuthState& s);
  // Sends a command that touches the credential store from the lane.
  void dispatch_on_lane(AuthCmd cmd);

  Lane& lane_;
  AuthState state_;
  Bridge<AuthViewModel> bridge_;
};

}  // namespace tolvena::app
