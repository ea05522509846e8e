#pragma once
// Time on the CPU of this process's threads with a given name (such as the
// core's "tolvena-core" workers), read from /proc, to set a workload's busy
// time against its wall time: a thread waiting on the network is not busy.

#include <chrono>
#include <string>

namespace tolvena::bench {

struct ThreadTimes {
  int threads = 0;                  // how many threads have the name
  std::chrono::nanoseconds busy{};  // their time on the CPU, summed
};

ThreadTimes thread_times(const std::string& name);

}  // namespace tolvena::bench
