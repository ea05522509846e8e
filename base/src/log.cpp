#include "tolvena/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <map>
#include <mutex>

#include "tolvena/ascii.hpp"

namespace tolvena::log {
namespace {

std::optional<Level> parse_level(std::string_view text) {
  static constexpr std::pair<std::string_view, Level> kNames[] = {
      {"trace", Level::trace}, {"debug", Level::debug}, {"info", Level::info},
      {"warn", Level::warn},   {"error", Level::err},   {"off", Level::off},
  };
  for (const auto& [name, level] : kNames) {
    if (ascii::iequals(text, name)) return level;
  }
  return std::nullopt;
}

// True when `prefix` is `target` itself or one of its `::`-separated ancestors.
bool matches(std::string_view target, std::string_view prefix) {
  if (!target.starts_with(prefix)) return false;
  return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}

// Forwards records to sinks added at run time; every logger holds it from the
// start, so adding a sink never touches a logger's own sink list.
class TeeSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void add(std::shared_ptr<spdlog::sinks::sink> extra) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(extra));
  }
  void remove(const std::shared_ptr<spdlog::sinks::sink>& extra) {
    std::lock_guard lock(mutex_);
    std::erase(sinks_, extra);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    for (auto& s : sinks_) s->log(msg);
  }
  void flush_() override {
    for (auto& s : sinks_) s->flush();
  }

 private:
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks_;  // guarded by the base's mutex_
};

struct Registry {
  std::mutex mutex;
  bool installed = false;
  Directives directives = effective_directives(nullptr);
  std::shared_ptr<spdlog::sinks::sink> sink = [] {
    auto s = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    // time stamp (UTC), level, target, message
    s->set_formatter(std::make_unique<spdlog::pattern_formatter>("%Y-%m-%dT%H:%M:%S.%fZ %5l %n: %v",
                                                                 spdlog::pattern_time_type::utc));
    return s;
  }();
  std::shared_ptr<TeeSink> tee = std::make_shared<TeeSink>();
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

// Never destroyed: threads that outlive main (a detached worker finishing its
// last task) may still log during static destruction.
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

}  // namespace

std::optional<Directives> Directives::parse(std::string_view text) {
  Directives d;
  bool any = false;
  while (!text.empty()) {
    auto comma = text.find(',');
    auto item = ascii::trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    auto eq = item.find('=');
    if (eq == std::string_view::npos) {
      // A bare level sets the fallback; a bare target means "everything" for it.
      if (auto level = parse_level(item)) {
        d.fallback_ = *level;
      } else {
        d.add(std::string(item), Level::trace);
      }
    } else {
      auto target = ascii::trim(item.substr(0, eq));
      auto level = parse_level(ascii::trim(item.substr(eq + 1)));
      if (target.empty() || !level) return std::nullopt;
      d.add(std::string(target), *level);
    }
    any = true;
  }
  if (!any) return std::nullopt;
  return d;
}

void Directives::add(std::string target, Level level) {
  for (auto& [t, l] : targets_) {
    if (t == target) {
      l = level;
      return;
    }
  }
  targets_.emplace_back(std::move(target), level);
}

Level Directives::level_for(std::string_view target) const {
  std::size_t best_len = 0;
  Level best = fallback_;
  for (const auto& [prefix, level] : targets_) {
    if (prefix.size() >= best_len && matches(target, prefix)) {
      best_len = prefix.size();
      best = level;
    }
  }
  return best;
}

Directives effective_directives(const char* filter_value) {
  std::optional<Directives> d;
  if (filter_value != nullptr) d = Directives::parse(filter_value);
  if (!d) d = Directives::parse(kDefaultDirectives);
  d->add(kHttpTarget, Level::warn);
  d->add(kHttpAdapterTarget, Level::warn);
  return *d;
}

void install(const std::optional<std::string>& filter) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (r.installed) return;
  r.installed = true;
  r.directives = effective_directives(filter ? filter->c_str() : nullptr);
  for (auto& [target, logger] : r.loggers) logger->set_level(r.directives.level_for(target));
}

std::shared_ptr<spdlog::logger> get(std::string_view target) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.loggers.find(target); it != r.loggers.end()) return it->second;
  auto logger =
      std::make_shared<spdlog::logger>(std::string(target), spdlog::sinks_init_list{r.sink, r.tee});
  logger->set_level(r.directives.level_for(target));
  logger->flush_on(Level::trace);
  r.loggers.emplace(std::string(target), logger);
  return logger;
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
  registry().tee->add(std::move(sink));
}

void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  registry().tee->remove(sink);
}

void write(std::string_view target, Level level, std::string_view message) {
  get(target)->log(level, "{}", message);
}

}  // namespace tolvena::log
