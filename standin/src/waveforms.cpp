/*
 * Produces repeatable made-up waveforms for tracks, served as JSON bodies or as a 1-bit PNG.
 * waveform_levels draws an envelope of intro, sections, dips and fade from a generator seeded by
 * the track key, then adds smoothed noise, beat accents and a slow swell. waveform_body wraps
 * those levels as JSON, or bends them into truncated, short, long or out-of-range variants
 * according to the track's kind. waveform_png rasterises the same levels and assembles the PNG
 * chunks and stored-block zlib data by hand, with its own CRC-32 and Adler-32.
 */
#include "tolvena/standin/waveforms.hpp"

#include <algorithm>
#include <array>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "tolvena/standin/rng.hpp"

namespace tolvena::standin {
namespace json = boost::json;
namespace {

// A fraction from 0 to 1 in steps of one millionth, taken from an integer draw bounded by
// 1'000'001.
double unit(Rng& rng) {
  return static_cast<double>(rng.below(1'000'001)) / 1'000'000.0;
}

// The loudness envelope from 0 to 1: intro, sections, dips, fade.
std::vector<double> envelope(Rng& rng) {
  constexpr int w = kWaveformWidth;
  // Intro and outro each take a few percent of the width; for a width of 1000 and a draw of 5,
  // intro_end is 50.
  const int intro_end = static_cast<int>(w * rng.between(3, 8) / 100);
  const int outro_start = w - static_cast<int>(w * rng.between(3, 8) / 100);
  const int sections = static_cast<int>(rng.between(3, 6));
  std::vector<double> loudness;
  // Each section gets a level between 0.62 and 0.98.
  for (int s = 0; s < sections; ++s) loudness.push_back(0.62 + 0.36 * unit(rng));
  const double body_span = outro_start - intro_end;
  // Each section's level, crossfading into the next over a few samples.
  auto body = [&](int i) {
    // at is the position counted in sections. Example: with 4 sections over an 800-sample body, a
    // sample 390 past intro_end gives at 1.95, section 1 and into 0.95; fade is 0.16, so past 0.84
    // it blends, x = 0.6875 of the way to section 2.
    const double at = (i - intro_end) / body_span * sections;
    const int s = std::clamp(static_cast<int>(at), 0, sections - 1);
    const double into = at - s;
    const double fade = 0.04 * sections;  // share of a section spent crossfading
    // The last section has nothing to fade into, so it holds its level up to the outro.
    if (s + 1 < sections && into > 1.0 - fade) {
      const double x = (into - (1.0 - fade)) / fade;
      return loudness[s] * (1.0 - x) + loudness[s + 1] * x;
    }
    return loudness[s];
  };
  std::vector<double> env(w);
  for (int i = 0; i < w; ++i) {
    if (i < intro_end) {
      const double x = static_cast<double>(i) / intro_end;
      // Quadratic rise from 0.06 to the first section's level.
      env[i] = 0.06 + (loudness.front() - 0.06) * x * x;
    } else if (i >= outro_start) {
      const double x = static_cast<double>(i - outro_start) / (w - outro_start);
      // Falls from the last section's level toward 0.02, dropping fastest at the start of the
      // outro because of the 1.5 power.
      env[i] = 0.02 + (loudness.back() - 0.02) * std::pow(1.0 - x, 1.5);
    } else {
      env[i] = body(i);
    }
  }
  // Breakdowns: a few smooth dips inside the body.
  for (auto dips = rng.between(2, 4); dips > 0; --dips) {
    // The 40-sample margin exceeds the largest half-width of 32, so each dip stays inside the
    // body.
    const int centre = static_cast<int>(rng.between(intro_end + 40, outro_start - 40));
    const int half = static_cast<int>(rng.between(10, 32));
    const double depth = 0.12 + 0.2 * unit(rng);  // what is left at the bottom
    for (int d = -half; d <= half; ++d) {
      // Raised cosine: shape is 1 at the centre and 0 at both ends, so the centre keeps a depth
      // share of its level and the edges stay unchanged; overlapping dips multiply together.
      const double shape = 0.5 + 0.5 * std::cos(std::numbers::pi * d / half);
      env[centre + d] *= 1.0 - (1.0 - depth) * shape;
    }
  }
  return env;
}

// Width and height are always the constants, even when the broken variants have cut or padded the
// samples, so the sample count can disagree with the stated width.
std::string serialize_levels(const std::vector<std::int64_t>& samples) {
  json::array a;
  a.reserve(samples.size());
  for (auto v : samples) a.push_back(v);
  return json::serialize(json::object{
      {"width", kWaveformWidth}, {"height", kWaveformHeight}, {"samples", std::move(a)}});
}

// CRC-32 as PNG chunks use it, computed through a 256-entry table that is built once, on the first
// call.
std::uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320U ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xffffffffU;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffU;
}

// Big-endian, as PNG fields and the zlib trailer store integers.
void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// Writes the data length, then the type and data, then the CRC of type plus data; the length is
// not covered by the CRC.
void put_chunk(std::string& png, std::string_view type, std::string_view data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  png += typed;
  put_u32(png, crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks: no compressor needed,
// and a 1-bit image this size stays small.
std::string zlib_stored(std::string_view raw) {
  std::string out = {0x78, 0x01};
  std::size_t at = 0;
  do {
    // A stored block holds at most 65,535 bytes, so longer input is split; the do-loop still emits
    // one final, empty block for empty input.
    const auto n = std::min<std::size_t>(raw.size() - at, 65'535);
    const bool last = at + n == raw.size();
    // Low bit 1 marks the final block; the block-type bits stay zero for a stored block.
    out.push_back(last ? 1 : 0);
    // The length is written little-endian, followed by its ones' complement, as deflate stored
    // blocks require.
    out.push_back(static_cast<char>(n & 0xff));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(~n & 0xff));
    out.push_back(static_cast<char>((~n >> 8) & 0xff));
    out.append(raw.substr(at, n));
    at += n;
  } while (at < raw.size());
  // The Adler-32 of the uncompressed bytes closes the zlib stream, written big-endian.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65'521;
    b = (b + a) % 65'521;
  }
  put_u32(out, (b << 16) | a);
  return out;
}

}  // namespace

std::vector<int> waveform_levels(std::string_view key) {
  // The key is the only seed, so one key always gives the same levels, and a track's JSON and PNG
  // agree.
  Rng rng(stable_hash(key, 0x3a7e));
  const auto env = envelope(rng);
  const auto beat = static_cast<int>(rng.between(6, 10));         // samples between accents
  const auto phrase = static_cast<double>(rng.between(60, 140));  // samples per swell
  const double phase = unit(rng) * 2 * std::numbers::pi;
  std::vector<int> levels;
  levels.reserve(env.size());
  double texture = 0.5;
  for (std::size_t i = 0; i < env.size(); ++i) {
    // Smoothed noise: neighbouring samples stay close, as a real song's do.
    texture = 0.7 * texture + 0.3 * unit(rng);
    // Every beat-th sample, starting with sample 0, gets an accent.
    const double accent = i % static_cast<std::size_t>(beat) == 0 ? 0.08 : 0.0;
    // The swell moves between 0.84 and 1.0, starting at a random phase.
    const double swell =
        0.92 + 0.08 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / phrase + phase);
    // v can reach about 0.98 × 1.0 × 1.08 ≈ 1.06, so the clamp caps it at the height; the result
    // is one integer from 0 to the height per envelope sample.
    const double v = env[i] * swell * (0.64 + 0.36 * texture + accent);
    levels.push_back(
        std::clamp(static_cast<int>(std::lround(v * kWaveformHeight)), 0, kWaveformHeight));
  }
  return levels;
}

std::optional<std::string> waveform_body(const Track& track) {
  const auto levels = waveform_levels(track.waveform_key);
  std::vector<std::int64_t> samples(levels.begin(), levels.end());
  // A second seed from the same key, so a track's faults land in the same places on every request.
  Rng rng(stable_hash(track.waveform_key, 0xbad));
  switch (track.waveform) {
    case WaveformKind::none:
    case WaveformKind::missing:
      return std::nullopt;
    case WaveformKind::json:
    case WaveformKind::png:
      return serialize_levels(samples);
    case WaveformKind::malformed: {
      // A body cut off inside the samples, as a dropped upload leaves it.
      const auto text = serialize_levels(samples);
      // Keeps roughly a third to two thirds of the text.
      return text.substr(0, text.size() / 3 + rng.below(text.size() / 3));
    }
    case WaveformKind::too_few:
      // Example: 1000 samples become 666.
      samples.resize(samples.size() * 2 / 3);
      return serialize_levels(samples);
    case WaveformKind::too_many:
      // Appends the first third again, so 1000 samples become 1333.
      samples.insert(samples.end(), levels.begin(), levels.begin() + levels.size() / 3);
      return serialize_levels(samples);
    case WaveformKind::out_of_range:
      // Below zero, just above the height and beyond 32 bits.
      for (std::int64_t bad : {-50LL, -1LL, 141LL, 1'000'000'000LL, 4'294'967'296LL}) {
        // Overwrites five random positions; two of them may hit the same index, which leaves fewer
        // bad values.
        samples[rng.below(samples.size())] = bad;
      }
      return serialize_levels(samples);
  }
  return std::nullopt;
}

std::string waveform_png(std::string_view key) {
  const auto levels = waveform_levels(key);
  const auto w = static_cast<std::uint32_t>(levels.size());
  const auto h = static_cast<std::uint32_t>(kWaveformHeight);
  // Eight pixels are packed into each byte, so a width of 1000 needs 125 bytes per row.
  const std::size_t row_bytes = (w + 7) / 8;
  // 1-bit greyscale: black under the level, white above it.
  std::string raw;
  raw.reserve((row_bytes + 1) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    // Rows run from the top, so row 0 stands for level h and the bottom row for level 1; a column
    // with level L is black in its bottom L rows.
    const int from_bottom = static_cast<int>(h - y);
    for (std::size_t byte = 0; byte < row_bytes; ++byte) {
      unsigned char bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const std::size_t x = byte * 8 + static_cast<std::size_t>(bit);
        // Padding bits past the last column are white.
        const bool white = x >= w || levels[x] < from_bottom;
        // The most significant bit is the leftmost pixel.
        if (white) bits |= static_cast<unsigned char>(0x80 >> bit);
      }
      raw.push_back(static_cast<char>(bits));
    }
  }
  // The fixed eight-byte PNG signature.
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put_u32(header, w);
  put_u32(header, h);
  header += std::string{1, 0, 0, 0, 0};  // bit depth 1, greyscale, deflate, no filter, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", zlib_stored(raw));
  // IEND closes the file and carries no data.
  put_chunk(png, "IEND", "");
  return png;
}

}  // namespace tolvena::standin
