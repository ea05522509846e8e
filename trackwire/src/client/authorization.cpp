#include "trackwire/client/authorization.hpp"

#include <boost/url/parse.hpp>

#include "tolvena/ascii.hpp"

namespace trackwire {
namespace {

namespace ascii = tolvena::ascii;

// "scheme://host[:port]" lower-cased, the scheme's default port left out;
// empty for anything but an absolute http(s) address.
std::string origin_of(std::string_view url) {
  auto parsed = boost::urls::parse_absolute_uri(url);
  if (!parsed || !parsed->has_authority() || parsed->host().empty()) return {};
  const std::string scheme = ascii::lower(std::string(parsed->scheme()));
  if (scheme != "http" && scheme != "https") return {};
  std::string out = scheme + "://" + ascii::lower(std::string(parsed->encoded_host()));
  const std::string port(parsed->port());
  const bool default_port =
      port.empty() || (scheme == "https" && port == "443") || (scheme == "http" && port == "80");
  if (!default_port) out += ":" + port;
  return out;
}

}  // namespace

std::string bare_oauth_token(std::string token) {
  if (token.size() > 4 && token.starts_with("OAuth")) {
    auto space = token.rfind(' ');
    if (space != std::string::npos) token = token.substr(space + 1);
  }
  return token;
}

Authorization::Authorization(std::string_view api_origin) : api_origin_(origin_of(api_origin)) {}

void Authorization::set(std::optional<std::string> token) {
  std::optional<std::string> header;
  if (token) header = "OAuth " + bare_oauth_token(std::move(*token));
  std::lock_guard lock(mutex_);
  header_ = std::move(header);
}

bool Authorization::signed_in() const {
  std::lock_guard lock(mutex_);
  return header_.has_value();
}

std::optional<std::string> Authorization::header_for(std::string_view url) const {
  if (api_origin_.empty() || origin_of(url) != api_origin_) return std::nullopt;
  std::lock_guard lock(mutex_);
  return header_;
}

void Authorization::add_to(std::string_view url, http::HeaderList& headers) const {
  if (auto header = header_for(url)) headers.emplace_back("Authorization", std::move(*header));
}

void Authorization::add_to(std::string_view url, http::StringMap& headers) const {
  if (auto header = header_for(url)) headers["Authorization"] = std::move(*header);
}

}  // namespace trackwire
