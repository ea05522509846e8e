#pragma once
// One background thread that runs blocking work in order: writes of the
// playback state, credential store calls (D-Bus), making the objects whose
// construction reads the disk or the bus. The main thread hands work here so
// that it never waits on the disk or D-Bus itself.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tolvena::app {

class Lane {
 public:
  // With `exit_wait`, the destructor gives queued work that long and then
  // leaves the thread to the process's end (work that may wait on a person,
  // such as a keyring's unlock prompt, must not hold up quitting). Without
  // it, the destructor runs everything queued: a save queued at exit lands.
  explicit Lane(std::string thread_name,
                std::optional<std::chrono::milliseconds> exit_wait = std::nullopt);
  ~Lane();
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  void run(std::function<void()> work);
  // Blocks until everything queued before this call has run (tests).
  void drain();

 private:
  struct State;
  static void loop(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;  // shared with the thread, which may outlive us
  std::optional<std::chrono::milliseconds> exit_wait_;
  std::thread thread_;
};

}  // namespace tolvena::app
