#pragma once
// Collects the log records written while it lives, for tests that check what
// was logged ("target level message" per record).

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tolvena/log.hpp"

namespace tolvena::testing {

class LogCapture {
 public:
  struct Record {
    std::string target;
    log::Level level;
    std::string message;
  };

  LogCapture() : sink_(std::make_shared<Sink>()) { log::add_sink(sink_); }
  ~LogCapture() { log::remove_sink(sink_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Record> records() const { return sink_->records(); }
  // Records whose message equals `message` exactly.
  std::size_t count(const std::string& message) const {
    std::size_t n = 0;
    for (const auto& r : records()) n += r.message == message ? 1 : 0;
    return n;
  }
  // Records whose message starts with `prefix`.
  std::vector<Record> starting_with(const std::string& prefix) const {
    std::vector<Record> out;
    for (auto& r : records()) {
      if (r.message.starts_with(prefix)) out.push_back(r);
    }
    return out;
  }

 private:
  class Sink : public spdlog::sinks::base_sink<std::mutex> {
   public:
    std::vector<Record> records() {
      std::lock_guard lock(mutex_);
      return records_;
    }

   protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      // Only records that pass their logger's level reach a sink.
      records_.push_back({std::string(msg.logger_name.data(), msg.logger_name.size()), msg.level,
                          std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

   private:
    std::vector<Record> records_;
  };

  std::shared_ptr<Sink> sink_;
};

}  // namespace tolvena::testing
