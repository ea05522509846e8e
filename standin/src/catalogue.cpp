/*
 * Generates a whole fake catalogue (users, tracks with their renditions, playlists, system
 * playlists, likes, reposts, stream and library) from one seed, and serves lookups over it.
 * generate_catalogue draws nearly everything from one generator in a fixed order, so adding,
 * removing or moving a draw changes every value drawn after it. The late steps that add private
 * items and the signed-in user's own playlists each use a generator of their own. Items refer to
 * each other by vector position (user, index) or by id (track_ids, likes, reposts). index() then
 * maps ids, keys and permalinks to positions, which the lookup methods turn into pointers into the
 * vectors.
 */
#include "tolvena/standin/catalogue.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>

#include "catalogue_moments.hpp"
#include "catalogue_people.hpp"
#include "catalogue_words.hpp"
#include "tolvena/standin/clips.hpp"
#include "tolvena/standin/rng.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace {

// Seconds in a day. Every *_s time here is in seconds counted back from kCatalogueNow, while
// collection entries are stamped in milliseconds.
constexpr std::int64_t kDay = 86'400;

constexpr std::array<std::string_view, 40> kSyllables = {
    "ka",  "ri", "no",  "vel", "ma", "sen", "lu", "tor", "bri", "an",  "mo", "ze",  "ul", "fi",
    "dra", "ko", "len", "sa",  "mi", "rho", "ta", "vin", "el",  "or",  "pa", "que", "ni", "ju",
    "xe",  "ba", "lor", "ve",  "ny", "cal", "do", "ser", "im",  "gra", "ho", "ly"};
constexpr std::array<std::string_view, 24> kFirstNames = {
    "Mira",   "Jonas", "Aiyana", "Teodor", "Noor",  "Kenji",   "Lucía",  "Oskar",
    "Amara",  "Felix", "Søren",  "Yara",   "Malik", "Ines",    "Dmitri", "Zoë",
    "Rafael", "Hana",  "Émile",  "Priya",  "Tomás", "Leilani", "Bjørn",  "Chiara"};
constexpr std::array<std::string_view, 20> kLastNames = {
    "Kovač", "Lindqvist", "Okafor", "Moreau",   "Tanaka",    "Haddad",   "Novak",
    "Reyes", "Schultz",   "Abebe",  "Ferreira", "O’Connell", "Nakamura", "Petrov",
    "Sato",  "Dubois",    "Walsh",  "Mensah",   "Álvarez",   "Kowalski"};
constexpr std::array<std::string_view, 12> kArtistPrefixes = {"DJ ", "MC ", "the ", "Los ", "", "",
                                                              "",    "",    "",     "",     "", ""};
constexpr std::array<std::string_view, 10> kArtistSuffixes = {
    " Collective", " Sound System", " & Friends", " Trio", "", "", "", "", " 🌙", " x Orbit"};
// make_track replaces the "{}" in an entry with another user's username; entries without one are
// appended unchanged.
constexpr std::array<std::string_view, 14> kTitleDecorations = {" (feat. {})",
                                                                " [Extended Mix]",
                                                                " (Radio Edit)",
                                                                " 🔥",
                                                                " — live at the Roundhouse",
                                                                " (“{}” remix)",
                                                                " pt. II",
                                                                " [FREE DL]",
                                                                " (demo)",
                                                                " ft. {} & the Band",
                                                                " <3",
                                                                " 🎧✨",
                                                                " (VIP)",
                                                                " (Don’t Look Back)"};
constexpr std::array<std::string_view, 16> kGenres = {
    "Electronic", "House",     "Techno",      "Hip-hop & Rap", "Ambient",
    "Indie",      "Pop",       "Drum & Bass", "Jazz & Blues",  "Lo-fi",
    "Soul",       "Classical", "Dance & EDM", "R&B",           "Folk & Singer-Songwriter",
    "Deep House"};
// Multi-word tags carry their own double quotes, because make_track joins the tags of a track into
// tag_list with single spaces.
constexpr std::array<std::string_view, 10> kTags = {
    "chill",     "\"late night\"", "vinyl",     "remix",          "berlin", "\"field recording\"",
    "synthwave", "lofi",           "originals", "\"summer 2025\""};
constexpr std::array<std::string_view, 8> kLabels = {
    "Night Shift Records", "Paper Moon",           "Kollektiv Süd", "Self-released",
    "Ghostly Harbour",     "Tender Machines Ltd.", "Orbit & Co",    "Blue Static"};
constexpr std::array<std::string_view, 10> kCities = {
    "Berlin",    "Lagos",   "São Paulo", "Montréal",  "Tokyo",
    "Reykjavík", "Nairobi", "Kraków",    "Melbourne", "New Orleans"};
constexpr std::array<std::string_view, 10> kCountries = {"DE", "NG", "BR", "CA", "JP",
                                                         "IS", "KE", "PL", "AU", "US"};
// make_track replaces only the first "{}" with the uploader's username. Otherwise the CRLF and LF
// breaks, HTML and emoji go into the description unchanged.
constexpr std::array<std::string_view, 6> kDescriptions = {
    "Recorded in one take.\r\nMixed by {} — thanks for listening 🙏",
    "<b>OUT NOW</b> on all platforms.\r\n<a href=\"https://example.com/buy\">Buy</a> · "
    "Stream it loud.",
    "“It’s about the hours between trains.”\r\n\r\nLyrics & music: {}",
    "free download 🎁 — support the artist if you can 💿",
    "Part of the {} series.\nFollow for more 🎶🎶🎶",
    "Bootleg. Not for sale. <i>Please don't report</i> 😅"};
constexpr std::array<std::string_view, 4> kCaptions = {"this one never gets old", "on repeat 🔁", "",
                                                       "“essential” listening"};

// Builds a 36-character string in the 8-4-4-4-12 hex layout of a version-4 UUID from two 64-bit
// draws. The third group starts with a literal 4, and the fourth group is forced into
// 0x8000–0xbfff so its top bits form the standard variant. Every call consumes exactly two draws.
std::string uuid(Rng& rng) {
  const auto a = rng.next(), b = rng.next();
  return fmt::format("{:08x}-{:04x}-4{:03x}-{:04x}-{:012x}", a >> 32, (a >> 16) & 0xffff, a & 0xfff,
                     0x8000 | (b >> 48 & 0x3fff), b & 0xffffffffffffULL);
}

// Builds one user from the shared generator. is_me only overwrites the username after the draws,
// so it adds and skips no draw.
User make_user(Rng& rng, std::int64_t id, bool is_me) {
  User u;
  u.id = id;
  // Values 0–3 give a person-style first and last name. The rest build a handle from two or three
  // syllables with an optional prefix and suffix, and only sometimes add a first name.
  const auto shape = rng.below(10);
  if (shape < 4) {
    u.first_name = std::string(rng.pick(kFirstNames));
    u.last_name = std::string(rng.pick(kLastNames));
    u.username = u.first_name + " " + u.last_name;
  } else {
    std::string word;
    for (auto n = rng.between(2, 3); n > 0; --n) word += rng.pick(kSyllables);
    u.username = std::string(rng.pick(kArtistPrefixes)) + capitalised(word) +
                 std::string(rng.pick(kArtistSuffixes));
    if (rng.chance(30)) u.first_name = std::string(rng.pick(kFirstNames));
  }
  if (is_me) u.username = "Sam Listener";
  // Both parts are joined only when both are present; otherwise full_name is just first_name,
  // which is empty for a handle drawn without a first name.
  u.full_name =
      u.first_name.empty() || u.last_name.empty() ? u.first_name : u.first_name + " " + u.last_name;
  // The slug of the username, sometimes followed by a dash and a number below 999.
  u.permalink = slug(u.username) + (rng.chance(40) ? fmt::format("-{}", rng.below(999)) : "");
  // The service often has no city, or an empty one, and rarely a country.
  const auto place = rng.below(10);
  // Values 0–3 of below(10) set a city, 4–5 set an empty string, and 6–9 leave city at its
  // default. These are the three shapes named in the comment above.
  if (place < 4) {
    u.city = std::string(rng.pick(kCities));
  } else if (place < 6) {
    u.city = "";
  }
  if (rng.chance(35)) u.country_code = std::string(rng.pick(kCountries));
  // Outside this branch description stays unset. Inside it, some users get an empty string and the
  // rest get a two-line text with a CRLF break.
  if (rng.chance(55)) {
    u.description = rng.chance(20)
                        ? std::string{}
                        : fmt::format("{} — music & stuff.\r\nbookings: hello@{}.example",
                                      u.username, slug(u.username));
  }
  if (!rng.chance(15))
    u.avatar_key = fmt::format("{:09}-{}", rng.below(1'000'000'000), alnum(rng, 6));
  u.verified = rng.chance(10);
  u.pro = rng.chance(20);
  u.followers_count = static_cast<std::int64_t>(rng.below(250'000));
  u.followings_count = static_cast<std::int64_t>(rng.below(900));
  u.likes_count = static_cast<std::int64_t>(rng.below(5'000));
  u.playlist_likes_count = static_cast<std::int64_t>(rng.below(60));
  u.comments_count = static_cast<std::int64_t>(rng.below(300));
  // Creation is 200–4000 days back and last modification 1–150 days back. The ranges don't
  // overlap, so last_modified_s is always later than created_at_s.
  u.created_at_s = kCatalogueNow - rng.between(200, 4'000) * kDay;
  u.last_modified_s = kCatalogueNow - rng.between(1, 150) * kDay;
  return u;
}

// Fills one rendition. The preset alone decides the MIME type, and any preset other than aac_160k
// and abr_sq is treated as legacy MP3. Each call draws a uuid, so it consumes two values from rng.
Transcoding transcoding(Rng& rng, std::string_view preset, std::string_view protocol,
                        MediaVariant variant, bool snipped, std::int64_t duration_ms) {
  Transcoding t;
  t.uuid = uuid(rng);
  t.preset = std::string(preset);
  t.protocol = std::string(protocol);
  t.quality = "sq";
  t.snipped = snipped;
  t.duration_ms = duration_ms;
  t.variant = variant;
  if (preset == "aac_160k") {
    t.mime_type = "audio/mp4; codecs=\"mp4a.40.2\"";
  } else if (preset == "abr_sq") {
    t.mime_type = "audio/mpegurl";
  } else {
    t.mime_type = "audio/mpeg";
    t.legacy = true;
  }
  return t;
}

// Chooses the track's transcodings and policy the way the service mixes them today.
void assign_media(Rng& rng, Track& t) {
  const std::int64_t preview = 30'000;
  const auto roll = rng.below(100);
  // Rolls 80–90 are the two preview-only branches below. A clip no longer than the 30 s preview is
  // swapped for the last entry of kClips, and both durations are reset from it before whole is
  // read.
  if (roll >= 80 && roll < 91 && t.full_duration_ms <= preview) {
    // A preview is an excerpt: the whole track must be longer than it.
    t.clip = kClips.size() - 1;
    t.full_duration_ms = t.duration_ms = kClips[t.clip].duration_ms;
  }
  // Read after the possible clip swap, so every whole-track rendition below carries the final
  // length.
  const std::int64_t whole = t.full_duration_ms;
  // Each helper calls transcoding, which draws a uuid. Braced lists construct their elements left
  // to right, so the order of names in a list fixes the order of the draws.
  auto aac = [&](bool snip) {
    return transcoding(rng, "aac_160k", "hls", MediaVariant::aac_hls, snip, snip ? preview : whole);
  };
  auto abr = [&] {
    return transcoding(rng, "abr_sq", "hls", MediaVariant::abr_hls, false, whole);
  };
  auto ctr = [&](std::string_view preset) {
    return transcoding(rng, preset, "ctr-encrypted-hls", MediaVariant::aac_ctr_hls, false, whole);
  };
  auto cbc = [&](std::string_view preset) {
    return transcoding(rng, preset, "cbc-encrypted-hls", MediaVariant::aac_cbc_hls, false, whole);
  };
  auto mp3 = [&](bool snip) {
    return transcoding(rng, "mp3_1_0", "progressive", MediaVariant::mp3, snip,
                       snip ? preview : whole);
  };
  auto mp3_hls = [&] {
    return transcoding(rng, "mp3_1_0", "hls", MediaVariant::mp3_hls, false, whole);
  };

  // These defaults hold for every branch that doesn't overwrite them, and they reset the policy
  // when add_private_items runs assign_media again on the same track. Every branch also replaces
  // transcodings rather than appending to it.
  t.policy = "ALLOW";
  t.monetization_model = "NOT_APPLICABLE";
  // Shares of the 100 roll values: 55 whole AAC, 15 legacy MP3, 10 encrypted only, 6 preview only,
  // 5 preview plus encrypted, 4 progressive preview first, 5 blocked.
  if (roll < 55) {  // whole-track AAC over HLS, with the adaptive and encrypted siblings
    t.transcodings = {aac(false), abr(), ctr("aac_160k"), cbc("abr_sq")};
    if (rng.chance(40)) {
      t.policy = "MONETIZE";
      t.monetization_model = "AD_SUPPORTED";
    }
  } else if (roll < 70) {  // older uploads still carry the legacy MP3 renditions
    t.transcodings = {mp3(false), mp3_hls(), aac(false), ctr("aac_160k")};
  } else if (roll < 80) {  // only encrypted: DRM-protected for this client
    t.transcodings = {ctr("aac_160k"), cbc("aac_160k"), ctr("abr_sq")};
    t.monetization_model = "BLACKBOX";
  } else if (roll < 86) {  // preview only
    t.policy = "SNIP";
    t.monetization_model = "SUB_HIGH_TIER";
    // Only duration_ms becomes the preview length; full_duration_ms keeps the whole track's
    // length.
    t.duration_ms = preview;
    t.transcodings = {aac(true), mp3(true)};
  } else if (roll < 91) {  // a preview listed first, the whole track encrypted
    t.policy = "SNIP";
    t.monetization_model = "SUB_HIGH_TIER";
    t.duration_ms = preview;
    t.transcodings = {aac(true), ctr("aac_160k"), cbc("aac_160k")};
  } else if (roll < 95) {  // a progressive preview listed before the whole HLS track
    t.transcodings = {mp3(true), aac(false), abr()};
    t.monetization_model = "AD_SUPPORTED";
  } else {  // blocked in this territory
    t.policy = "BLOCK";
    t.monetization_model = "BLACKBOX";
    t.transcodings.clear();
  }
}

// Returns a three-part base64url token shaped like a JWT. It holds a fixed header, claims with a
// fresh uuid and an issue time one hour before kCatalogueNow, and a signature from hmac_sha256
// over a string formed from the seed and one formed from the encoded claims, a dot and the track
// id.
std::string track_authorization(Rng& rng, std::uint64_t seed, std::int64_t id) {
  const auto header = base64url(R"({"typ":"JWT","alg":"HS256"})");
  const auto claims = base64url(fmt::format(R"({{"geo":"DE","sub":"","rid":"{}","iat":{}}})",
                                            uuid(rng), kCatalogueNow - 3600));
  const auto signature =
      base64url(hmac_sha256(fmt::format("standin-{}", seed), fmt::format("{}.{}", claims, id)));
  return header + "." + claims + "." + signature;
}

// Builds one track owned by users[user]. It needs at least two users, because decorations name a
// user drawn from index 1 upward. assign_media runs last because it may swap the clip and rewrite
// both durations that are set from the clip just before it.
Track make_track(Rng& rng, std::uint64_t seed, std::int64_t id, std::size_t user,
                 const std::vector<User>& users) {
  Track t;
  t.id = id;
  t.user = user;
  t.title = std::string(rng.pick(kAdjectives)) + " " + std::string(rng.pick(kNouns));
  if (rng.chance(30)) {
    auto deco = std::string(rng.pick(kTitleDecorations));
    // Index 0 is the signed-in user, so the name in a decoration always belongs to someone else.
    const auto& other = users[1 + rng.below(users.size() - 1)].username;
    if (auto pos = deco.find("{}"); pos != std::string::npos) deco.replace(pos, 2, other);
    t.title += deco;
  }
  t.permalink = slug(t.title) + (rng.chance(30) ? fmt::format("-{}", rng.below(99)) : "");
  t.genre = rng.chance(25) ? "" : std::string(rng.pick(kGenres));
  // On most tracks one to three tags are joined. A space is added only before the second and later
  // tags, so tag_list has no leading space.
  if (!rng.chance(40)) {
    for (auto n = rng.between(1, 3); n > 0; --n) {
      if (!t.tag_list.empty()) t.tag_list += ' ';
      t.tag_list += rng.pick(kTags);
    }
  }
  t.license = rng.chance(85) ? "all-rights-reserved" : "cc-by-nc";
  // desc 0–2 gives an empty string, 3–7 a template with the uploader's name, and 8–9 leaves
  // description unset.
  const auto desc = rng.below(10);
  if (desc < 3) {
    t.description = "";
  } else if (desc < 8) {
    auto text = std::string(rng.pick(kDescriptions));
    if (auto pos = text.find("{}"); pos != std::string::npos) {
      text.replace(pos, 2, users[user].username);
    }
    t.description = text;
  }  // otherwise null
  // label 0–2 names a label, 3–5 sets an empty string, and 6–9 leaves label_name unset.
  const auto label = rng.below(10);
  if (label < 3) {
    t.label_name = std::string(rng.pick(kLabels));
  } else if (label < 6) {
    t.label_name = "";
  }
  t.publisher_metadata = static_cast<int>(rng.below(3));
  t.urn_uri = rng.chance(60);
  t.has_visuals = rng.chance(8);
  t.commentable = !rng.chance(5);
  t.downloadable = rng.chance(5);
  // Between 2 and 1800 days back, plus up to one more day, so times fall on any second rather than
  // on day boundaries. Last modification is then 0–30 days later, and a release date, when set, is
  // 0–20 days earlier.
  t.created_at_s = kCatalogueNow - rng.between(2, 1'800) * kDay - rng.between(0, kDay);
  t.display_date_s = t.created_at_s;
  t.last_modified_s = t.created_at_s + rng.between(0, 30) * kDay;
  if (rng.chance(30)) t.release_date = iso_time(t.created_at_s - rng.between(0, 20) * kDay);
  if (!rng.chance(12)) {
    t.artwork_key = fmt::format("{:012}-{}", rng.below(1'000'000'000'000ULL), alnum(rng, 6));
  }
  // These clip and duration values are what assign_media starts from; it may replace them for the
  // preview branches.
  t.clip = rng.below(kClips.size());
  t.full_duration_ms = kClips[t.clip].duration_ms;
  t.duration_ms = t.full_duration_ms;
  t.playback_count = static_cast<std::int64_t>(rng.below(3'000'000));
  t.likes_count = static_cast<std::int64_t>(rng.below(40'000));
  t.reposts_count = static_cast<std::int64_t>(rng.below(4'000));
  // Non-commentable tracks report zero comments, and the below(800) draw happens only for
  // commentable ones.
  t.comment_count = t.commentable ? static_cast<std::int64_t>(rng.below(800)) : 0;
  t.media_id = alnum(rng, 12);
  t.waveform_key = alnum(rng, 12);
  t.track_authorization = track_authorization(rng, seed, id);
  assign_media(rng, t);
  return t;
}

// Hidden entries stand for tracks that were deleted after being liked: their ids
// are outside the catalogue.
constexpr std::int64_t kDeletedTrackIdBase = 3'000'000'000;

// Spreads entries back in time from the catalogue's now, newest first.
void stamp_newest_first(Rng& rng, std::vector<CollectionEntry>& entries, std::int64_t max_gap_s) {
  // Starts up to an hour before kCatalogueNow, in milliseconds, and steps each following entry
  // back by between 1 s and max_gap_s. Every step is at least 1000 ms, so times strictly decrease
  // along the vector and its order becomes newest first. Example: a max_gap_s of 2 days allows
  // steps of up to 172,800,000 ms.
  std::int64_t t_ms = (kCatalogueNow - rng.between(0, 3'600)) * 1000;
  for (auto& e : entries) {
    e.created_at_ms = t_ms;
    t_ms -= rng.between(1'000, max_gap_s * 1000);
  }
}

// Builds the signed-in user's likes in four steps: shuffled distinct tracks, a few distinct
// playlists placed at random positions, runs of hidden entries for deleted tracks, and finally
// times stamped newest first over that final order.
std::vector<CollectionEntry> make_likes(Rng& rng, const CatalogueSize& size,
                                        const std::vector<Track>& tracks,
                                        const std::vector<Playlist>& playlists) {
  // Example: 1000 likes and 8 playlists give min(50, 4) = 4 playlist likes and 996 track likes.
  // The cap at half the playlists lets each playlist be liked only once.
  const std::size_t playlist_likes = std::min(size.likes / 20, playlists.size() / 2);
  const std::size_t track_likes = size.likes - playlist_likes;
  std::vector<std::size_t> order(tracks.size());
  std::iota(order.begin(), order.end(), 0);
  // Fisher–Yates shuffle of the track indices; taking a prefix gives track likes with no repeated
  // track.
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng.below(i)]);

  std::vector<CollectionEntry> visible;
  // Also bounded by the track count. generate_catalogue raises tracks above likes, so there the
  // first bound is the one that stops the loop.
  for (std::size_t i = 0; i < track_likes && i < order.size(); ++i) {
    visible.push_back({0, ItemKind::track, tracks[order[i]].id, false});
  }
  // Distinct playlists, each liked once.
  std::vector<std::size_t> liked_playlists(playlists.size());
  std::iota(liked_playlists.begin(), liked_playlists.end(), 0);
  for (std::size_t i = liked_playlists.size(); i > 1; --i) {
    std::swap(liked_playlists[i - 1], liked_playlists[rng.below(i)]);
  }
  for (std::size_t i = 0; i < playlist_likes; ++i) {
    // below(size + 1) lets a playlist land before the first entry or after the last.
    const auto at = rng.below(visible.size() + 1);
    visible.insert(visible.begin() + static_cast<std::ptrdiff_t>(at),
                   {0, ItemKind::playlist, playlists[liked_playlists[i]].id, false});
  }
  // Runs of hidden entries, so that some pages come back far shorter than asked.
  std::vector<CollectionEntry> all;
  // Example: 2000 visible entries and a hidden_per_mille of 50 give 100 wanted and one run. Each
  // run holds 60–180 entries whatever the target, so the real hidden count only loosely follows
  // it. A zero target gives no runs, which also keeps below from being called on an empty list.
  const std::size_t hidden_total = visible.size() * size.hidden_per_mille / 1000;
  const std::size_t runs = hidden_total == 0 ? 0 : std::max<std::size_t>(1, hidden_total / 100);
  std::vector<std::size_t> run_at;
  // Sorted positions let the single pass below attach the runs in order. Several runs may share a
  // position; the while loop then emits them back to back before that visible entry.
  for (std::size_t r = 0; r < runs; ++r) run_at.push_back(rng.below(visible.size()));
  std::sort(run_at.begin(), run_at.end());
  // Hidden entries take consecutive ids from one random start above kDeletedTrackIdBase and have
  // their last field set to true. No hidden id repeats within a call.
  std::int64_t deleted_id = kDeletedTrackIdBase + static_cast<std::int64_t>(rng.below(1'000'000));
  std::size_t next_run = 0;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    while (next_run < run_at.size() && run_at[next_run] == i) {
      for (auto n = rng.between(60, 180); n > 0; --n) {
        all.push_back({0, ItemKind::track, deleted_id++, true});
      }
      ++next_run;
    }
    all.push_back(visible[i]);
  }
  // Stamped after the runs are placed, so hidden entries get times between those of their visible
  // neighbours.
  stamp_newest_first(rng, all, 2 * kDay);
  return all;
}

// Whether a track's first rendition is the whole track, unencrypted: one a
// shared link can be heard with.
bool plays_whole(const Track& t) {
  return (t.policy == "ALLOW" || t.policy == "MONETIZE") && !t.transcodings.empty() &&
         !t.transcodings[0].snipped &&
         t.transcodings[0].protocol.find("encrypted") == std::string::npos;
}

// A few private tracks and one private playlist of public tracks, made last
// so that nothing public (stream, likes, other playlists) names them.
void add_private_items(Catalogue& c, std::size_t prolific) {
  // Seeded from the catalogue seed but separate from the main generator, so these additions
  // consume none of its draws.
  Rng rng(stable_hash("private items", c.seed));
  const auto others = c.users.size() - 1;
  std::int64_t track_id = 0, playlist_id = 0;
  // New ids continue past the largest existing ones, with the same kinds of gaps as the main ids.
  for (const auto& t : c.tracks) track_id = std::max(track_id, t.id);
  for (const auto& p : c.playlists) playlist_id = std::max(playlist_id, p.id);
  std::vector<std::int64_t> public_ids;
  // Collected before any private track is appended, so the private playlist below names only
  // tracks made before this call.
  for (const auto& t : c.tracks) public_ids.push_back(t.id);

  // Example: 1200 tracks give 3 + 2 = 5 private tracks.
  const std::size_t count = 3 + c.tracks.size() / 600;
  for (std::size_t i = 0; i < count; ++i) {
    track_id += rng.between(1, 60'000);
    // The first private track goes to the prolific owner; the others go to any user except index
    // 0.
    const std::size_t owner = i == 0 ? prolific : 1 + rng.below(others);
    Track t = make_track(rng, c.seed, track_id, owner, c.users);
    // The first is the example secret link: it plays whole.
    for (int n = 0; i == 0 && n < 64 && !plays_whole(t); ++n) assign_media(rng, t);
    t.secret_token = "s-" + alnum(rng, 11);
    c.tracks.push_back(std::move(t));
  }

  Playlist p;
  p.id = playlist_id + rng.between(1, 300'000);
  // 1 + below(others) never picks index 0, so the signed-in user doesn't own this playlist.
  p.user = 1 + rng.below(others);
  p.title = std::string(rng.pick(kAdjectives)) + " " + std::string(rng.pick(kNouns)) + " (demos)";
  p.permalink = slug(p.title);
  p.license = "all-rights-reserved";
  p.description = "Not out yet. Please don't share 🤫";
  p.created_at_s = kCatalogueNow - rng.between(5, 200) * kDay;
  p.last_modified_s = p.created_at_s + rng.between(0, 4) * kDay;
  for (auto n = rng.between(4, 12); n > 0; --n) {
    p.track_ids.push_back(public_ids[rng.below(public_ids.size())]);
  }
  p.secret_token = "s-" + alnum(rng, 11);
  c.playlists.push_back(std::move(p));
}

// The signed-in user's own playlists are plain playlists, the first of them
// public with a few tracks, and one more is private: the library always
// shows both kinds the person can edit. Its own generator, so that the rest
// of the catalogue stays as the seed made it.
void shape_own_playlists(Catalogue& c) {
  Rng rng(stable_hash("own playlists", c.seed));
  std::vector<std::int64_t> public_ids;
  // Unlike add_private_items, this list leaves out private tracks, which exist by now.
  for (const auto& t : c.tracks) {
    if (!t.is_private()) public_ids.push_back(t.id);
  }
  // first points into c.playlists, so it is used only before the push_back further down, which may
  // reallocate the vector.
  Playlist* first = nullptr;
  std::int64_t playlist_id = 0;
  for (auto& p : c.playlists) {
    playlist_id = std::max(playlist_id, p.id);
    if (p.user != c.me) continue;
    // Every playlist of the signed-in user, public or private, becomes a plain playlist.
    p.is_album = false;
    p.set_type = "";
    if (first == nullptr && !p.is_private()) first = &p;
  }
  if (first != nullptr) {
    // Five tracks that exist: no index yet, so by the ids' sorted list.
    std::vector<std::int64_t> known = public_ids;
    std::sort(known.begin(), known.end());
    auto exists = [&](std::int64_t id) {
      return std::binary_search(known.begin(), known.end(), id);
    };
    // Only ids found among non-private tracks count, so stub ids of deleted tracks don't. Each
    // pass adds an id from public_ids, which always counts, so the loop ends as long as at least
    // one non-private track exists. Repeated ids are allowed and each one counts.
    while (std::count_if(first->track_ids.begin(), first->track_ids.end(), exists) < 5) {
      first->track_ids.push_back(public_ids[rng.below(public_ids.size())]);
    }
  }

  Playlist p;
  p.id = playlist_id + rng.between(1, 300'000);
  p.user = c.me;
  p.title = std::string(rng.pick(kAdjectives)) + " " + std::string(rng.pick(kNouns)) + " (drafts)";
  p.permalink = slug(p.title);
  p.license = "all-rights-reserved";
  p.description = "Just for me.";
  p.created_at_s = kCatalogueNow - rng.between(5, 200) * kDay;
  p.last_modified_s = p.created_at_s + rng.between(0, 4) * kDay;
  for (auto n = rng.between(3, 8); n > 0; --n) {
    p.track_ids.push_back(public_ids[rng.below(public_ids.size())]);
  }
  p.secret_token = "s-" + alnum(rng, 11);
  c.playlists.push_back(std::move(p));

  // Into the library among the rest, dated between its neighbours.
  LibraryEntry entry{LibraryEntry::Type::own_playlist, 0, c.playlists.size() - 1, uuid(rng)};
  const auto at = rng.below(c.library.size() + 1);
  // At the front the entry is one hour newer than the current first entry, or kCatalogueNow on an
  // empty library. Elsewhere it is one second older than the entry above it, for example 999 s
  // under an entry at 1000 s. Library times are at least an hour apart, so the order stays newest
  // first.
  entry.created_at_s =
      at == 0 ? (c.library.empty() ? kCatalogueNow : c.library.front().created_at_s + 3'600)
              : c.library[at - 1].created_at_s - 1;
  c.library.insert(c.library.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

}  // namespace

// Newest display date first; on equal dates the larger id comes first, so sorts come out the same
// on every run.
bool newer_display_first(const Track& a, const Track& b) {
  if (a.display_date_s != b.display_date_s) return a.display_date_s > b.display_date_s;
  return a.id > b.id;
}

// Newest first; on equal times the lower ItemKind comes first, then the larger item id.
bool newer_first(const CollectionEntry& a, const CollectionEntry& b) {
  if (a.created_at_ms != b.created_at_ms) return a.created_at_ms > b.created_at_ms;
  if (a.kind != b.kind) return a.kind < b.kind;
  return a.item_id > b.item_id;
}

// Maps each variant to its short name; variant_from_name is its inverse. The final return covers
// values that match no enumerator.
std::string_view variant_name(MediaVariant v) {
  switch (v) {
    case MediaVariant::mp3:
      return "mp3";
    case MediaVariant::mp3_hls:
      return "mp3-hls";
    case MediaVariant::aac_hls:
      return "aac";
    case MediaVariant::abr_hls:
      return "abr";
    case MediaVariant::aac_ctr_hls:
      return "aac-ctr";
    case MediaVariant::aac_cbc_hls:
      return "aac-cbc";
  }
  return "aac";
}

// Maps each waveform kind to its name; waveform_kind_from_name is its inverse. The final return
// covers values that match no enumerator.
std::string_view waveform_kind_name(WaveformKind k) {
  switch (k) {
    case WaveformKind::json:
      return "json";
    case WaveformKind::png:
      return "png";
    case WaveformKind::none:
      return "none";
    case WaveformKind::missing:
      return "missing";
    case WaveformKind::malformed:
      return "malformed";
    case WaveformKind::too_few:
      return "too_few";
    case WaveformKind::too_many:
      return "too_many";
    case WaveformKind::out_of_range:
      return "out_of_range";
  }
  return "json";
}

std::optional<WaveformKind> waveform_kind_from_name(std::string_view name) {
  // Linear search over kWaveformKinds; an unknown name yields nullopt.
  for (auto k : kWaveformKinds) {
    if (waveform_kind_name(k) == name) return k;
  }
  return std::nullopt;
}

std::optional<MediaVariant> variant_from_name(std::string_view name) {
  for (auto v : {MediaVariant::mp3, MediaVariant::mp3_hls, MediaVariant::aac_hls,
                 MediaVariant::abr_hls, MediaVariant::aac_ctr_hls, MediaVariant::aac_cbc_hls}) {
    if (variant_name(v) == name) return v;
  }
  return std::nullopt;
}

// These lookups read maps that index() fills. They return null when the key is absent, and
// otherwise a pointer into the vector that stays valid only while the vector is unchanged.
const User* Catalogue::user_by_id(std::int64_t id) const {
  auto it = users_by_id_.find(id);
  return it == users_by_id_.end() ? nullptr : &users[it->second];
}
const Track* Catalogue::track_by_id(std::int64_t id) const {
  auto it = tracks_by_id_.find(id);
  return it == tracks_by_id_.end() ? nullptr : &tracks[it->second];
}
const Track* Catalogue::track_by_media_id(const std::string& media_id) const {
  auto it = tracks_by_media_id_.find(media_id);
  return it == tracks_by_media_id_.end() ? nullptr : &tracks[it->second];
}
const Track* Catalogue::track_by_waveform_key(const std::string& key) const {
  auto it = tracks_by_waveform_key_.find(key);
  return it == tracks_by_waveform_key_.end() ? nullptr : &tracks[it->second];
}
const Playlist* Catalogue::playlist_by_id(std::int64_t id) const {
  auto it = playlists_by_id_.find(id);
  return it == playlists_by_id_.end() ? nullptr : &playlists[it->second];
}
const SystemPlaylist* Catalogue::system_playlist_by_urn(const std::string& urn) const {
  auto it = system_by_urn_.find(urn);
  return it == system_by_urn_.end() ? nullptr : &system_playlists[it->second];
}

const User* Catalogue::user_by_permalink(std::string_view permalink) const {
  auto it = users_by_permalink_.find(std::string(permalink));
  return it == users_by_permalink_.end() ? nullptr : &users[it->second];
}
// The key is "<user index>/<permalink>", the same form index() builds. The index comes from the
// address of user, so user must be an element of this catalogue's users.
const Track* Catalogue::track_by_permalink(const User& user, std::string_view permalink) const {
  auto it = tracks_by_permalink_.find(fmt::format("{}/{}", &user - users.data(), permalink));
  return it == tracks_by_permalink_.end() ? nullptr : &tracks[it->second];
}
const Playlist* Catalogue::playlist_by_permalink(const User& user,
                                                 std::string_view permalink) const {
  auto it = playlists_by_permalink_.find(fmt::format("{}/{}", &user - users.data(), permalink));
  return it == playlists_by_permalink_.end() ? nullptr : &playlists[it->second];
}
// at throws std::out_of_range when user isn't an element of this catalogue's users.
const UserWorks& Catalogue::works_of(const User& user) const {
  return works_.at(static_cast<std::size_t>(&user - users.data()));
}

// Fills the lookup maps with positions in the vectors, so it must run after every vector is final.
// works_ is reset, but the maps are written with [], so a repeated key keeps its last position.
// Private tracks and playlists are left out of works_.
void Catalogue::index() {
  works_.assign(users.size(), {});
  for (std::size_t i = 0; i < users.size(); ++i) {
    users_by_id_[users[i].id] = i;
    users_by_permalink_[users[i].permalink] = i;
  }
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const auto& t = tracks[i];
    tracks_by_id_[t.id] = i;
    tracks_by_media_id_[t.media_id] = i;
    tracks_by_waveform_key_[t.waveform_key] = i;
    tracks_by_permalink_[fmt::format("{}/{}", t.user, t.permalink)] = i;
    if (!t.is_private()) works_[t.user].tracks.push_back(i);
  }
  for (std::size_t i = 0; i < playlists.size(); ++i) {
    const auto& p = playlists[i];
    playlists_by_id_[p.id] = i;
    playlists_by_permalink_[fmt::format("{}/{}", p.user, p.permalink)] = i;
    if (!p.is_private())
      (p.is_album ? works_[p.user].albums : works_[p.user].playlists).push_back(i);
  }
  // Orders sets newest first by publish time, or by creation time when unpublished, with the
  // larger id first on ties.
  auto newest_set = [&](std::size_t a, std::size_t b) {
    const auto& x = playlists[a];
    const auto& y = playlists[b];
    const auto dx = x.published_at_s.value_or(x.created_at_s);
    const auto dy = y.published_at_s.value_or(y.created_at_s);
    return dx != dy ? dx > dy : x.id > y.id;
  };
  for (auto& w : works_) {
    std::sort(w.tracks.begin(), w.tracks.end(), [&](std::size_t a, std::size_t b) {
      return newer_display_first(tracks[a], tracks[b]);
    });
    std::sort(w.playlists.begin(), w.playlists.end(), newest_set);
    std::sort(w.albums.begin(), w.albums.end(), newest_set);
  }
  for (std::size_t i = 0; i < system_playlists.size(); ++i) {
    system_by_urn_[system_playlists[i].urn] = i;
  }
}

Catalogue generate_catalogue(std::uint64_t seed, const CatalogueSize& requested) {
  // Mixes the seed with a constant; the private items and the own playlists use generators built
  // with stable_hash instead.
  Rng rng(seed ^ 0x5eed5eed5eedULL);
  Catalogue c;
  c.seed = seed;
  c.size = requested;
  auto& size = c.size;
  // Raises the requested sizes to floors: at least four other users and eight playlists, because
  // playlists 0–3 are treated specially below.
  size.users = std::max<std::size_t>(size.users, 4);
  size.playlists = std::max<std::size_t>(size.playlists, 8);
  // Every visible like needs its own track, plus room for the rest of the catalogue.
  size.tracks = std::max({size.tracks, size.likes + size.likes / 10 + 50, std::size_t{60}});

  // Ids grow with gaps, like the service's; track ids pass 2^31 on purpose.
  std::int64_t user_id = 1'000'000 + static_cast<std::int64_t>(rng.below(5'000'000));
  // Index 0 is the signed-in user. The loop runs size.users + 1 times, so 1 + below(size.users)
  // always picks some other user.
  c.me = 0;
  for (std::size_t i = 0; i <= size.users; ++i) {
    c.users.push_back(make_user(rng, user_id, i == 0));
    user_id += rng.between(1, 9'000'000);
  }
  name_people(c);
  const OwnerPlan owners(seed, c.users.size());
  std::int64_t track_id = 1'900'000'000 + static_cast<std::int64_t>(rng.below(1'000'000));
  for (std::size_t i = 0; i < size.tracks; ++i) {
    const std::size_t owner = owners.owner(1 + rng.below(size.users));
    c.tracks.push_back(make_track(rng, seed, track_id, owner, c.users));
    track_id += rng.between(1, 60'000);
  }
  date_releases(c, owners.prolific());

  std::int64_t playlist_id = 1'500'000'000 + static_cast<std::int64_t>(rng.below(1'000'000));
  for (std::size_t i = 0; i < size.playlists; ++i) {
    Playlist p;
    p.id = playlist_id;
    playlist_id += rng.between(1, 300'000);
    p.user = i < 3 ? c.me : 1 + rng.below(size.users);  // the signed-in user owns a few
    // Index 3, which the signed-in user owns, is the long archive playlist with a fixed title.
    p.title = i == 3 ? "Everything I ever saved (archive)"
                     : std::string(rng.pick(kAdjectives)) + " " + std::string(rng.pick(kNouns)) +
                           (rng.chance(20) ? " 🌊" : "");
    p.permalink = slug(p.title);
    p.genre = rng.chance(40) ? "" : std::string(rng.pick(kGenres));
    p.tag_list = rng.chance(60) ? "" : std::string(rng.pick(kTags));
    p.license = "all-rights-reserved";
    // album value 0 makes an album, 1 an EP, and the rest plain playlists.
    const auto album = rng.below(10);
    p.is_album = album < 2;
    p.set_type = album == 0 ? "album" : album == 1 ? "ep" : "";
    if (rng.chance(60)) p.description = rng.chance(30) ? "" : "A collection.\r\nEnjoy ✨";
    if (!rng.chance(25)) {
      p.artwork_key = fmt::format("{:012}-{}", rng.below(1'000'000'000'000ULL), alnum(rng, 6));
    }
    p.created_at_s = kCatalogueNow - rng.between(5, 1'500) * kDay;
    p.last_modified_s = p.created_at_s + rng.between(0, 60) * kDay;
    // Most playlists get a publish time 0–3 days after creation; the rest stay unpublished, and
    // index() sorts them by creation time.
    if (!rng.chance(20)) p.published_at_s = p.created_at_s + rng.between(0, 3) * kDay;
    p.likes_count = static_cast<std::int64_t>(rng.below(20'000));
    p.reposts_count = static_cast<std::int64_t>(rng.below(2'000));
    // One very long playlist, as the service has: a handful of full tracks and
    // hundreds of stubs, some naming tracks that are gone.
    const std::size_t count = i == 3 ? std::min<std::size_t>(451, c.tracks.size())
                                     : static_cast<std::size_t>(rng.between(3, 40));
    for (std::size_t k = 0; k < count; ++k) {
      // These stub ids come from above kDeletedTrackIdBase, as the hidden likes do. The other
      // entries may name the same track more than once.
      if (rng.chance(2)) {
        p.track_ids.push_back(kDeletedTrackIdBase +
                              static_cast<std::int64_t>(rng.below(1'000'000)));
      } else {
        p.track_ids.push_back(c.tracks[rng.below(c.tracks.size())].id);
      }
    }
    if (i == 3) p.duration_override_ms = 1'234'567'890;  // the service's wide durations
    c.playlists.push_back(std::move(p));
  }
  name_showcase_playlists(c);

  const auto& me = c.users[c.me];
  struct SystemPlaylistSeed {
    std::string urn, title, short_title, description, type;
  };
  // The station seeds name a random track and a random other user, so their titles depend on the
  // generated data.
  const auto& station_track = c.tracks[rng.below(c.tracks.size())];
  const auto& station_user = c.users[1 + rng.below(size.users)];
  const std::vector<SystemPlaylistSeed> seeds = {
      {fmt::format("soundcloud:system-playlists:weekly:soundcloud:users:{}", me.id), "Weekly Wave",
       "Weekly", "All-new tracks picked for you, every Monday.", "PLAYLIST"},
      {fmt::format("soundcloud:system-playlists:daily-drops:soundcloud:users:{}", me.id),
       "Daily Drops", "Daily", "New releases from the artists you follow.", "PLAYLIST"},
      {fmt::format("soundcloud:system-playlists:track-stations:{}", station_track.id),
       "Based on " + station_track.title, "Station", "Tracks like this one.", "STATION"},
      {fmt::format("soundcloud:system-playlists:artist-stations:{}", station_user.id),
       "Based on " + station_user.username, "Station", "More like this artist.", "STATION"},
      {"soundcloud:system-playlists:your-moods:chill:" + std::to_string(me.id), "Your Moods: Chill",
       "Chill", "Slow down with tracks you’ll love.", "PLAYLIST"},
      {"soundcloud:system-playlists:discover:electronic", "Discover: Electronic", "Electronic",
       "The sound of now.", "PLAYLIST"},
      {"soundcloud:system-playlists:your-mix:1:" + std::to_string(me.id), "Your Mix 1", "Mix 1", "",
       "PLAYLIST"},
      {"soundcloud:system-playlists:up-next:" + std::to_string(me.id), "Up Next", "Up Next",
       "Nothing queued yet.", "PLAYLIST"},
  };
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    SystemPlaylist s;
    s.urn = seeds[i].urn;
    s.title = seeds[i].title;
    s.short_title = seeds[i].short_title;
    s.description = seeds[i].description;
    // short_description repeats short_title.
    s.short_description = seeds[i].short_title;
    s.playlist_type = seeds[i].type;
    s.permalink = slug(s.title);
    // The artwork key is drawn even when artwork_null is set, so each system playlist consumes the
    // same draws.
    s.artwork_null = !rng.chance(25);
    s.artwork_key = fmt::format("{:012}-{}", rng.below(1'000'000'000'000ULL), alnum(rng, 6));
    s.last_updated_s = kCatalogueNow - rng.between(0, 6) * kDay;
    // The last seed, Up Next, stays empty; the library loop below also skips it.
    const std::size_t count =
        i + 1 == seeds.size() ? 0 : static_cast<std::size_t>(rng.between(20, 50));
    for (std::size_t k = 0; k < count; ++k)
      s.track_ids.push_back(c.tracks[rng.below(c.tracks.size())].id);
    c.system_playlists.push_back(std::move(s));
  }

  // Drawn after the playlists exist, because likes name playlist ids.
  c.likes = make_likes(rng, size, c.tracks, c.playlists);
  // Since tracks were raised above likes at the start, every requested like becomes a visible
  // entry, so this equals the visible count; hidden entries are not included.
  c.users[c.me].likes_count = static_cast<std::int64_t>(size.likes);

  // Reposts: mostly tracks, a few playlists.
  for (std::size_t i = 0; i < size.reposts; ++i) {
    const bool playlist = rng.chance(10);
    c.reposts.push_back({0, playlist ? ItemKind::playlist : ItemKind::track,
                         playlist ? c.playlists[rng.below(c.playlists.size())].id
                                  : c.tracks[rng.below(c.tracks.size())].id,
                         false});
  }
  // Sorting by item id brings repeats of an id next to each other for unique, which drops adjacent
  // entries of the same kind and id. The shuffle that follows undoes the id order, and the final
  // count can fall below size.reposts.
  std::sort(c.reposts.begin(), c.reposts.end(),
            [](const auto& a, const auto& b) { return a.item_id < b.item_id; });
  c.reposts.erase(std::unique(c.reposts.begin(), c.reposts.end(),
                              [](const auto& a, const auto& b) {
                                return a.kind == b.kind && a.item_id == b.item_id;
                              }),
                  c.reposts.end());
  for (std::size_t i = c.reposts.size(); i > 1; --i) {
    std::swap(c.reposts[i - 1], c.reposts[rng.below(i)]);
  }
  stamp_newest_first(rng, c.reposts, 9 * kDay);

  // The stream mixes posts and reposts of tracks and playlists, newest first.
  std::int64_t at = kCatalogueNow - rng.between(0, 1'800);
  for (std::size_t i = 0; i < size.stream; ++i) {
    StreamItem s;
    const auto roll = rng.below(100);
    // Shares of the roll: 50 track posts, 25 track reposts, 15 playlist posts, 10 playlist
    // reposts.
    s.type = roll < 50   ? StreamItem::Type::track
             : roll < 75 ? StreamItem::Type::track_repost
             : roll < 90 ? StreamItem::Type::playlist
                         : StreamItem::Type::playlist_repost;
    const bool is_track =
        s.type == StreamItem::Type::track || s.type == StreamItem::Type::track_repost;
    // index is a position in tracks or playlists, chosen by the type, not an id.
    s.index = rng.below(is_track ? c.tracks.size() : c.playlists.size());
    const std::size_t owner = is_track ? c.tracks[s.index].user : c.playlists[s.index].user;
    const bool repost =
        s.type == StreamItem::Type::track_repost || s.type == StreamItem::Type::playlist_repost;
    // A repost is attributed to a random user other than the signed-in one; an original post goes
    // to the item's owner.
    s.user = repost ? 1 + rng.below(size.users) : owner;
    s.created_at_s = at;
    at -= rng.between(60, 20 * 3'600);
    s.uuid = uuid(rng);
    if (repost && rng.chance(30)) s.caption = std::string(rng.pick(kCaptions));
    c.stream.push_back(std::move(s));
  }

  // The library: liked system playlists, liked and own playlists, liked albums.
  std::int64_t lib_at = kCatalogueNow - rng.between(0, 3'600);
  // i + 1 < size skips the last system playlist, the empty Up Next.
  for (std::size_t i = 0; i + 1 < c.system_playlists.size(); ++i) {
    c.library.push_back({LibraryEntry::Type::system_playlist_like, 0, i, uuid(rng)});
  }
  for (std::size_t i = 0; i < c.playlists.size(); ++i) {
    // Every own playlist enters the library; a share of other users' playlists enter as album or
    // playlist likes.
    if (c.playlists[i].user == c.me) {
      c.library.push_back({LibraryEntry::Type::own_playlist, 0, i, uuid(rng)});
    } else if (rng.chance(25)) {
      c.library.push_back({c.playlists[i].is_album ? LibraryEntry::Type::album_like
                                                   : LibraryEntry::Type::playlist_like,
                           0, i, uuid(rng)});
    }
  }
  // Shuffled before dating, so the kinds mix; each step back is 1 hour to 30 days.
  for (std::size_t i = c.library.size(); i > 1; --i) {
    std::swap(c.library[i - 1], c.library[rng.below(i)]);
  }
  for (auto& e : c.library) {
    e.created_at_s = lib_at;
    lib_at -= rng.between(3'600, 30 * kDay);
  }

  // add_private_items runs after likes, reposts, stream and library are drawn, so none of them
  // names a private item. shape_own_playlists follows it because it needs the built library and
  // the private tracks to filter out.
  add_private_items(c, owners.prolific());
  shape_own_playlists(c);
  choose_followings(c);
  make_item_permalinks_unique(c);

  // Sorted into newer_first order before index() and the steps that follow.
  std::sort(c.likes.begin(), c.likes.end(), newer_first);
  // Runs only after every vector has its final contents, because its maps hold positions into
  // them.
  c.index();
  count_works(c);
  // Last: the tracks the stream, the likes and search show first are chosen by them.
  assign_waveforms_and_comments(c);
  return c;
}

}  // namespace tolvena::standin
