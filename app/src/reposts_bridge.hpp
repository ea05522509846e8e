#pragma once
// The reposts: no list of their own on screen, only the ids every list's
// reposted role reads, and the loading and error state.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "bridge.hpp"
#include "tolvena/core/viewmodel/relations.hpp"
#include "track_flags.hpp"

namespace tolvena::app {

class RepostsBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  RepostsBridge(TrackFlags* flags, std::shared_ptr<RepostsViewModel> vm, QObject* parent);

  bool loading() const { return loading_; }
  QString error() const { return error_; }
  Q_INVOKABLE void refresh();
  // Reposts or takes a repost back at once; a refusal names `title`.
  void toggle(std::uint64_t track_id, bool desired, const QString& title);
  const std::shared_ptr<RepostsViewModel>& vm() const { return bridge_.vm(); }

 signals:
  void loadingChanged();
  void errorChanged();
  // The service refused a repost and it was taken back; once per refusal.
  void refused(const QString& message);

 private:
  void store(const RepostsState& s);

  TrackFlags* flags_;
  bool loading_ = false;
  QString error_;
  std::uint64_t refusals_seen_ = 0;
  Bridge<RepostsViewModel> bridge_;
};

}  // namespace tolvena::app
