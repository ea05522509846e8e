#include "trackwire/client/authorization.hpp"

#include <gtest/gtest.h>

namespace trackwire {
namespace {

std::optional<std::string> sent(const Authorization& authorization, std::string_view url) {
  http::HeaderList headers;
  authorization.add_to(url, headers);
  if (headers.empty()) return std::nullopt;
  EXPECT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers.front().first, "Authorization");
  return headers.front().second;
}

TEST(AuthorizationTest, KeepsTheBareToken) {
  struct Row {
    std::optional<std::string> given;
    std::optional<std::string> header;
  };
  const Row rows[] = {
      {"OAuth 2-abc", "OAuth 2-abc"}, {"2-abc", "OAuth 2-abc"},
      {"OAuth", "OAuth OAuth"},  // five characters, no space: kept whole
      {"OAuthx", "OAuth OAuthx"},     {"OAuth a b", "OAuth b"},  // what follows the last space
      {std::nullopt, std::nullopt},
  };
  Authorization authorization("https://api-v2.example.com");
  for (const auto& row : rows) {
    authorization.set(row.given);
    EXPECT_EQ(authorization.signed_in(), row.given.has_value());
    EXPECT_EQ(sent(authorization, "https://api-v2.example.com/me"), row.header);
  }
}

// The token goes to the API's origin and nowhere else: not to a look-alike
// host, another scheme or port, the web page, media or artwork hosts.
TEST(AuthorizationTest, OnlyTheApiOriginGetsTheToken) {
  struct Row {
    const char* url;
    bool gets_token;
  };
  const Row rows[] = {
      {"https://api-v2.example.com/tracks/1", true},
      {"https://API-V2.Example.com/me?x=1", true},
      {"https://api-v2.example.com:443/me", true},
      {"https://api-v2.example.com:8443/me", false},
      {"http://api-v2.example.com/me", false},
      {"https://api-v2.example.com.evil.test/me", false},
      {"https://evil.test/?https://api-v2.example.com/", false},
      {"https://example.com/", false},
      {"https://cf-media.example.com/stream.mp3", false},
      {"https://i1.example.com/artworks-1-t500x500.jpg", false},
      {"/me", false},
      {"", false},
  };
  Authorization authorization("https://api-v2.example.com");
  authorization.set("2-abc");
  for (const auto& row : rows) {
    EXPECT_EQ(sent(authorization, row.url).has_value(), row.gets_token) << row.url;
    http::StringMap map;
    authorization.add_to(row.url, map);
    EXPECT_EQ(map.contains("Authorization"), row.gets_token) << row.url;
  }
  // A loopback stand-in with a port is an origin of its own.
  Authorization local("https://127.0.0.1:4443");
  local.set("2-abc");
  EXPECT_TRUE(sent(local, "https://127.0.0.1:4443/me"));
  EXPECT_FALSE(sent(local, "https://127.0.0.1:4444/me"));
}

}  // namespace
}  // namespace trackwire
