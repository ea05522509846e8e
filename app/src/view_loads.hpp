#pragma once
// The loads the views start: the sidebar's when it is shown and when the user
// signs in (with who the user follows, which every person's page reads), the
// stream's, the likes' and the following's when their screens are shown. The
// bridges never load by themselves; this decides when. QML sees it as `Loads`
// and calls it from one-line handlers.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <memory>

namespace tolvena::app {

class AppModel;

// What the loads read and send; the application's bridges, or a recorder.
class LoadTargets {
 public:
  virtual ~LoadTargets() = default;
  virtual bool authed() const = 0;
  // The list has no tracks and no load is running.
  virtual bool streamIdleAndEmpty() const = 0;
  virtual bool likesIdleAndEmpty() const = 0;
  virtual bool followingIdleAndEmpty() const = 0;
  virtual void refreshLibrary() = 0;
  virtual void refreshStream() = 0;
  virtual void refreshLikes() = 0;
  virtual void refreshReposts() = 0;
  virtual void refreshMe() = 0;
  virtual void refreshFollowing() = 0;
};

std::unique_ptr<LoadTargets> app_load_targets(AppModel& app);

class ViewLoads : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")

 public:
  explicit ViewLoads(std::unique_ptr<LoadTargets> targets, QObject* parent = nullptr);
  ~ViewLoads() override;

  // The sidebar appeared: while signed in, the library, likes, reposts,
  // profile and following load (the stream screen loads its own list).
  Q_INVOKABLE void sidebarShown();
  // The sign-in state changed: signing in loads the library, stream, likes,
  // reposts and profile; signing out sends nothing (the lists clear themselves).
  Q_INVOKABLE void authChanged(bool authed);
  // The stream screen appeared: loads once while signed in and empty.
  Q_INVOKABLE void streamShown();
  // The likes screen appeared: loads when empty, signed in or not.
  Q_INVOKABLE void likesShown();
  // The following screen appeared: loads once while signed in and empty.
  Q_INVOKABLE void followingShown();

 private:
  std::unique_ptr<LoadTargets> targets_;
};

}  // namespace tolvena::app
