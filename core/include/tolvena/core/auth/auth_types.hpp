#pragma once
// One web cookie captured at sign-in.

#include <cstdint>
#include <optional>
#include <string>

namespace tolvena {

struct CookieRecord {
  std::string name;
  std::string value;
  std::optional<std::string> domain;  // absent: a host-only cookie
  std::optional<std::string> path;
  std::optional<std::int64_t> expires;  // Unix seconds; absent: a session cookie
  friend bool operator==(const CookieRecord&, const CookieRecord&) = default;
};

}  // namespace tolvena
