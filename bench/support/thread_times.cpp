#include "thread_times.hpp"

#include <filesystem>
#include <fstream>

namespace tolvena::bench {

ThreadTimes thread_times(const std::string& name) {
  ThreadTimes out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string task_name;
    if (!std::getline(comm, task_name) || task_name != name) continue;
    // The first field of schedstat is the time spent on the CPU, in nanoseconds.
    std::ifstream schedstat(task.path() / "schedstat");
    long long on_cpu = 0;
    if (!(schedstat >> on_cpu)) continue;
    ++out.threads;
    out.busy += std::chrono::nanoseconds(on_cpu);
  }
  return out;
}

}  // namespace tolvena::bench
