#pragma once
// Knobs and injected faults. A fault rule matches requests by origin, method
// and path pattern and fires on the next N of them, at a rate, or on every one
// until removed: an error status, a delay, a malformed body, a body that
// trickles, stalls half-way or loses its connection half-way.

#include <boost/json/value.hpp>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/error.hpp"
#include "tolvena/standin/rng.hpp"

namespace tolvena::standin {

enum class FaultKind { status, delay, malformed, trickle, stall, drop };
std::string_view fault_kind_name(FaultKind k);

struct FaultRule {
  int id = 0;
  FaultKind kind = FaultKind::status;
  std::string origin = "any";         // web, api, assets, media, updates, waves or any
  std::string method;                 // empty: any method
  std::string path;                   // a pattern where * matches any run; empty: every path
  std::optional<std::int64_t> count;  // fires on the next N matching requests
  std::optional<double> rate;         // or with this probability per matching request
  int status = 500;                   // status
  std::int64_t delay_ms = 1000;       // delay
  std::size_t chunk_bytes = 256;      // trickle: bytes per write
  std::int64_t interval_ms = 50;      // trickle: pause between writes
  std::int64_t stall_ms = 30'000;     // stall: how long the half-sent body hangs
};

// Reads a rule from JSON (the admin endpoint) or from "key=value,key=value" (the
// command line). Unknown keys and bad values are errors.
Result<FaultRule> fault_from_json(const boost::json::value& v);
Result<FaultRule> fault_from_text(std::string_view text);
boost::json::object fault_to_json(const FaultRule& rule);

// True when `path` matches `pattern`, where * matches any run of characters.
bool path_matches(std::string_view pattern, std::string_view path);

struct Knobs {
  std::int64_t latency_ms = 0;          // added before every answer
  std::int64_t stream_url_ttl_s = 300;  // lifetime of signed media URLs
  std::int64_t token_ttl_s = 365 * 86'400;
  // Every Nth page of likes and reposts is preceded by an empty page that
  // still names the next one, as the service answers when every item of a
  // page is hidden from the reader; 0 turns this off.
  std::int64_t empty_page_every = 0;
};
Result<Knobs> knobs_with_json(Knobs base, const boost::json::value& v);
boost::json::object knobs_to_json(const Knobs& k);

class FaultPlan {
 public:
  explicit FaultPlan(std::uint64_t seed) : rng_(seed ^ 0xfa17ULL) {}

  int add(FaultRule rule);
  bool remove(int id);
  void clear();
  std::vector<FaultRule> rules() const;
  // The rule that fires for this request, if any; counts are consumed here.
  std::optional<FaultRule> take(std::string_view origin, std::string_view method,
                                std::string_view path);

 private:
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
  int next_id_ = 1;
  Rng rng_;
};

}  // namespace tolvena::standin
