#pragma once
// SIGTERM (a desktop session ending) and SIGINT (Ctrl+C) become a signal on
// the main thread, so that the application saves its state and quits
// normally instead of dying mid-write.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace tolvena::app {

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; one instance per process.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void terminationRequested(int signal_number);

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Quits the application's event loop on SIGTERM or SIGINT; the usual quit
// path (aboutToQuit) then saves the playback state.
TerminationSignals* quit_on_termination_signals(QObject* parent);

}  // namespace tolvena::app
