// tolvena-standin: runs the local stand-in for the SoundCloud service until
// SIGINT or SIGTERM, after printing the environment that points Tolvena at it.

#include <fmt/format.h>
#include <signal.h>

#include <cstdio>

#include "tolvena/environment.hpp"
#include "tolvena/log.hpp"
#include "tolvena/standin/service.hpp"

int main(int argc, char** argv) {
  using namespace tolvena::standin;
  auto options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    fmt::print(stderr, "tolvena-standin: {}\n", options.error().chain());
    return 2;
  }
  if (options->help) {
    fmt::print("{}", usage());
    return 0;
  }
  if (options->version) {
    fmt::print("tolvena-standin 0.1.0\n");
    return 0;
  }

  // Block the stop signals before any thread starts, so that only sigwait sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A client that hangs up mid-body must not end the process.
  signal(SIGPIPE, SIG_IGN);

  tolvena::log::install(tolvena::Environment::read().log_filter);
  auto service = Service::start(std::move(*options));
  if (!service) {
    fmt::print(stderr, "tolvena-standin: {}\n", service.error().chain());
    return 1;
  }
  for (const auto& line : (*service)->environment()) fmt::print("{}\n", line);
  fmt::print("ready\n");
  std::fflush(stdout);

  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  fmt::print(stderr, "tolvena-standin: stopping\n");
  (*service)->stop();
  return 0;
}
