#include "trackwire/client/soundcloud_client.hpp"

#include "tolvena/user_agent.hpp"
#include "trackwire/client/discovery.hpp"

namespace trackwire {

asio::awaitable<tolvena::Result<SoundCloudClient>> SoundCloudClient::with_http_client(
    std::shared_ptr<http::BaseHttpClient> adapter, std::optional<std::string> client_id,
    Hosts hosts, std::shared_ptr<const Authorization> authorization) {
  if (!client_id) {
    auto found = co_await generate_client_id_with(*adapter, hosts);
    if (!found) co_return std::unexpected(found.error());
    client_id = std::move(*found);
  }
  co_return SoundCloudClient(std::move(adapter), std::move(*client_id), std::move(hosts),
                             std::move(authorization));
}

std::string SoundCloudClient::get_url(std::string_view path) const {
  if (path.empty() || path.front() != '/') return hosts_.api_base + "/" + std::string(path);
  return hosts_.api_base + std::string(path);
}

StringMap SoundCloudClient::get_headers(std::string_view url) const {
  StringMap headers{{"User-Agent", tolvena::kBrowserUserAgent}};
  if (authorization_) authorization_->add_to(url, headers);
  return headers;
}

StringMap SoundCloudClient::get_params(StringMap params,
                                       const std::optional<std::string>& client_id) const {
  params["client_id"] = client_id ? *client_id : client_id_;
  return params;
}

asio::awaitable<tolvena::Result<std::string>> SoundCloudClient::api_get(
    std::string path, StringMap query, std::optional<std::string> client_id) const {
  auto url = get_url(path);
  auto headers = get_headers(url);
  auto body = co_await adapter_->get(std::move(url), std::move(headers),
                                     get_params(std::move(query), client_id));
  if (!body) co_return std::unexpected(std::move(body.error()).wrap("http error"));
  co_return std::move(*body);
}

}  // namespace trackwire
