#include "trackwire/client/soundcloud_client.hpp"

#include "tolvena/user_agent.hpp"
#include "trackwire/client/discovery.hpp"

namespace trackwire {

asio::awaitable<ClientResult<SoundCloudClient>> SoundCloudClient::with_http_client(
    std::shared_ptr<http::BaseHttpClient> adapter, std::optional<std::string> client_id,
    Hosts hosts) {
  if (!client_id) {
    auto found = co_await generate_client_id_with(*adapter, hosts);
    if (!found) co_return std::unexpected(found.error());
    client_id = std::move(*found);
  }
  co_return SoundCloudClient(std::move(adapter), std::move(*client_id), std::move(hosts));
}

std::string bare_oauth_token(std::string token) {
  if (token.size() > 4 && token.starts_with("OAuth")) {
    auto space = token.rfind(' ');
    if (space != std::string::npos) token = token.substr(space + 1);
  }
  return token;
}

void SoundCloudClient::set_auth_token(std::optional<std::string> token) {
  if (!token) {
    token_.reset();
    authorization_.reset();
    return;
  }
  std::string bare = bare_oauth_token(std::move(*token));
  authorization_ = "OAuth " + bare;
  token_ = std::move(bare);
}

std::string SoundCloudClient::get_url(std::string_view path) const {
  if (path.empty() || path.front() != '/') return hosts_.api_base + "/" + std::string(path);
  return hosts_.api_base + std::string(path);
}

StringMap SoundCloudClient::get_headers() const {
  StringMap headers{{"User-Agent", tolvena::kBrowserUserAgent}};
  if (authorization_) headers["Authorization"] = *authorization_;
  return headers;
}

StringMap SoundCloudClient::get_params(StringMap params,
                                       const std::optional<std::string>& client_id) const {
  params["client_id"] = client_id ? *client_id : client_id_;
  return params;
}

asio::awaitable<ClientResult<std::string>> SoundCloudClient::api_get(
    std::string path, StringMap query, std::optional<std::string> client_id) const {
  auto body =
      co_await adapter_->get(get_url(path), get_headers(), get_params(std::move(query), client_id));
  if (!body) co_return std::unexpected(ClientError::http(std::move(body.error())));
  co_return std::move(*body);
}

}  // namespace trackwire
