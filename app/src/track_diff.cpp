#include "track_diff.hpp"

#include <algorithm>

namespace tolvena::app {
namespace {

using Kind = Edit::Kind;

void push(std::vector<Edit>& script, Kind kind, std::size_t count) {
  if (count == 0) return;
  if (!script.empty() && script.back().kind == kind) {
    script.back().count += count;
  } else {
    script.push_back({kind, count});
  }
}

// Myers' greedy search over the middle part; single steps, in reverse order.
std::optional<std::vector<Kind>> myers(std::span<const std::uint64_t> a,
                                       std::span<const std::uint64_t> b, std::size_t max_edits) {
  const auto n = static_cast<long>(a.size());
  const auto m = static_cast<long>(b.size());
  const long max_d = std::min<long>(n + m, static_cast<long>(max_edits));
  const long offset = max_d + 1;
  std::vector<long> v(static_cast<std::size_t>(2 * max_d + 3), 0);
  auto at = [&](std::vector<long>& vec, long k) -> long& {
    return vec[static_cast<std::size_t>(k + offset)];
  };
  // trace[d] is the furthest x reached on each diagonal before step d.
  std::vector<std::vector<long>> trace;
  long found = -1;
  for (long d = 0; d <= max_d && found < 0; ++d) {
    trace.push_back(v);
    for (long k = -d; k <= d; k += 2) {
      long x =
          (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1) : at(v, k - 1) + 1;
      long y = x - k;
      while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
        ++x;
        ++y;
      }
      at(v, k) = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return std::nullopt;

  std::vector<Kind> steps;
  long x = n;
  long y = m;
  for (long d = found; d >= 0; --d) {
    auto& prev = trace[static_cast<std::size_t>(d)];
    const long k = x - y;
    const long prev_k = (k == -d || (k != d && at(prev, k - 1) < at(prev, k + 1))) ? k + 1 : k - 1;
    const long prev_x = at(prev, prev_k);
    const long prev_y = prev_x - prev_k;
    while (x > prev_x && y > prev_y) {
      steps.push_back(Kind::keep);
      --x;
      --y;
    }
    if (d > 0) steps.push_back(x == prev_x ? Kind::insert : Kind::remove);
    x = prev_x;
    y = prev_y;
  }
  return steps;
}

}  // namespace

std::optional<std::vector<Edit>> diff_ids(std::span<const std::uint64_t> from,
                                          std::span<const std::uint64_t> to,
                                          std::size_t max_edits) {
  std::size_t head = 0;
  while (head < from.size() && head < to.size() && from[head] == to[head]) ++head;
  std::size_t tail = 0;
  while (tail < from.size() - head && tail < to.size() - head &&
         from[from.size() - 1 - tail] == to[to.size() - 1 - tail]) {
    ++tail;
  }
  const auto a = from.subspan(head, from.size() - head - tail);
  const auto b = to.subspan(head, to.size() - head - tail);

  std::vector<Edit> script;
  push(script, Kind::keep, head);
  if (a.empty() || b.empty()) {
    if (a.size() + b.size() > max_edits) return std::nullopt;
    push(script, Kind::remove, a.size());
    push(script, Kind::insert, b.size());
  } else {
    auto steps = myers(a, b, max_edits);
    if (!steps) return std::nullopt;
    for (auto it = steps->rbegin(); it != steps->rend(); ++it) push(script, *it, 1);
  }
  push(script, Kind::keep, tail);
  return script;
}

}  // namespace tolvena::app
