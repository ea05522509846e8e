#pragma once
// The one holder of the signed-in user's token. It adds the Authorization
// header to requests for the API's origin only, so that the token never
// reaches another host (media, artwork, the web page). Shared by the read
// client and the browser session's calls; safe to use from any thread.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "trackwire/http/base_http_client.hpp"
#include "trackwire/http/types.hpp"

namespace trackwire {

// A token as stored, reduced to the bare token: "OAuth <token>" gives what
// follows the last space.
std::string bare_oauth_token(std::string token);

class Authorization {
 public:
  // `api_origin` as in `Hosts::api_base` ("https://api-v2.soundcloud.com").
  explicit Authorization(std::string_view api_origin);

  // Holds `token` ("OAuth <token>" is kept bare), or nothing when signed out.
  void set(std::optional<std::string> token);
  bool signed_in() const;

  // Adds "Authorization: OAuth <token>" when a token is held and `url` is on
  // the API's origin; leaves `headers` alone otherwise.
  void add_to(std::string_view url, http::HeaderList& headers) const;
  void add_to(std::string_view url, http::StringMap& headers) const;

 private:
  std::optional<std::string> header_for(std::string_view url) const;

  std::string api_origin_;
  mutable std::mutex mutex_;
  std::optional<std::string> header_;  // "OAuth <token>"
};

}  // namespace trackwire
