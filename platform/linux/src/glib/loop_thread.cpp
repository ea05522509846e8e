#include "glib/loop_thread.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <utility>

namespace tolvena::platform::glib {

struct LoopThread::Shared {
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  std::thread::id thread_id;

  std::mutex mutex;
  std::deque<std::function<void()>> queue;
  bool drain_scheduled = false;

  ~Shared() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  // Runs queued work until the queue is empty; one idle source at a time.
  static gboolean drain(gpointer data) {
    auto* self = static_cast<Shared*>(data);
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(self->mutex);
        if (self->queue.empty()) {
          self->drain_scheduled = false;
          return G_SOURCE_REMOVE;
        }
        fn = std::move(self->queue.front());
        self->queue.pop_front();
      }
      fn();
    }
  }
};

LoopThread::LoopThread(const std::string& name) : shared_(std::make_shared<Shared>()) {
  std::promise<void> started;
  auto ready = started.get_future();
  // The thread holds its own reference, so that a detached loop outlives us safely.
  thread_ = std::thread([shared = shared_, &started] {
    shared->thread_id = std::this_thread::get_id();
    g_main_context_push_thread_default(shared->context);
    started.set_value();
    g_main_loop_run(shared->loop);
    g_main_context_pop_thread_default(shared->context);
  });
  ready.wait();
  pthread_setname_np(thread_.native_handle(), name.substr(0, 15).c_str());
}

LoopThread::~LoopThread() {
  // Quitting through the queue cannot race with the loop's start.
  auto* loop = shared_->loop;
  post([loop] { g_main_loop_quit(loop); });
  if (on_loop_thread()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

GMainContext* LoopThread::context() const {
  return shared_->context;
}

bool LoopThread::on_loop_thread() const {
  return std::this_thread::get_id() == shared_->thread_id;
}

void LoopThread::post(std::function<void()> fn) {
  bool schedule = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(fn));
    schedule = !std::exchange(shared_->drain_scheduled, true);
  }
  if (!schedule) return;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // The source keeps the shared state alive until it has run.
  auto* keep = new std::shared_ptr<Shared>(shared_);
  g_source_set_callback(
      source,
      [](gpointer data) {
        return Shared::drain(static_cast<std::shared_ptr<Shared>*>(data)->get());
      },
      keep, [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
  g_source_attach(source, shared_->context);
  g_source_unref(source);
}

void LoopThread::run_sync(const std::function<void()>& fn) {
  if (on_loop_thread()) {
    fn();
    return;
  }
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  post([&] {
    fn();
    std::lock_guard lock(mutex);
    done = true;
    done_cv.notify_one();
  });
  std::unique_lock lock(mutex);
  done_cv.wait(lock, [&] { return done; });
}

GSource* LoopThread::add_timer(unsigned interval_ms, std::function<bool()> fn) {
  GSource* source = g_timeout_source_new(interval_ms);
  auto* callback = new std::function<bool()>(std::move(fn));
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      callback, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
  g_source_attach(source, shared_->context);
  return source;
}

}  // namespace tolvena::platform::glib
