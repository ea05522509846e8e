// A track's moments, as the playback session holds them:
// - building a waveform for a new track (read, judge and scale the service's
//   1,800-sample document, then reduce it to a bar of 600 and of 1,200
//   bars) against Boost.JSON's bare parse of the same document;
// - reading a full page of 200 comments into the bar's records against the
//   bare parse of that page;
// - the memory one track's moments hold: the waveform and 1,000 comments,
//   counted from the allocator (mallinfo2) over 100 tracks.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <boost/json/parse.hpp>
#include <random>
#include <string>

#include "ratio_reporter.hpp"
#include "tolvena/core/playback/track_moments.hpp"
#include "trackwire/models/moments.hpp"

namespace {

// The service's shape: width 1800, height 140, a level that wanders.
const std::string& waveform_body() {
  static const std::string body = [] {
    std::mt19937 random(7);
    std::string samples;
    int level = 60;
    for (int i = 0; i < 1800; ++i) {
      level = std::clamp(level + static_cast<int>(random() % 19) - 9, 8, 140);
      if (i > 0) samples += ',';
      samples += std::to_string(level);
    }
    return fmt::format(R"({{"width":1800,"height":140,"samples":[{}]}})", samples);
  }();
  return body;
}

std::string comment(std::uint64_t id) {
  return fmt::format(
      R"({{"kind":"comment","id":{},"body":"so good at this moment \ud83d\udd25 #{}",)"
      R"("created_at":"2025-03-0{}T12:00:00Z","timestamp":{},"track_id":9,"user_id":{},)"
      R"("self":{{"urn":"soundcloud:comments:{}"}},"user":{{"avatar_url":)"
      R"("https://i1.sndcdn.com/avatars-000{}-abcdef-large.jpg","first_name":"","followers_count":12,)"
      R"("full_name":"","id":{},"kind":"user","last_modified":"2024-01-01T00:00:00Z",)"
      R"("last_name":"","permalink":"listener-{}","permalink_url":"https://soundcloud.com/listener-{}",)"
      R"("uri":"https://api.soundcloud.com/users/{}","urn":"soundcloud:users:{}",)"
      R"("username":"Listener {}","verified":false,"city":null,"country_code":null,)"
      R"("badges":{{"pro":false,"creator_mid_tier":false,"pro_unlimited":false,"verified":false}},)"
      R"("station_urn":"soundcloud:system-playlists:artist-stations:{}",)"
      R"("station_permalink":"artist-stations:{}"}}}})",
      id, id, id % 9 + 1, id * 997 % 225'000, 100 + id, id, 100 + id, 100 + id, 100 + id, 100 + id,
      100 + id, 100 + id, 100 + id, 100 + id, 100 + id, 100 + id);
}

const std::string& comments_body() {
  static const std::string body = [] {
    std::string items;
    for (std::uint64_t id = 1; id <= 200; ++id) {
      if (id > 1) items += ',';
      items += comment(id);
    }
    return fmt::format(
        R"({{"collection":[{}],"next_href":)"
        R"("https://api-v2.soundcloud.com/tracks/9/comments?offset=200","query_urn":null}})",
        items);
  }();
  return body;
}

void BM_WaveformBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto waveform = tolvena::waveform_from_json(waveform_body());
    auto narrow = waveform->reduce(600);
    auto wide = waveform->reduce(1200);
    benchmark::DoNotOptimize(narrow);
    benchmark::DoNotOptimize(wide);
  }
}
BENCHMARK(BM_WaveformBuild);

void BM_WaveformBareParse(benchmark::State& state) {
  for (auto _ : state) {
    auto value = boost::json::parse(waveform_body());
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_WaveformBareParse);

void BM_CommentPageRead(benchmark::State& state) {
  for (auto _ : state) {
    auto page = trackwire::convert_comment_page(comments_body());
    tolvena::CommentList comments;
    comments.reserve(page->comments.size());
    for (auto& c : page->comments) {
      if (auto timed = tolvena::timed_comment(std::move(c), 225'000))
        comments.push_back(std::move(*timed));
    }
    benchmark::DoNotOptimize(comments);
  }
}
BENCHMARK(BM_CommentPageRead);

void BM_CommentPageBareParse(benchmark::State& state) {
  for (auto _ : state) {
    auto value = boost::json::parse(comments_body());
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_CommentPageBareParse);

// What 100 tracks' moments (a waveform and 1,000 comments each) hold on the heap.
void report_memory() {
  constexpr int kTracks = 100;
  auto page = trackwire::convert_comment_page(comments_body());
  const auto before = mallinfo2().uordblks;
  std::vector<tolvena::TrackMoments> held;
  held.reserve(kTracks);
  for (int t = 0; t < kTracks; ++t) {
    tolvena::CommentList comments;
    comments.reserve(tolvena::TrackMoments::kMaxComments);
    for (std::size_t i = 0; i < tolvena::TrackMoments::kMaxComments; ++i) {
      auto copy = page->comments[i % page->comments.size()];
      comments.push_back(*tolvena::timed_comment(std::move(copy), 0));
    }
    held.push_back({.trackId = static_cast<std::uint64_t>(t + 1),
                    .waveform = tolvena::Shared<tolvena::Waveform>(
                        *tolvena::waveform_from_json(waveform_body())),
                    .comments = tolvena::Shared<tolvena::CommentList>(std::move(comments))});
  }
  const auto after = mallinfo2().uordblks;
  const double per_track = static_cast<double>(after - before) / kTracks / 1024.0;
  std::printf(
      "memory per track's moments (waveform of 1,800 samples and 1,000 comments): "
      "%.1f KiB; the session keeps %d tracks': %.1f KiB\n",
      per_track, 4, 4 * per_track);
  benchmark::DoNotOptimize(held);
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("waveform document: %zu bytes, comment page of 200: %zu bytes\n",
              waveform_body().size(), comments_body().size());
  report_memory();
  return tolvena::bench::run_with_ratios(
      argc, argv,
      {{"building a new track's waveform (read, scale, reduce to 600 and 1,200 bars) per bare "
        "parse of its document",
        "BM_WaveformBuild", "BM_WaveformBareParse"},
       {"reading a page of 200 comments into the bar's records per bare parse",
        "BM_CommentPageRead", "BM_CommentPageBareParse"}});
}
