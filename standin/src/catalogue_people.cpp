/*
 * Shapes the generated catalogue's people and their pages in separate steps, each drawing from a
 * generator seeded by `stable_hash` of its own label and the catalogue seed, so one step's draws
 * never shift another's. `OwnerPlan` decides before the tracks exist who uploads nothing and who
 * takes their share; `name_people` renames some artists, settles user permalinks and writes
 * descriptions. `date_releases`, `name_showcase_playlists` and `choose_followings` run once
 * tracks, playlists and the stream exist, and `make_item_permalinks_unique` and `count_works`
 * finish. `user_reposts` seeds from the user's id, so for a given catalogue it yields the same
 * list on every call.
 */
#include "catalogue_people.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <unordered_set>

#include "catalogue_words.hpp"
#include "tolvena/ascii.hpp"
#include "tolvena/standin/rng.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace {

// Seconds per day; the date steps work in seconds and multiply by 1000 where they produce
// milliseconds.
constexpr std::int64_t kDay = 86'400;

// Band-like words, none of them a track title's noun, so that a renamed
// artist does not read like a track.
constexpr std::array<std::string_view, 8> kBandNouns = {
    "Society", "Club", "Parade", "Assembly", "Radio", "Department", "Choir", "Youth"};
// Only drawn from by the label description below.
constexpr std::array<std::string_view, 6> kLabelNames = {"Night Shift Records", "Paper Moon",
                                                         "Kollektiv Süd",       "Ghostly Harbour",
                                                         "Orbit & Co",          "Blue Static"};

// Paths of the web origin and the service's own pages, never a user's permalink.
constexpr std::array<std::string_view, 9> kReservedUserPermalinks = {
    "signin", "signout", "discover", "soundcloud", "search", "stream", "you", "upload", "sets"};

// The index wraps modulo the word count, so any `i` is valid; only an ASCII lower-case first
// letter is raised.
std::string showcase_word(std::size_t i) {
  return capitalised(std::string(kShowcaseWords[i % std::size(kShowcaseWords)]));
}

// The next free "<base>", "<base>-1", "<base>-2", … in `taken`, which it joins.
std::string unique_in(std::unordered_set<std::string>& taken, const std::string& base) {
  // Suffixes count from 1 upward: with "dj" and "dj-1" already taken, base "dj" yields "dj-2" and
  // adds it to `taken`.
  std::string candidate = base;
  for (int n = 1; taken.contains(candidate); ++n) candidate = fmt::format("{}-{}", base, n);
  taken.insert(candidate);
  return candidate;
}

// Needs at least two users, since mentions are drawn from indices 1 to size-1 so that user 0 is
// never mentioned; the two mentions may coincide or be `u` itself. Both are drawn before the case
// roll, so that roll sits at the same point in the sequence whichever case it picks.
std::string description_for(Rng& rng, const Catalogue& c, const User& u) {
  const auto& other = c.users[1 + rng.below(c.users.size() - 1)].permalink;
  const auto& other2 = c.users[1 + rng.below(c.users.size() - 1)].permalink;
  const auto name_slug = slug(u.username);
  switch (rng.below(6)) {
    case 0:
      return fmt::format("{} — music & stuff.\nbookings: hello@{}.example", u.username, name_slug);
    case 1:
      // A missing or empty city falls back to fixed wording rather than leaving a blank.
      return fmt::format(
          "Producer and DJ from {}.\n\nNew EP out now: https://{}.bandcamp.com\n"
          "Instagram: https://instagram.com/{}",
          u.city && !u.city->empty() ? *u.city : "nowhere in particular", name_slug, u.permalink);
    case 2:
      // A link to another artist's page on the service, which the app opens itself.
      return fmt::format(
          "Half of @{} 🎛\nRemixes, edits and the odd bootleg.\n"
          "https://soundcloud.com/{}",
          other, other);
    case 3:
      return fmt::format(
          "Label: {}\nDemos → demos@{}.example\n\nThanks to @{} and @{} for the support 🙏",
          rng.pick(kLabelNames), name_slug, other, other2);
    case 4:
      return "just making noise in my bedroom\nno promo pls";
    default:
      return fmt::format("{}\n\nAll tracks free to download.\nSupport: https://ko-fi.com/{}",
                         u.username, u.permalink);
  }
}

}  // namespace

// Every flag starts false, so with fewer than three users `owner` returns its argument unchanged
// and `prolific_` stays 1.
OwnerPlan::OwnerPlan(std::uint64_t seed, std::size_t users) : silent_(users, false) {
  Rng rng(stable_hash("uploads", seed));
  if (users < 3) return;  // the signed-in user and one artist: nobody to take from
  // Drawn from 1 to users-1, so the signed-in user at index 0 is never chosen.
  prolific_ = 1 + rng.below(users - 1);
  // About one artist in twelve uploads nothing; at least one does.
  const std::size_t silent = std::max<std::size_t>(1, (users - 1) / 12);
  // Redraws until enough distinct users other than the prolific one are flagged; with three users
  // there are two artists, one prolific, so the other is the one silenced.
  for (std::size_t n = 0; n < silent;) {
    const auto at = 1 + rng.below(users - 1);
    if (at == prolific_ || silent_[at]) continue;
    silent_[at] = true;
    ++n;
  }
}

// Needs at least one user, since the pool is sized users-1 and holds indices 1 onward.
void name_people(Catalogue& c) {
  Rng rng(stable_hash("people", c.seed));
  // Two artists per showcase word where there are users enough.
  std::vector<std::size_t> free(c.users.size() - 1);
  std::iota(free.begin(), free.end(), 1);
  for (std::size_t round = 0; round < 2; ++round) {
    // Each pick leaves the pool, so no artist is renamed twice, and the rounds stop while one
    // artist still remains unrenamed.
    for (std::size_t w = 0; w < std::size(kShowcaseWords) && free.size() > 1; ++w) {
      const auto at = rng.below(free.size());
      auto& u = c.users[free[at]];
      free.erase(free.begin() + static_cast<std::ptrdiff_t>(at));
      u.username = (rng.chance(40) ? "the " : "") + showcase_word(w) + " " +
                   std::string(rng.pick(kBandNouns));
      // Two renamed artists can end up with the same slug; the uniqueness pass below separates
      // them.
      u.permalink = slug(u.username);
    }
  }
  std::unordered_set<std::string> taken;
  // Reserved paths are taken first, so a user whose slug is "search" becomes "search-1"; among
  // equal slugs the lower index keeps the bare one.
  for (auto reserved : kReservedUserPermalinks) taken.emplace(reserved);
  for (auto& u : c.users) u.permalink = unique_in(taken, u.permalink);
  // Runs after permalinks are settled, so the @mentions and links in descriptions use the final
  // permalinks.
  for (auto& u : c.users) {
    const auto roll = rng.next();  // drawn for everyone, so one user's text leaves others' alone
    // Users without a description keep it absent or empty; only existing ones are rewritten.
    if (!u.description || u.description->empty()) continue;
    // A generator per user absorbs however many draws one description takes.
    Rng text(roll);
    u.description = description_for(text, c, u);
  }
}

// The shuffle, back-dating and release grouping all draw from one generator seeded by this step's
// label.
void date_releases(Catalogue& c, std::size_t prolific) {
  Rng rng(stable_hash("release dates", c.seed));
  std::vector<std::vector<std::size_t>> by_user(c.users.size());
  // Groups track indices by owner so each artist's releases are cut from their own tracks.
  for (std::size_t i = 0; i < c.tracks.size(); ++i) by_user[c.tracks[i].user].push_back(i);
  for (auto& t : c.tracks) {
    // Uploaded long after it came out: a back catalogue, a re-upload.
    if (rng.chance(15)) t.display_date_s = t.created_at_s - rng.between(20, 240) * kDay;
  }
  for (std::size_t u = 0; u < by_user.size(); ++u) {
    auto& tracks = by_user[u];
    // Shuffles each artist's tracks with Fisher–Yates, so a release takes random tracks rather
    // than the first uploaded.
    for (std::size_t i = tracks.size(); i > 1; --i) std::swap(tracks[i - 1], tracks[rng.below(i)]);
    // A release is several tracks out on one day. The prolific artist has a
    // few, one longer than a page, so that paging meets runs of equal dates.
    std::vector<std::size_t> sizes;
    if (u == prolific) {
      // The 13-track release is longer than a page, so paging an artist's tracks meets a run of
      // equal dates.
      sizes = {13, 7, 5};
    } else if (tracks.size() >= 2 && rng.chance(30)) {
      const auto most = std::min<std::int64_t>(6, static_cast<std::int64_t>(tracks.size()));
      sizes = {static_cast<std::size_t>(rng.between(2, most))};
    }
    std::size_t next = 0;
    for (const auto size : sizes) {
      // Stops at the first release that no longer fits: a prolific artist with 15 tracks gets only
      // the 13, since 13 + 7 exceeds 15.
      if (next + size > tracks.size()) break;
      // The release date is taken from the group's earliest upload so it never falls after any
      // member's upload.
      std::int64_t earliest = c.tracks[tracks[next]].created_at_s;
      for (std::size_t k = next; k < next + size; ++k) {
        earliest = std::min(earliest, c.tracks[tracks[k]].created_at_s);
      }
      // Release dates fall on midnight UTC.
      const auto day = (earliest - rng.between(0, 120) * kDay) / kDay * kDay;
      // This overwrites any back-dating done in the earlier loop for these tracks.
      for (std::size_t k = next; k < next + size; ++k) c.tracks[tracks[k]].display_date_s = day;
      next += size;
    }
  }
}

void name_showcase_playlists(Catalogue& c) {
  Rng rng(stable_hash("showcase playlists", c.seed));
  auto matches = [&](const Playlist& p, std::size_t w) {
    return ascii::lower(p.title).find(kShowcaseWords[w]) != std::string::npos;
  };
  // Public sets of other users, neither albums nor the long archive.
  auto renameable = [&](std::size_t i) {
    const auto& p = c.playlists[i];
    // Playlists already matching any showcase word are left alone, so renaming for one word never
    // takes away another word's match.
    if (p.user == c.me || p.is_album || p.is_private() || p.track_ids.size() > 100) return false;
    for (std::size_t w = 0; w < std::size(kShowcaseWords); ++w) {
      if (matches(p, w)) return false;
    }
    return true;
  };
  for (std::size_t w = 0; w < std::size(kShowcaseWords); ++w) {
    // The count includes the signed-in user's playlists, though those are never renamed.
    auto found = std::count_if(c.playlists.begin(), c.playlists.end(), [&](const Playlist& p) {
      return !p.is_album && !p.is_private() && matches(p, w);
    });
    // At most four attempts per playlist; with too few renameable playlists a word may end with
    // fewer than two matches, and with no playlists no draw is made.
    for (std::size_t attempt = 0; found < 2 && attempt < 4 * c.playlists.size(); ++attempt) {
      const auto i = rng.below(c.playlists.size());
      if (!renameable(i)) continue;
      auto& p = c.playlists[i];
      // Titles may repeat; `make_item_permalinks_unique` later separates equal permalinks of one
      // user.
      p.title = showcase_word(w) + " " + std::string(rng.pick(kNouns));
      p.permalink = slug(p.title);
      ++found;
    }
  }
}

void choose_followings(Catalogue& c) {
  Rng rng(stable_hash("followings", c.seed));
  // Needs at least one user; with only the signed-in user the target is 0 and nothing is followed.
  const std::size_t target = std::min<std::size_t>(30, c.users.size() - 1);
  std::vector<std::size_t> chosen;
  // Seeding `seen` with the signed-in user keeps them out of their own followings.
  std::set<std::size_t> seen = {c.me};
  auto add = [&](std::size_t user) {
    if (chosen.size() < target && seen.insert(user).second) chosen.push_back(user);
  };
  // The stream is what followed artists post and repost.
  for (std::size_t i = 0; i < c.stream.size() && i < kShowcaseItems; ++i) add(c.stream[i].user);
  // The guard ends the fill after 100 draws per wanted user even if too few distinct users exist.
  for (std::size_t guard = 0; chosen.size() < target && guard < 100 * target; ++guard) {
    add(1 + rng.below(c.users.size() - 1));
  }
  // The shuffle keeps the stream's posters from always being the newest follows.
  for (std::size_t i = chosen.size(); i > 1; --i) std::swap(chosen[i - 1], chosen[rng.below(i)]);
  // The newest follow is 1 hour to 4 days old and each next one 1 hour to 30 days older, so the
  // list runs newest first, in milliseconds.
  std::int64_t at_ms = (kCatalogueNow - rng.between(3'600, 4 * kDay)) * 1000;
  for (const auto user : chosen) {
    c.followings.push_back({at_ms, user});
    at_ms -= rng.between(3'600, 30 * kDay) * 1000;
  }
  c.users[c.me].followings_count = static_cast<std::int64_t>(c.followings.size());
}

void make_item_permalinks_unique(Catalogue& c) {
  // Tracks and playlists keep separate sets per user, so a track and a set of one user may share a
  // slug.
  std::vector<std::unordered_set<std::string>> tracks(c.users.size()), sets(c.users.size());
  // "/{user}/sets/…" is a playlist's path, so no track may be called "sets".
  for (auto& taken : tracks) taken.insert("sets");
  for (auto& t : c.tracks) t.permalink = unique_in(tracks[t.user], t.permalink);
  for (auto& p : c.playlists) p.permalink = unique_in(sets[p.user], p.permalink);
}

void count_works(Catalogue& c) {
  for (auto& u : c.users) {
    // Depends on the lookup built by `Catalogue::index`; albums count towards the playlist total.
    const auto& works = c.works_of(u);
    u.track_count = static_cast<std::int64_t>(works.tracks.size());
    u.playlist_count = static_cast<std::int64_t>(works.playlists.size() + works.albums.size());
  }
}

std::vector<CollectionEntry> user_reposts(const Catalogue& c, const User& user) {
  // Seeded from the user's id rather than their index, with the catalogue seed mixed in.
  Rng rng(stable_hash(std::to_string(user.id), c.seed ^ 0x2e905751ULL));
  std::vector<CollectionEntry> out;
  // A share of users repost nothing, as does everyone when there are no tracks.
  if (rng.chance(35) || c.tracks.empty()) return out;
  const auto count = static_cast<std::size_t>(rng.between(1, 25));
  std::set<std::pair<ItemKind, std::int64_t>> seen;
  std::int64_t at_ms = (kCatalogueNow - rng.between(600, 5 * kDay)) * 1000;
  // Private items, the user's own items and duplicates are skipped, and the guard of 20 draws per
  // wanted repost can leave the list shorter than `count`.
  for (std::size_t guard = 0; out.size() < count && guard < 20 * count; ++guard) {
    CollectionEntry e;
    // Playlists are picked only on a minority of draws and only when any exist; the rest are
    // tracks.
    if (rng.chance(15) && !c.playlists.empty()) {
      const auto& p = c.playlists[rng.below(c.playlists.size())];
      if (p.is_private() || c.users[p.user].id == user.id) continue;
      e = {0, ItemKind::playlist, p.id, false};
    } else {
      const auto& t = c.tracks[rng.below(c.tracks.size())];
      if (t.is_private() || c.users[t.user].id == user.id) continue;
      e = {0, ItemKind::track, t.id, false};
    }
    // Duplicates are rejected before the timestamp moves, so skipped draws leave no gaps in time.
    if (!seen.insert({e.kind, e.item_id}).second) continue;
    e.created_at_ms = at_ms;
    // Each next repost is 1 minute to 12 days older, keeping the list newest first.
    at_ms -= rng.between(60, 12 * kDay) * 1000;
    out.push_back(e);
  }
  return out;
}

}  // namespace tolvena::standin
