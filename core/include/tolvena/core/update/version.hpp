#pragma once
// Release versions: the running one, and reading and comparing the version
// texts a release manifest advertises ("1.4.0", "v1.4.0", "1.4.0-beta.2").

#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvena::update {

inline constexpr std::string_view kRunningVersion = "0.1.0";
// The user agent of the update check.
inline constexpr std::string_view kUserAgent = "tolvena/0.1.0";

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  bool pre_release = false;
  friend bool operator==(const Version&, const Version&) = default;
};

// "MAJOR.MINOR.PATCH" after trimming white space and one lowercase "v";
// build metadata after "+" is ignored, anything after "-" marks a
// pre-release. Nothing for any other shape.
std::optional<Version> parse(std::string_view text);

// Whether `candidate` is a later release than `running`. A release is later
// than its own pre-releases. False (and a debug line) when either text does
// not parse.
bool is_newer(std::string_view candidate, std::string_view running);

}  // namespace tolvena::update
