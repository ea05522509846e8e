#include "trackwire/client/discovery.hpp"

#include <re2/re2.h>

namespace trackwire {
namespace {

// `src="<asset origin>/assets/<anything on the line>.js"`. The run stops at a
// quote so that two script tags on one line give two URLs, not one that
// swallows the markup between them.
std::string locator_pattern(const std::string& asset_origin) {
  return "src=\"(" + RE2::QuoteMeta(asset_origin + "/assets/") + "[^\"\\r\\n]*\\.js)\"";
}

const RE2& id_extractor() {
  static const RE2 re(R"re(client_id:"([^"]+)")re");
  return re;
}

}  // namespace

std::vector<std::string> bundle_urls(std::string_view page, const std::string& asset_origin) {
  std::vector<std::string> urls;
  RE2 locator(locator_pattern(asset_origin));
  if (!locator.ok()) return urls;
  re2::StringPiece input(page.data(), page.size());
  std::string url;
  while (RE2::FindAndConsume(&input, locator, &url)) urls.push_back(url);
  return urls;
}

std::string client_id_in(std::string_view script) {
  std::string id;
  if (RE2::PartialMatch(re2::StringPiece(script.data(), script.size()), id_extractor(), &id))
    return id;
  return {};
}

boost::asio::awaitable<tolvena::Result<std::string>> generate_client_id_with(
    http::BaseHttpClient& adapter, const Hosts& hosts, http::StringMap headers) {
  auto page = co_await adapter.get(hosts.web_origin, headers, {});
  if (!page) co_return std::unexpected(std::move(page.error()).wrap("http error"));
  RE2 locator(locator_pattern(hosts.asset_origin));
  if (!locator.ok() || !id_extractor().ok()) {
    co_return std::unexpected(client_id_generation_failed());
  }
  for (const auto& url : bundle_urls(*page, hosts.asset_origin)) {
    auto script = co_await adapter.get(url, headers, {});
    if (!script) co_return std::unexpected(std::move(script.error()).wrap("http error"));
    if (auto id = client_id_in(*script); !id.empty()) co_return id;
  }
  co_return std::unexpected(client_id_generation_failed());
}

}  // namespace trackwire
