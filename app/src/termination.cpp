#include "termination.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>

#include "tolvena/log.hpp"

namespace tolvena::app {
namespace {

// The handler only writes the signal's number; the main thread reads it.
int g_pipe[2] = {-1, -1};

void on_signal(int number) {
  const auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] auto written = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
    log::get("tolvena_app::termination")->warn("no termination pipe; SIGTERM ends the process");
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
      log::get("tolvena_app::termination")->info("signal {}: saving and quitting", int{byte});
      Q_EMIT terminationRequested(byte);
    }
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  notifier_.reset();
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

TerminationSignals* quit_on_termination_signals(QObject* parent) {
  auto* watcher = new TerminationSignals(parent);
  QObject::connect(watcher, &TerminationSignals::terminationRequested, watcher,
                   [] { QCoreApplication::quit(); });
  return watcher;
}

}  // namespace tolvena::app
