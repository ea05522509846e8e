#pragma once
// The request log the admin endpoint reads: method, path, query, headers,
// status, timing and the fault applied, for every request to the service's
// origins, and the body of writes. A bounded ring: the oldest entries give way first.

#include <boost/json/array.hpp>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvena::standin {

struct LoggedRequest {
  std::uint64_t seq = 0;
  std::int64_t time_ms = 0;  // Unix time in milliseconds when the request arrived
  std::string origin, method, path, query;
  std::vector<std::pair<std::string, std::string>> headers;
  int status = 0;             // 0 while no answer was chosen
  double duration_ms = -1.0;  // until the body was written; -1 while in flight
  std::string fault;          // the fault kind applied, empty when none
  // A write's body (POST, PUT, PATCH, DELETE), its first kLoggedBodyBytes;
  // nothing while unread, as when a fault answered before it was read.
  std::optional<std::string> body;
};

inline constexpr std::size_t kLoggedBodyBytes = 8 * 1024;

// Whether the log keeps bodies of this method's requests.
bool is_write_method(std::string_view method);

class RequestLog {
 public:
  explicit RequestLog(std::size_t capacity) : capacity_(capacity) {}

  std::uint64_t begin(LoggedRequest entry);
  void set_status(std::uint64_t seq, int status, const std::string& fault);
  // Keeps the first kLoggedBodyBytes of `body`, cut where a character begins.
  void set_body(std::uint64_t seq, std::string_view body);
  void finish(std::uint64_t seq, int status, double duration_ms);
  // Entries after `since`, optionally of one origin, at most `limit`.
  std::vector<LoggedRequest> list(std::uint64_t since, const std::string& origin,
                                  std::size_t limit) const;
  void clear();
  std::uint64_t last_seq() const;

 private:
  LoggedRequest* find(std::uint64_t seq);

  mutable std::mutex mutex_;
  std::size_t capacity_;
  std::deque<LoggedRequest> entries_;
  std::uint64_t next_seq_ = 1;
};

boost::json::array to_json(const std::vector<LoggedRequest>& entries);

}  // namespace tolvena::standin
