#pragma once
// The request layer's transport: a GET with a header map and a query map.

#include <boost/asio/awaitable.hpp>
#include <expected>
#include <map>
#include <string>

#include "trackwire/client/error.hpp"

namespace trackwire::http {

using StringMap = std::map<std::string, std::string>;

class BaseHttpClient {
 public:
  virtual ~BaseHttpClient() = default;
  // The decoded body of a 2xx answer, or the transport or status failure.
  virtual boost::asio::awaitable<tolvena::Result<std::string>> get(std::string url,
                                                                   StringMap headers,
                                                                   StringMap params) = 0;
};

}  // namespace trackwire::http
