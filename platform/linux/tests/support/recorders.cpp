#include "recorders.hpp"

#include <algorithm>

namespace tolvena::platform::testing {

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<LogRecord> records() {
    std::lock_guard lock(mutex_);
    return records_;
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (closed_) return;
    records_.push_back({std::string(msg.logger_name.data(), msg.logger_name.size()), msg.level,
                        std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}

 private:
  std::vector<LogRecord> records_;
  bool closed_ = false;
};

LogCapture::LogCapture(std::vector<std::string> targets) : sink_(std::make_shared<Sink>()) {
  for (const auto& target : targets) {
    auto logger = log::get(target);
    loggers_.emplace_back(logger, logger->level());
    logger->set_level(log::Level::trace);
    logger->sinks().push_back(sink_);
  }
}

LogCapture::~LogCapture() {
  // The sink stays in the loggers' lists: other threads may be logging, and the
  // lists are not safe to change under them. Closed, it records nothing more.
  sink_->close();
  for (auto& [logger, level] : loggers_) logger->set_level(level);
}

std::vector<LogRecord> LogCapture::records() const {
  return sink_->records();
}

bool LogCapture::contains(log::Level level, const std::string& message) const {
  auto all = records();
  return std::any_of(all.begin(), all.end(),
                     [&](const LogRecord& r) { return r.level == level && r.message == message; });
}

}  // namespace tolvena::platform::testing
