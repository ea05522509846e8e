#pragma once
// Finds the service's public client id: loads the web origin's home page,
// follows its script bundles on the asset origin in page order, and takes the
// id from the first bundle that carries one.

#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "trackwire/client/error.hpp"
#include "trackwire/hosts.hpp"
#include "trackwire/http/base_http_client.hpp"

namespace trackwire {

// `headers` go with every request (a browser's user agent, say).
boost::asio::awaitable<tolvena::Result<std::string>> generate_client_id_with(
    http::BaseHttpClient& adapter, const Hosts& hosts, http::StringMap headers = {});

// The script bundle URLs on the asset origin that `page` references, in page order.
std::vector<std::string> bundle_urls(std::string_view page, const std::string& asset_origin);

// The first client id in a script bundle, or empty.
std::string client_id_in(std::string_view script);

}  // namespace trackwire
