#pragma once
// A small deterministic generator (splitmix64). The standard distributions may
// differ between library versions; this one gives the same catalogue for the
// same seed everywhere.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvena::standin {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A value in [0, n); 0 when n is 0.
  std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
  // A value in [lo, hi].
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo) + 1));
  }
  // True with probability `percent` / 100.
  bool chance(unsigned percent) { return below(100) < percent; }
  template <class Array>
  const auto& pick(const Array& items) {
    return items[below(std::size(items))];
  }

 private:
  std::uint64_t state_;
};

// A stable hash of a text, for deriving values from names (FNV-1a).
inline std::uint64_t stable_hash(std::string_view text, std::uint64_t seed = 0) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

}  // namespace tolvena::standin
