#include "lane.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "tolvena/log.hpp"

namespace tolvena::app {

struct Lane::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> queue;
  bool busy = false;
  bool stopping = false;
  bool finished = false;
};

Lane::Lane(std::string thread_name, std::optional<std::chrono::milliseconds> exit_wait)
    : state_(std::make_shared<State>()),
      exit_wait_(exit_wait),
      thread_([state = state_] { loop(state); }) {
  // Linux caps thread names at 15 characters.
  pthread_setname_np(thread_.native_handle(), thread_name.substr(0, 15).c_str());
}

Lane::~Lane() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->wake.notify_one();
  if (exit_wait_ && !state_->idle.wait_for(lock, *exit_wait_, [&] { return state_->finished; })) {
    log::get("tolvena_app::lane")->warn("background work still waits; leaving it behind");
    lock.unlock();
    thread_.detach();
    return;
  }
  lock.unlock();
  thread_.join();
}

void Lane::run(std::function<void()> work) {
  std::lock_guard lock(state_->mutex);
  state_->queue.push_back(std::move(work));
  state_->wake.notify_one();
}

void Lane::drain() {
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [&] { return state_->queue.empty() && !state_->busy; });
}

void Lane::loop(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
    if (state->queue.empty()) break;  // stopping, and nothing left to run
    auto work = std::move(state->queue.front());
    state->queue.pop_front();
    state->busy = true;
    lock.unlock();
    try {
      work();
    } catch (const std::exception& e) {
      log::get("tolvena_app::lane")->error("background work failed: {}", e.what());
    }
    work = nullptr;  // whatever it held goes here, not under the lock
    lock.lock();
    state->busy = false;
    if (state->queue.empty()) state->idle.notify_all();
  }
  state->finished = true;
  state->idle.notify_all();
}

}  // namespace tolvena::app
