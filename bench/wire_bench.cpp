// Reading the service's pages must cost little more than parsing them: a
// likes page of 200 tracks is about 1 MB and the app pages through up to 50
// of them. Measures our parse-and-convert (parse, strict read, core Track)
// of a likes page and a 50-item stream page against Boost.JSON's bare parse
// of the same bytes.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <cstdio>

#include "ratio_reporter.hpp"
#include "samples.hpp"
#include "tolvena/core/api/service_types.hpp"
#include "trackwire/models/convert.hpp"
#include "trackwire/models/json.hpp"

namespace {

using namespace tolvena;

const std::string& likes_body() {
  static const std::string body = boost::json::serialize(trackwire::samples::likes_page(200));
  return body;
}

const std::string& stream_body() {
  static const std::string body = boost::json::serialize(trackwire::samples::stream_page(50));
  return body;
}

// What the likes fetch does with a page: parse, read each like, keep the
// liked tracks as core records.
void BM_LikesParseAndConvert(benchmark::State& state) {
  const std::string& body = likes_body();
  for (auto _ : state) {
    auto page = trackwire::parse_document(body);
    if (!page) state.SkipWithError(page.error().what().c_str());
    std::vector<Track> tracks;
    for (const auto& element : page->value().at("collection").as_array()) {
      auto like = trackwire::read_like_item(element);
      if (like && std::holds_alternative<trackwire::TrackLike>(*like))
        tracks.push_back(Track::from_raw(std::get<trackwire::TrackLike>(std::move(*like)).track));
    }
    if (tracks.size() != 200) state.SkipWithError("a like did not read");
    benchmark::DoNotOptimize(tracks.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_LikesParseAndConvert);

void BM_LikesBareParse(benchmark::State& state) {
  const std::string& body = likes_body();
  for (auto _ : state) {
    auto value = boost::json::parse(body);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_LikesBareParse);

// The fastest bare parse: every allocation from one monotonic block.
void BM_LikesBareParseMonotonic(benchmark::State& state) {
  const std::string& body = likes_body();
  for (auto _ : state) {
    boost::json::monotonic_resource resource;
    auto value = boost::json::parse(body, &resource);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_LikesBareParseMonotonic);

// What the stream view model does: read the page strictly, keep the tracks.
void BM_StreamParseAndConvert(benchmark::State& state) {
  const std::string& body = stream_body();
  for (auto _ : state) {
    auto items = trackwire::convert_stream_items(body);
    if (!items) state.SkipWithError(items.error().chain().c_str());
    std::vector<Track> tracks;
    for (auto& item : *items) {
      if (auto track = Track::from_stream_item(std::move(item)))
        tracks.push_back(std::move(*track));
    }
    benchmark::DoNotOptimize(tracks.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_StreamParseAndConvert);

void BM_StreamBareParse(benchmark::State& state) {
  const std::string& body = stream_body();
  for (auto _ : state) {
    auto value = boost::json::parse(body);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_StreamBareParse);

}  // namespace

int main(int argc, char** argv) {
  std::printf("likes page: %zu bytes, stream page: %zu bytes\n", likes_body().size(),
              stream_body().size());
  // Each ratio is our time over a bare parse's time: 2.0x or less is the goal.
  return tolvena::bench::run_with_ratios(
      argc, argv,
      {{"likes page (200 tracks): parse-and-convert time per monotonic bare parse time",
        "BM_LikesParseAndConvert", "BM_LikesBareParseMonotonic", 2.0},
       {"stream page: parse-and-convert time per bare parse time", "BM_StreamParseAndConvert",
        "BM_StreamBareParse", 2.0},
       {"likes page (200 tracks): parse-and-convert time per bare parse time",
        "BM_LikesParseAndConvert", "BM_LikesBareParse", 2.0}});
}
