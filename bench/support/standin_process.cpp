#include "standin_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tolvena::bench {

StandinProcess::StandinProcess(const std::string& binary, const std::string& state_dir,
                               const std::vector<std::string>& args) {
  std::vector<std::string> argv_text{binary, "--port", "0", "--state-dir", state_dir};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers point into argv_text, which must stay alive until execv.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("stand-in: pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("stand-in: fork failed");
  if (pid_ == 0) {
    // Stops with the benchmark, even when that dies before it can stop it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const std::string log = state_dir + "/standin.log";
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // If the log cannot be opened, the child keeps the inherited stderr.
    if (log_fd >= 0) dup2(log_fd, STDERR_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    // Both pipe ends are closed once stdout holds the write end.
    close(fds[1]);
    execv(binary.c_str(), argv.data());
    // This is reached only when execv fails, and _exit skips the atexit handlers and stdio buffers
    // copied from the parent.
    _exit(127);
  }
  // Closing the parent's write end lets read return 0 once the child exits, instead of blocking.
  close(fds[1]);
  out_ = fds[0];

  // Reads lines up to "ready", one byte at a time: nothing after it is consumed.
  std::string line;
  for (;;) {
    char c = 0;
    if (read(out_, &c, 1) != 1) {
      throw std::runtime_error("stand-in " + binary + " exited before it was ready (see " +
                               state_dir + "/standin.log)");
    }
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "ready") break;
    // The split is at the first '=': "TOLVENA_X=a=b" stores key TOLVENA_X with value a=b. Lines
    // without the prefix are dropped.
    if (auto eq = line.find('='); eq != std::string::npos && line.starts_with("TOLVENA_")) {
      env_[line.substr(0, eq)] = line.substr(eq + 1);
    }
    line.clear();
  }
}

StandinProcess::~StandinProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waiting here reaps the child so no zombie remains.
    waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) close(out_);
}

const std::string& StandinProcess::env(const std::string& name) const {
  auto it = env_.find(name);
  if (it == env_.end()) throw std::runtime_error("stand-in printed no " + name);
  return it->second;
}

void StandinProcess::export_env() const {
  for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace tolvena::bench
