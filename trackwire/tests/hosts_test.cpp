#include "trackwire/hosts.hpp"

#include <gtest/gtest.h>

namespace trackwire {
namespace {

TEST(HostsTest, OriginsAreNormalisedOrRefused) {
  struct Row {
    const char* text;
    const char* normal;
  };
  const Row rows[] = {
      {"https://api-v2.soundcloud.com", "https://api-v2.soundcloud.com"},
      {"HTTPS://API.Example.com/", "https://api.example.com"},
      {"http://127.0.0.1:8443", "http://127.0.0.1:8443"},
      {"ftp://example.com", ""},
      {"https://example.com/path", ""},
      {"https://example.com?q=1", ""},
      {"example.com", ""},
      {"https://user@example.com", ""},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(normalise_origin(row.text), row.normal) << row.text;
}

TEST(HostsTest, TheEnvironmentOverridesEachOrigin) {
  tolvena::Environment env;
  env.api_base = "https://127.0.0.1:9001/";
  env.web_origin = "not an origin";
  env.wave_origin = "HTTPS://Wave.Example:8443";
  const auto hosts = Hosts::from(env);
  EXPECT_EQ(hosts.api_base, "https://127.0.0.1:9001");
  EXPECT_EQ(hosts.web_origin, "https://soundcloud.com");  // malformed: the default stays
  EXPECT_EQ(hosts.asset_origin, "https://a-v2.sndcdn.com");
  EXPECT_EQ(hosts.wave_origin, "https://wave.example:8443");
  EXPECT_EQ(Hosts::host_of(hosts.api_base), "127.0.0.1");
  EXPECT_EQ(Hosts::host_of(hosts.web_origin), "soundcloud.com");
}

}  // namespace
}  // namespace trackwire
