#include "trackwire/http/charset.hpp"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "tolvena/ascii.hpp"

namespace trackwire::http {
namespace {

namespace ascii = tolvena::ascii;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Length of the valid UTF-8 sequence at `p`, or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF are invalid).
std::size_t valid_sequence(const unsigned char* p, std::size_t left) {
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  std::size_t len;
  std::uint32_t min;
  std::uint32_t cp;
  if ((c & 0xE0) == 0xC0) {
    len = 2, min = 0x80, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, min = 0x800, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (left < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Length of the longest prefix of an invalid sequence that a decoder would
// consume as one error (the WHATWG "maximal subpart"), at least 1.
std::size_t invalid_run(const unsigned char* p, std::size_t left) {
  const unsigned char c = p[0];
  std::size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  if (need == 1 || c == 0xC0 || c == 0xC1 || c > 0xF4) return 1;
  std::size_t i = 1;
  for (; i < need && i < left; ++i) {
    unsigned char lo = 0x80, hi = 0xBF;
    if (i == 1) {
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    if (p[i] < lo || p[i] > hi) break;
  }
  return i;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    // Copy runs of ASCII at once, found eight bytes at a time: JSON bodies are
    // mostly ASCII, and every page passes through here.
    std::size_t ascii = 0;
    for (std::uint64_t word = 0; ascii + 8 <= left; ascii += 8) {
      std::memcpy(&word, p + ascii, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (ascii < left && p[ascii] < 0x80) ++ascii;
    out.append(reinterpret_cast<const char*>(p), ascii);
    p += ascii;
    left -= ascii;
    if (left == 0) break;
    if (std::size_t n = valid_sequence(p, left)) {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
      left -= n;
    } else {
      const std::size_t n_bad = invalid_run(p, left);
      out += kReplacement;
      p += n_bad;
      left -= n_bad;
    }
  }
  return out;
}

bool is_utf8_label(const std::string& cs) {
  return cs.empty() || cs == "utf-8" || cs == "utf8" || cs == "unicode-1-1-utf-8";
}

// Converts with iconv; bytes it cannot convert become U+FFFD.
std::string convert(std::string_view bytes, const std::string& charset, bool& known) {
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    known = false;
    return {};
  }
  known = true;
  std::string out;
  out.reserve(bytes.size() * 2);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char buf[4096];
  while (in_left > 0) {
    char* o = buf;
    std::size_t o_left = sizeof buf;
    std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf, sizeof buf - o_left);
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or a truncated sequence at the end: replace one byte and go on.
      out += kReplacement;
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* o = buf;
  std::size_t o_left = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &o_left);  // flush any shift state
  out.append(buf, sizeof buf - o_left);
  iconv_close(cd);
  return out;
}

}  // namespace

std::string charset_of(std::string_view content_type) {
  std::string ct = ascii::lower(content_type);
  std::size_t pos = 0;
  while ((pos = ct.find(';', pos)) != std::string::npos) {
    ++pos;
    while (pos < ct.size() && ct[pos] == ' ') ++pos;
    if (ct.compare(pos, 8, "charset=") == 0) {
      std::string value = ct.substr(pos + 8);
      value = value.substr(0, value.find(';'));
      while (!value.empty() && value.back() == ' ') value.pop_back();
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return value;
    }
  }
  return {};
}

std::string decode_body(std::string_view bytes, std::string_view content_type) {
  const std::string cs = charset_of(content_type);
  if (is_utf8_label(cs)) return utf8_lossy(bytes);
  bool known = false;
  std::string out = convert(bytes, cs, known);
  // iconv's output is checked too: glibc passes code points above U+10FFFF
  // through its UTF-8 decoder, and it also takes odd spellings of "utf-8"
  // (it ignores most punctuation and any byte above 0x7F in a name).
  return known ? utf8_lossy(out) : utf8_lossy(bytes);
}

}  // namespace trackwire::http
