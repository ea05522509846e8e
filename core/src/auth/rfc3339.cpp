/*
 * Writes instants as RFC 3339 text in UTC and reads such text back, for the expiry the credential
 * store keeps. Formatting splits an instant into a calendar day and a time of day and writes only
 * as many fraction digits as needed. Parsing reads fixed-width fields left to right and converts
 * any offset to UTC. It refuses leftover text, an impossible date or time, and an instant a
 * nanosecond clock cannot hold.
 */
#include "tolvena/core/auth/rfc3339.hpp"

#include <fmt/format.h>

namespace tolvena {
namespace {

using namespace std::chrono;

// Uses three, six or nine digits, the fewest that lose nothing. 1'500'000 ns is not whole
// milliseconds but is whole microseconds, so it gives ".001500"; zero gives nothing.
std::string fraction(nanoseconds ns) {
  const auto n = ns.count();
  if (n == 0) return {};
  if (n % 1'000'000 == 0) return fmt::format(".{:03}", n / 1'000'000);
  if (n % 1'000 == 0) return fmt::format(".{:06}", n / 1'000);
  return fmt::format(".{:09}", n);
}

struct Parts {
  year_month_day date;
  hh_mm_ss<nanoseconds> time;
};

Parts split(UtcInstant instant) {
  // floor rather than a truncating cast, so an instant before the epoch still gets the day it
  // falls in and a non-negative time of day.
  const auto day = floor<days>(instant);
  return {year_month_day(day), hh_mm_ss<nanoseconds>(instant - day)};
}

// Reads exactly `n` digits.
bool digits(std::string_view& s, int n, int& out) {
  // Takes no sign and leaves s unconsumed on failure.
  if (static_cast<int>(s.size()) < n) return false;
  out = 0;
  for (int i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  s.remove_prefix(static_cast<std::size_t>(n));
  return true;
}

bool expect(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

}  // namespace

std::string format_rfc3339(UtcInstant instant) {
  const auto [date, time] = split(instant);
  // Always writes the "+00:00" offset, never "Z".
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count(),
                     fraction(time.subseconds()));
}

std::string format_utc_display(UtcInstant instant) {
  const auto [date, time] = split(instant);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}{} UTC", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     time.hours().count(), time.minutes().count(), time.seconds().count(),
                     fraction(time.subseconds()));
}

std::optional<UtcInstant> parse_rfc3339(std::string_view s) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  if (!digits(s, 4, y) || !expect(s, '-') || !digits(s, 2, mo) || !expect(s, '-') ||
      !digits(s, 2, d)) {
    return std::nullopt;
  }
  // The date and time may be separated by 'T', 't' or a space.
  if (s.empty() || (s.front() != 'T' && s.front() != 't' && s.front() != ' ')) return std::nullopt;
  s.remove_prefix(1);
  if (!digits(s, 2, h) || !expect(s, ':') || !digits(s, 2, mi) || !expect(s, ':') ||
      !digits(s, 2, sec)) {
    return std::nullopt;
  }
  nanoseconds frac{0};
  if (!s.empty() && s.front() == '.') {
    s.remove_prefix(1);
    std::int64_t value = 0;
    int count = 0;
    while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
      // ".5" becomes 500000000 ns after the padding below. ".1234567891" keeps 123456789 ns, and
      // the tenth digit is read past.
      if (count < 9) value = value * 10 + (s.front() - '0'), ++count;  // finer digits are dropped
      s.remove_prefix(1);
    }
    // A dot with no digits after it is refused.
    if (count == 0) return std::nullopt;
    while (count < 9) value *= 10, ++count;
    frac = nanoseconds(value);
  }
  minutes offset{0};
  if (!s.empty() && (s.front() == 'Z' || s.front() == 'z')) {
    s.remove_prefix(1);
  } else if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    const int sign = s.front() == '-' ? -1 : 1;
    s.remove_prefix(1);
    int oh = 0, om = 0;
    if (!digits(s, 2, oh) || !expect(s, ':') || !digits(s, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    // "-05:00" gives -300 minutes. The offset is subtracted below, so 10:00-05:00 becomes 15:00
    // UTC.
    offset = minutes(sign * (oh * 60 + om));
  } else {
    return std::nullopt;
  }
  // Any text left after the offset refuses the whole string.
  if (!s.empty()) return std::nullopt;
  const year_month_day date{year(y), month(static_cast<unsigned>(mo)),
                            day(static_cast<unsigned>(d))};
  // A leap second (":60") is accepted and lands on the next second.
  if (!date.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  // Whole seconds first, which cannot overflow for four-digit years; an instant
  // in nanoseconds only spans the years 1677 to 2262, and a date outside that
  // (a "never expires" 9999, say) has no value here rather than a wrapped one.
  const sys_seconds whole = sys_days(date) + hours(h) + minutes(mi) + seconds(sec) - offset;
  // The bounds sit a second inside the clock's range, so adding the fraction (under a second) at
  // the end cannot overflow.
  constexpr sys_seconds kEarliest = ceil<seconds>(UtcInstant::min()) + seconds(1);
  constexpr sys_seconds kLatest = floor<seconds>(UtcInstant::max()) - seconds(1);
  if (whole < kEarliest || whole > kLatest) return std::nullopt;
  return UtcInstant(whole) + frac;
}

}  // namespace tolvena
