/*
 * Keeps a bounded, mutex-guarded log of requests, each given a sequence number by `begin`, which
 * is then used to fill in its status, body and timing as handling goes on. When the log is full
 * the oldest entries are dropped. Because numbers rise by one and only the oldest entries leave,
 * an entry's position follows from its number, so updates that arrive after their entry is gone
 * are ignored. `list` and `to_json` let readers poll for entries after a known number and get them
 * as JSON.
 */
#include "tolvena/standin/request_log.hpp"

#include <algorithm>
#include <boost/json/object.hpp>

#include "tolvena/standin/text.hpp"

namespace tolvena::standin {

std::uint64_t RequestLog::begin(LoggedRequest entry) {
  std::lock_guard lock(mutex_);
  entry.seq = next_seq_++;
  // With capacity 0 numbers are still handed out but nothing is stored, so later updates find no
  // entry.
  if (capacity_ == 0) return entry.seq;
  while (entries_.size() >= capacity_) entries_.pop_front();
  entries_.push_back(std::move(entry));
  return entries_.back().seq;
}

// Callers must already hold `mutex_`. For a first stored seq of 40, seq 43 is at index 3; seq 39
// is gone and gives nullptr.
LoggedRequest* RequestLog::find(std::uint64_t seq) {
  // Sequence numbers grow by one, so the position follows from the first one.
  if (entries_.empty() || seq < entries_.front().seq) return nullptr;
  const auto at = seq - entries_.front().seq;
  return at < entries_.size() ? &entries_[at] : nullptr;
}

void RequestLog::set_status(std::uint64_t seq, int status, const std::string& fault) {
  std::lock_guard lock(mutex_);
  if (auto* e = find(seq)) {
    e->status = status;
    // An empty fault does not wipe out one recorded earlier.
    if (!fault.empty()) e->fault = fault;
  }
}

bool is_write_method(std::string_view method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

void RequestLog::set_body(std::uint64_t seq, std::string_view body) {
  // If the cut lands on a continuation byte, it moves back to that character's lead byte, so the
  // whole character is dropped instead of being split.
  auto cut = std::min(body.size(), kLoggedBodyBytes);
  // Never half a UTF-8 character: the log is JSON text.
  while (cut < body.size() && cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xc0) == 0x80) {
    --cut;
  }
  std::lock_guard lock(mutex_);
  if (auto* e = find(seq)) e->body = std::string(body.substr(0, cut));
}

void RequestLog::finish(std::uint64_t seq, int status, double duration_ms) {
  std::lock_guard lock(mutex_);
  if (auto* e = find(seq)) {
    // A status of 0 or less keeps whatever `set_status` recorded.
    if (status > 0) e->status = status;
    e->duration_ms = duration_ms;
  }
}

// Returns entries with seq above `since`, oldest first, at most `limit` of them; an empty `origin`
// matches all origins.
std::vector<LoggedRequest> RequestLog::list(std::uint64_t since, const std::string& origin,
                                            std::size_t limit) const {
  std::lock_guard lock(mutex_);
  std::vector<LoggedRequest> out;
  for (const auto& e : entries_) {
    if (out.size() >= limit) break;
    if (e.seq <= since || (!origin.empty() && e.origin != origin)) continue;
    out.push_back(e);
  }
  return out;
}

// Does not reset the counter, so numbers keep rising and a poller's `since` stays valid after a
// clear.
void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::uint64_t RequestLog::last_seq() const {
  std::lock_guard lock(mutex_);
  return next_seq_ - 1;
}

boost::json::array to_json(const std::vector<LoggedRequest>& entries) {
  boost::json::array out;
  for (const auto& e : entries) {
    boost::json::object headers;
    for (const auto& [k, v] : e.headers) headers[k] = v;
    boost::json::object entry{
        {"seq", e.seq},
        {"time", iso_time_ms(e.time_ms)},
        {"origin", e.origin},
        {"method", e.method},
        {"path", e.path},
        {"query", e.query},
        {"headers", headers},
        {"status", e.status},
        {"duration_ms",
         e.duration_ms < 0 ? boost::json::value(nullptr) : boost::json::value(e.duration_ms)},
        {"fault", e.fault.empty() ? boost::json::value(nullptr) : boost::json::value(e.fault)}};
    // Bodies are shown only for write methods; null means none was recorded.
    if (is_write_method(e.method)) {
      entry["body"] = e.body ? boost::json::value(*e.body) : boost::json::value(nullptr);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace tolvena::standin
