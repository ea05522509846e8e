// What the API origin's routes share: authorisation, limits and offsets, pages.

#include "api_common.hpp"

#include <fmt/format.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace json = boost::json;

// Checks the client id before anything else, even when no token is required; when `require_token`
// is false, a request without an Authorization header passes, but a header that is present is
// still checked and can refuse the request.
bool authorize(State& state, const httplib::Request& req, httplib::Response& res,
               bool require_token) {
  switch (state.credentials.check_client_id(req.get_param_value("client_id"))) {
    case ClientIdCheck::valid:
      break;
    case ClientIdCheck::missing:
      set_json_error(res, 401, "client_id is required");
      return false;
    case ClientIdCheck::retired:
      set_json_error(res, 401, "client_id is no longer valid");
      return false;
    case ClientIdCheck::unknown:
      set_json_error(res, 401, "unknown client_id");
      return false;
  }
  const auto header = req.get_header_value("Authorization");
  // When a token is required, an empty header still goes through `check_authorization`, so its
  // verdict picks the 401 message.
  if (header.empty() && !require_token) return true;
  switch (state.credentials.check_authorization(header, now_s())) {
    case TokenCheck::valid:
      return true;
    case TokenCheck::missing:
      set_json_error(res, 401, "authentication required");
      break;
    case TokenCheck::malformed:
      set_json_error(res, 401, "Authorization must be \"OAuth <token>\"");
      break;
    case TokenCheck::unknown:
      set_json_error(res, 401, "invalid oauth token");
      break;
    case TokenCheck::expired:
      set_json_error(res, 401, "oauth token expired");
      break;
  }
  // Every refusal has already written its 401 body above, so callers only need to stop on false.
  return false;
}

std::optional<std::size_t> limit_of(const httplib::Request& req, httplib::Response& res,
                                    std::size_t fallback, std::size_t max) {
  // An absent "limit" returns the fallback unchecked, so callers choose defaults that fit within
  // `max`.
  if (!req.has_param("limit")) return fallback;
  const auto text = req.get_param_value("limit");
  const auto n = parse_u64(text);
  // Zero is refused along with any text `parse_u64` rejects; both answer 400 quoting the raw text.
  if (!n || *n == 0) {
    set_json_error(res, 400, fmt::format("invalid limit \"{}\"", text));
    return std::nullopt;
  }
  // Too large is capped, not refused: limit=500 with the default maximum gives 200.
  return std::min<std::size_t>(*n, max);
}

std::optional<std::size_t> numeric_offset(const httplib::Request& req, httplib::Response& res) {
  // Unlike the limit, an offset of 0 is accepted, and there is no upper bound.
  if (!req.has_param("offset")) return 0;
  const auto text = req.get_param_value("offset");
  const auto n = parse_u64(text);
  if (!n) {
    set_json_error(res, 400, fmt::format("invalid offset \"{}\"", text));
    return std::nullopt;
  }
  return static_cast<std::size_t>(*n);
}

std::optional<std::pair<std::size_t, std::size_t>> numeric_window(State& state,
                                                                  const httplib::Request& req,
                                                                  httplib::Response& res) {
  // Checks run in this order (token, then limit with default 10, then offset), and the first
  // failure has already written the response.
  if (!authorize(state, req, res, true)) return std::nullopt;
  const auto limit = limit_of(req, res, 10);
  if (!limit) return std::nullopt;
  const auto offset = numeric_offset(req, res);
  if (!offset) return std::nullopt;
  return std::pair{*limit, *offset};
}

// Ids must fit a signed 64-bit value: "9223372036854775808" is one above INT64_MAX and gives
// nullopt, as does any text `parse_u64` rejects.
std::optional<std::int64_t> id_of(const std::string& text) {
  const auto n = parse_u64(text);
  if (!n || *n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(*n);
}

// "next_href" is null when `next_href` is empty, and "query_urn" is always null.
json::value page_body(json::array collection, const std::optional<std::string>& next_href) {
  return json::object{{"collection", std::move(collection)},
                      {"next_href", next_href ? json::value(*next_href) : json::value(nullptr)},
                      {"query_urn", nullptr}};
}

}  // namespace tolvena::standin
