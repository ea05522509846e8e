#include "catalogue_moments.hpp"

#include <algorithm>
#include <set>

#include "tolvena/ascii.hpp"
#include "tolvena/standin/rng.hpp"

namespace tolvena::standin {
namespace {

WaveformKind roll_kind(std::uint64_t roll) {
  // Per cent: 80 JSON, 10 PNG, 5 none, 5 broken in five ways.
  static constexpr WaveformKind kBroken[] = {WaveformKind::missing, WaveformKind::malformed,
                                             WaveformKind::too_few, WaveformKind::too_many,
                                             WaveformKind::out_of_range};
  if (roll < 80) return WaveformKind::json;
  if (roll < 90) return WaveformKind::png;
  if (roll < 95) return WaveformKind::none;
  return kBroken[roll - 95];
}

std::int64_t roll_comment_count(std::uint64_t shape, std::uint64_t value) {
  // Many tracks have none; most of the rest a few, some hundreds.
  if (shape < 40) return 0;
  if (shape < 75) return 1 + static_cast<std::int64_t>(value % 20);
  if (shape < 93) return 21 + static_cast<std::int64_t>(value % 180);
  return 201 + static_cast<std::int64_t>(value % 600);
}

// Indices of the tracks a demo shows first.
std::set<std::size_t> showcase(const Catalogue& c) {
  std::set<std::size_t> out;
  auto add = [&](const Track* t) {
    if (t != nullptr) out.insert(static_cast<std::size_t>(t - c.tracks.data()));
  };
  for (std::size_t i = 0; i < c.tracks.size() && i < kShowcaseItems; ++i) add(&c.tracks[i]);
  for (std::size_t i = 0; i < c.stream.size() && i < kShowcaseItems; ++i) {
    const auto& s = c.stream[i];
    if (s.type == StreamItem::Type::track || s.type == StreamItem::Type::track_repost) {
      add(&c.tracks[s.index]);
    } else {
      for (auto id : c.playlists[s.index].track_ids) {
        if (const Track* t = c.track_by_id(id)) {
          add(t);
          break;
        }
      }
    }
  }
  std::size_t likes = 0;
  for (const auto& e : c.likes) {
    if (likes == kShowcaseItems) break;
    if (e.hidden || e.kind != ItemKind::track) continue;
    add(c.track_by_id(e.item_id));
    ++likes;
  }
  // Searching matches the title and the artist's name, in catalogue order.
  for (auto word : kShowcaseWords) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < c.tracks.size() && found < kShowcaseItems; ++i) {
      const auto& t = c.tracks[i];
      if (!t.is_private() &&
          ascii::lower(t.title + " " + c.users[t.user].username).find(word) != std::string::npos) {
        out.insert(i);
        ++found;
      }
    }
  }
  return out;
}

}  // namespace

void assign_waveforms_and_comments(Catalogue& c) {
  // Its own generator, so that the rest of the catalogue stays as it was.
  Rng rng(stable_hash("waveforms and comments", c.seed));
  for (auto& t : c.tracks) {
    t.waveform = roll_kind(rng.below(100));
    const auto shape = rng.below(100);
    const auto value = rng.next();
    t.comment_count = t.commentable ? roll_comment_count(shape, value) : 0;
  }
  const auto shown = showcase(c);
  for (auto i : shown) {
    auto& t = c.tracks[i];
    t.waveform = WaveformKind::json;
    t.commentable = true;
    if (t.comment_count < 12) t.comment_count = 12 + static_cast<std::int64_t>(rng.below(140));
  }
  // Two tracks with very many comments, outside the showcase so that a demo stays quick.
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < c.tracks.size(); ++i) {
    const auto& t = c.tracks[i];
    if (!shown.contains(i) && !t.is_private() && t.commentable && t.policy != "BLOCK" &&
        t.waveform == WaveformKind::json) {
      candidates.push_back(i);
    }
  }
  std::set<std::size_t> many;
  for (int n = 0; n < 2 && !candidates.empty(); ++n) {
    const auto at = rng.below(candidates.size());
    c.tracks[candidates[at]].comment_count = kManyComments;
    many.insert(candidates[at]);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // Every kind at least once among the public tracks, taken from the end of
  // the catalogue and never from a kind's only track.
  for (auto kind : kWaveformKinds) {
    auto count_of = [&](WaveformKind k) {
      return std::count_if(c.tracks.begin(), c.tracks.end(),
                           [&](const Track& t) { return !t.is_private() && t.waveform == k; });
    };
    if (count_of(kind) > 0) continue;
    for (std::size_t i = c.tracks.size(); i-- > 0;) {
      auto& t = c.tracks[i];
      if (t.is_private() || shown.contains(i) || many.contains(i) || count_of(t.waveform) < 2) {
        continue;
      }
      t.waveform = kind;
      break;
    }
  }
}

}  // namespace tolvena::standin
