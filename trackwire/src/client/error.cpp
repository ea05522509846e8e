#include "trackwire/client/error.hpp"

#include <fmt/format.h>

#include "tolvena/http_status.hpp"

namespace trackwire {

using tolvena::Error;
using tolvena::ErrorKind;

Error request_failure(std::string message, ErrorKind kind) {
  return Error(fmt::format("request: {}", message), kind);
}

std::string status_text(long status, std::string reason) {
  if (reason.empty()) reason = tolvena::reason_phrase(status);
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

}  // namespace trackwire
