#pragma once
// UTC instants at full precision, in the RFC 3339 form we store
// ("2025-03-01T12:00:00.250+00:00") and the form we log ("2025-03-01 12:00:00.250 UTC").

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tolvena {

using UtcInstant = std::chrono::sys_time<std::chrono::nanoseconds>;

// "+00:00", never "Z"; a fraction only when non-zero, with the fewest of 3, 6
// or 9 digits that hold it exactly.
std::string format_rfc3339(UtcInstant instant);
// "YYYY-MM-DD HH:MM:SS[.fff] UTC", with the same fraction rule.
std::string format_utc_display(UtcInstant instant);
// Any RFC 3339 date-time with any offset, converted to UTC; nothing otherwise.
std::optional<UtcInstant> parse_rfc3339(std::string_view text);

}  // namespace tolvena
