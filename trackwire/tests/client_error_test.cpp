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
      {ClientError::of(K::auth_required), "authentication required using oauth token"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.error.text(), row.text);
}

TEST(ClientErrorTest, HttpErrorKeepsTheStatus) {
  auto e = ClientError::http(TransportError::status(403, "Forbidden"));
  ASSERT_NE(e.transport(), nullptr);
  EXPECT_EQ(e.transport()->status_code(), 403);
  EXPECT_EQ(ClientError::custom("x").transport(), nullptr);
}

}  // namespace
}  // namespace trackwire
