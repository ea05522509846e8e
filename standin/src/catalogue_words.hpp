/*
 * Word lists and string helpers shared by the catalogue generators for titles, names, permalinks
 * and random identifiers.
 */
#pragma once
// Internal: the words and names the catalogue's generators share.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "tolvena/standin/rng.hpp"

namespace tolvena::standin {

inline constexpr std::array<std::string_view, 32> kAdjectives = {
    "Midnight", "Golden", "Velvet",   "Electric", "Silent", "Neon",   "Broken", "Endless",
    "Crimson",  "Hollow", "Paper",    "Glass",    "Lucid",  "Wild",   "Frozen", "Burning",
    "Distant",  "Analog", "Tender",   "Restless", "Secret", "Sunday", "Cosmic", "Quiet",
    "Faded",    "Liquid", "Northern", "Summer",   "Dusty",  "Blue",   "Lonely", "Bright"};
inline constexpr std::array<std::string_view, 32> kNouns = {
    "Hours",   "Lights",  "Rivers",    "Signals",     "Dreams",  "Machines", "Gardens", "Echoes",
    "Streets", "Waves",   "Ghosts",    "Letters",     "Horizon", "Static",   "Orchids", "Engines",
    "Tides",   "Mirrors", "Harbour",   "Satellite",   "Fever",   "Lullaby",  "Skyline", "Motel",
    "Weather", "Pulse",   "Cathedral", "Frequencies", "Voltage", "Daydream", "Current", "Ashes"};

// A permalink from a title: lower-case letters and digits joined by single dashes.
inline std::string slug(std::string_view text) {
  std::string out;
  bool dash = false;
  // Bytes are read as unsigned, so UTF-8 bytes above 127 fall into the separator branch:
  // "Kollektiv Süd" becomes "kollektiv-s-d".
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out.push_back(static_cast<char>(c));
      dash = false;
    } else if (c >= 'A' && c <= 'Z') {
      out.push_back(static_cast<char>(c - 'A' + 'a'));
      dash = false;
    } else if (!dash && !out.empty()) {
      out.push_back('-');
      dash = true;
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  // Text with no ASCII letters or digits, or empty text, gives "untitled" rather than an empty
  // permalink.
  return out.empty() ? "untitled" : out;
}

inline std::string alnum(Rng& rng, std::size_t length) {
  static constexpr std::string_view kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  // Each character is drawn from the 62 letters and digits through `rng.below`.
  for (std::size_t i = 0; i < length; ++i) out.push_back(kChars[rng.below(kChars.size())]);
  return out;
}

inline std::string capitalised(std::string word) {
  // Subtracting 32 maps ASCII 'a'..'z' to 'A'..'Z'; any other first byte, multi-byte letters
  // included, is left unchanged.
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
  return word;
}

}  // namespace tolvena::standin
