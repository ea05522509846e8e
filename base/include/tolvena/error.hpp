#pragma once
// Errors as chains of messages: each step wraps the error below it under a
// short message that names the step. `what()` is the outermost message; the
// chain joins every message with ": ".

#include <fmt/core.h>

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace tolvena {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, Error cause)
      : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

  // The outermost message only.
  const std::string& what() const { return message_; }
  // The wrapped error, if any.
  const Error* cause() const { return cause_.get(); }
  // Every message from the outermost to the root cause, joined by ": ".
  std::string chain() const;

  // Wraps this error under a new outer message.
  Error wrap(std::string message) const& { return Error(std::move(message), *this); }
  Error wrap(std::string message) && { return Error(std::move(message), std::move(*this)); }

  friend bool operator==(const Error& a, const Error& b) { return a.chain() == b.chain(); }

 private:
  std::string message_;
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
