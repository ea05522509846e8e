#pragma once
// Process-wide logging: one spdlog logger per target (the module path, such as
// `tolvena_core::viewmodel::queue`), all writing to standard error. Levels come
// from filter directives matched on target prefixes at `::` boundaries; the
// longest matching prefix wins.

#include <spdlog/logger.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvena::log {

// The environment variable that overrides the default directives (read into
// `Environment::log_filter`).
inline constexpr const char* kFilterVariable = "TOLVENA_LOG";
inline constexpr const char* kDefaultDirectives = "info,tolvena_core=debug";
// The request layer's HTTP targets are always capped at warnings.
inline constexpr const char* kHttpTarget = "trackwire::http";
inline constexpr const char* kHttpAdapterTarget = "trackwire::http::curl_adapter";

using Level = spdlog::level::level_enum;

// A parsed filter such as "info,tolvena_core=debug,trackwire::http=warn".
class Directives {
 public:
  // Nothing when the text does not parse (unknown level, empty target).
  static std::optional<Directives> parse(std::string_view text);

  // Adds a directive; a later directive for the same target replaces an earlier one.
  void add(std::string target, Level level);
  Level level_for(std::string_view target) const;

 private:
  Level fallback_ = Level::err;  // applies when no target matches and no bare level is given
  std::vector<std::pair<std::string, Level>> targets_;
};

// The directives for a filter variable's value (unset when null): the value when
// it parses, otherwise the default, plus the two HTTP caps.
Directives effective_directives(const char* filter_value);

// Installs logging once per process with `filter` (TOLVENA_LOG's value, unset
// for the default directives). Each program's main calls it first. Later calls
// do nothing: the directives installed first stay. Until then loggers use the
// default directives.
void install(const std::optional<std::string>& filter);

// The logger for a target. Loggers made before `install` get their level then.
std::shared_ptr<spdlog::logger> get(std::string_view target);

// Adds or removes a sink that every logger, present and future, writes to
// besides standard error (tests read the log this way).
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);

// Writes one record under a target, for forwarding other logging facades.
void write(std::string_view target, Level level, std::string_view message);

}  // namespace tolvena::log
