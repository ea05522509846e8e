#include "trackwire/json/document.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>

#include "tolvena/text_position.hpp"
#include "trackwire/client/error.hpp"
#include "trackwire/json/locate.hpp"
#include "trackwire/models/json.hpp"

namespace trackwire::json {
namespace {

boost::json::parse_options parse_options() {
  boost::json::parse_options opts;
  // The service nests about ten levels deep; the limit keeps hostile input
  // from building a deep tree.
  opts.max_depth = 64;
  return opts;
}

std::string positioned(std::string message, std::string_view body, const Path& path) {
  if (!body.empty()) {
    if (const auto end = value_end(body, path)) message += tolvena::position_suffix(body, *end);
  }
  return message;
}

}  // namespace

// The tree takes about as many bytes as the text; starting there needs one
// or two blocks per page.
std::size_t first_block_size(std::string_view body) {
  return std::max<std::size_t>(body.size(), 1024);
}

std::expected<boost::json::value, SyntaxFailure> parse_body(std::string_view body,
                                                            boost::json::storage_ptr storage) {
  // One parser per thread keeps its working stack warm between bodies.
  thread_local boost::json::parser parser(boost::json::storage_ptr(), parse_options());
  parser.reset(std::move(storage));
  boost::json::error_code ec;
  std::size_t consumed = 0;
  try {
    consumed = parser.write(body.data(), body.size(), ec);
  } catch (...) {
    parser.reset();  // let go of `storage` before it goes away
    throw;
  }
  if (ec) {
    SyntaxFailure failure{consumed, ec.message()};
    parser.reset();
    return std::unexpected(std::move(failure));
  }
  return parser.release();
}

std::string syntax_message(std::string_view body, const SyntaxFailure& failure) {
  return failure.message + tolvena::position_suffix(body, failure.offset);
}

std::string failure_message(const ReadFailure& failure, std::string_view body) {
  if (failure.shape) return failure.message;
  return positioned(failure.message, body, failure.path);
}

std::string failure_text(const ReadFailure& failure, std::string_view body) {
  std::string message = failure_message(failure, body);
  if (failure.shape || failure.path.empty()) return message;
  return render_path(failure.path) + ": " + message;
}

tolvena::Error read_error(ReadFailure failure, std::string_view body, std::string_view prefix) {
  if (failure.shape) return shape_failure(std::move(failure.message));
  std::string message = positioned(std::move(failure.message), body, failure.path);
  std::string path = render_path(failure.path);
  if (!prefix.empty()) {
    if (failure.path.empty())
      path = std::string(prefix);
    else if (path.front() == '[')
      path = std::string(prefix) + path;
    else
      path = std::string(prefix) + "." + path;
  }
  return json_failure_at(std::move(path), std::move(message));
}

}  // namespace trackwire::json

namespace trackwire {

tolvena::Result<boost::json::value> parse_json(std::string_view body) {
  // The value keeps its resource alive, so it is shared here.
  auto doc =
      json::parse_body(body, boost::json::make_shared_resource<boost::json::monotonic_resource>(
                                 json::first_block_size(body)));
  if (!doc) return std::unexpected(tolvena::Error(json::syntax_message(body, doc.error())));
  return std::move(*doc);
}

tolvena::Result<JsonDocument> parse_document(std::string_view body) {
  auto resource = std::make_unique<boost::json::monotonic_resource>(json::first_block_size(body));
  auto doc = json::parse_body(body, resource.get());
  if (!doc) return std::unexpected(tolvena::Error(json::syntax_message(body, doc.error())));
  return JsonDocument(std::move(resource), std::move(*doc));
}

}  // namespace trackwire
