#pragma once
// A GLib main loop running on a thread of its own. Work posted to it runs on
// that thread in the order it was posted; sources (bus watches, timers, D-Bus
// handlers) attach to its context.

#include <glib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tolvena::platform::glib {

class LoopThread {
 public:
  // `name` becomes the thread's name (at most 15 characters are kept).
  explicit LoopThread(const std::string& name);
  // Stops the loop and joins the thread. Called on the loop thread itself (the
  // last owner let go inside a callback), it stops the loop and detaches instead.
  ~LoopThread();
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;

  GMainContext* context() const;
  bool on_loop_thread() const;

  // Queues `fn`; never runs it inline, even when called on the loop thread.
  void post(std::function<void()> fn);
  // Runs `fn` on the loop thread and waits for it; inline when already there.
  void run_sync(const std::function<void()>& fn);

  // Attaches a callback that repeats every `interval_ms` until the returned
  // source is destroyed or the callback returns false.
  GSource* add_timer(unsigned interval_ms, std::function<bool()> fn);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace tolvena::platform::glib
