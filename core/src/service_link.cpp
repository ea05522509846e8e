/*
 * Parses text a user pastes into a SoundCloud link or a link on the app's own web origin. It trims
 * and checks the text, removes an http or https scheme, matches the host exactly against the
 * service hosts or the configured origin, and keeps the path, the query's "in" parameter and a "t"
 * start time from the fragment. Links to other hosts get a message that names the host. The
 * helpers do percent-decoding, query lookup and parsing of time values such as "1m23s".
 */
#include "tolvena/core/service_link.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace tolvena {
namespace {

// Hosts are compared after lowercasing, and only exactly; subdomains other than these three are
// other hosts.
constexpr std::array<std::string_view, 3> kServiceHosts = {"soundcloud.com", "www.soundcloud.com",
                                                           "m.soundcloud.com"};
// A start beyond a day is no moment of any track.
constexpr std::uint64_t kLatestStartMs = 24ull * 3600 * 1000;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  // Only space, tab, CR and LF are trimmed here.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding, "+" as a space; a broken escape stays as it is.
std::string decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two hex digits must follow the '%'. "%41" decodes, while "a%4" and "%zz" are copied
    // unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

// The value of `key` in "a=1&b=2"; nothing when absent.
std::optional<std::string> parameter(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    // The first pair whose key matches wins. A key with no '=' yields an empty string. In
    // "in=%2Fx&t=5", "in" gives "/x".
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const auto eq = pair.find('=');
    if (pair.substr(0, eq) == key)
      return eq == std::string_view::npos ? std::string() : decoded(pair.substr(eq + 1));
  }
  return std::nullopt;
}

// "1:23", "1:02:03", "83", "83s", "1m23s", "1h2m3s" as milliseconds; nothing
// for anything else.
std::optional<std::uint64_t> moment_ms(std::string_view text) {
  // The 16-character cap keeps every parsed number far below 64-bit overflow.
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t seconds = 0;
  if (text.find(':') != std::string_view::npos) {
    int fields = 0;
    std::uint64_t field = 0;
    bool digits = false;
    for (char c : text) {
      if (c == ':') {
        // At most two colons are allowed (h:m:s), and every field before a colon needs a digit.
        if (!digits || ++fields > 2) return std::nullopt;
        // "1:02:03" becomes 1, then 62, then 3723 seconds, which is 3,723,000 ms.
        seconds = seconds * 60 + field;
        field = 0;
        digits = false;
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        field = field * 10 + static_cast<std::uint64_t>(c - '0');
        digits = true;
      } else {
        return std::nullopt;
      }
    }
    // Only the last field must be below 60, so "90:00" is 5400 seconds.
    if (!digits || field >= 60) return std::nullopt;
    seconds = seconds * 60 + field;
  } else {
    std::uint64_t number = 0;
    bool digits = false;
    for (char c : text) {
      if (std::isdigit(static_cast<unsigned char>(c))) {
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        digits = true;
        continue;
      }
      // A unit needs digits before it, so "h5" and "1hm" are rejected.
      if (!digits) return std::nullopt;
      const char unit = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (unit == 'h')
        seconds += number * 3600;
      else if (unit == 'm')
        seconds += number * 60;
      else if (unit == 's')
        seconds += number;
      else
        return std::nullopt;
      number = 0;
      digits = false;
    }
    // A trailing bare number counts as seconds: "1m23" is 83 seconds.
    seconds += number;
  }
  const std::uint64_t ms = seconds * 1000;
  // A time over the cap is rejected here, and the caller then starts at 0.
  if (ms > kLatestStartMs) return std::nullopt;
  return ms;
}

Error link_error(std::string message) {
  return Error(std::move(message));
}

}  // namespace

Result<ServiceLink> parse_service_link(std::string_view given, const trackwire::Hosts& hosts) {
  const std::string_view text = trimmed(given);
  const std::string_view web = hosts.web_origin;
  const auto web_scheme_end = web.find("://");
  // The web origin loses its scheme and is lowercased, so it compares like the parsed authority.
  const std::string web_authority =
      lower(web_scheme_end == std::string_view::npos ? web : web.substr(web_scheme_end + 3));
  // Spaces, control bytes and DEL anywhere in the trimmed text reject it, as does text over 2048
  // bytes.
  if (text.empty() || text.size() > 2048 ||
      std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
    return std::unexpected(link_error("This is not a link."));

  std::string_view rest = text;
  const auto scheme_end = rest.find("://");
  // A missing scheme is allowed: "soundcloud.com/x" parses like the full form.
  if (scheme_end != std::string_view::npos) {
    const auto scheme = lower(rest.substr(0, scheme_end));
    if (scheme != "https" && scheme != "http")
      return std::unexpected(link_error("This is not a link."));
    rest = rest.substr(scheme_end + 3);
  }
  const auto authority_end = rest.find_first_of("/?#");
  const std::string authority = lower(rest.substr(0, authority_end));
  rest = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  const bool service =
      std::find(kServiceHosts.begin(), kServiceHosts.end(), authority) != kServiceHosts.end();
  const bool own = authority == web_authority;
  if (!service && !own) {
    // A bare word or a sentence, not an address at all.
    if (scheme_end == std::string_view::npos && authority.find('.') == std::string::npos)
      return std::unexpected(link_error("This is not a link."));
    if (authority == "on.soundcloud.com") {
      return std::unexpected(link_error(
          "Short links (on.soundcloud.com) can't be opened here yet: open it in a web browser "
          "and copy the address it shows."));
    }
    const auto at = authority.rfind('@');  // never let "user@host" pass for a host
    const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    return std::unexpected(
        link_error(fmt::format("Tolvena opens SoundCloud links only, not links to {}.", host)));
  }

  const auto path_end = rest.find_first_of("?#");
  std::string path(rest.substr(0, path_end));
  std::string_view query, fragment;
  if (path_end != std::string_view::npos) {
    std::string_view after = rest.substr(path_end);
    const auto hash = after.find('#');
    // The query is read only when '?' comes before '#'. For "?a=1#t=30" the query is "a=1" and the
    // fragment is "t=30".
    if (after.front() == '?')
      query = after.substr(1, hash == std::string_view::npos ? hash : hash - 1);
    if (hash != std::string_view::npos) fragment = after.substr(hash + 1);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Trailing slashes are already gone, so "/" and paths that climb with ".." name nothing.
  if (path.empty() || path == "/" || path.find("/../") != std::string::npos ||
      path.ends_with("/.."))
    return std::unexpected(link_error("This link does not name a track, playlist or person."));

  const std::string base = service ? std::string("https://soundcloud.com") : std::string(web);
  ServiceLink link{.url = base + path};
  if (auto in = parameter(query, "in"); in && !in->empty()) {
    std::string in_path = *in;
    while (!in_path.empty() && in_path.front() == '/') in_path.erase(in_path.begin());
    // Leading slashes are stripped and text with a space, '?' or '#' is dropped, so "in" can only
    // add a path under `base`.
    if (!in_path.empty() && in_path.find_first_of(" ?#") == std::string::npos)
      link.inUrl = base + "/" + in_path;
  }
  // An unparseable "t" still sets a start, at 0.
  if (auto t = parameter(fragment, "t")) link.startMs = moment_ms(*t).value_or(0);
  return link;
}

}  // namespace tolvena
