#include "trackwire/client/error.hpp"

#include <fmt/format.h>

namespace trackwire {

TransportError TransportError::status(long code, std::string reason) {
  if (reason.empty()) reason = reason_phrase(code);
  return TransportError(Kind::status, std::move(reason), code, tolvena::ErrorKind::status);
}

std::string TransportError::text() const {
  if (kind_ == Kind::request) return fmt::format("request: {}", message_);
  if (message_.empty()) return fmt::format("status code {}", status_);
  return fmt::format("status code {} {}", status_, message_);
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

namespace {

std::string in_context(std::string_view context, std::string text) {
  return context.empty() ? text : fmt::format("{}: {}", context, text);
}

}  // namespace

tolvena::Error TransportError::to_error(std::string_view context) const {
  using tolvena::ErrorKind;
  auto message = in_context(context, text());
  if (kind_ == Kind::status) return tolvena::Error::http_status(std::move(message), status_);
  return tolvena::Error(std::move(message), failure_);
}

long ClientError::status() const {
  if (kind_ == Kind::invalid_id) return 404;
  return transport_ ? transport_->status_code() : 0;
}

tolvena::Error ClientError::to_error(std::string_view context) const {
  if (kind_ == Kind::http && transport_)
    return transport_->to_error(in_context(context, "http error"));
  auto message = in_context(context, text());
  switch (kind_) {
    case Kind::http:
      break;
    case Kind::invalid_id:
      return tolvena::Error::http_status(std::move(message), 404);
    case Kind::json:
    case Kind::json_at_path:
      return tolvena::Error(std::move(message), tolvena::ErrorKind::parse);
    case Kind::client_id_generation_failed:
      // The service's web page no longer reads the way discovery expects.
      return tolvena::Error(std::move(message), tolvena::ErrorKind::parse);
    case Kind::custom:
      break;
  }
  return tolvena::Error(std::move(message));
}

std::string ClientError::text() const {
  switch (kind_) {
    case Kind::client_id_generation_failed:
      return "client id generation failed";
    case Kind::invalid_id:
      return "invalid id";
    case Kind::http:
      return fmt::format("http error: {}", transport_ ? transport_->text() : "");
    case Kind::json:
      return fmt::format("json parse error: {}", message_);
    case Kind::json_at_path:
      return fmt::format("json parse error at `{}`: {}", path_, message_);
    case Kind::custom:
      return fmt::format("custom error: {}", message_);
  }
  return "unknown error";
}

}  // namespace trackwire
