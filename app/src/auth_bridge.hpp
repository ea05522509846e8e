#pragma once
// Who is signed in. The view model reads, saves and clears credentials on
// the core's keychain thread; until it has read them the state is "not
// signed in".

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>

#include "bridge.hpp"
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
  AuthBridge(std::shared_ptr<AuthViewModel> vm, QObject* parent);

  bool authed() const { return state_.authed; }
  bool hasProfile() const { return state_.me.has_value(); }
  QString username() const;
  QString avatarUrl() const;
  const AuthState& state() const { return state_; }

  void sign_in(Credentials credentials);
  // The sign-in sheet's capture, a `tolvena::Credentials` as the sheet
  // handed it over; anything else is refused with a warning.
  Q_INVOKABLE void signIn(const QVariant& credentials);
  Q_INVOKABLE void clearToken();
  Q_INVOKABLE void refreshMe();

 signals:
  void authedChanged();
  void profileChanged();

 private:
  void store(const AuthState& s);

  AuthState state_;
  Bridge<AuthViewModel> bridge_;
};

}  // namespace tolvena::app
