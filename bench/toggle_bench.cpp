// Concurrency: 200 like toggles of different tracks dispatched at once against
// the stand-in. All must finish, each must reach the service exactly once,
// and the runtime's two worker threads must never wait on the network: their
// time on the CPU is reported against the wall time. The reference is libcurl
// sending the same 200 writes at once through one multi handle with the same
// six connections per host that the core's engine allows.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <map>
#include <memory>
#include <thread>

#include "last_state.hpp"
#include "ratio_reporter.hpp"
#include "service_session.hpp"
#include "thread_times.hpp"
#include "tolvena/core/viewmodel/relations.hpp"

namespace {

using namespace tolvena;
using namespace std::chrono;
using bench::ServiceSession;
using LastState = bench::LastState<LikesState>;

constexpr std::size_t kToggles = 200;

struct Fixture {
  ServiceSession session{{}};
  std::shared_ptr<LikesViewModel> vm = session.core()->likes_view_model();
  std::shared_ptr<LastState> observer = std::make_shared<LastState>();
  std::vector<std::uint64_t> liked;  // liked at the service before each run of toggles
  std::uint64_t seq = 0;             // the stand-in's request log position

  Fixture() {
    vm->subscribe(observer);
    vm->dispatch(relation_cmd::refresh{});
    const auto loaded = observer->wait_loaded(0);
    for (const auto& t : loaded.tracks) {
      if (liked.size() == kToggles + 1) break;
      liked.push_back(t.id);
    }
    seq = session.admin("GET", "/requests?origin=api&limit=100000")
              .at("last_seq")
              .to_number<std::uint64_t>();
  }

  // Unlikes `ids` at once, waits until every task has ended, then likes them
  // again the same way. Returns the wall time of the two rounds, or an error.
  std::variant<nanoseconds, std::string> toggle_round_trip(const std::vector<std::uint64_t>& ids) {
    nanoseconds wall{};
    for (bool desired : {false, true}) {
      const auto t0 = steady_clock::now();
      for (auto id : ids) vm->dispatch(relation_cmd::toggle{id, desired});
      // Each write task holds the view model until it ends.
      while (vm.use_count() > 1) std::this_thread::sleep_for(microseconds(200));
      wall += steady_clock::now() - t0;
      if (auto error = observer->last().error) return *error;
      if (auto problem = check_writes(ids, desired ? "PUT" : "DELETE")) return *problem;
    }
    return wall;
  }

  // Every id written exactly once, successfully, with the method asked for.
  std::optional<std::string> check_writes(const std::vector<std::uint64_t>& ids,
                                          const std::string& method) {
    const auto log =
        session.admin("GET", "/requests?origin=api&limit=100000&since=" + std::to_string(seq));
    seq = log.at("last_seq").to_number<std::uint64_t>();
    std::map<std::string, int> writes;
    for (const auto& entry : log.at("requests").as_array()) {
      if (entry.at("method").as_string() != method) continue;
      const auto status = entry.at("status").to_number<int>();
      if (status < 200 || status > 299) return "a write answered " + std::to_string(status);
      ++writes[std::string(entry.at("path").as_string())];
    }
    std::size_t total = 0;
    for (auto id : ids) {
      const auto path =
          "/users/" + std::to_string(session.user_id()) + "/track_likes/" + std::to_string(id);
      if (writes[path] != 1) {
        return method + " " + path + " reached the service " + std::to_string(writes[path]) +
               " times";
      }
      ++total;
    }
    if (writes.size() != total) return "writes to tracks that were not toggled";
    return std::nullopt;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void run_toggles(benchmark::State& state, std::size_t count) {
  auto& f = fixture();
  const std::vector<std::uint64_t> ids(f.liked.begin(),
                                       f.liked.begin() + static_cast<std::ptrdiff_t>(count));
  f.toggle_round_trip(ids);  // opens the connections
  const auto busy_before = bench::thread_times("tolvena-core");
  const auto http_before = bench::thread_times("tolvena-http");
  nanoseconds wall{};
  for (auto _ : state) {
    auto result = f.toggle_round_trip(ids);
    if (auto* error = std::get_if<std::string>(&result)) {
      state.SkipWithError(error->c_str());
      return;
    }
    const auto took = std::get<nanoseconds>(result);
    wall += took;
    // Time per round of `count` toggles (each round trip is two rounds).
    state.SetIterationTime(duration<double>(took).count() / 2);
  }
  const auto busy = bench::thread_times("tolvena-core");
  const auto http = bench::thread_times("tolvena-http");
  const auto wall_ms = duration<double, std::milli>(wall).count();
  state.counters["worker_threads"] = busy.threads;
  state.counters["workers_busy_ms"] =
      duration<double, std::milli>(busy.busy - busy_before.busy).count();
  state.counters["http_thread_busy_ms"] =
      duration<double, std::milli>(http.busy - http_before.busy).count();
  state.counters["wall_ms"] = wall_ms;
  state.counters["workers_busy_percent"] =
      100 * duration<double, std::milli>(busy.busy - busy_before.busy).count() /
      (wall_ms * busy.threads);
}

void BM_Toggles200AtOnce(benchmark::State& state) {
  run_toggles(state, kToggles);
}
BENCHMARK(BM_Toggles200AtOnce)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_OneToggle(benchmark::State& state) {
  run_toggles(state, 1);
}
BENCHMARK(BM_OneToggle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Multi = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// The same writes, with the headers the stand-in checks, from one libcurl
// multi handle; returns how many did not answer 2xx.
int curl_writes(CURLM* multi, Fixture& f, const std::vector<std::uint64_t>& ids, bool desired) {
  Headers headers(nullptr, &curl_slist_free_all);
  for (const auto& h : f.session.auth_headers()) {
    headers.reset(curl_slist_append(headers.release(), h.c_str()));
  }
  headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));
  std::vector<Easy> easies;
  for (auto id : ids) {
    Easy e(curl_easy_init(), &curl_easy_cleanup);
    const auto url = f.session.api_url("/users/" + std::to_string(f.session.user_id()) +
                                       "/track_likes/" + std::to_string(id));
    curl_easy_setopt(e.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(e.get(), CURLOPT_CAINFO, f.session.ca_file().c_str());
    curl_easy_setopt(e.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e.get(), CURLOPT_CUSTOMREQUEST, desired ? "PUT" : "DELETE");
    if (desired) curl_easy_setopt(e.get(), CURLOPT_POSTFIELDS, "{}");
    curl_easy_setopt(
        e.get(), CURLOPT_WRITEFUNCTION,
        +[](char*, std::size_t n, std::size_t m, void*) { return n * m; });
    curl_multi_add_handle(multi, e.get());
    easies.push_back(std::move(e));
  }
  int running = 1;
  while (running > 0) {
    curl_multi_perform(multi, &running);
    if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  int failed = 0;
  for (const auto& e : easies) {
    long status = 0;
    curl_easy_getinfo(e.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) ++failed;
    curl_multi_remove_handle(multi, e.get());
  }
  return failed;
}

void BM_Toggles200CurlFloor(benchmark::State& state) {
  auto& f = fixture();
  const std::vector<std::uint64_t> ids(f.liked.begin(),
                                       f.liked.begin() + static_cast<std::ptrdiff_t>(kToggles));
  Multi multi(curl_multi_init(), &curl_multi_cleanup);
  curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
  for (auto _ : state) {
    nanoseconds wall{};
    for (bool desired : {false, true}) {
      const auto t0 = steady_clock::now();
      if (curl_writes(multi.get(), f, ids, desired) != 0) state.SkipWithError("a write failed");
      wall += steady_clock::now() - t0;
    }
    state.SetIterationTime(duration<double>(wall).count() / 2);
  }
}
BENCHMARK(BM_Toggles200CurlFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return tolvena::bench::run_with_ratios(
      argc, argv,
      {{"200 like toggles dispatched at once per libcurl sending the same 200 writes at once",
        "BM_Toggles200AtOnce", "BM_Toggles200CurlFloor"},
       {"200 like toggles at once per one toggle alone (one after another would be 200x)",
        "BM_Toggles200AtOnce", "BM_OneToggle"}});
}
