/*
 * Keeps the signed-in user's playlist edits as an overlay on a read-only Catalogue: `changed_`
 * maps an id to its edited or newly created Playlist, `created_` lists new ids in creation order,
 * and `deleted_` hides ids. Lookups check `deleted_`, then `changed_`, then the catalogue, so
 * every reader sees the latest version. `read_playlist_change` turns a request body into a
 * PlaylistChange, or into a 400 or 422 error. `create`, `update` and `remove` check that change
 * against the catalogue and own playlists, then record it through `apply`. Other users' playlists
 * always come straight from the catalogue.
 */
#include "tolvena/standin/playlist_edits.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "catalogue_words.hpp"
#include "tolvena/standin/rng.hpp"

namespace tolvena::standin {
namespace json = boost::json;
namespace {

// Wraps an HTTP status and reason as the error side of a Result, so any function here can `return
// refuse(...)`.
std::unexpected<Error> refuse(int status, std::string reason) {
  return std::unexpected(Error::http_status(std::move(reason), status));
}

// Counts characters, not bytes, so the title limit counts characters as users see them; "é" is two
// bytes, 0xC3 0xA9, and counts once because 0xA9 is a continuation byte.
std::size_t code_points(std::string_view text) {
  // Every byte but a UTF-8 continuation byte starts a code point.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  }));
}

// Only white space, Unicode's too (no-break, ideographic and the like): such a
// title shows as nothing.
bool blank(std::string_view text) {
  // Multi-byte spaces are matched as whole UTF-8 sequences at the front of the text, so a title
  // made of these alone counts as blank.
  static constexpr std::string_view kSpaces[] = {
      " ",      "\t",     "\r",     "\n",     "\f",     "\v",     "\u0085", "\u00a0", "\u1680",
      "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
      "\u2009", "\u200a", "\u200b", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000", "\ufeff"};
  while (!text.empty()) {
    const auto* space = std::find_if(std::begin(kSpaces), std::end(kSpaces),
                                     [&](std::string_view s) { return text.starts_with(s); });
    // Any character not in the table makes the text non-blank; an empty string falls through the
    // loop and counts as blank.
    if (space == std::end(kSpaces)) return false;
    text.remove_prefix(space->size());
  }
  return true;
}

// Accepts only JSON integers from 0 to INT64_MAX, whether Boost parsed them as int64 or uint64;
// negatives, fractions such as 5.0, strings and larger numbers give nullopt.
std::optional<std::int64_t> whole_id(const json::value& v) {
  if (v.is_int64() && v.as_int64() >= 0) return v.as_int64();
  if (v.is_uint64() && v.as_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
    return static_cast<std::int64_t>(v.as_uint64());
  }
  return std::nullopt;
}

// A track is an id, or an object with one, as the service's own pages send either.
std::optional<std::int64_t> track_id_of(const json::value& v) {
  if (const auto* o = v.if_object()) {
    const auto* id = o->if_contains("id");
    // An object without an "id" key, or with a non-integer one, is not a track.
    return id != nullptr ? whole_id(*id) : std::nullopt;
  }
  return whole_id(v);
}

// Orders by publish time, falling back to creation time for unpublished sets, newest first; on
// equal times the larger id comes first, so the order is total.
bool newest_set_first(const Playlist* a, const Playlist* b) {
  const auto da = a->published_at_s.value_or(a->created_at_s);
  const auto db = b->published_at_s.value_or(b->created_at_s);
  return da != db ? da > db : a->id > b->id;
}

}  // namespace

// Only fields present in the body are set in the change, so an update leaves absent fields as they
// were; `creating` makes a missing title an error instead.
Result<PlaylistChange> read_playlist_change(std::string_view body, bool creating) {
  boost::system::error_code ec;
  const auto doc = json::parse(body, ec);
  // A body that does not parse, or lacks the "playlist" object, is a 400; problems with the fields
  // inside it are 422.
  if (ec) return refuse(400, "the body is not JSON: " + ec.message());
  const auto* outer = doc.if_object();
  const auto* inner = outer != nullptr ? outer->if_contains("playlist") : nullptr;
  if (inner == nullptr || !inner->is_object()) {
    return refuse(400, "the body must be {\"playlist\": {...}}");
  }
  const auto& p = inner->as_object();
  PlaylistChange change;
  if (const auto* title = p.if_contains("title")) {
    if (!title->is_string()) return refuse(422, "title must be text");
    change.title = std::string(title->as_string());
    if (blank(*change.title)) return refuse(422, "title can't be blank");
    if (code_points(*change.title) > kMaxPlaylistTitleChars) {
      return refuse(422, fmt::format("title is longer than {} characters", kMaxPlaylistTitleChars));
    }
  } else if (creating) {
    return refuse(422, "title can't be blank");
  }
  if (const auto* sharing = p.if_contains("sharing")) {
    if (!sharing->is_string() ||
        (sharing->as_string() != "public" && sharing->as_string() != "private")) {
      return refuse(422, "sharing must be \"public\" or \"private\"");
    }
    change.is_private = sharing->as_string() == "private";
  }
  if (const auto* tracks = p.if_contains("tracks")) {
    if (!tracks->is_array()) return refuse(422, "tracks must be a list of track ids");
    const auto& list = tracks->as_array();
    // The length is checked before any item is read, so an oversized list is refused without
    // walking it.
    if (list.size() > kMaxPlaylistTracks) {
      return refuse(422, fmt::format("a playlist can hold at most {} tracks", kMaxPlaylistTracks));
    }
    std::vector<std::int64_t> ids;
    ids.reserve(list.size());
    for (const auto& item : list) {
      const auto id = track_id_of(item);
      // The message quotes the offending item as JSON, so the client sees which entry was not an
      // id.
      if (!id)
        return refuse(
            422, "tracks must be a list of track ids, " + json::serialize(item) + " is not one");
      ids.push_back(*id);
    }
    change.track_ids = std::move(ids);
  }
  return change;
}

// Picks the first id for new playlists above every id the catalogue uses, so a created playlist
// never shares an id with a user, track, playlist or liked item; if the highest seen is 5230, the
// first new playlist gets 6230.
PlaylistEdits::PlaylistEdits(const Catalogue& c) {
  std::int64_t highest = 0;
  for (const auto& u : c.users) highest = std::max(highest, u.id);
  for (const auto& t : c.tracks) highest = std::max(highest, t.id);
  for (const auto& p : c.playlists) {
    highest = std::max(highest, p.id);
    // Playlists name tracks deleted since, whose ids lie outside the catalogue.
    for (const auto id : p.track_ids) highest = std::max(highest, id);
  }
  for (const auto& e : c.likes) highest = std::max(highest, e.item_id);
  next_id_ = highest + 1'000;
}

// Returns nullptr for deleted and unknown ids; edited or created playlists come from `changed_`,
// the rest from the catalogue.
const Playlist* PlaylistEdits::find(const Catalogue& c, std::int64_t id) const {
  if (deleted_.contains(id)) return nullptr;
  if (auto it = changed_.find(id); it != changed_.end()) return &it->second;
  return c.playlist_by_id(id);
}

// Maps a catalogue playlist to its edited version, or to nullptr once deleted.
const Playlist* PlaylistEdits::current(const Playlist& p) const {
  if (deleted_.contains(p.id)) return nullptr;
  auto it = changed_.find(p.id);
  return it != changed_.end() ? &it->second : &p;
}

const Playlist* PlaylistEdits::find_by_permalink(const Catalogue& c, const User& user,
                                                 std::string_view permalink) const {
  // Only the signed-in user's playlists can be edited, so only theirs go through `own`, which sees
  // renames, creations and deletions.
  if (&user == &c.me_user()) {
    for (const Playlist* p : own(c)) {
      if (p->permalink == permalink) return p;
    }
    return nullptr;
  }
  return c.playlist_by_permalink(user, permalink);
}

// Newest first, since `created_` is in creation order; a pointer stays valid until that playlist
// is next written or removed.
std::vector<const Playlist*> PlaylistEdits::created() const {
  std::vector<const Playlist*> out;
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    if (auto found = changed_.find(*it); found != changed_.end()) out.push_back(&found->second);
  }
  return out;
}

// Merges created playlists with the signed-in user's catalogue playlists in their current form,
// minus deleted ones, then sorts by creation time newest first, with the larger id first on a tie.
std::vector<const Playlist*> PlaylistEdits::own(const Catalogue& c) const {
  auto out = created();
  for (const auto& p : c.playlists) {
    if (p.user != c.me) continue;
    if (const Playlist* now = current(p)) out.push_back(now);
  }
  std::stable_sort(out.begin(), out.end(), [](const Playlist* a, const Playlist* b) {
    return a->created_at_s != b->created_at_s ? a->created_at_s > b->created_at_s : a->id > b->id;
  });
  return out;
}

std::vector<const Playlist*> PlaylistEdits::sets_of(const Catalogue& c, const User& user,
                                                    bool albums) const {
  std::vector<const Playlist*> out;
  if (&user != &c.me_user()) {
    // Only the signed-in user's playlists change.
    const auto& works = c.works_of(user);
    // The catalogue already keeps each user's albums and playlists as indexes into `playlists`.
    for (const auto i : albums ? works.albums : works.playlists) out.push_back(&c.playlists[i]);
    return out;
  }
  for (const Playlist* p : own(c)) {
    // Private sets are left out, and albums and playlists are listed apart, as `albums` asks.
    if (!p->is_private() && p->is_album == albums) out.push_back(p);
  }
  std::stable_sort(out.begin(), out.end(), newest_set_first);
  return out;
}

// Finds a playlist the signed-in user may change: 404 when it is missing or deleted, 403 when
// another user owns it.
Result<const Playlist*> PlaylistEdits::writable(const Catalogue& c, std::int64_t id) const {
  const Playlist* p = find(c, id);
  if (p == nullptr) return refuse(404, "no such playlist");
  if (p->user != c.me) return refuse(403, "you can only change your own playlists");
  return p;
}

// A track passes when the catalogue has it and it is public or the signed-in user's own. It also
// passes when it appears in `kept`, the playlist's current list, so a playlist that names tracks
// since deleted or made private can still be saved unchanged.
Result<void> PlaylistEdits::check_tracks(const Catalogue& c, const std::vector<std::int64_t>& ids,
                                         const std::vector<std::int64_t>& kept) const {
  for (const auto id : ids) {
    const Track* t = c.track_by_id(id);
    if (t != nullptr && (!t->is_private() || t->user == c.me)) continue;
    if (std::find(kept.begin(), kept.end(), id) != kept.end()) continue;
    return refuse(422, fmt::format("track {} does not exist", id));
  }
  return {};
}

// Permalinks only need to be unique among the signed-in user's playlists; if the slug and slug-1
// are both taken, the result is slug-2.
std::string PlaylistEdits::unique_permalink(const Catalogue& c, const std::string& title) const {
  const auto mine = own(c);
  const auto base = slug(title);
  auto taken = [&](const std::string& candidate) {
    return std::any_of(mine.begin(), mine.end(),
                       [&](const Playlist* p) { return p->permalink == candidate; });
  };
  std::string candidate = base;
  for (int n = 1; taken(candidate); ++n) candidate = fmt::format("{}-{}", base, n);
  return candidate;
}

void PlaylistEdits::apply(const Catalogue& c, Playlist& p, const PlaylistChange& change,
                          std::int64_t now_s) {
  // A rename keeps the permalink, so links shared before still open it.
  if (change.title) p.title = *change.title;
  // The token changes only when privacy actually flips, so setting a private playlist private
  // again keeps its secret link.
  if (change.is_private && *change.is_private != p.is_private()) {
    if (*change.is_private) {
      // The write counter goes into the seed, so two toggles of one playlist within one second
      // still get different tokens.
      Rng rng(stable_hash(fmt::format("{}/{}/{}", p.id, now_s, ++writes_), c.seed));
      p.secret_token = "s-" + alnum(rng, 11);
    } else {
      p.secret_token.clear();
    }
  }
  if (change.track_ids) {
    p.track_ids = *change.track_ids;
    // A stored duration would describe the old list, so it is dropped once the tracks change.
    p.duration_override_ms.reset();
    // A new playlist shows its first track's artwork until it has its own.
    if (std::find(created_.begin(), created_.end(), p.id) != created_.end()) {
      // The artwork is cleared when the list is empty or its first track is not in the catalogue.
      const Track* first = p.track_ids.empty() ? nullptr : c.track_by_id(p.track_ids.front());
      p.artwork_key = first != nullptr ? first->artwork_key : std::nullopt;
    }
  }
  // Strictly later than before, so that a reader comparing stamps sees every
  // write, even two within one second.
  p.last_modified_s = std::max(now_s, p.last_modified_s + 1);
}

// `created_` is filled before `apply` runs, because `apply` checks it to give the new playlist its
// first track's artwork.
Result<Playlist> PlaylistEdits::create(const Catalogue& c, const PlaylistChange& change,
                                       std::int64_t now_s) {
  if (!change.title) return refuse(422, "title can't be blank");
  const auto tracks = change.track_ids.value_or(std::vector<std::int64_t>{});
  // `kept` is empty here: a new playlist has no earlier tracks to keep.
  if (auto ok = check_tracks(c, tracks, {}); !ok) return std::unexpected(ok.error());
  Playlist p;
  p.id = next_id_++;
  p.user = c.me;
  p.permalink = unique_permalink(c, *change.title);
  p.license = "all-rights-reserved";
  p.created_at_s = now_s;
  p.last_modified_s = now_s - 1;  // `apply` moves it to now
  created_.push_back(p.id);
  PlaylistChange whole = change;
  // The track list is always set, even to empty, so `apply` always takes its track branch and sets
  // the artwork.
  whole.track_ids = tracks;
  apply(c, p, whole, now_s);
  // The playlist is stored in `changed_` and a copy is returned.
  return changed_[p.id] = std::move(p);
}

Result<Playlist> PlaylistEdits::update(const Catalogue& c, std::int64_t id,
                                       const PlaylistChange& change, std::int64_t now_s) {
  const auto found = writable(c, id);
  if (!found) return std::unexpected(found.error());
  if (change.track_ids) {
    // Tracks already in the playlist are passed as `kept`, so resaving an old list with deleted
    // tracks still succeeds.
    if (auto ok = check_tracks(c, *change.track_ids, (*found)->track_ids); !ok) {
      return std::unexpected(ok.error());
    }
  }
  // The found playlist may be a const catalogue entry, so edits go to a copy that then replaces
  // any earlier edit.
  Playlist p = **found;
  apply(c, p, change, now_s);
  return changed_[id] = std::move(p);
}

// Returns the playlist as it was before removal. `deleted_` keeps hiding the catalogue entry after
// the overlay copies are erased.
Result<Playlist> PlaylistEdits::remove(const Catalogue& c, std::int64_t id) {
  const auto found = writable(c, id);
  if (!found) return std::unexpected(found.error());
  Playlist gone = **found;
  changed_.erase(id);
  created_.erase(std::remove(created_.begin(), created_.end(), id), created_.end());
  deleted_.insert(id);
  return gone;
}

}  // namespace tolvena::standin
