// Likes at scale: a likes refresh of 10,000 likes (50 full pages of 200) from
// the stand-in on loopback, from dispatch to the published state, against
// curl fetching the same 50 pages one after another over one kept-alive
// connection (the network floor). Both ask for the same encodings, so the
// stand-in does the same work for each. Also reports the process's peak
// resident memory and the bytes per liked track that the state holds.
#include <benchmark/benchmark.h>

#include <boost/json/parse.hpp>

#include "last_state.hpp"
#include "ratio_reporter.hpp"
#include "service_session.hpp"
#include "tolvena/core/viewmodel/relations.hpp"

namespace {

using namespace tolvena;
using bench::ServiceSession;
using Waiter = bench::LastState<LikesState>;

constexpr std::size_t kLikes = 10'000;

std::size_t heap_bytes(const std::string& s) {
  return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

// What the published state holds for its tracks and ids: the list's elements,
// every string that does not fit its small buffer, and the id set.
std::size_t state_bytes(const LikesState& s) {
  std::size_t bytes = s.tracks->capacity() * sizeof(TrackInfo);
  for (const auto& t : s.tracks) {
    bytes += heap_bytes(t.title) + heap_bytes(t.artist) + heap_bytes(t.permalinkUrl) +
             heap_bytes(t.durationHuman) + (t.artworkUrl ? heap_bytes(*t.artworkUrl) : 0);
  }
  return bytes + s.likedIds->capacity() * sizeof(std::uint64_t);
}

struct Fixture {
  ServiceSession session{{"--likes", std::to_string(kLikes), "--hidden-per-mille", "0"}};
  std::shared_ptr<LikesViewModel> vm = session.core()->likes_view_model();
  std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
  std::vector<std::string> page_urls;  // the pages the core reads, in order
  std::size_t liked_tracks = 0;        // likes of tracks; the others are of playlists

  Fixture() {
    vm->subscribe(waiter);
    bench::HttpsClient curl(session.ca_file());
    std::string url =
        session.api_url("/users/" + std::to_string(session.user_id()) + "/likes?limit=200");
    while (page_urls.size() < 50) {
      auto answer = curl.get(url, session.auth_headers());
      auto page = boost::json::parse(answer.body).as_object();
      if (page.at("collection").as_array().empty()) break;
      page_urls.push_back(url);
      for (const auto& like : page.at("collection").as_array()) {
        if (like.as_object().contains("track")) ++liked_tracks;
      }
      const auto* next = page.if_contains("next_href");
      if (next == nullptr || !next->is_string()) break;
      url = std::string(next->get_string()) + "&client_id=" + session.client_id();
    }
  }

  // Dispatches a refresh and waits for the state that ends it.
  LikesState refresh() {
    const auto before = waiter->delivered();
    vm->dispatch(relation_cmd::refresh{});
    return waiter->wait_loaded(before);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_LikesRefresh(benchmark::State& state) {
  auto& f = fixture();
  const auto rss_before = bench::resident_bytes();
  auto result = f.refresh();  // warms the client and its connections
  for (auto _ : state) {
    result = f.refresh();
  }
  if (result.error) state.SkipWithError(result.error->c_str());
  if (result.tracks.size() != f.liked_tracks || result.likedIds.size() != f.liked_tracks) {
    static std::string message;
    message = "the refresh published " + std::to_string(result.tracks.size()) + " tracks and " +
              std::to_string(result.likedIds.size()) + " ids, not " +
              std::to_string(f.liked_tracks);
    state.SkipWithError(message.c_str());
  }
  state.counters["tracks"] = static_cast<double>(result.tracks.size());
  state.counters["state_bytes_per_track"] =
      static_cast<double>(state_bytes(result)) / static_cast<double>(result.tracks.size());
  state.counters["rss_before_MiB"] = static_cast<double>(rss_before) / (1 << 20);
  state.counters["peak_rss_MiB"] = static_cast<double>(bench::peak_resident_bytes()) / (1 << 20);
}
BENCHMARK(BM_LikesRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void BM_LikesCurlFloor(benchmark::State& state) {
  auto& f = fixture();
  bench::HttpsClient curl(f.session.ca_file());
  std::size_t bytes = 0;
  curl.get(f.page_urls.front(), f.session.auth_headers());  // opens the connection
  for (auto _ : state) {
    for (const auto& url : f.page_urls) {
      auto answer = curl.get(url, f.session.auth_headers());
      if (answer.status != 200) state.SkipWithError("a page failed");
      bytes += answer.body.size();
      benchmark::DoNotOptimize(answer.body.data());
    }
  }
  state.counters["pages"] = static_cast<double>(f.page_urls.size());
  state.counters["connections"] = static_cast<double>(curl.connections_opened());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_LikesCurlFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
  return tolvena::bench::run_with_ratios(
      argc, argv,
      {{"likes refresh of 10,000 (dispatch to published state) per curl floor of the same 50 "
        "pages",
        "BM_LikesRefresh", "BM_LikesCurlFloor", 1.25}});
}
