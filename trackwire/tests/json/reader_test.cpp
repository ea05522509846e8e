// The JSON reader on its own: what each type accepts, the two modes, and the
// failure texts with their paths and positions.
#include "trackwire/json/reader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "trackwire/json/document.hpp"
#include "trackwire/json/fields.hpp"

namespace trackwire::json {
namespace {

// "= value" when `text` reads as `T`, else the failure text.
template <class T>
std::string outcome(std::string_view text) {
  auto value = read_text<T>(text);
  if (!value) return value.error().what();
  if constexpr (std::is_same_v<T, std::map<std::string, std::string>>)
    return fmt::format("= {} members", value->size());
  else
    return fmt::format("= {}", *value);
}

TEST(ReaderTest, EachTypeTakesItsValuesAndNamesWhatItGot) {
  struct Row {
    std::function<std::string(std::string_view)> read;
    std::string text;
    std::string result;
  };
  const Row rows[] = {
      {outcome<std::uint64_t>, "18446744073709551615", "= 18446744073709551615"},
      {outcome<std::uint64_t>, "-1",
       "invalid value: integer `-1`, expected u64 at line 1 column 2"},
      {outcome<std::uint64_t>, "1.0",
       "invalid type: floating point `1.0`, expected u64 at line 1 column 3"},
      {outcome<std::uint64_t>, "1e2",
       "invalid type: floating point `100.0`, expected u64 at line 1 column 3"},
      {outcome<std::uint64_t>, "18446744073709551616",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 20"},
      {outcome<std::uint32_t>, "4294967295", "= 4294967295"},
      {outcome<std::uint32_t>, "4294967296",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {outcome<std::uint32_t>, "-1",
       "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {outcome<std::uint32_t>, "18446744073709551615",
       "invalid value: integer `18446744073709551615`, expected u32 at line 1 column 20"},
      {outcome<std::int64_t>, "-9223372036854775808", "= -9223372036854775808"},
      {outcome<std::int64_t>, "9223372036854775808",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
      {outcome<std::int32_t>, "-2147483648", "= -2147483648"},
      {outcome<std::int32_t>, "2147483648",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
      {outcome<double>, "1", "= 1"},
      {outcome<double>, "-0.25", "= -0.25"},
      {outcome<double>, "18446744073709551615", "= 1.8446744073709552e+19"},
      {outcome<double>, R"("1")", R"(invalid type: string "1", expected f64 at line 1 column 3)"},
      {outcome<double>, "null", "invalid type: null, expected f64 at line 1 column 4"},
      {outcome<bool>, "false", "= false"},
      {outcome<bool>, "0", "invalid type: integer `0`, expected a boolean at line 1 column 1"},
      {outcome<std::string>, R"("a\u00e9\n")", "= a\xC3\xA9\n"},
      {outcome<std::string>, "[]", "invalid type: an array, expected a string at line 1 column 2"},
      {outcome<std::map<std::string, std::string>>, R"({"linux":"a","macos":"b"})", "= 2 members"},
      {outcome<std::map<std::string, std::string>>, R"({"linux":"a","macos":{}})",
       "macos: invalid type: an object, expected a string at line 1 column 23"},
      {outcome<std::map<std::string, std::string>>, R"(["a"])",
       "invalid type: an array, expected an object at line 1 column 5"},
      // Syntax comes first, with where the parser stopped.
      {outcome<std::uint64_t>, "1 2", "extra data at line 1 column 3"},
      {outcome<std::uint64_t>, "1 // one", "extra data at line 1 column 3"},
      {outcome<std::string>, "\"\xFF\"", "syntax error at line 1 column 2"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.read(row.text), row.result) << row.text;
}

// A record read member by member with the reader's calls: optional members,
// a member with a default, an array of optional elements, a nested record.
struct Artist {
  std::string name;
  std::optional<std::string> city;
  friend bool operator==(const Artist&, const Artist&) = default;
};

struct Album {
  std::optional<std::string> title;
  std::optional<std::vector<std::int32_t>> ratings;
  std::optional<Artist> artist;
  bool explicit_lyrics = false;
  std::vector<std::optional<std::uint64_t>> track_ids;
  std::uint64_t id = 0;  // read last: a forgiven failure must not hide its failure
  friend bool operator==(const Album&, const Album&) = default;
};

bool read_value(Reader& r, const boost::json::value& v, Artist& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.required(*o, "name", out.name) && r.optional(*o, "city", out.city);
}

bool read_value(Reader& r, const boost::json::value& v, Album& out) {
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && r.optional(*o, "title", out.title) &&
         r.optional(*o, "ratings", out.ratings) && r.optional(*o, "artist", out.artist) &&
         r.if_present(*o, "explicit", out.explicit_lyrics) &&
         r.if_present(*o, "track_ids", out.track_ids) && r.required(*o, "id", out.id);
}

TEST(ReaderTest, LenientModeTakesAnUnreadableOptionalValueAsAbsent) {
  struct Row {
    std::string text;
    std::string strict_error;   // empty: reads as `album`
    std::string lenient_error;  // empty: reads as `album`
    Album album;
  };
  const Album full{"Road", std::vector<std::int32_t>{5, 4}, Artist{"Mira", "Oslo"}, true, {1, 2},
                   9};
  const Row rows[] = {
      {R"({"title":"Road","ratings":[5,4],"artist":{"name":"Mira","city":"Oslo"},)"
       R"("explicit":true,"track_ids":[1,2],"id":9})",
       "", "", full},
      {R"({"id":9,"title":null,"artist":null})", "", "", Album{.id = 9}},
      {R"({"id":9,"title":5})",
       "title: invalid type: integer `5`, expected a string at line 1 column 17", "",
       Album{.id = 9}},
      // A broken nested record is absent as a whole, and so is a broken array.
      {R"({"id":9,"artist":{"city":"Oslo"}})", "artist: missing field `name` at line 1 column 32",
       "", Album{.id = 9}},
      {R"({"id":9,"artist":{"name":"Mira","city":1}})",
       "artist.city: invalid type: integer `1`, expected a string at line 1 column 40", "",
       Album{.artist = Artist{"Mira", std::nullopt}, .id = 9}},
      {R"({"id":9,"ratings":[5,"four",3]})",
       R"(ratings[1]: invalid type: string "four", expected i32 at line 1 column 27)", "",
       Album{.id = 9}},
      // Each optional element on its own.
      {R"({"id":9,"track_ids":[1,-2,null,3]})",
       "track_ids[1]: invalid value: integer `-2`, expected u64 at line 1 column 25", "",
       Album{.track_ids = {1, std::nullopt, std::nullopt, 3}, .id = 9}},
      // A member with a default keeps it; present it must read, even as null.
      {R"({"id":9,"explicit":null})",
       "explicit: invalid type: null, expected a boolean at line 1 column 23", "", Album{.id = 9}},
      {R"({"id":9,"track_ids":{"a":1}})",
       "track_ids: invalid type: an object, expected an array at line 1 column 27", "",
       Album{.id = 9}},
      // Required values fail in both modes, with their own path.
      {R"({"title":5,"id":"9"})",
       "title: invalid type: integer `5`, expected a string at line 1 column 10",
       R"(id: invalid type: string "9", expected u64 at line 1 column 19)",
       {}},
      {R"({"title":5,"artist":{},"ratings":"x"})",
       "title: invalid type: integer `5`, expected a string at line 1 column 10",
       "missing field `id` at line 1 column 37",
       {}},
      {"[9]",
       "invalid type: an array, expected an object at line 1 column 3",
       "invalid type: an array, expected an object at line 1 column 3",
       {}},
  };
  for (const auto& row : rows) {
    for (const Mode mode : {Mode::strict, Mode::lenient}) {
      const std::string& error = mode == Mode::strict ? row.strict_error : row.lenient_error;
      auto album = read_text<Album>(row.text, mode);
      if (error.empty()) {
        ASSERT_TRUE(album) << row.text << ": " << album.error().what();
        EXPECT_EQ(*album, row.album) << row.text;
      } else {
        ASSERT_FALSE(album) << row.text;
        EXPECT_EQ(album.error().what(), error) << row.text;
      }
    }
  }
}

// The one-pass member table follows the mode in the same way.
struct Song {
  std::uint64_t id = 0;
  std::optional<std::string> title;
  friend bool operator==(const Song&, const Song&) = default;
};

bool read_value(Reader& r, const boost::json::value& v, Song& out) {
  using F = Fields<Song>;
  static const FieldTable<Song> table{
      F::member<&Song::id>("id"),
      F::member<&Song::title>("title"),
      F::check<bool>("public"),
      F::check_optional<Text>("genre"),
  };
  const boost::json::object* o = r.as_object(v);
  return o != nullptr && table.read(r, *o, out);
}

TEST(ReaderTest, AFieldTableForgivesOnlyOptionalMembersWhenLenient) {
  struct Row {
    std::string text;
    std::string strict_error;
    std::string lenient_error;
    Song song;
  };
  const Row rows[] = {
      {R"({"id":1,"title":"A","public":true,"genre":"pop"})", "", "", Song{1, "A"}},
      {R"({"id":1,"title":["A"],"public":true})",
       "title: invalid type: an array, expected a string at line 1 column 21", "", Song{1, {}}},
      {R"({"genre":7,"id":1,"public":true})",
       "genre: invalid type: integer `7`, expected a string at line 1 column 10", "", Song{1, {}}},
      {R"({"id":1,"public":"yes"})",
       R"(public: invalid type: string "yes", expected a boolean at line 1 column 22)",
       R"(public: invalid type: string "yes", expected a boolean at line 1 column 22)",
       {}},
      {R"({"title":1,"public":true})",
       "title: invalid type: integer `1`, expected a string at "
       "line 1 column 10",
       "missing field `id` at line 1 column 25",
       {}},
  };
  for (const auto& row : rows) {
    for (const Mode mode : {Mode::strict, Mode::lenient}) {
      const std::string& error = mode == Mode::strict ? row.strict_error : row.lenient_error;
      auto song = read_text<Song>(row.text, mode);
      if (error.empty()) {
        ASSERT_TRUE(song) << row.text << ": " << song.error().what();
        EXPECT_EQ(*song, row.song) << row.text;
      } else {
        ASSERT_FALSE(song) << row.text;
        EXPECT_EQ(song.error().what(), error) << row.text;
      }
    }
  }
}

TEST(ReaderTest, FailureTextsNameThePathAndThePositionWhenKnown) {
  const std::string body = "{\"a\": [1,\n  {\"b\": null}]}";
  struct Row {
    ReadFailure failure;
    std::string_view body;
    std::string message;  // failure_message
    std::string text;     // failure_text
  };
  const Path b{PathSegment("a"), PathSegment(std::size_t{1}), PathSegment("b")};
  const Row rows[] = {
      {{b, "invalid type: null, expected u64"},
       body,
       "invalid type: null, expected u64 at line 2 column 12",
       "a[1].b: invalid type: null, expected u64 at line 2 column 12"},
      {{b, "invalid type: null, expected u64"},
       {},
       "invalid type: null, expected u64",
       "a[1].b: invalid type: null, expected u64"},
      {{{}, "missing field `c`"},
       body,
       "missing field `c` at line 2 column 15",
       "missing field `c` at line 2 column 15"},
      // A path the text does not have gets no position.
      {{{PathSegment("z")}, "invalid type: null, expected u64"},
       body,
       "invalid type: null, expected u64",
       "z: invalid type: null, expected u64"},
      {{{PathSegment("a")}, "Unknown type: x", true}, body, "Unknown type: x", "Unknown type: x"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(failure_message(row.failure, row.body), row.message);
    EXPECT_EQ(failure_text(row.failure, row.body), row.text);
  }
}

}  // namespace
}  // namespace trackwire::json
