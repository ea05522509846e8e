#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <boost/asio/post.hpp>
#include <fstream>
#include <future>
#include <set>

#include "tolvena/core/core.hpp"

namespace tolvena {
namespace {

// Names of this process's threads, as the kernel reports them.
std::multiset<std::string> thread_names() {
  std::multiset<std::string> names;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return names;
  while (auto* entry = readdir(dir)) {
    std::string tid = entry->d_name;
    if (tid == "." || tid == "..") continue;
    std::ifstream comm("/proc/self/task/" + tid + "/comm");
    std::string name;
    std::getline(comm, name);
    names.insert(name);
  }
  closedir(dir);
  return names;
}

TEST(RuntimeTest, CoreRunsExactlyTwoThreadsNamedTolvenaCore) {
  const auto before = thread_names().count("tolvena-core");
  {
    auto core = Core::create({});
    EXPECT_EQ(thread_names().count("tolvena-core"), before + 2);

    // Tasks run on those workers and nowhere else.
    std::set<std::thread::id> seen;
    std::multiset<std::string> names;
    std::mutex m;
    std::vector<std::future<void>> done;
    for (int i = 0; i < 50; ++i) {
      auto p = std::make_shared<std::promise<void>>();
      done.push_back(p->get_future());
      asio::post(core->runtime().executor(), [&, p] {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(m);
        seen.insert(std::this_thread::get_id());
        names.insert(name);
        p->set_value();
      });
    }
    for (auto& f : done) f.get();
    EXPECT_LE(seen.size(), 2u);
    EXPECT_EQ(names.count("tolvena-core"), 50u);
  }
  EXPECT_EQ(thread_names().count("tolvena-core"), before);  // joined on destruction
}

// The last reference to the core can be dropped by a task finishing on a worker.
TEST(RuntimeTest, CoreReleasedOnItsOwnWorkerShutsDownCleanly) {
  std::promise<void> released;
  std::promise<void> posted;
  {
    auto core = Core::create({});
    auto executor = core->runtime().executor();
    asio::post(executor,
               [core = std::move(core), &released, posted = posted.get_future()]() mutable {
                 posted.wait();  // the poster is out of the runtime before it goes away
                 core.reset();   // destroys the runtime from inside one of its workers
                 released.set_value();
               });
    posted.set_value();
  }
  EXPECT_EQ(released.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
}  // namespace tolvena
