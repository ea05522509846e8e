#pragma once
// Internal: the catalogue steps that shape people and their pages: who
// uploads much and who nothing, artists named after the showcase words,
// descriptions, release dates, unique permalinks and whom the signed-in user
// follows. Each step draws from a generator of its own, so that the rest of
// the catalogue stays as the seed made it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tolvena/standin/catalogue.hpp"

namespace tolvena::standin {

// Where uploads go: the owner drawn for a track, except that a few users
// upload nothing and their share goes to one prolific artist.
class OwnerPlan {
 public:
  // `users` counts every user, the signed-in one (index 0, never an owner) too.
  OwnerPlan(std::uint64_t seed, std::size_t users);
  std::size_t owner(std::size_t drawn) const { return silent_.at(drawn) ? prolific_ : drawn; }
  std::size_t prolific() const { return prolific_; }

 private:
  std::size_t prolific_ = 1;
  std::vector<bool> silent_;
};

// Before the tracks: names a few artists after the showcase words so that
// searching them finds people, makes users' permalinks unique, and writes
// their descriptions (lines, links, @mentions of other users).
void name_people(Catalogue& c);
// After the tracks: gives some of them a `display_date` months before their
// upload, and groups of an artist's tracks (a release) one shared date.
void date_releases(Catalogue& c, std::size_t prolific);
// After the playlists: renames a few so that every showcase word finds some.
void name_showcase_playlists(Catalogue& c);
// After the stream: about thirty followed users, the first stream items' among them.
void choose_followings(Catalogue& c);
// After everything is made: tracks' and playlists' permalinks unique within their user.
void make_item_permalinks_unique(Catalogue& c);
// After `Catalogue::index`: `track_count` and `playlist_count` as the pages list them.
void count_works(Catalogue& c);

}  // namespace tolvena::standin
