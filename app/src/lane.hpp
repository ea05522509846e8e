#pragma once
// One background thread that runs blocking work in order: writes of the
// playback state, credential store calls (D-Bus), making the objects whose
// construction reads the disk or the bus. The main thread hands work here so
// that it never waits on the disk or D-Bus itself.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tolvena::app {

class Lane {
 public:
  explicit Lane(std::string thread_name);
  // Runs everything queued so far, then joins: a save queued at exit lands.
  ~Lane();
  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  void run(std::function<void()> work);
  // Blocks until everything queued before this call has run (tests, exit).
  void drain();

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tolvena::app
