// A process killed at any moment of a save leaves state.json complete: either
// the text it replaced or the new one, never a prefix or a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "config_home.hpp"
#include "tolvena/core/persistence/store.hpp"

namespace tolvena::persistence {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ConfigHome;

// Generation `g` is a queue of ids g, g+1, ... with the position g, big
// enough that a save spends real time writing.
constexpr std::size_t kQueueLength = 2000;
constexpr int kKills = 50;

State generation(std::uint64_t g) {
  State s;
  s.queue_ids.reserve(kQueueLength);
  for (std::size_t i = 0; i < kQueueLength; ++i) s.queue_ids.push_back(g + i);
  s.current_index = 0;
  s.current_track_id = g;
  s.pos_ms = g;
  return s;
}

// The generation state.json holds; fails the test when the file is missing,
// unreadable or not one whole generation.
std::optional<std::uint64_t> saved_generation(const Store& files) {
  auto state = files.load();
  if (!state) {
    ADD_FAILURE() << "state.json missing or unreadable";
    return std::nullopt;
  }
  if (*state != generation(state->pos_ms)) {
    ADD_FAILURE() << "state.json mixes generations";
    return std::nullopt;
  }
  return state->pos_ms;
}

// The child: saves one generation after the other until it is killed.
[[noreturn]] void save_forever(const Store& files, std::uint64_t from) {
  for (std::uint64_t g = from;; ++g) files.save(generation(g));
}

// Kills and reaps the child if the test leaves early, so no writer outlives it.
struct ChildGuard {
  pid_t pid = -1;
  ~ChildGuard() {
    if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
  }
};

TEST(CrashTest, AKilledSaveLeavesTheOldOrTheNewFile) {
  ConfigHome home;
  const Store files = home.store();
  files.save(generation(0));

  // A first child tells through a pipe when its first save is done: that is
  // how long a child takes from fork to a finished save on this machine now.
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  const auto forked = Clock::now();
  const pid_t first = fork();
  ASSERT_GE(first, 0) << "fork failed";
  if (first == 0) {
    close(done[0]);
    files.save(generation(1));
    if (write(done[1], "x", 1) != 1) _exit(1);
    save_forever(files, 2);
  }
  ChildGuard first_guard{first};
  close(done[1]);
  char byte = 0;
  const bool reported = read(done[0], &byte, 1) == 1;
  close(done[0]);
  ASSERT_TRUE(reported) << "the first child never finished a save";
  // Kill moments spread over about two saves, so some land early, some in
  // the middle of a save and some after one finished. This only scales the
  // test to the machine; nothing is asserted about time.
  auto span = std::max<Clock::duration>(2 * (Clock::now() - forked), std::chrono::milliseconds(1));

  std::mt19937_64 random(std::random_device{}());
  std::optional<std::uint64_t> last;
  for (int kill_no = 0; kill_no < kKills; ++kill_no) {
    const pid_t child = kill_no == 0 ? first : fork();  // the first child is killed like the others
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) save_forever(files, *last + 1);
    ChildGuard guard{child};
    if (kill_no == 0) first_guard.pid = -1;
    // Read while the child writes: a reader never sees a partial file either.
    const auto deadline = Clock::now() + Clock::duration(std::uniform_int_distribution<Clock::rep>(
                                             0, span.count())(random));
    do {
      auto seen = saved_generation(files);
      if (!seen) break;
      if (last) {
        EXPECT_GE(*seen, *last);
      }
    } while (Clock::now() < deadline);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    guard.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own";

    auto now = saved_generation(files);
    ASSERT_TRUE(now) << "after kill " << kill_no;
    if (last) {
      ASSERT_GE(*now, *last);
      // Keep about half the kills landing after a finished save, however the
      // machine's speed changes during the run.
      span = *now == *last ? span * 5 / 4 : span * 4 / 5;
    }
    last = now;
  }
  // Beyond the first child's saves, later children got saves through too,
  // so the kills hit a working writer at every stage of a save.
  EXPECT_GT(*last, 1u);
}

}  // namespace
}  // namespace tolvena::persistence
