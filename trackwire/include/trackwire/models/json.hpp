#pragma once
// Parsing the service's answers into Boost.JSON values, with error texts that
// say where the text went wrong ("syntax error at line 3 column 17").

#include <boost/json/value.hpp>
#include <string_view>

#include "tolvena/error.hpp"

namespace trackwire {

// Parses a whole body. The value allocates from a monotonic resource that it
// shares: read what you need out of it and drop it, rather than keeping parts.
// Errors carry the parser's text with the line and column where it stopped.
tolvena::Result<boost::json::value> parse_json(std::string_view body);

}  // namespace trackwire
