#pragma once
// Internal: what the API origin's routes share: authorisation, limits and
// offsets, and the page shape. Only the API's own sources include it.

#include <boost/json/array.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "state.hpp"

namespace tolvena::standin {

inline constexpr std::size_t kMaxLimit = 200;

// Checks the client id and, when asked, the token; answers 401 itself on failure.
bool authorize(State& state, const httplib::Request& req, httplib::Response& res,
               bool require_token);

// "limit": absent gives the default; above the maximum it is capped, as the
// service does; 0 or other text answers 400.
std::optional<std::size_t> limit_of(const httplib::Request& req, httplib::Response& res,
                                    std::size_t fallback, std::size_t max = kMaxLimit);

// "offset" as a whole number (0 when absent); other text answers 400.
std::optional<std::size_t> numeric_offset(const httplib::Request& req, httplib::Response& res);

// Authorises a request paged by a numeric offset and reads its limit and offset;
// answers the refusal itself when one of them is wrong.
std::optional<std::pair<std::size_t, std::size_t>> numeric_window(State& state,
                                                                  const httplib::Request& req,
                                                                  httplib::Response& res);

std::optional<std::int64_t> id_of(const std::string& text);

// `{"collection", "next_href", "query_urn": null}`.
boost::json::value page_body(boost::json::array collection,
                             const std::optional<std::string>& next_href);

// The routes of users' pages, following and links ("api_people.cpp").
void register_api_people(httplib::Server& server, State& state);
// The signed-in user's playlist writes ("api_playlists.cpp").
void register_api_playlists(httplib::Server& server, State& state);

}  // namespace tolvena::standin
