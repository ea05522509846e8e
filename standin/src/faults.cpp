/*
 * Parses, prints and applies fault rules that make matching requests misbehave, and reads the
 * latency and paging knobs. A rule comes either from a JSON object or from comma-separated
 * key=value text. Both forms pass each key through set_field, then run finish for the checks that
 * span keys. FaultPlan keeps rules in insertion order under a mutex. take returns the first rule
 * that matches a request's origin, method and path and passes its rate; a rule with a count is
 * counted down and removed when it reaches zero.
 */
#include "tolvena/standin/faults.hpp"

#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <charconv>

#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace json = boost::json;
namespace {

// These are the accepted origin values; take treats "any" as matching every origin.
constexpr std::string_view kOrigins[] = {"any",   "web",     "api",  "assets",
                                         "media", "updates", "waves"};

std::optional<FaultKind> kind_from_name(std::string_view name) {
  // The lookup goes through fault_kind_name so the names live in one switch. An unknown name gives
  // nullopt.
  for (auto k : {FaultKind::status, FaultKind::delay, FaultKind::malformed, FaultKind::trickle,
                 FaultKind::stall, FaultKind::drop}) {
    if (fault_kind_name(k) == name) return k;
  }
  return std::nullopt;
}

// One key of a rule, from text; shared by the JSON and the command-line forms.
Result<void> set_field(FaultRule& r, std::string_view key, std::string_view text,
                       std::optional<double> number) {
  // A JSON number must be whole: 3.0 is accepted and 2.5 is refused. Text must parse completely,
  // so "12ms" is refused. Either way the value must be at least min.
  auto integer = [&](std::int64_t min) -> Result<std::int64_t> {
    std::int64_t v = 0;
    if (number) {
      if (*number != static_cast<double>(static_cast<std::int64_t>(*number))) {
        return fail("fault {}: {} is not a whole number", key, *number);
      }
      v = static_cast<std::int64_t>(*number);
    } else {
      auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc{} || ptr != text.data() + text.size()) {
        return fail("fault {}: \"{}\" is not a whole number", key, text);
      }
    }
    if (v < min) return fail("fault {}: {} is below {}", key, v, min);
    return v;
  };
  if (key == "kind") {
    auto k = kind_from_name(text);
    if (!k)
      return fail("fault kind \"{}\" is not one of status, delay, malformed, trickle, stall, drop",
                  text);
    r.kind = *k;
  } else if (key == "origin") {
    bool known = false;
    for (auto o : kOrigins) known = known || o == text;
    if (!known)
      return fail("fault origin \"{}\" is not one of any, web, api, assets, media, updates, waves",
                  text);
    r.origin = std::string(text);
  } else if (key == "method") {
    // Method and path are stored unchecked; take treats an empty one as matching anything.
    r.method = std::string(text);
  } else if (key == "path") {
    r.path = std::string(text);
  } else if (key == "count") {
    // A count must be at least 1, so countdown in take can reach zero.
    auto v = integer(1);
    if (!v) return std::unexpected(v.error());
    r.count = *v;
  } else if (key == "rate") {
    double v = 0;
    if (number) {
      v = *number;
    } else {
      auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc{} || ptr != text.data() + text.size()) {
        return fail("fault rate: \"{}\" is not a number", text);
      }
    }
    // The range excludes 0 and includes 1, so "0" is refused and "1" accepted. NaN is also refused
    // because both comparisons fail.
    if (!(v > 0.0 && v <= 1.0)) return fail("fault rate: {} is not in (0, 1]", v);
    r.rate = v;
  } else if (key == "status") {
    auto v = integer(100);
    if (!v) return std::unexpected(v.error());
    // Accepted statuses run from 100 to 599.
    if (*v > 599) return fail("fault status: {} is not an HTTP status", *v);
    r.status = static_cast<int>(*v);
  } else if (key == "delay_ms") {
    auto v = integer(0);
    if (!v) return std::unexpected(v.error());
    r.delay_ms = *v;
  } else if (key == "chunk_bytes") {
    // Trickle writes chunk_bytes per step, so a minimum of 1 keeps it moving forward.
    auto v = integer(1);
    if (!v) return std::unexpected(v.error());
    r.chunk_bytes = static_cast<std::size_t>(*v);
  } else if (key == "interval_ms") {
    auto v = integer(0);
    if (!v) return std::unexpected(v.error());
    r.interval_ms = *v;
  } else if (key == "stall_ms") {
    auto v = integer(0);
    if (!v) return std::unexpected(v.error());
    r.stall_ms = *v;
  } else {
    return fail("unknown fault key \"{}\"", key);
  }
  return {};
}

Result<FaultRule> finish(FaultRule r, bool has_kind) {
  if (!has_kind) return fail("a fault needs a kind");
  // A rule may take a count, a rate or neither; with neither, it fires on every match.
  if (r.count && r.rate) return fail("a fault takes count or rate, not both");
  return r;
}

}  // namespace

std::string_view fault_kind_name(FaultKind k) {
  switch (k) {
    case FaultKind::status:
      return "status";
    case FaultKind::delay:
      return "delay";
    case FaultKind::malformed:
      return "malformed";
    case FaultKind::trickle:
      return "trickle";
    case FaultKind::stall:
      return "stall";
    case FaultKind::drop:
      return "drop";
  }
  // This is reached only for values outside the listed enumerators.
  return "status";
}

Result<FaultRule> fault_from_json(const json::value& v) {
  if (!v.is_object()) return fail("a fault is a JSON object");
  FaultRule r;
  bool has_kind = false;
  // Each value must be text or a number, and the first bad key stops parsing.
  for (const auto& [key, value] : v.as_object()) {
    std::optional<double> number;
    std::string text;
    if (value.is_string()) {
      text = std::string(value.as_string());
    } else if (value.is_number()) {
      number = value.to_number<double>();
    } else {
      return fail("fault {}: {} is neither text nor a number", std::string_view(key),
                  json::serialize(value));
    }
    if (auto ok = set_field(r, key, text, number); !ok) return std::unexpected(ok.error());
    // Any key other than kind leaves the earlier answer unchanged.
    has_kind = has_kind || key == "kind";
  }
  return finish(std::move(r), has_kind);
}

Result<FaultRule> fault_from_text(std::string_view text) {
  FaultRule r;
  bool has_kind = false;
  // Items are split on commas and empty items are skipped, so "kind=delay,,delay_ms=50," parses.
  // The split happens at the first '=', so a value may contain '=' but never a comma.
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    if (item.empty()) continue;
    const auto eq = item.find('=');
    if (eq == std::string_view::npos) return fail("fault item \"{}\" is not key=value", item);
    const auto key = item.substr(0, eq);
    if (auto ok = set_field(r, key, item.substr(eq + 1), std::nullopt); !ok) {
      return std::unexpected(ok.error());
    }
    has_kind = has_kind || key == "kind";
  }
  return finish(std::move(r), has_kind);
}

json::object fault_to_json(const FaultRule& r) {
  json::object o = {{"id", r.id},
                    {"kind", fault_kind_name(r.kind)},
                    {"origin", r.origin},
                    {"method", r.method},
                    {"path", r.path}};
  // An absent count or rate prints as null. Only the fields used by the rule's kind are added.
  o["count"] = r.count ? json::value(*r.count) : json::value(nullptr);
  o["rate"] = r.rate ? json::value(*r.rate) : json::value(nullptr);
  switch (r.kind) {
    case FaultKind::status:
      o["status"] = r.status;
      break;
    case FaultKind::delay:
      o["delay_ms"] = r.delay_ms;
      break;
    case FaultKind::trickle:
      o["chunk_bytes"] = r.chunk_bytes;
      o["interval_ms"] = r.interval_ms;
      break;
    case FaultKind::stall:
      o["stall_ms"] = r.stall_ms;
      break;
    case FaultKind::malformed:
    case FaultKind::drop:
      break;
  }
  return o;
}

bool path_matches(std::string_view pattern, std::string_view path) {
  // Iterative glob with backtracking to the last star.
  std::size_t p = 0, s = 0, star = std::string_view::npos, mark = 0;
  while (s < path.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = s;
    } else if (p < pattern.size() && pattern[p] == path[s]) {
      ++p;
      ++s;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      s = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Result<Knobs> knobs_with_json(Knobs k, const json::value& v) {
  if (!v.is_object()) return fail("knobs are a JSON object");
  for (const auto& [key, value] : v.as_object()) {
    // Each knob must be a non-negative integer. A JSON value like 5.0 is refused because it is not
    // stored as an integer.
    if (!value.is_int64() && !value.is_uint64()) {
      return fail("knob {}: {} is not a whole number", std::string_view(key),
                  json::serialize(value));
    }
    const auto n = value.to_number<std::int64_t>();
    if (n < 0) return fail("knob {}: {} is negative", std::string_view(key), n);
    if (key == "latency_ms") {
      k.latency_ms = n;
    } else if (key == "stream_url_ttl_s") {
      k.stream_url_ttl_s = n;
    } else if (key == "token_ttl_s") {
      k.token_ttl_s = n;
    } else if (key == "empty_page_every") {
      k.empty_page_every = n;
    } else {
      return fail("unknown knob \"{}\"", std::string_view(key));
    }
  }
  // k is passed by value, so a failure part-way leaves the caller's knobs as they were.
  return k;
}

json::object knobs_to_json(const Knobs& k) {
  return {{"latency_ms", k.latency_ms},
          {"stream_url_ttl_s", k.stream_url_ttl_s},
          {"token_ttl_s", k.token_ttl_s},
          {"empty_page_every", k.empty_page_every}};
}

int FaultPlan::add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  // Ids come from next_id_ and only grow, so a removed id is never reused.
  rule.id = next_id_++;
  rules_.push_back(rule);
  return rule.id;
}

bool FaultPlan::remove(int id) {
  std::lock_guard lock(mutex_);
  // Returns true only if a rule with this id existed.
  return std::erase_if(rules_, [&](const FaultRule& r) { return r.id == id; }) > 0;
}

void FaultPlan::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

std::vector<FaultRule> FaultPlan::rules() const {
  std::lock_guard lock(mutex_);
  return rules_;
}

std::optional<FaultRule> FaultPlan::take(std::string_view origin, std::string_view method,
                                         std::string_view path) {
  std::lock_guard lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (it->origin != "any" && it->origin != origin) continue;
    if (!it->method.empty() && it->method != method) continue;
    if (!it->path.empty() && !path_matches(it->path, path)) continue;
    // With a rate, the rule fires when a draw from 1000000 values is below rate times 1000000; a
    // rate of 0.25 fires for 250000 of them. A draw is taken only for rules that passed the other
    // filters. A rule skipped by its rate lets later rules be tried.
    if (it->rate && static_cast<double>(rng_.below(1'000'000)) >= *it->rate * 1'000'000.0) {
      continue;
    }
    // The copy is taken before the decrement, so the returned rule shows the count before this
    // firing. A rule with a count of 1 fires once and is removed.
    FaultRule fired = *it;
    if (it->count && --*it->count == 0) rules_.erase(it);
    return fired;
  }
  return std::nullopt;
}

}  // namespace tolvena::standin
