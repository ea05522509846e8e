#pragma once
// Collects the log records written while it lives, for tests that check what
// was logged ("target level message" per record).

#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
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

  // Every record that passes its logger's level.
  LogCapture() : sink_(std::make_shared<Sink>()) { log::add_sink(sink_); }
  // Only the records of `targets`, at every level: their loggers record
  // everything while this lives.
  explicit LogCapture(std::vector<std::string> targets) : LogCapture() {
    for (const auto& target : targets) {
      auto logger = log::get(target);
      lowered_.emplace_back(logger, logger->level());
      logger->set_level(log::Level::trace);
    }
    targets_ = std::move(targets);
  }
  ~LogCapture() {
    log::remove_sink(sink_);
    for (auto& [logger, level] : lowered_) logger->set_level(level);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Record> records() const {
    auto all = sink_->records();
    if (targets_.empty()) return all;
    std::vector<Record> kept;
    for (auto& r : all) {
      if (std::find(targets_.begin(), targets_.end(), r.target) != targets_.end()) {
        kept.push_back(std::move(r));
      }
    }
    return kept;
  }
  // Whether a record at `level` says exactly `message`.
  bool contains(log::Level level, const std::string& message) const {
    const auto all = records();
    return std::any_of(all.begin(), all.end(),
                       [&](const Record& r) { return r.level == level && r.message == message; });
  }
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
  std::vector<std::string> targets_;
  std::vector<std::pair<std::shared_ptr<spdlog::logger>, log::Level>> lowered_;
};

}  // namespace tolvena::testing
