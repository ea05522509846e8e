#include "tolvena/standin/text.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <charconv>
#include <chrono>

namespace tolvena::standin {
namespace {

using namespace std::chrono;

struct Civil {
  int year;
  unsigned month, day, hour, minute, second;
};

// Floors to the day, then splits the rest of the day into hours, minutes and seconds, so times
// before 1970 still get a proper time of day.
Civil civil_from_unix(std::int64_t unix_s) {
  const sys_seconds tp{seconds{unix_s}};
  const auto day_point = floor<days>(tp);
  const year_month_day ymd{day_point};
  const hh_mm_ss hms{tp - day_point};
  return {static_cast<int>(ymd.year()),
          static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day()),
          static_cast<unsigned>(hms.hours().count()),
          static_cast<unsigned>(hms.minutes().count()),
          static_cast<unsigned>(hms.seconds().count())};
}

// Floor division so that times before 1970 still split into seconds and a
// non-negative millisecond remainder.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // For -1500 ms over 1000, truncating division gives -1, and the nonzero remainder with mixed
  // signs lowers it to -2, leaving 500 ms.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

std::string iso_time(std::int64_t unix_s) {
  const auto c = civil_from_unix(unix_s);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", c.year, c.month, c.day, c.hour,
                     c.minute, c.second);
}

std::string iso_time_ms(std::int64_t unix_ms) {
  const auto s = floor_div(unix_ms, 1000);
  const auto c = civil_from_unix(s);
  // The millisecond part is always from 0 to 999 because `s` was floored.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", c.year, c.month, c.day, c.hour,
                     c.minute, c.second, unix_ms - s * 1000);
}

std::optional<std::int64_t> parse_iso_time_ms(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SS[.mmm]Z
  auto number = [&](std::size_t pos, std::size_t len) -> std::optional<int> {
    if (pos + len > text.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  auto sep = [&](std::size_t pos, char c) {
    return pos < text.size() && text[pos] == c;
  };
  auto y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
       s = number(17, 2);
  if (!y || !mo || !d || !h || !mi || !s || !sep(4, '-') || !sep(7, '-') || !sep(10, 'T') ||
      !sep(13, ':') || !sep(16, ':')) {
    return std::nullopt;
  }
  int ms = 0;
  std::size_t end = 19;
  // The fraction, when present, must be exactly three digits.
  if (sep(19, '.')) {
    auto frac = number(20, 3);
    if (!frac) return std::nullopt;
    ms = *frac;
    end = 23;
  }
  // A trailing Z must end the text: offsets, missing Z and extra characters are refused.
  if (!sep(end, 'Z') || end + 1 != text.size()) return std::nullopt;
  const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)},
                           day{static_cast<unsigned>(*d)}};
  // `ymd.ok()` refuses impossible days such as the 30th of February; a seconds value of 60 is
  // refused too.
  if (!ymd.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const auto tp = sys_days{ymd} + hours{*h} + minutes{*mi} + seconds{*s};
  return duration_cast<milliseconds>(tp.time_since_epoch()).count() + ms;
}

std::string http_date(std::int64_t unix_s) {
  static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto c = civil_from_unix(unix_s);
  // `c_encoding` counts from 0 for Sunday, matching the order of `kDays`.
  const weekday wd{floor<days>(sys_seconds{seconds{unix_s}})};
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[wd.c_encoding()], c.day,
                     kMonths[c.month - 1], c.year, c.hour, c.minute, c.second);
}

std::string url_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // Only the unreserved characters of RFC 3986 stay as they are; a space becomes %20, not +.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// Does not turn + into a space. A % not followed by two hex digits makes the whole decode fail;
// decoded bytes may take any value, NUL included.
std::optional<std::string> url_decode(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = digit(text[i + 1]), lo = digit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::string base64url(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(bytes[k]);
  };
  // Each full three-byte group gives four characters, and no = padding is added: one leftover byte
  // gives two characters, two give three, so 4 bytes become 6 characters.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
            kAlphabet[v & 63]};
  }
  if (i + 1 == bytes.size()) {
    const unsigned v = byte(i) << 16;
    out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63]};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (byte(i) << 16) | (byte(i + 1) << 8);
    out += {kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63]};
  }
  return out;
}

std::string hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) out += fmt::format("{:02x}", c);
  return out;
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest.data(), &length);
  // Returns the raw digest, 32 bytes for SHA-256, not hex.
  return {reinterpret_cast<const char*>(digest.data()), length};
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty()) return std::nullopt;
  // `from_chars` refuses signs and spaces for an unsigned type, and overflow gives an error;
  // trailing characters are refused by the pointer check.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::int64_t now_unix_ms() {
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace tolvena::standin
