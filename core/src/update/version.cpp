/*
 * Parses version strings of the form "v1.2.3-rc+build" into three numbers and a pre-release flag,
 * and decides whether a candidate version is newer than the running one. Any version that does not
 * parse is never newer.
 */
#include "tolvena/core/update/version.hpp"

#include <charconv>

#include "tolvena/ascii.hpp"
#include "tolvena/log.hpp"

namespace tolvena::update {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::update");
  return log;
}

// Digits only, not empty, within 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  // `from_chars` reports `result_out_of_range` for values past 64 bits, which rejects them.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Version> parse(std::string_view text) {
  std::string_view s = ascii::trim(text, ascii::kWhiteSpace);
  // Only a single lowercase 'v' is removed.
  if (s.starts_with('v')) s.remove_prefix(1);
  // Build metadata is cut before the '-' search, so "1.2.3+build-5" is not a pre-release.
  s = s.substr(0, s.find('+'));  // build metadata does not count
  Version v;
  // Whatever follows '-' only sets the flag and never takes part in comparison.
  if (auto dash = s.find('-'); dash != std::string_view::npos) {
    v.pre_release = true;
    s = s.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = s.find('.');
    const bool last = i == 2;
    // Exactly three pieces: a dot after the third is one piece too many.
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    auto n = number(s.substr(0, dot));
    if (!n) return std::nullopt;
    *parts[i] = *n;
    if (!last) s.remove_prefix(dot + 1);
  }
  return v;
}

bool is_newer(std::string_view candidate, std::string_view running) {
  const auto c = parse(candidate);
  const auto r = parse(running);
  // An unparseable candidate or running version means no update is offered.
  if (!c || !r) {
    logger()->debug("update: unparseable version pair ({:?}, {:?})", candidate, running);
    return false;
  }
  const auto cn = std::tie(c->major, c->minor, c->patch);
  const auto rn = std::tie(r->major, r->minor, r->patch);
  // The tuples compare lexicographically: 1.10.0 is newer than 1.9.9.
  if (cn != rn) return cn > rn;
  // With equal numbers, only a release replacing a pre-release counts: "1.2.0" is newer than
  // "1.2.0-rc1".
  return r->pre_release && !c->pre_release;
}

}  // namespace tolvena::update
