#pragma once
// The request layer's failures, as `tolvena::Error`s with their kind and HTTP
// status. The texts name the layer that failed ("request: ...", "status code
// 404 Not Found", "json parse error at `path`: ..."); callers wrap them under
// the step that asked ("get_track: http error: status code 404 Not Found").

#include <string>

#include "tolvena/error.hpp"

namespace trackwire {

// No answer came: "request: {message}". `kind` says why: `network`,
// `timeout` (none in time) or `tls` (the server's certificate is not trusted).
tolvena::Error request_failure(std::string message,
                               tolvena::ErrorKind kind = tolvena::ErrorKind::network);

// An answer outside 2xx: "status code 404 Not Found", kind `status`. An empty
// `reason` (the status line's phrase) takes the standard phrase.
tolvena::Error status_failure(long status, std::string reason = {});

// "404 Not Found": the status and its phrase (the standard one when `reason`
// is empty), or the bare number when no phrase is known.
std::string status_text(long status, std::string reason = {});

// A body that does not parse: "json parse error: {message}", kind `parse`.
tolvena::Error json_failure(std::string message);

// A value that does not read: "json parse error at `{path}`: {message}", kind `parse`.
tolvena::Error json_failure_at(std::string path, std::string message);

// A body that parses but is not the document asked for: "custom error: {message}".
tolvena::Error shape_failure(std::string message);

// The service knows no such id (it answered 404): "invalid id", status 404.
tolvena::Error invalid_id();

// The service's web page no longer reads the way discovery expects.
tolvena::Error client_id_generation_failed();

}  // namespace trackwire
