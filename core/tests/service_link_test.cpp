// Reading what a person pastes, drops or passes as a link of the service.
#include "tolvena/core/service_link.hpp"

#include <gtest/gtest.h>

namespace tolvena {
namespace {

trackwire::Hosts stand_in() {
  trackwire::Hosts hosts;
  hosts.web_origin = "https://127.0.0.1:47800";
  return hosts;
}

struct LinkCase {
  const char* given;
  const char* url;
  const char* in;
  std::uint64_t start_ms;
};

TEST(ServiceLinkTest, ReadsThePageAndWhereToStart) {
  const LinkCase cases[] = {
      {"https://soundcloud.com/ann/night-drive", "https://soundcloud.com/ann/night-drive", "", 0},
      {"  soundcloud.com/ann/night-drive/ \n", "https://soundcloud.com/ann/night-drive", "", 0},
      {"http://m.soundcloud.com/ann", "https://soundcloud.com/ann", "", 0},
      {"https://WWW.SoundCloud.com/ann/sets/late", "https://soundcloud.com/ann/sets/late", "", 0},
      {"https://soundcloud.com/ann/night-drive/s-AbC12xyz789",
       "https://soundcloud.com/ann/night-drive/s-AbC12xyz789", "", 0},
      {"https://soundcloud.com/ann/night-drive?in=ann/sets/late&si=x#t=1:23",
       "https://soundcloud.com/ann/night-drive", "https://soundcloud.com/ann/sets/late", 83'000},
      {"https://soundcloud.com/ann/night-drive?in=%2Fann%2Fsets%2Flate",
       "https://soundcloud.com/ann/night-drive", "https://soundcloud.com/ann/sets/late", 0},
      {"https://soundcloud.com/ann/night-drive#t=1:02:03", "https://soundcloud.com/ann/night-drive",
       "", 3'723'000},
      {"https://soundcloud.com/ann/night-drive#t=90", "https://soundcloud.com/ann/night-drive", "",
       90'000},
      {"https://soundcloud.com/ann/night-drive#t=1m5s", "https://soundcloud.com/ann/night-drive",
       "", 65'000},
      // A moment that reads as none starts at the beginning.
      {"https://soundcloud.com/ann/night-drive#t=1:99", "https://soundcloud.com/ann/night-drive",
       "", 0},
      {"https://soundcloud.com/ann/night-drive#t=99999:00:00",
       "https://soundcloud.com/ann/night-drive", "", 0},
      // The stand-in's own pages, on its web origin and nowhere else.
      {"https://127.0.0.1:47800/ann/night-drive", "https://127.0.0.1:47800/ann/night-drive", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    auto link = parse_service_link(c.given, stand_in());
    ASSERT_TRUE(link) << link.error().chain();
    EXPECT_EQ(link->url, c.url);
    EXPECT_EQ(link->inUrl.value_or(""), c.in);
    EXPECT_EQ(link->startMs, c.start_ms);
  }
}

TEST(ServiceLinkTest, RefusesWhatIsNoPageOfTheService) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "This is not a link."},
      {"night drive", "This is not a link."},
      {"ftp://soundcloud.com/ann", "This is not a link."},
      {"https://soundcloud.com/ann night", "This is not a link."},
      {"https://example.com/ann/night-drive",
       "Tolvena opens SoundCloud links only, not links to example.com."},
      // Another site dressed up as the service.
      {"https://soundcloud.com@evil.example/ann",
       "Tolvena opens SoundCloud links only, not links to evil.example."},
      {"https://soundcloud.com.evil.example/ann",
       "Tolvena opens SoundCloud links only, not links to soundcloud.com.evil.example."},
      {"https://127.0.0.1:47801/ann",
       "Tolvena opens SoundCloud links only, not links to "
       "127.0.0.1:47801."},
      {"https://soundcloud.com/", "This link does not name a track, playlist or person."},
      {"https://soundcloud.com/ann/../me", "This link does not name a track, playlist or person."},
  };
  for (const auto& [given, message] : cases) {
    SCOPED_TRACE(given);
    auto link = parse_service_link(given, stand_in());
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().what(), message);
  }
  EXPECT_TRUE(parse_service_link("https://on.soundcloud.com/abc", stand_in())
                  .error()
                  .what()
                  .starts_with("Short links"));
}

}  // namespace
}  // namespace tolvena
