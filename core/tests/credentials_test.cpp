/*
 * Tests for the credential store and its helpers: RFC 3339 writing and reading of UTC instants,
 * the JSON cookie blob kept in the keychain, and CredentialStore itself on the in-memory test
 * keychain. Each store() call builds a new CredentialStore over a new backend, yet the entries
 * carry over between calls because they live in the shared InMemoryKeychain, which the fixture
 * resets before and after each test. The stored() helper reads raw entries under auth::kService,
 * so tests can check the exact text that landed rather than what the store parses back.
 */
#include "tolvena/core/auth/credentials.hpp"

#include <gtest/gtest.h>

#include "tolvena/core/auth/cookie_blob.hpp"
#include "tolvena/pal/factories.hpp"
#include "tolvena/pal/testing/test_platform.hpp"
#include "tolvena/testing/log_capture.hpp"

namespace tolvena {
namespace {

using namespace std::chrono;
using testing::InMemoryKeychain;

// Starts at midnight of the calendar day via sys_days and adds the time fields and fraction;
// at(2025, 3, 1, 12, 0, 0, 250ms) is 12:00:00.250 on 1 March 2025.
UtcInstant at(int y, unsigned mo, unsigned d, int h, int mi, int s, nanoseconds frac = {}) {
  return UtcInstant(sys_days(year_month_day{year(y), month(mo), day(d)})) + hours(h) + minutes(mi) +
         seconds(s) + frac;
}

// The store on the in-memory test keychain.
auth::CredentialStore store() {
  // A fresh store per call is enough here, since all state is held by the in-memory keychain, not
  // the store object.
  return auth::CredentialStore(make_keychain_backend({}));
}

// Raw text of one account, bypassing the store's parsing, so normalised or malformed entries can
// be seen as written.
std::optional<std::string> stored(const char* account) {
  return make_keychain_backend({})->read(auth::kService, account);
}

// The rows show fractions written in groups of three digits: 250ms as .250, 1500us as .001500, 7ns
// as .000000007, and none at all for whole seconds.
TEST(Rfc3339Test, WritesUtcWithTheFewestExactFractionDigits) {
  struct Row {
    UtcInstant instant;
    const char* rfc3339;
    const char* display;
  };
  const Row rows[] = {
      {at(2025, 3, 1, 12, 0, 0), "2025-03-01T12:00:00+00:00", "2025-03-01 12:00:00 UTC"},
      {at(2025, 3, 1, 12, 0, 0, 250ms), "2025-03-01T12:00:00.250+00:00",
       "2025-03-01 12:00:00.250 UTC"},
      {at(2025, 3, 1, 12, 0, 0, 1500us), "2025-03-01T12:00:00.001500+00:00",
       "2025-03-01 12:00:00.001500 UTC"},
      {at(2025, 3, 1, 12, 0, 0, 7ns), "2025-03-01T12:00:00.000000007+00:00",
       "2025-03-01 12:00:00.000000007 UTC"},
      {at(1969, 12, 31, 23, 59, 59), "1969-12-31T23:59:59+00:00", "1969-12-31 23:59:59 UTC"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(format_rfc3339(row.instant), row.rfc3339);
    EXPECT_EQ(format_utc_display(row.instant), row.display);
    // Reading the written text back must give the same instant, including one before 1970.
    EXPECT_EQ(parse_rfc3339(row.rfc3339), row.instant) << row.rfc3339;
  }
}

// Offsets are shifted to UTC: 14:00+02:00 and 07:30-04:30 both land on 12:00, and digits past nine
// are dropped, so .1234567891 reads as 123456789ns.
TEST(Rfc3339Test, ReadsAnyOffsetAndRefusesWhatIsNotADate) {
  struct Row {
    const char* text;
    std::optional<UtcInstant> instant;
  };
  const Row rows[] = {
      {"2025-03-01T14:00:00+02:00", at(2025, 3, 1, 12, 0, 0)},
      {"2025-03-01T12:00:00Z", at(2025, 3, 1, 12, 0, 0)},
      {"2025-03-01t12:00:00z", at(2025, 3, 1, 12, 0, 0)},
      {"2025-03-01T07:30:00.5-04:30", at(2025, 3, 1, 12, 0, 0, 500ms)},
      {"2025-03-01T12:00:00.1234567891Z", at(2025, 3, 1, 12, 0, 0, 123456789ns)},
      {"not a date", std::nullopt},
      {"2025-02-30T12:00:00Z", std::nullopt},
      {"2025-03-01T24:00:00Z", std::nullopt},
      {"2025-03-01T12:00:00", std::nullopt},  // no offset
      {"2025-03-01T12:00:00.Z", std::nullopt},
      {"2025-03-01T12:00:00+0200", std::nullopt},
      {"2025-03-01T12:00:00Z trailing", std::nullopt},
      {"", std::nullopt},
      // Outside the years an instant can hold (1677 to 2262): no value, not a wrapped one.
      {"9999-12-31T23:59:59Z", std::nullopt},
      {"3301-01-13 05:26:03.1z", std::nullopt},
      {"1000-01-01T00:00:00Z", std::nullopt},
      {"2262-04-11T23:59:59Z", std::nullopt},
      {"2262-04-10T23:59:59.999999999Z", at(2262, 4, 10, 23, 59, 59, 999999999ns)},
      {"1677-09-22T00:00:00Z", at(1677, 9, 22, 0, 0, 0)},
  };
  // Comparing optionals means a refused text must yield no value, not some wrapped or clamped
  // instant.
  for (const auto& row : rows) EXPECT_EQ(parse_rfc3339(row.text), row.instant) << row.text;
}

// Each cookie is written with all five members in this order, absent ones as null; quote and
// backslash are escaped while the UTF-8 bytes pass through unchanged.
TEST(CookieBlobTest, WritesExactlyFiveMembersInOrderWithNulls) {
  const std::vector<CookieRecord> cookies = {
      {"oauth_token", "2-abc", ".soundcloud.com", "/", 1893456000},
      {"sc_anonymous_id", "x\"y\\z \xF0\x9F\x8E\xB5", std::nullopt, std::nullopt, std::nullopt},
      {"old", "v", std::nullopt, "/", -1},
  };
  EXPECT_EQ(
      write_cookie_blob(cookies),
      R"([{"name":"oauth_token","value":"2-abc","domain":".soundcloud.com","path":"/","expires":1893456000},)"
      R"({"name":"sc_anonymous_id","value":"x\"y\\z )"
      "\xF0\x9F\x8E\xB5"
      R"(","domain":null,"path":null,"expires":null},)"
      R"({"name":"old","value":"v","domain":null,"path":"/","expires":-1}])");
  // Writing then reading must give back the same list.
  EXPECT_EQ(read_cookie_blob(write_cookie_blob(cookies)).value(), cookies);
}

// Unknown members are ignored, but a repeated key is refused anywhere, even when spelled with a
// JSON escape or nested in an ignored member.
TEST(CookieBlobTest, ReadsLenientlyButRefusesMissingAndRepeatedMembers) {
  EXPECT_EQ(read_cookie_blob(R"([{"name":"a","value":"1","extra":true}])").value(),
            (std::vector<CookieRecord>{{"a", "1", std::nullopt, std::nullopt, std::nullopt}}));
  struct Row {
    const char* blob;
    const char* error_part;
  };
  const Row rows[] = {
      {R"([{"name":"a"}])", "missing field `value`"},
      {R"([{"name":"a","value":"1","name":"b"}])", "duplicate field `name` at line 1 column 31"},
      {R"([{"name":"a","value":"1","n\u0061me":"b"}])",
       "duplicate field `name` at line 1 column 36"},
      // Anywhere, even in a member that is not read.
      {R"([{"name":"a","value":"1","extra":{"k":1,"k":2}}])",
       "duplicate field `k` at line 1 column 43"},
      {R"([{"name":"a","value":"1"},{"name":"b","value":"2","value":"3"}])",
       "duplicate field `value` at line 1 column 57"},
      {R"([{"name":"a","value":1}])", "[0].value: invalid type: integer `1`"},
      {R"([{"name":"a","value":"1","expires":1.5}])",
       "[0].expires: invalid type: floating point `1.5`, expected i64 at line 1 column 38"},
      {R"([{"name":"a","value":"1","domain":7}])", "[0].domain: invalid type: integer `7`"},
      {R"({"name":"a"})", "expected an array"},
      {"not json", "line 1 column"},
      {"[{\"name\":\"a\",\n\"value\":", "line 2 column"},
  };
  // Every row must fail, and the error chain must contain the expected part, which often carries
  // line and column.
  for (const auto& row : rows) {
    auto r = read_cookie_blob(row.blob);
    ASSERT_FALSE(r) << row.blob;
    EXPECT_NE(r.error().chain().find(row.error_part), std::string::npos) << r.error().chain();
  }
}

// The keychain's contents and broken flag are shared, so both resets keep one test from seeing
// another's entries.
class CredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { InMemoryKeychain::reset(); }
  void TearDown() override { InMemoryKeychain::reset(); }
};

TEST_F(CredentialStoreTest, EmptyStore) {
  EXPECT_EQ(store().load_token(), std::nullopt);
  EXPECT_EQ(store().load_expiry(), std::nullopt);
  EXPECT_TRUE(store().load_cookies().empty());
  EXPECT_FALSE(store().clear_if_expired());
}

TEST_F(CredentialStoreTest, SavesAndLoadsEachEntry) {
  store().save_token("2-abc");
  store().save_expiry(*parse_rfc3339("2031-01-01T02:00:00.250+02:00"));
  const std::vector<CookieRecord> cookies = {{"a", "1", ".soundcloud.com", "/", 1893456000},
                                             {"b", "2", std::nullopt, std::nullopt, -1}};
  ASSERT_TRUE(store().save_cookies(cookies));
  EXPECT_EQ(store().load_token(), "2-abc");
  // The expiry is stored in UTC with its fraction kept: 02:00:00.250+02:00 becomes
  // 00:00:00.250+00:00.
  EXPECT_EQ(stored(auth::kExpiryAccount), "2031-01-01T00:00:00.250+00:00");
  EXPECT_EQ(store().load_cookies(), cookies);

  // Saving an empty cookie list or no expiry removes the entry rather than storing an empty value.
  ASSERT_TRUE(store().save_cookies({}));  // an empty list removes the entry
  EXPECT_EQ(stored(auth::kCookiesAccount), std::nullopt);
  store().save_expiry(std::nullopt);
  EXPECT_EQ(stored(auth::kExpiryAccount), std::nullopt);
}

// An unreadable expiry counts as none, so the token never expires; an unreadable blob gives no
// cookies and one warning, and both raw entries are left in the keychain.
TEST_F(CredentialStoreTest, MalformedEntriesCountAsNoneAndStayStored) {
  tolvena::testing::LogCapture log;
  auto keychain = make_keychain_backend({});
  keychain->write(auth::kService, auth::kExpiryAccount, "tomorrow");
  keychain->write(auth::kService, auth::kCookiesAccount, "[{\"name\":\"a\"}]");
  store().save_token("2-abc");
  EXPECT_EQ(store().load_expiry(), std::nullopt);
  EXPECT_FALSE(store().clear_if_expired());  // never expires
  EXPECT_EQ(store().load_token(), "2-abc");
  EXPECT_TRUE(store().load_cookies().empty());
  auto warnings = log.starting_with("malformed cookie blob in store: ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, log::Level::warn);
  EXPECT_NE(warnings[0].message.find("missing field `value`"), std::string::npos);
  EXPECT_EQ(stored(auth::kCookiesAccount), "[{\"name\":\"a\"}]");
}

// Clearing happens when now is at or after the expiry, compared to the nanosecond, and removes
// token, expiry and cookies together.
TEST_F(CredentialStoreTest, ClearIfExpiredComparesAtFullPrecision) {
  const auto expiry = at(2030, 6, 1, 12, 0, 0, 250ms);
  struct Row {
    UtcInstant now;
    bool cleared;
  };
  const Row rows[] = {
      {expiry - 1ns, false},
      {expiry, true},  // exactly at the expiry counts as expired
      {expiry + 1s, true},
  };
  // Each row saves all three entries again, because a row that clears removes them.
  for (const auto& row : rows) {
    store().save_token("2-abc");
    store().save_expiry(expiry);
    ASSERT_TRUE(store().save_cookies({{"a", "1", std::nullopt, std::nullopt, std::nullopt}}));
    tolvena::testing::LogCapture log;
    EXPECT_EQ(store().clear_if_expired(row.now), row.cleared);
    EXPECT_EQ(store().load_token().has_value(), !row.cleared);
    EXPECT_EQ(stored(auth::kExpiryAccount).has_value(), !row.cleared);
    EXPECT_EQ(stored(auth::kCookiesAccount).has_value(), !row.cleared);
    // The log line uses the display format, fraction included.
    EXPECT_EQ(log.count("auth: saved token expired at 2030-06-01 12:00:00.250 UTC, clearing"),
              row.cleared ? 1u : 0u);
  }
}

// Once the keychain is broken, the token saved before reads as absent, cookies as empty, and
// nothing counts as expired.
TEST_F(CredentialStoreTest, BrokenKeychainLooksEmpty) {
  store().save_token("2-abc");
  InMemoryKeychain::set_broken(true);
  EXPECT_EQ(store().load_token(), std::nullopt);
  EXPECT_TRUE(store().load_cookies().empty());
  EXPECT_FALSE(store().clear_if_expired());
}

}  // namespace
}  // namespace tolvena
