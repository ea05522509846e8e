/*
 * Checks the client's error builders: each one yields a tolvena::Error with a fixed chain text,
 * kind and HTTP status. Wrapping it with a context adds the context and ": " in front of the text
 * and must leave kind and status unchanged. status_text is checked separately, both with the
 * standard reason phrase and with its fallbacks.
 */
#include <gtest/gtest.h>

#include "trackwire/client/error.hpp"

namespace trackwire {
namespace {

using tolvena::Error;
using tolvena::ErrorKind;

// Each failure reads as the layer that failed and keeps what callers decide
// on, whatever digits its text holds; a wrap keeps both.
TEST(RequestFailureTest, FailuresKeepTextKindAndStatusThroughAWrap) {
  // One case: an error as built, the exact chain text it must give, and the kind and status that
  // callers branch on.
  struct Row {
    Error error;
    const char* text;
    ErrorKind kind;
    long status;
  };
  // The "Timeout was reached" row stays network because the kind comes from request_failure's
  // second argument, not from words in the text. Status 599 has no standard phrase, so only its
  // digits show, and a reason that is passed in replaces the standard one.
  const Row rows[] = {
      {client_id_generation_failed(), "client id generation failed", ErrorKind::parse, 0},
      {invalid_id(), "invalid id", ErrorKind::status, 404},
      {status_failure(404).wrap("http error"), "http error: status code 404 Not Found",
       ErrorKind::status, 404},
      {status_failure(429).wrap("http error"), "http error: status code 429 Too Many Requests",
       ErrorKind::status, 429},
      {status_failure(599).wrap("http error"), "http error: status code 599", ErrorKind::status,
       599},
      {status_failure(403, "Verboten"), "status code 403 Verboten", ErrorKind::status, 403},
      {request_failure("Timeout was reached").wrap("http error"),
       "http error: request: Timeout was reached", ErrorKind::network, 0},
      {request_failure("Operation timed out after 10403 ms", ErrorKind::timeout),
       "request: Operation timed out after 10403 ms", ErrorKind::timeout, 0},
      {request_failure("SSL certificate problem: unable to get local issuer certificate",
                       ErrorKind::tls),
       "request: SSL certificate problem: unable to get local issuer certificate", ErrorKind::tls,
       0},
      {json_failure("expected value at line 1 column 1"),
       "json parse error: expected value at line 1 column 1", ErrorKind::parse, 0},
      {json_failure_at("collection[3].track.id", "invalid type"),
       "json parse error at `collection[3].track.id`: invalid type", ErrorKind::parse, 0},
      {shape_failure("Unknown type: album"), "custom error: Unknown type: album", ErrorKind::other,
       0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.error.chain(), row.text);
    // The wrap context holds "404" on purpose, so rows whose status is 0 show that the status is
    // never read out of the text.
    const auto wrapped = row.error.wrap("get_track 404");
    EXPECT_EQ(wrapped.chain(), std::string("get_track 404: ") + row.text);
    EXPECT_EQ(wrapped.kind(), row.kind) << row.text;
    EXPECT_EQ(wrapped.status(), row.status) << row.text;
  }
}

// A phrase that is passed in wins over the standard one, and a code with no standard phrase gives
// the bare number.
TEST(RequestFailureTest, StatusTextUsesTheStandardPhraseWhenNoneWasSent) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(404, "Gone Fishing"), "404 Gone Fishing");
  EXPECT_EQ(status_text(599), "599");
}

}  // namespace
}  // namespace trackwire
