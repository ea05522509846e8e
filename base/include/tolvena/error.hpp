#pragma once
// Errors as chains of messages: each step wraps the error below it under a
// short message that names the step. `what()` is the outermost message; the
// chain joins every message with ": ". Beside the text, an error keeps what a
// caller decides on (its kind and the HTTP status the request layer saw), and
// a wrap keeps both, so the outermost error answers for the root cause.

#include <fmt/core.h>

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace tolvena {

enum class ErrorKind {
  other,       // nothing a caller tells apart
  network,     // no answer: refused, reset, a broken transfer
  tls,         // the server's certificate is not trusted
  timeout,     // no answer in time
  status,      // an answer outside 2xx; `status()` has its code
  parse,       // an answer that does not read
  signed_out,  // the request needs a signed-in user and there is none
  drm,         // the track is offered only encrypted
  blocked,     // the track is not offered in the listener's country
  no_stream,   // no format this player can play
};

class Error {
 public:
  explicit Error(std::string message, ErrorKind kind = ErrorKind::other, long status = 0)
      : message_(std::move(message)), kind_(kind), status_(status) {}
  Error(std::string message, Error cause)
      : message_(std::move(message)),
        kind_(cause.kind_),
        status_(cause.status_),
        cause_(std::make_shared<const Error>(std::move(cause))) {}

  // An HTTP status failure, as the request layer saw it.
  static Error http_status(std::string message, long status) {
    return Error(std::move(message), ErrorKind::status, status);
  }

  // The outermost message only.
  const std::string& what() const { return message_; }
  // The wrapped error, if any.
  const Error* cause() const { return cause_.get(); }
  ErrorKind kind() const { return kind_; }
  // The HTTP status of a `status` error, 0 otherwise.
  long status() const { return status_; }
  // Every message from the outermost to the root cause, joined by ": ".
  std::string chain() const;

  // Wraps this error under a new outer message.
  Error wrap(std::string message) const& { return Error(std::move(message), *this); }
  Error wrap(std::string message) && { return Error(std::move(message), std::move(*this)); }

  friend bool operator==(const Error& a, const Error& b) { return a.chain() == b.chain(); }

 private:
  std::string message_;
  ErrorKind kind_;
  long status_;
  std::shared_ptr<const Error> cause_;  // shared so that copies stay cheap
};

template <class T>
using Result = std::expected<T, Error>;

// Shorthand for `std::unexpected(Error(fmt::format(...)))`.
template <class... Args>
std::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected(Error(fmt::format(format, std::forward<Args>(args)...)));
}

}  // namespace tolvena
