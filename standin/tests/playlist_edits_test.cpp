// Playlist writes without the network: reading a write's body, the library
// every seed gives the signed-in user, and edits over a catalogue (fresh
// ids, permalinks freed by a delete, someone else's playlists untouched).

#include "tolvena/standin/playlist_edits.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tolvena/standin/catalogue.hpp"

namespace tolvena::standin {
namespace {

// Tests playlist write handling directly on generated catalogues, with no server running.
// read_playlist_change parses a request body into a change, or into an error that carries an HTTP
// status. generate_catalogue builds a catalogue from a seed, and its library lists own, liked and
// system playlists. PlaylistEdits is built over a const catalogue and records creates, updates and
// removes beside it. Its find, permalink and listing queries answer through those edits, and each
// call is given the catalogue again.
TEST(PlaylistEditsTest, ReadingAWriteTakesIdsOrObjectsAndRefusesTheRest) {
  struct Case {
    const char* body;
    bool creating;
    // A status of 0 means the read must succeed and its track ids must equal tracks.
    long status;  // 0: read
    std::vector<std::int64_t> tracks = {};
  };
  // Each ß is one character but two UTF-8 bytes, so the limit is counted in characters: 100 pass
  // and 101 are refused.
  const std::string hundred = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "ß";
    return s;
  }();
  const std::string long_title = R"({"playlist":{"title":")" + hundred + R"("}})";
  const std::string too_long = R"({"playlist":{"title":")" + hundred + R"(x"}})";
  // Bodies that fail to parse, such as trailing text, a top-level array or an empty string, give
  // 400. JSON that parses but breaks a rule gives 422. A blank title counts Unicode spaces as
  // blank. Creating requires a title, and updating does not. Sharing is case-sensitive. Duplicate
  // ids are kept in order, and the largest int64 is accepted.
  const std::vector<Case> cases = {
      {R"({"playlist":{"title":"a","tracks":[3,{"id":4},3]}})", true, 0, {3, 4, 3}},
      {R"({"playlist":{"tracks":[9223372036854775807]}})", false, 0, {9223372036854775807}},
      {R"({"playlist":{}})", false, 0},
      {long_title.c_str(), true, 0},
      {too_long.c_str(), true, 422},
      {R"({"playlist":{}})", true, 422},
      {R"({"playlist":{"title":"\n"}})", false, 422},
      {R"({"playlist":{"title":"\u00a0\u3000\t"}})", true, 422},  // Unicode spaces are blank too
      {R"({"playlist":{"title":"\u00a0x"}})", true, 0},
      {R"({"playlist":{"sharing":"PUBLIC"}})", false, 422},
      {R"({"playlist":{"tracks":[-1]}})", false, 422},
      {R"({"playlist":{"tracks":[1.5]}})", false, 422},
      {R"({"playlist":{"tracks":[{"urn":"soundcloud:tracks:1"}]}})", false, 422},
      {R"({"playlist":{"tracks":null}})", false, 422},
      {R"({"playlist":{"title":"a"}} trailing)", true, 400},
      {R"([{"playlist":{}}])", false, 400},
      {"", false, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto read = read_playlist_change(c.body, c.creating);
    if (c.status != 0) {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().status(), c.status) << read.error().what();
      continue;
    }
    ASSERT_TRUE(read.has_value()) << read.error().what();
    // An absent tracks member compares as an empty list.
    EXPECT_EQ(read->track_ids.value_or(std::vector<std::int64_t>{}), c.tracks);
  }
}

// Every seed's library holds both kinds of playlist the person can edit, and
// others' playlists they liked.
TEST(PlaylistEditsTest, EveryLibraryHoldsOwnPublicAndPrivatePlaylistsAndLikedOnes) {
  for (const std::uint64_t seed : {1u, 7u, 23u}) {
    SCOPED_TRACE(seed);
    const auto c = generate_catalogue(seed, {});
    std::size_t open = 0, secret = 0, liked = 0, system = 0;
    for (const auto& e : c.library) {
      // System-playlist likes are only counted. Their index is never looked up among the
      // playlists.
      if (e.type == LibraryEntry::Type::system_playlist_like) {
        ++system;
        continue;
      }
      const auto& p = c.playlists[e.index];
      if (e.type == LibraryEntry::Type::playlist_like) {
        // Only likes of other people's playlists count toward the three needed.
        liked += p.user != c.me;
        continue;
      }
      if (e.type != LibraryEntry::Type::own_playlist) continue;
      EXPECT_EQ(p.user, c.me);
      EXPECT_FALSE(p.is_album);
      // Playlists can hold ids of tracks that no longer exist, so only ids that still resolve
      // count toward the minimums.
      const auto known = std::count_if(p.track_ids.begin(), p.track_ids.end(),
                                       [&](std::int64_t id) { return c.track_by_id(id); });
      // Each seed needs a public playlist with at least five live tracks and a private one with at
      // least three.
      open += !p.is_private() && known >= 5;
      secret += p.is_private() && known >= 3;
    }
    EXPECT_GE(open, 1u);
    EXPECT_GE(secret, 1u);
    EXPECT_GE(liked, 3u);
    // Likes cover one fewer system playlist than the catalogue holds.
    EXPECT_EQ(system, c.system_playlists.size() - 1);
    // Dated newest first, the added one among them.
    EXPECT_TRUE(std::is_sorted(
        c.library.begin(), c.library.end(),
        [](const auto& a, const auto& b) { return a.created_at_s > b.created_at_s; }));
  }
}

TEST(PlaylistEditsTest, EditsTakeFreshIdsFreeDeletedPermalinksAndLeaveOthersAlone) {
  const auto c = generate_catalogue(3, {});
  PlaylistEdits edits(c);
  std::int64_t highest = 0;
  for (const auto& p : c.playlists) {
    highest = std::max(highest, p.id);
    // Track ids are included in the maximum as well, even those of deleted tracks, so a new
    // playlist id must exceed every id the catalogue has ever used.
    for (const auto id : p.track_ids) highest = std::max(highest, id);  // gone tracks too
  }
  for (const auto& t : c.tracks) highest = std::max(highest, t.id);

  const Playlist* mine = nullptr;
  const Playlist* theirs = nullptr;
  for (const auto& p : c.playlists) {
    // Takes the first public playlist of the user and the first playlist owned by anyone else.
    if (mine == nullptr && p.user == c.me && !p.is_private()) mine = &p;
    if (theirs == nullptr && p.user != c.me) theirs = &p;
  }
  ASSERT_TRUE(mine && theirs);
  const auto& me = c.me_user();
  ASSERT_EQ(edits.find_by_permalink(c, me, mine->permalink), mine);

  PlaylistChange rename;
  rename.title = "Nope";
  // Both writes to another user's playlist give 403, and both find and current still return the
  // catalogue's own object.
  EXPECT_EQ(edits.update(c, theirs->id, rename, kCatalogueNow).error().status(), 403);
  EXPECT_EQ(edits.remove(c, theirs->id).error().status(), 403);
  EXPECT_EQ(edits.find(c, theirs->id), theirs);
  EXPECT_EQ(edits.current(*theirs), theirs);

  ASSERT_TRUE(edits.remove(c, mine->id).has_value());
  // A second remove gets 404, and the playlist vanishes from find, from permalink lookup and from
  // the user's set list.
  EXPECT_EQ(edits.remove(c, mine->id).error().status(), 404);
  EXPECT_EQ(edits.find(c, mine->id), nullptr);
  EXPECT_EQ(edits.find_by_permalink(c, me, mine->permalink), nullptr);
  const auto sets = edits.sets_of(c, me, false);
  EXPECT_EQ(std::find(sets.begin(), sets.end(), mine), sets.end());

  // A new playlist takes the deleted one's permalink; the next of the same name another.
  PlaylistChange again;
  again.title = mine->title;
  // The later creation time is meant to put the new playlist first in own().
  const auto made = edits.create(c, again, kCatalogueNow + 100);
  ASSERT_TRUE(made.has_value());
  EXPECT_GT(made->id, highest);
  EXPECT_EQ(edits.own(c).front()->id, made->id);
  EXPECT_EQ(made->permalink, mine->permalink);
  EXPECT_EQ(edits.find_by_permalink(c, me, made->permalink)->id, made->id);
  const auto second = edits.create(c, again, kCatalogueNow + 101);
  ASSERT_TRUE(second.has_value());
  EXPECT_GT(second->id, made->id);
  // The second playlist with the same title gets the suffix -1, because the first one now holds
  // the plain permalink.
  EXPECT_EQ(second->permalink, mine->permalink + "-1");
  ASSERT_TRUE(edits.remove(c, made->id).has_value());
  // Removing the first frees the plain permalink again, while the second keeps -1.
  EXPECT_EQ(edits.find_by_permalink(c, me, mine->permalink), nullptr);
  EXPECT_EQ(edits.find_by_permalink(c, me, second->permalink)->id, second->id);
}

}  // namespace
}  // namespace tolvena::standin
