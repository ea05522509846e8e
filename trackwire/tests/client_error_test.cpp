#include <gtest/gtest.h>

#include "trackwire/client/error.hpp"

namespace trackwire {
namespace {

TEST(ClientErrorTest, DisplayTexts) {
  using K = ClientError::Kind;
  struct Row {
    ClientError error;
    const char* text;
  };
  const Row rows[] = {
      {ClientError::of(K::client_id_generation_failed), "client id generation failed"},
      {ClientError::of(K::invalid_id), "invalid id"},
      {ClientError::http(TransportError::status(404)), "http error: status code 404 Not Found"},
      {ClientError::http(TransportError::status(429)),
       "http error: status code 429 Too Many Requests"},
      {ClientError::http(TransportError::status(599)), "http error: status code 599"},
      {ClientError::http(TransportError::request("Timeout was reached")),
       "http error: request: Timeout was reached"},
      {ClientError::json("expected value at line 1 column 1"),
       "json parse error: expected value at line 1 column 1"},
      {ClientError::json_at_path("collection[3].track.id", "invalid type"),
       "json parse error at `collection[3].track.id`: invalid type"},
      {ClientError::custom("Unknown type: album"), "custom error: Unknown type: album"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.error.text(), row.text);
}

TEST(ClientErrorTest, HttpErrorKeepsTheStatus) {
  auto e = ClientError::http(TransportError::status(403, "Forbidden"));
  ASSERT_NE(e.transport(), nullptr);
  EXPECT_EQ(e.transport()->status_code(), 403);
  EXPECT_EQ(ClientError::custom("x").transport(), nullptr);
}

// What callers decide on travels with the text, whatever digits the text holds.
TEST(ClientErrorTest, TheSystemErrorKeepsKindAndStatus) {
  using tolvena::ErrorKind;
  struct Row {
    ClientError error;
    ErrorKind kind;
    long status;
  };
  const Row rows[] = {
      {ClientError::http(TransportError::status(401)), ErrorKind::status, 401},
      {ClientError::of(ClientError::Kind::invalid_id), ErrorKind::status, 404},
      {ClientError::http(
           TransportError::request("Operation timed out after 10403 ms", ErrorKind::timeout)),
       ErrorKind::timeout, 0},
      {ClientError::http(TransportError::request(
           "SSL certificate problem: unable to get local issuer certificate", ErrorKind::tls)),
       ErrorKind::tls, 0},
      {ClientError::http(TransportError::request("Could not connect to 10.0.4.4")),
       ErrorKind::network, 0},
      {ClientError::json("expected value"), ErrorKind::parse, 0},
      {ClientError::of(ClientError::Kind::client_id_generation_failed), ErrorKind::parse, 0},
  };
  for (const auto& row : rows) {
    const auto e = row.error.to_error("get_track 404");
    EXPECT_EQ(e.chain(), "get_track 404: " + row.error.text());
    EXPECT_EQ(e.kind(), row.kind) << e.chain();
    EXPECT_EQ(e.status(), row.status) << e.chain();
  }
}

}  // namespace
}  // namespace trackwire
