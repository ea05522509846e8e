#pragma once
// The request layer for the service's read API: a desktop-browser user agent,
// the signed-in user's authorisation (from the shared holder), the public
// client id on every request, and the adapter's delay and retry rules.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "trackwire/client/authorization.hpp"
#include "trackwire/client/error.hpp"
#include "trackwire/hosts.hpp"
#include "trackwire/http/base_http_client.hpp"

namespace trackwire {

namespace asio = boost::asio;
using http::StringMap;

class SoundCloudClient {
 public:
  // Builds a client on `adapter`; without a client id, discovers one through
  // the same adapter first. Requests carry the token `authorization` holds.
  static asio::awaitable<tolvena::Result<SoundCloudClient>> with_http_client(
      std::shared_ptr<http::BaseHttpClient> adapter, std::optional<std::string> client_id,
      Hosts hosts, std::shared_ptr<const Authorization> authorization);

  std::string get_url(std::string_view path) const;
  // The headers of a request to `url`.
  StringMap get_headers(std::string_view url) const;
  // `params` with the client id: `client_id` when given, else this client's own.
  StringMap get_params(StringMap params, const std::optional<std::string>& client_id = {}) const;
  // GET on the API: the decoded body, or variant `http` with the transport
  // error. `client_id` replaces this client's own for this request.
  asio::awaitable<tolvena::Result<std::string>> api_get(
      std::string path, StringMap query, std::optional<std::string> client_id = {}) const;

  const std::string& client_id() const { return client_id_; }
  const Hosts& hosts() const { return hosts_; }

 private:
  SoundCloudClient(std::shared_ptr<http::BaseHttpClient> adapter, std::string client_id,
                   Hosts hosts, std::shared_ptr<const Authorization> authorization)
      : adapter_(std::move(adapter)),
        client_id_(std::move(client_id)),
        hosts_(std::move(hosts)),
        authorization_(std::move(authorization)) {}

  std::shared_ptr<http::BaseHttpClient> adapter_;
  std::string client_id_;
  Hosts hosts_;
  std::shared_ptr<const Authorization> authorization_;
};

}  // namespace trackwire
