#pragma once
// Runs tolvena-standin as a child process on free loopback ports, for the
// core's end-to-end tests and the benchmarks: reads the environment lines it
// prints, talks to its admin endpoint, and stops it.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tolvena::standin::testing {

class StandinProcess {
 public:
  // Starts `binary --port 0 --state-dir state_dir extra_args...` and waits for
  // "ready"; throws std::runtime_error when it exits or stalls before that.
  // Its standard error goes to `stderr_log` when one is given (a benchmark
  // keeps its own output to its figures), else to this process's.
  StandinProcess(const std::filesystem::path& binary, const std::filesystem::path& state_dir,
                 const std::vector<std::string>& extra_args = {},
                 const std::filesystem::path& stderr_log = {});
  // Stops the stand-in if it still runs.
  ~StandinProcess();
  StandinProcess(const StandinProcess&) = delete;
  StandinProcess& operator=(const StandinProcess&) = delete;

  // The TOLVENA_* lines it printed, by name.
  const std::map<std::string, std::string>& env() const { return env_; }
  // One of them; throws when it printed no such line.
  const std::string& var(const std::string& name) const;
  // Exports the client's variables (TOLVENA_API_BASE, TOLVENA_WAVE_ORIGIN and
  // the others) into this process.
  void export_client_env() const;

  // A request to the admin endpoint; the body of a 2xx answer, or throws.
  std::string admin(const std::string& method, const std::string& path,
                    const std::string& json_body = {}) const;
  // A GET on any origin of the stand-in, trusting its CA; status and body.
  struct Fetched {
    long status = 0;
    std::string content_type;
    std::string body;
  };
  Fetched fetch(const std::string& url, const std::string& range = {}) const;

  // Stops it at once (SIGKILL), as a crashed or unplugged service would.
  void kill_now();
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
  std::map<std::string, std::string> env_;
};

}  // namespace tolvena::standin::testing
