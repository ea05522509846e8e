// The generated catalogue on its own: the same seed gives the same answers, and
// every wire object has the members and types the service's objects have.

#include "tolvena/standin/catalogue.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <map>
#include <set>

#include "tolvena/ascii.hpp"
#include "tolvena/standin/collections.hpp"
#include "tolvena/standin/comments.hpp"
#include "tolvena/standin/links.hpp"
#include "tolvena/standin/text.hpp"
#include "tolvena/standin/waveforms.hpp"
#include "tolvena/standin/wire.hpp"

namespace tolvena::standin {
namespace {

namespace json = boost::json;

const Origins kOrigins{"https://w", "https://api",   "https://a", "https://m",
                       "https://u", "https://admin", "https://wv"};

// Every kind of wire object from one catalogue, serialized into one string, so two catalogues
// compare with a single string equality.
std::string render_all(const Catalogue& c) {
  Wire wire(c, kOrigins);
  json::array out;
  for (const auto& t : c.tracks) out.push_back(wire.track(t));
  for (const auto& p : c.playlists) out.push_back(wire.playlist(p, PlaylistShape::full));
  for (const auto& s : c.system_playlists) out.push_back(wire.system_playlist(s));
  for (const auto& s : c.stream) out.push_back(wire.stream_item(s));
  for (const auto& e : c.likes) out.push_back(wire.like_item(e));
  for (const auto& e : c.reposts) out.push_back(wire.repost_item(e));
  for (const auto& e : c.library) out.push_back(wire.library_item(e));
  return json::serialize(out);
}

// The same seed must render byte for byte the same, and another seed must render differently.
// Likes are set to 400 for this run.
TEST(CatalogueTest, SameSeedGivesTheSameCatalogueAndAnotherSeedAnother) {
  CatalogueSize size;
  size.likes = 400;
  const auto a = render_all(generate_catalogue(5, size));
  EXPECT_EQ(a, render_all(generate_catalogue(5, size)));
  EXPECT_NE(a, render_all(generate_catalogue(6, size)));
}

// Hidden likes name deleted tracks and do not count toward size.likes: exactly 10,000 visible
// likes must appear alongside more than zero hidden ones. Visible likes are unique by kind and id,
// resolve in the catalogue, and the whole list is ordered newer first.
TEST(CatalogueTest, LikesNeedTheirOwnTracksAndHiddenRunsMakeShortPages) {
  CatalogueSize size;
  size.likes = 10'000;
  const auto c = generate_catalogue(3, size);
  std::set<std::pair<ItemKind, std::int64_t>> liked;
  std::size_t visible = 0, hidden = 0;
  for (const auto& e : c.likes) {
    if (e.hidden) {
      ++hidden;
      EXPECT_EQ(c.track_by_id(e.item_id), nullptr) << "a hidden like names a deleted track";
      continue;
    }
    ++visible;
    EXPECT_TRUE(liked.insert({e.kind, e.item_id}).second) << "liked twice: " << e.item_id;
    EXPECT_TRUE(e.kind == ItemKind::track ? c.track_by_id(e.item_id) != nullptr
                                          : c.playlist_by_id(e.item_id) != nullptr);
  }
  EXPECT_EQ(visible, 10'000u);
  EXPECT_GT(hidden, 0u);
  EXPECT_TRUE(std::is_sorted(c.likes.begin(), c.likes.end(), newer_first));
}

enum class Kind { string, integer, boolean, object, array };

// Integers accept both int64 and uint64, because values built from unsigned sizes are stored as
// uint64.
bool has_kind(const json::value& v, Kind k) {
  switch (k) {
    case Kind::string:
      return v.is_string();
    case Kind::integer:
      return v.is_int64() || v.is_uint64();
    case Kind::boolean:
      return v.is_bool();
    case Kind::object:
      return v.is_object();
    case Kind::array:
      return v.is_array();
  }
  return false;
}

// The members a strict reader requires, non-null, with the service's types.
const std::vector<std::pair<const char*, Kind>> kRequiredTrackMembers = {
    {"duration", Kind::integer},
    {"embeddable_by", Kind::string},
    {"id", Kind::integer},
    {"kind", Kind::string},
    {"last_modified", Kind::string},
    {"permalink", Kind::string},
    {"permalink_url", Kind::string},
    {"public", Kind::boolean},
    {"sharing", Kind::string},
    {"tag_list", Kind::string},
    {"title", Kind::string},
    {"uri", Kind::string},
    {"user_id", Kind::integer},
    {"display_date", Kind::string},
    {"commentable", Kind::boolean},
    {"downloadable", Kind::boolean},
    {"full_duration", Kind::integer},
    {"has_downloads_left", Kind::boolean},
    {"state", Kind::string},
    {"streamable", Kind::boolean},
    {"urn", Kind::string},
    {"waveform_url", Kind::string},
    {"media", Kind::object},
    {"track_authorization", Kind::string},
    {"monetization_model", Kind::string},
    {"policy", Kind::string},
    {"user", Kind::object},
};
// Nullable members such as city and country_code are left out, since only non-null members are
// required.
const std::vector<std::pair<const char*, Kind>> kReducedUserMembers = {
    {"avatar_url", Kind::string},
    {"first_name", Kind::string},
    {"followers_count", Kind::integer},
    {"full_name", Kind::string},
    {"id", Kind::integer},
    {"kind", Kind::string},
    {"last_modified", Kind::string},
    {"last_name", Kind::string},
    {"permalink", Kind::string},
    {"permalink_url", Kind::string},
    {"uri", Kind::string},
    {"urn", Kind::string},
    {"username", Kind::string},
    {"verified", Kind::boolean},
    {"badges", Kind::object},
};

// Catalogue 11's tracks, checked one by one. contains is asserted before at(), which would throw
// on a missing member. Private tracks must carry a 13-character "s-" token that also ends their
// permalink_url. Every transcoding must have exactly seven members, SNIP tracks must be 30 s out
// of a longer full duration, and BLOCK tracks must have no transcodings.
TEST(CatalogueTest, EveryTrackCarriesTheRequiredMembersWithTheServiceTypes) {
  const auto c = generate_catalogue(11, {});
  Wire wire(c, kOrigins);
  std::set<std::string> policies;
  std::size_t urn_uris = 0, null_publisher = 0, empty_genre = 0, null_description = 0;
  for (const auto& t : c.tracks) {
    const auto obj = wire.track(t);
    for (const auto& [name, kind] : kRequiredTrackMembers) {
      ASSERT_TRUE(obj.contains(name)) << name;
      EXPECT_TRUE(has_kind(obj.at(name), kind)) << name << " of " << t.id;
    }
    for (const auto& [name, kind] : kReducedUserMembers) {
      EXPECT_TRUE(has_kind(obj.at("user").at(name), kind)) << "user " << name;
    }
    if (t.is_private()) {
      const std::string token(obj.at("secret_token").as_string());
      EXPECT_EQ(token.size(), 13u);
      EXPECT_TRUE(token.starts_with("s-"));
      EXPECT_EQ(obj.at("sharing"), "private");
      EXPECT_TRUE(std::string(obj.at("permalink_url").as_string()).ends_with("/" + token));
    } else {
      EXPECT_TRUE(obj.at("secret_token").is_null());
      EXPECT_EQ(obj.at("sharing"), "public");
    }
    for (const auto& tc : obj.at("media").at("transcodings").as_array()) {
      const auto& o = tc.as_object();
      EXPECT_EQ(o.size(), 7u) << "a transcoding has exactly seven members";
      EXPECT_TRUE(o.at("url").is_string() && o.at("preset").is_string() &&
                  o.at("duration").is_int64() && o.at("snipped").is_bool() &&
                  o.at("format").at("protocol").is_string() &&
                  o.at("format").at("mime_type").is_string() && o.at("quality").is_string() &&
                  o.at("is_legacy_transcoding").is_bool());
    }
    policies.insert(t.policy);
    if (t.policy == "SNIP") {
      EXPECT_EQ(t.duration_ms, 30'000);
      EXPECT_GT(t.full_duration_ms, t.duration_ms);
    }
    if (t.policy == "BLOCK") {
      EXPECT_TRUE(t.transcodings.empty());
    }
    // Kept strictly between zero and the track count, which proves both uri forms occur.
    urn_uris +=
        std::string(obj.at("uri").as_string()).find("soundcloud%3Atracks%3A") != std::string::npos;
    null_publisher += obj.at("publisher_metadata").is_null();
    empty_genre += obj.at("genre").as_string().empty();
    null_description += obj.at("description").is_null();
  }
  EXPECT_EQ(policies, (std::set<std::string>{"ALLOW", "MONETIZE", "SNIP", "BLOCK"}));
  // Both uri forms, nulls and empty strings all occur, as in the service's answers.
  EXPECT_GT(urn_uris, 0u);
  EXPECT_LT(urn_uris, c.tracks.size());
  EXPECT_GT(null_publisher, 0u);
  EXPECT_GT(empty_genre, 0u);
  EXPECT_GT(null_description, 0u);
}

// Catalogue 11's fourth playlist must list 451 tracks. Only the first five can be full, so at
// least 446 must be the four-member stubs. Its duration must exceed 10^9 ms, about 11.6 days. The
// compact shape must omit tracks, description and genre.
TEST(CatalogueTest, PlaylistsMixFullTracksWithStubsAndAreCompactInsideLikes) {
  const auto c = generate_catalogue(11, {});
  Wire wire(c, kOrigins);
  const auto& archive = c.playlists[3];
  const auto full = wire.playlist(archive, PlaylistShape::full);
  const auto& tracks = full.at("tracks").as_array();
  ASSERT_EQ(tracks.size(), 451u);
  std::size_t stubs = 0;
  for (const auto& t : tracks) {
    if (t.as_object().size() == 4) {
      ++stubs;
      for (const char* key : {"id", "kind", "monetization_model", "policy"}) {
        EXPECT_TRUE(t.as_object().contains(key));
      }
    }
  }
  EXPECT_GE(stubs, 446u);
  EXPECT_GT(full.at("duration").as_int64(), 1'000'000'000);

  const auto compact = wire.playlist(archive, PlaylistShape::compact);
  for (const char* absent : {"tracks", "description", "genre"}) {
    EXPECT_FALSE(compact.contains(absent)) << absent;
  }
}

// 1,700,000,000,250 ms renders as "2023-11-14T22:13:20.250Z". Playlist likes become
// "user-playlist-likes". The user 42 and item 1500000123 are zero-padded to 17 digits each after
// "000-". The bad inputs are: empty, no commas, two fields, non-dates, month 13, an unknown
// collection, and a non-numeric id.
TEST(CatalogueTest, CursorsRoundTripAndRejectGarbage) {
  const CollectionEntry e{1'700'000'000'250, ItemKind::playlist, 1'500'000'123, false};
  const auto text = encode_cursor(CollectionKind::likes, 42, e);
  EXPECT_EQ(text,
            "2023-11-14T22:13:20.250Z,user-playlist-likes,000-00000000000000042-00000001500000123");
  const auto back = decode_cursor(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->created_at_ms, e.created_at_ms);
  EXPECT_EQ(back->kind, e.kind);
  EXPECT_EQ(back->item_id, e.item_id);
  for (const char* bad :
       {"", "12", "2023-11-14T22:13:20Z,user-track-likes", "x,y,z",
        "2023-13-14T22:13:20Z,user-track-likes,000-1-2", "2023-11-14T22:13:20Z,user-tracks,000-1-2",
        "2023-11-14T22:13:20Z,user-track-likes,000-1-abc"}) {
    EXPECT_FALSE(decode_cursor(bad)) << bad;
  }
}

// The tracks a demo shows first: those of the first stream items and likes, and
// the first that searching a showcase word finds.
std::set<const Track*> showcase_tracks(const Catalogue& c) {
  std::set<const Track*> out;
  // The first kShowcaseItems stream items, counting only track and track-repost entries.
  for (std::size_t i = 0; i < kShowcaseItems; ++i) {
    const auto& s = c.stream.at(i);
    if (s.type == StreamItem::Type::track || s.type == StreamItem::Type::track_repost) {
      out.insert(&c.tracks[s.index]);
    }
  }
  std::size_t likes = 0;
  for (const auto& e : c.likes) {
    if (e.hidden || e.kind != ItemKind::track) continue;
    // The post-increment tests the old count, so likes 0 to kShowcaseItems − 1 are inserted before
    // the break.
    if (likes++ == kShowcaseItems) break;
    out.insert(c.track_by_id(e.item_id));
  }
  // Each word is matched case-insensitively against the title plus the username. The first
  // kShowcaseItems matches are taken, and each word must reach that many.
  for (auto word : kShowcaseWords) {
    std::size_t found = 0;
    for (const auto& t : c.tracks) {
      if (found < kShowcaseItems &&
          ascii::lower(t.title + " " + c.users[t.user].username).find(word) != std::string::npos) {
        out.insert(&t);
        ++found;
      }
    }
    EXPECT_EQ(found, kShowcaseItems) << word << " is not a common word";
  }
  return out;
}

// For three seeds: JSON waveforms must exceed 70% of tracks, PNG must be 10 ± 4% and none 5 ± 3%.
// Uncommentable tracks must have no comments, more than a quarter of tracks must have none, and
// one or two tracks must have exactly kManyComments. Showcase tracks must have JSON waveforms and
// some comments, but fewer than the maximum.
TEST(CatalogueTest, WaveformKindsAndCommentCountsAreMixedAndTheShowcaseHasBoth) {
  for (std::uint64_t seed : {1u, 7u, 11u}) {
    SCOPED_TRACE(seed);
    const auto c = generate_catalogue(seed, {});
    std::map<WaveformKind, std::size_t> kinds;
    std::size_t without_comments = 0, many = 0;
    for (const auto& t : c.tracks) {
      ++kinds[t.waveform];
      without_comments += t.comment_count == 0;
      many += t.comment_count == kManyComments;
      if (!t.commentable) {
        EXPECT_EQ(t.comment_count, 0) << t.id;
      }
      EXPECT_LE(t.comment_count, kManyComments);
    }
    const auto share = [&](WaveformKind k) {
      return static_cast<double>(kinds[k]) / static_cast<double>(c.tracks.size());
    };
    EXPECT_GT(share(WaveformKind::json), 0.7);
    EXPECT_NEAR(share(WaveformKind::png), 0.10, 0.04);
    EXPECT_NEAR(share(WaveformKind::none), 0.05, 0.03);
    for (auto k : kWaveformKinds) {
      EXPECT_GT(kinds[k], 0u) << waveform_kind_name(k);
    }
    EXPECT_GT(without_comments, c.tracks.size() / 4);
    EXPECT_GE(many, 1u);
    EXPECT_LE(many, 2u);

    for (const Track* t : showcase_tracks(c)) {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->waveform, WaveformKind::json) << t->id;
      EXPECT_GT(t->comment_count, 0) << t->id;
      EXPECT_LT(t->comment_count, kManyComments) << t->id;
    }
  }
}

// Levels must have kWaveformWidth values in 0..kWaveformHeight and depend only on the key. The
// middle 80% must average over 40% of the height. The first and last 1% must stay under 40% of
// that body. The mean step between neighbours must stay under 10% of the height. The 40 keys must
// give 40 different shapes.
TEST(CatalogueTest, WaveformLevelsLookLikeMusicAndDependOnlyOnTheKey) {
  const auto c = generate_catalogue(5, {});
  std::set<std::vector<int>> distinct;
  for (std::size_t i = 0; i < 40; ++i) {
    const auto& key = c.tracks[i].waveform_key;
    SCOPED_TRACE(key);
    const auto levels = waveform_levels(key);
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(kWaveformWidth));
    EXPECT_EQ(levels, waveform_levels(key));
    distinct.insert(levels);
    EXPECT_TRUE(std::all_of(levels.begin(), levels.end(),
                            [](int v) { return v >= 0 && v <= kWaveformHeight; }));
    const auto mean = [&](std::size_t from, std::size_t to) {
      double sum = 0;
      for (auto k = from; k < to; ++k) sum += levels[k];
      return sum / static_cast<double>(to - from);
    };
    const std::size_t w = levels.size();
    const double body = mean(w / 10, w * 9 / 10);
    EXPECT_GT(body, kWaveformHeight * 0.4) << "the body is loud";
    EXPECT_LT(mean(0, w / 100), body * 0.4) << "the intro is quiet";
    EXPECT_LT(mean(w - w / 100, w), body * 0.4) << "the end fades";
    // Neighbours stay close, unlike noise, whose steps average a third of the height.
    double steps = 0;
    for (std::size_t k = 1; k < w; ++k) steps += std::abs(levels[k] - levels[k - 1]);
    EXPECT_LT(steps / static_cast<double>(w - 1), kWaveformHeight * 0.1);
    // At least one breakdown inside the body.
    double quietest = body;
    // Slides a 9-sample window across the body. The bound keeps every window inside the middle
    // 80%.
    for (std::size_t k = w / 10; k + 9 < w * 9 / 10; ++k)
      quietest = std::min(quietest, mean(k, k + 9));
    EXPECT_LT(quietest, body * 0.6);
  }
  EXPECT_EQ(distinct.size(), 40u);
}

// Every comment of the busiest track, read page by page as a client would.
TEST(CatalogueTest, CommentsMixTheirTextMomentsAndPeople) {
  const auto c = generate_catalogue(5, {});
  const Track* busy = nullptr;
  for (const auto& t : c.tracks) {
    if (t.comment_count == kManyComments) busy = &t;
  }
  ASSERT_NE(busy, nullptr);
  std::vector<Comment> all;
  std::size_t offset = 0, pages = 0, short_pages = 0;
  // Pages of 200 are read until next_offset is absent. Each offset must advance by exactly the
  // page's size. short_pages counts only pages that were not last and still held fewer than 200.
  for (;;) {
    const auto page = comments_page(c, *busy, offset, 200);
    ++pages;
    ASSERT_FALSE(page.comments.empty());
    all.insert(all.end(), page.comments.begin(), page.comments.end());
    if (!page.next_offset) break;
    short_pages += page.comments.size() < 200;
    EXPECT_EQ(*page.next_offset, offset + page.comments.size());
    offset = *page.next_offset;
  }
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kManyComments));
  EXPECT_GT(short_pages, 0u);
  std::size_t untimed = 0, past_end = 0, markup = 0, emoji = 0, long_text = 0, default_avatar = 0;
  std::vector<std::int64_t> moments;
  std::set<std::size_t> people;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto& cm = all[i];
    if (i > 0) {
      // Ids must strictly decrease, which proves newest first with no repeats across page
      // boundaries.
      EXPECT_LT(cm.id, all[i - 1].id) << "newest first, every id once";
      EXPECT_LE(cm.created_at_s, all[i - 1].created_at_s);
    }
    EXPECT_GE(cm.created_at_s, busy->created_at_s);
    // Comments fall into three classes: untimed, timed at or past the full duration, and timed
    // inside the track. Only the last class feeds moments.
    if (!cm.timestamp_ms) {
      ++untimed;
    } else if (*cm.timestamp_ms >= busy->full_duration_ms) {
      ++past_end;
    } else {
      EXPECT_GE(*cm.timestamp_ms, 0);
      moments.push_back(*cm.timestamp_ms);
    }
    markup += cm.body.find('<') != std::string::npos || cm.body.find("&amp;") != std::string::npos;
    emoji += cm.body.find("\xF0\x9F") != std::string::npos;
    long_text += cm.body.size() > 400;
    default_avatar += !c.users[cm.user].avatar_key.has_value();
    people.insert(cm.user);
  }
  // Each unusual feature must occur, but in fewer than half of the comments.
  for (auto n : {untimed, past_end, markup, emoji, long_text, default_avatar}) {
    EXPECT_GT(n, 0u);
    EXPECT_LT(n, all.size() / 2);
  }
  EXPECT_GT(people.size(), c.users.size() / 2);
  // Spread over the track, with a crowd at one moment: some 3-second window
  // holds far more than the even share (3 s of a track at most 131 s long).
  std::sort(moments.begin(), moments.end());
  std::size_t crowd = 0;
  // A two-pointer window of at most 3,000 ms. For moments 0, 1000, 2500 and 5000, the window
  // reaches 3 at 2500. At 5000, j moves to 2500, giving 2. So crowd is 3.
  for (std::size_t i = 0, j = 0; i < moments.size(); ++i) {
    while (moments[i] - moments[j] > 3'000) ++j;
    crowd = std::max(crowd, i - j + 1);
  }
  EXPECT_GT(crowd, moments.size() / 8);
  EXPECT_LT(moments.front(), busy->full_duration_ms / 10);
  EXPECT_GT(moments.back(), busy->full_duration_ms * 9 / 10);
}

// What users' pages and links rely on, for a few seeds: permalinks that name
// one page each, counts that match the lists, an artist with many tracks and
// one with none, shared release dates, and showcase words that find people
// and playlists.
TEST(CatalogueTest, PeoplePagesAndLinksAreUnambiguous) {
  for (std::uint64_t seed : {1u, 7u, 11u}) {
    SCOPED_TRACE(seed);
    const auto c = generate_catalogue(seed, {});
    std::set<std::string> user_links;
    std::size_t most_tracks = 0, fewest_tracks = SIZE_MAX;
    bool shared_date = false;
    for (const auto& u : c.users) {
      EXPECT_TRUE(user_links.insert(u.permalink).second) << "two users are " << u.permalink;
      for (const char* reserved : {"signin", "signout", "discover", "sets"}) {
        EXPECT_NE(u.permalink, reserved);
      }
      // A single segment equal to a permalink must resolve to that very user. Reserved words are
      // excluded above so they cannot shadow site pages.
      EXPECT_EQ(resolve_page_segments(c, {u.permalink}).user, &u);
      const auto& works = c.works_of(u);
      EXPECT_EQ(static_cast<std::size_t>(u.track_count), works.tracks.size()) << u.permalink;
      EXPECT_EQ(static_cast<std::size_t>(u.playlist_count),
                works.playlists.size() + works.albums.size());
      std::vector<const Track*> listed;
      for (auto i : works.tracks) listed.push_back(&c.tracks[i]);
      EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), [](const Track* a, const Track* b) {
        return newer_display_first(*a, *b);
      }));
      for (std::size_t i = 1; i < listed.size(); ++i) {
        shared_date = shared_date || listed[i]->display_date_s == listed[i - 1]->display_date_s;
      }
      // The signed-in user is left out of the most and fewest track counts.
      if (&u != &c.me_user()) {
        most_tracks = std::max(most_tracks, works.tracks.size());
        fewest_tracks = std::min(fewest_tracks, works.tracks.size());
      }
    }
    EXPECT_GE(most_tracks, 60u);
    EXPECT_EQ(fewest_tracks, 0u);
    EXPECT_TRUE(shared_date) << "no two tracks of one artist share a display date";

    std::set<std::string> item_links;
    std::size_t private_tracks = 0, back_dated = 0;
    for (const auto& t : c.tracks) {
      const auto& owner = c.users[t.user];
      EXPECT_NE(t.permalink, "sets");
      EXPECT_TRUE(item_links.insert(owner.permalink + "/" + t.permalink).second) << t.permalink;
      EXPECT_LE(t.display_date_s, t.created_at_s);
      // Counts tracks whose display date lies more than 30 days (2,592,000 s) before creation.
      back_dated += t.display_date_s + 30 * 86'400 < t.created_at_s;
      const auto open = resolve_page_segments(c, {owner.permalink, t.permalink}).track;
      if (t.is_private()) {
        ++private_tracks;
        EXPECT_EQ(open, nullptr) << "a private track opens without its token";
        EXPECT_EQ(resolve_page_segments(c, {owner.permalink, t.permalink, t.secret_token}).track,
                  &t);
        // A token of the right shape that is not the track's own must still fail.
        EXPECT_EQ(resolve_page_segments(c, {owner.permalink, t.permalink, "s-wrongwrong1"}).track,
                  nullptr);
      } else {
        EXPECT_EQ(open, &t);
      }
    }
    EXPECT_GE(private_tracks, 3u);
    EXPECT_GT(back_dated, 0u);
    std::size_t private_playlists = 0;
    for (const auto& p : c.playlists) {
      const auto& owner = c.users[p.user];
      EXPECT_TRUE(item_links.insert(owner.permalink + "/sets/" + p.permalink).second)
          << p.permalink;
      std::vector<std::string> path = {owner.permalink, "sets", p.permalink};
      if (p.is_private()) {
        ++private_playlists;
        EXPECT_EQ(resolve_page_segments(c, path).playlist, nullptr);
        path.push_back(p.secret_token);
      }
      EXPECT_EQ(resolve_page_segments(c, path).playlist, &p);
    }
    EXPECT_GE(private_playlists, 1u);

    for (auto word : kShowcaseWords) {
      const auto finds = [&](const std::string& text) {
        return ascii::lower(text).find(word) != std::string::npos;
      };
      EXPECT_TRUE(std::any_of(c.users.begin(), c.users.end(),
                              [&](const User& u) { return finds(u.username); }))
          << word << " finds nobody";
      EXPECT_TRUE(std::any_of(
          c.playlists.begin(), c.playlists.end(),
          [&](const Playlist& p) { return !p.is_private() && !p.is_album && finds(p.title); }))
          << word << " finds no playlist";
    }

    // The signed-in user follows the people behind the first stream items.
    std::set<std::size_t> followed;
    for (const auto& f : c.followings) followed.insert(f.user);
    // Equal sizes mean no user is followed twice.
    EXPECT_EQ(followed.size(), c.followings.size());
    EXPECT_GE(followed.size(), 20u);
    EXPECT_FALSE(followed.contains(c.me));
    EXPECT_TRUE(followed.contains(c.stream.front().user));
  }
}

TEST(CatalogueTest, PageUrlsResolveOnTheWebOriginAndTheServiceSite) {
  const auto c = generate_catalogue(3, {});
  const Track* track = nullptr;
  for (const auto& t : c.tracks) {
    if (!t.is_private()) {
      track = &t;
      break;
    }
  }
  ASSERT_NE(track, nullptr);
  const auto& owner = c.users[track->user];
  const std::string path = "/" + owner.permalink + "/" + track->permalink;
  struct Case {
    std::string url;
    bool found;
  };
  const std::vector<Case> cases = {
      {"https://w" + path, true},
      {"https://W" + path + "/", true},
      {"https://soundcloud.com" + path + "?in=x/sets/y&utm_source=clipboard#t=1:23", true},
      {"https://www.soundcloud.com" + path + "#t=0:10", true},
      {"http://m.soundcloud.com" + path, true},
      {"https://soundcloud.com/" + url_encode(owner.permalink) + "/" + url_encode(track->permalink),
       true},
      {"https://soundcloud.com" + path + "%zz", false},
      {"https://evil.example" + path, false},
      {"https://soundcloud.com.evil.example" + path, false},
      {"https://w:1" + path, false},
      {"https://w", false},
      {"https://w/", false},
      {"https://w//" + owner.permalink, false},
      {path, false},
      {"not a url", false},
  };
  for (const auto& k : cases) {
    const auto target = resolve_page_url(c, "https://w", k.url);
    EXPECT_EQ(target.found(), k.found) << k.url;
    if (k.found) {
      EXPECT_EQ(target.track, track) << k.url;
    }
  }
}

}  // namespace
}  // namespace tolvena::standin
