#pragma once
// The local stand-in for the service, started as a child process for one
// benchmark run: it listens on free loopback ports, and the environment lines
// it prints before "ready" point the core and the reference clients at it.

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace tolvena::bench {

class StandinProcess {
 public:
  // Starts `binary --port 0 --state-dir <state_dir> <args...>` and waits for
  // "ready". Throws std::runtime_error when it exits before that.
  StandinProcess(const std::string& binary, const std::string& state_dir,
                 const std::vector<std::string>& args);
  // Stops it with SIGTERM and reaps it.
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  // A printed variable, such as "TOLVENA_API_BASE"; throws when absent.
  const std::string& env(const std::string& name) const;
  // Sets every printed variable in this process's environment.
  void export_env() const;

 private:
  pid_t pid_ = -1;
  int out_ = -1;  // kept open: the stand-in must never write into a closed pipe
  std::map<std::string, std::string> env_;
};

}  // namespace tolvena::bench
