// A waveform document from the wave host: the strict reader, the judged and
// scaled levels, and their reduction to any width of bar.
#include "fuzz_support.hpp"
#include "tolvena/core/playback/track_moments.hpp"
#include "trackwire/models/moments.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto body = tolvena::fuzz::text(data, size);
  const auto doc = trackwire::convert_waveform(body);
  auto waveform = tolvena::waveform_from_json(body);
  if (!waveform) {
    FUZZ_CHECK(!waveform.error().chain().empty());
    return 0;
  }
  FUZZ_CHECK(doc.has_value());
  FUZZ_CHECK(waveform->levels.size() == doc->samples.size());
  FUZZ_CHECK(!waveform->empty() && waveform->levels.size() <= tolvena::Waveform::kMaxSamples);
  const std::size_t n = waveform->levels.size();
  for (std::size_t bars : {std::size_t{1}, n / 3 + 1, n, 2 * n + 1, std::size_t{400}}) {
    const auto heights = waveform->reduce(bars);
    FUZZ_CHECK(heights.size() == bars);
    for (float h : heights) FUZZ_CHECK(h >= 0.0F && h <= 1.0F);
  }
  return 0;
}
