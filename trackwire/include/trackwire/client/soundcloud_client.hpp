#pragma once
// The request layer for the service's read API: a desktop-browser user agent,
// the OAuth authorisation, the public client id on every request, and the
// adapter's delay and retry rules.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "trackwire/client/error.hpp"
#include "trackwire/hosts.hpp"
#include "trackwire/http/base_http_client.hpp"

namespace trackwire {

namespace asio = boost::asio;
using http::StringMap;

// A token as stored, reduced to the bare token: "OAuth <token>" gives what
// follows the last space.
std::string bare_oauth_token(std::string token);

class SoundCloudClient {
 public:
  // Builds a client on `adapter`; without a client id, discovers one through
  // the same adapter first.
  static asio::awaitable<ClientResult<SoundCloudClient>> with_http_client(
      std::shared_ptr<http::BaseHttpClient> adapter, std::optional<std::string> client_id,
      Hosts hosts);

  // Installs a token; "OAuth <token>" is reduced to the bare token. Nothing clears it.
  void set_auth_token(std::optional<std::string> token);

  std::string get_url(std::string_view path) const;
  StringMap get_headers() const;
  // `params` with the client id: `client_id` when given, else this client's own.
  StringMap get_params(StringMap params, const std::optional<std::string>& client_id = {}) const;
  // GET on the API: the decoded body, or variant `http` with the transport
  // error. `client_id` replaces this client's own for this request.
  asio::awaitable<ClientResult<std::string>> api_get(
      std::string path, StringMap query, std::optional<std::string> client_id = {}) const;

  const std::string& client_id() const { return client_id_; }
  const std::optional<std::string>& token() const { return token_; }
  const Hosts& hosts() const { return hosts_; }

 private:
  SoundCloudClient(std::shared_ptr<http::BaseHttpClient> adapter, std::string client_id,
                   Hosts hosts)
      : adapter_(std::move(adapter)), client_id_(std::move(client_id)), hosts_(std::move(hosts)) {}

  std::shared_ptr<http::BaseHttpClient> adapter_;
  std::string client_id_;
  Hosts hosts_;
  std::optional<std::string> token_;
  std::optional<std::string> authorization_;
};

}  // namespace trackwire
