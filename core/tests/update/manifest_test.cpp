// Reading the release manifest and comparing versions: the rules that decide
// whether a release is newer and which link, if any, may be offered.
#include "tolvena/core/update/manifest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tolvena/core/update/version.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena::update {
namespace {

using testing::LogCapture;

// parse trims surrounding whitespace and allows one lowercase "v". It needs exactly three
// non-empty decimal parts, each fitting in 64 bits, with no sign or inner space. A "-" before any
// "+" sets the pre-release flag. Anything after "+" is build metadata and ignored, dashes
// included.
TEST(VersionTest, ParsesReleaseTexts) {
  struct Row {
    const char* text;
    std::optional<Version> version;
  };
  const Row rows[] = {
      {"1.2.3", Version{1, 2, 3, false}},
      {"  v1.2.3\n", Version{1, 2, 3, false}},
      {"1.2.3-beta.2", Version{1, 2, 3, true}},
      {"1.2.3+build.7", Version{1, 2, 3, false}},
      {"1.2.3-rc.1+build-7", Version{1, 2, 3, true}},
      {"1.2.3+build-7", Version{1, 2, 3, false}},  // a dash in build metadata is no pre-release
      {"0.0.0", Version{0, 0, 0, false}},
      {"18446744073709551615.0.1", Version{UINT64_MAX, 0, 1, false}},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1.x.3", std::nullopt},
      {"V1.2.3", std::nullopt},
      {"vv1.2.3", std::nullopt},
      {"1..3", std::nullopt},
      {"1.2.", std::nullopt},
      {"-1.2.3", std::nullopt},
      {"1.2.+3", std::nullopt},
      {"1. 2.3", std::nullopt},
      {"18446744073709551616.0.0", std::nullopt},
      {"", std::nullopt},
  };
  // The text is quoted in the message so leading or trailing whitespace shows.
  for (const auto& row : rows) EXPECT_EQ(parse(row.text), row.version) << '"' << row.text << '"';
}

// Parts are compared as numbers from major down. When the numbers are equal only the pre-release
// flag counts: a release beats its pre-release, but rc.2 is not newer than rc.1, since the
// identifiers themselves are not compared. A pre-release with higher numbers is still newer than a
// lower release.
TEST(VersionTest, ComparesNumbersThenPreReleases) {
  struct Row {
    const char* candidate;
    const char* running;
    bool newer;
  };
  const Row rows[] = {
      {"0.2.0", "0.1.0", true},
      {"v0.1.1", "0.1.0", true},
      {"1.0.0", "0.99.99", true},
      {"0.10.0", "0.9.0", true},  // numbers, not text
      {"0.1.0", "0.1.0", false},
      {"0.0.9", "0.1.0", false},
      {"0.1.0", "0.1.0-rc.1", true},  // a release supersedes its pre-releases
      {"0.1.0-rc.2", "0.1.0-rc.1", false},
      {"0.1.0-rc.1", "0.1.0", false},
      {"0.2.0-beta", "0.1.0", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(is_newer(row.candidate, row.running), row.newer)
        << row.candidate << " vs " << row.running;
  }
}

// If either side fails to parse, the answer is false and one debug record goes to the update
// target per call. The record quotes both texts with inner quotes escaped, as the second message
// shows.
TEST(VersionTest, AnUnparseablePairIsNotNewerAndIsLogged) {
  LogCapture log;
  EXPECT_FALSE(is_newer("1.0", "0.1.0"));
  EXPECT_FALSE(is_newer("9.9.9", "\"x\""));
  const auto records = log.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].target, "tolvena_core::update");
  EXPECT_EQ(records[0].level, log::Level::debug);
  EXPECT_EQ(records[0].message, R"(update: unparseable version pair ("1.0", "0.1.0"))");
  EXPECT_EQ(records[1].message, R"(update: unparseable version pair ("9.9.9", "\"x\""))");
}

// Only version, url and downloads are read, and unknown keys such as notes are ignored. The
// version is kept as text with its "v" prefix. A missing downloads object leaves an empty map.
TEST(ManifestTest, ReadsTheKnownKeysAndIgnoresOthers) {
  auto m = parse_manifest(
      R"({"version":"v0.2.0","url":"https://x.io/r","downloads":{"linux":"https://x.io/t.tgz","macos":"https://x.io/t.dmg"},"notes":["a"]})");
  ASSERT_TRUE(m) << m.error().chain();
  EXPECT_EQ(m->version, "v0.2.0");
  EXPECT_EQ(m->url, "https://x.io/r");
  EXPECT_EQ(m->downloads, (std::map<std::string, std::string>{{"linux", "https://x.io/t.tgz"},
                                                              {"macos", "https://x.io/t.dmg"}}));

  auto bare = parse_manifest(R"({"url":"https://x.io/r","version":"1.0.0"})");
  ASSERT_TRUE(bare) << bare.error().chain();
  EXPECT_TRUE(bare->downloads.empty());
}

// Every failure rejects the whole document. The message carries the "manifest:" prefix, the path
// of the offending field when there is one, and the parser's line and column. A second document
// after the first is refused as extra data.
TEST(ManifestTest, RejectsAnythingElseWhole) {
  struct Row {
    const char* text;
    const char* error;
  };
  const Row rows[] = {
      {"<!DOCTYPE html><title>Not found</title>", "manifest: syntax error at line 1 column 1"},
      {"", "manifest: incomplete JSON at line 1 column 1"},
      {R"(["0.2.0"])", "manifest: invalid type: an array, expected an object at line 1 column 9"},
      {R"({"url":"https://x.io"})", "manifest: missing field `version` at line 1 column 22"},
      {R"({"version":"0.2.0"})", "manifest: missing field `url` at line 1 column 19"},
      {R"({"version":0.2,"url":"https://x.io"})",
       "manifest: version: invalid type: floating point `0.2`, expected a string at line 1 column "
       "14"},
      {R"({"version":"0.2.0","url":null})",
       "manifest: url: invalid type: null, expected a string at line 1 column 29"},
      {R"({"version":"0.2.0","url":"https://x.io","downloads":["https://x.io"]})",
       "manifest: downloads: invalid type: an array, expected an object at line 1 column 68"},
      // Present, "downloads" must be an object even though it may be missing.
      {R"({"version":"0.2.0","url":"https://x.io","downloads":null})",
       "manifest: downloads: invalid type: null, expected an object at line 1 column 56"},
      {R"({"version":"0.2.0","url":"https://x.io","downloads":{"linux":{"x86_64":"https://x.io"}}})",
       "manifest: downloads.linux: invalid type: an object, expected a string at line 1 column 86"},
      {"{\"version\":\"0.2.0\",\"url\":\"https://x.io\"}\n{}",
       "manifest: extra data at line 2 column 1"},
  };
  for (const auto& row : rows) {
    auto m = parse_manifest(row.text);
    ASSERT_FALSE(m) << row.text;
    EXPECT_EQ(m.error().chain(), row.error) << row.text;
  }
}

TEST(ManifestTest, OffersOnlyHttpsLinksPreferringThisPlatformsDownload) {
  struct Row {
    std::map<std::string, std::string> downloads;
    const char* url;
    std::optional<std::string> link;
  };
  const Row rows[] = {
      {{{"linux", "https://x.io/t.tgz"}}, "https://x.io/r", "https://x.io/t.tgz"},
      {{}, "https://x.io/r", "https://x.io/r"},
      {{{"linux", "http://x.io/t.tgz"}}, "https://x.io/r", "https://x.io/r"},
      {{{"macos", "https://x.io/t.dmg"}}, "https://x.io/r", "https://x.io/r"},  // not ours
      {{{"linux", "HTTPS://x.io/t.tgz"}}, "https://x.io/r", "https://x.io/r"},
      {{{"linux", "https:/x.io"}}, "http://x.io/r", std::nullopt},
      {{{"linux", "ftp://x.io/t.tgz"}}, "x.io/r", std::nullopt},
      {{}, "https://", "https://"},
  };
  for (const auto& row : rows) {
    const Manifest m{"0.2.0", row.url, row.downloads};
    EXPECT_EQ(m.download_url(), row.link) << row.url;
  }
}

// An absent setting gives the built-in address. Any configured text, even empty, is used as is.
// Text that is not valid UTF-8 falls back to the built-in address.
TEST(ManifestTest, TheConfiguredAddressWinsWhenItIsText) {
  struct Row {
    std::optional<std::string> configured;
    const char* url;
  };
  const Row rows[] = {
      {std::nullopt, "https://tolvena.vardell.io/latest.json"},
      {"https://127.0.0.1:8443/latest.json", "https://127.0.0.1:8443/latest.json"},
      {"", ""},  // set means set, even empty
      {"https://x.io/\xff.json", "https://tolvena.vardell.io/latest.json"},
  };
  for (const auto& row : rows) EXPECT_EQ(manifest_url(row.configured), row.url);
}

}  // namespace
}  // namespace tolvena::update
