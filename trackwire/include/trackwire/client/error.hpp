#pragma once
// The request layer's errors. `TransportError` is what the HTTP adapter
// reports; `ClientError` is what the request layer and the wire readers report.
// Both keep the HTTP status where there is one, so callers can act on it.

#include <optional>
#include <string>
#include <variant>

#include "tolvena/error.hpp"

namespace trackwire {

// A transport failure ("request: {}") or a response outside 2xx ("status code {}").
class TransportError {
 public:
  enum class Kind { request, status };

  // `failure` says why no answer came: `network`, `timeout` (none in time)
  // or `tls` (the server's certificate is not trusted).
  static TransportError request(std::string message,
                                tolvena::ErrorKind failure = tolvena::ErrorKind::network) {
    return TransportError(Kind::request, std::move(message), 0, failure);
  }
  // `reason` is the status line's phrase; when empty, the standard phrase is used.
  static TransportError status(long code, std::string reason = {});

  Kind kind() const { return kind_; }
  // The status code for a status failure, 0 otherwise.
  long status_code() const { return status_; }
  // Why a request failure got no answer; `status` for a status failure.
  tolvena::ErrorKind failure() const { return failure_; }
  std::string text() const;
  // This failure as the rest of the system carries it, its text after `context`.
  tolvena::Error to_error(std::string_view context = {}) const;

 private:
  TransportError(Kind kind, std::string message, long status, tolvena::ErrorKind failure)
      : kind_(kind), message_(std::move(message)), status_(status), failure_(failure) {}

  Kind kind_;
  std::string message_;  // transport text, or the reason phrase
  long status_;
  tolvena::ErrorKind failure_;
};

// The standard reason phrase of an HTTP status ("Not Found"), empty when unknown.
std::string reason_phrase(long status);

class ClientError {
 public:
  enum class Kind {
    client_id_generation_failed,
    invalid_id,  // the service knows no such id (it answered 404)
    http,
    json,
    json_at_path,
    custom,
  };

  static ClientError of(Kind kind) { return ClientError(kind, {}, {}); }
  static ClientError http(TransportError error) {
    return ClientError(Kind::http, {}, {}, std::move(error));
  }
  static ClientError json(std::string parser_message) {
    return ClientError(Kind::json, std::move(parser_message), {});
  }
  static ClientError json_at_path(std::string path, std::string message) {
    return ClientError(Kind::json_at_path, std::move(message), std::move(path));
  }
  static ClientError custom(std::string message) {
    return ClientError(Kind::custom, std::move(message), {});
  }

  Kind kind() const { return kind_; }
  // The transport error of an `http` error.
  const TransportError* transport() const { return transport_ ? &*transport_ : nullptr; }
  // The display text, e.g. "http error: status code 404 Not Found".
  std::string text() const;
  // The HTTP status behind this error, 0 when there is none.
  long status() const;
  // This error as the rest of the system carries it, its text after
  // `context` ("get_track: http error: ..."): the kind and status go along.
  tolvena::Error to_error(std::string_view context = {}) const;

 private:
  ClientError(Kind kind, std::string message, std::string path,
              std::optional<TransportError> transport = std::nullopt)
      : kind_(kind),
        message_(std::move(message)),
        path_(std::move(path)),
        transport_(std::move(transport)) {}

  Kind kind_;
  std::string message_;
  std::string path_;
  std::optional<TransportError> transport_;
};

template <class T>
using ClientResult = std::expected<T, ClientError>;

}  // namespace trackwire
