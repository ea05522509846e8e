#include "trackwire/client/error.hpp"

#include <fmt/format.h>

namespace trackwire {

using tolvena::Error;
using tolvena::ErrorKind;

Error request_failure(std::string message, ErrorKind kind) {
  return Error(fmt::format("request: {}", message), kind);
}

std::string status_text(long status, std::string reason) {
  if (reason.empty()) reason = reason_phrase(status);
  if (reason.empty()) return fmt::format("{}", status);
  return fmt::format("{} {}", status, reason);
}

Error status_failure(long status, std::string reason) {
  return Error::http_status(fmt::format("status code {}", status_text(status, std::move(reason))),
                            status);
}

Error json_failure(std::string message) {
  return Error(fmt::format("json parse error: {}", message), ErrorKind::parse);
}

Error json_failure_at(std::string path, std::string message) {
  return Error(fmt::format("json parse error at `{}`: {}", path, message), ErrorKind::parse);
}

Error shape_failure(std::string message) {
  return Error(fmt::format("custom error: {}", message));
}

Error invalid_id() {
  return Error::http_status("invalid id", 404);
}

Error client_id_generation_failed() {
  return Error("client id generation failed", ErrorKind::parse);
}

std::string reason_phrase(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 451:
      return "Unavailable For Legal Reasons";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return {};
  }
}

}  // namespace trackwire
