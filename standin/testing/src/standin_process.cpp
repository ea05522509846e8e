#include "tolvena/standin/testing/standin_process.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tolvena::standin::testing {
namespace {

// libcurl write callback. Returning fewer bytes than it was given would abort the transfer, so it
// always reports the whole chunk.
size_t append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

StandinProcess::StandinProcess(const std::filesystem::path& binary,
                               const std::filesystem::path& state_dir,
                               const std::vector<std::string>& extra_args,
                               const std::filesystem::path& stderr_log) {
  std::filesystem::create_directories(state_dir);
  std::vector<std::string> args = {binary.string(), "--port", "0", "--state-dir",
                                   state_dir.string()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  // argv points into the strings held by args, and log is built here too. Both are prepared before
  // fork so the child does no allocation before execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = stderr_log.string();
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the exec'd image. Only the dup2 copy onto stdout
  // survives into the child.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) {
    close(fds[0]);
    close(fds[1]);
    pid_ = 0;
    throw std::runtime_error("cannot start " + binary.string());
  }
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on: the parent may have threads.
    // The stand-in stops with the process that started it, even one that
    // dies before it can stop it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (!log.empty()) {
      const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (log_fd >= 0) dup2(log_fd, STDERR_FILENO);
    }
    dup2(fds[1], STDOUT_FILENO);  // dup2 clears close-on-exec on the copy
    execv(argv[0], argv.data());
    // If execv fails, the child exits with status 127. The parent then sees end of output without
    // "ready" and throws.
    _exit(127);
  }
  // The parent must drop its write end. Otherwise read would never return 0 after the child exits,
  // and the loop would wait for the full deadline.
  close(fds[1]);
  // The first start in a state directory makes the media, which takes a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  std::string pending;
  bool ready = false;
  while (!ready && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    // The 200 ms poll timeout lets the deadline be rechecked while the child prints nothing.
    if (poll(&p, 1, 200) <= 0) continue;
    char buf[4096];
    const auto n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
    // Only complete lines are taken, and a partial tail waits in pending for the next read. Any
    // lines after "ready" in the same chunk are dropped.
    for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line == "ready") {
        ready = true;
        break;
      }
      // Lines without '=' are ignored. A name printed twice keeps its later value.
      if (auto eq = line.find('='); eq != std::string::npos)
        env_[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  close(fds[0]);
  if (!ready) {
    kill_now();
    throw std::runtime_error("the stand-in " + binary.string() + " did not become ready" +
                             (log.empty() ? std::string() : " (see " + log + ")"));
  }
}

// Sends SIGTERM and polls for up to 250 × 20 ms = 5 s before falling back to SIGKILL.
StandinProcess::~StandinProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  for (int i = 0; i < 250; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill_now();
}

void StandinProcess::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // The blocking waitpid reaps the child. Resetting pid_ makes running() false and turns later
  // stops into no-ops.
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

const std::string& StandinProcess::var(const std::string& name) const {
  auto it = env_.find(name);
  if (it == env_.end()) throw std::runtime_error("the stand-in printed no " + name);
  return it->second;
}

void StandinProcess::export_client_env() const {
  for (const char* name : {"TOLVENA_API_BASE", "TOLVENA_WEB_ORIGIN", "TOLVENA_ASSET_ORIGIN",
                           "TOLVENA_WAVE_ORIGIN", "TOLVENA_CA_BUNDLE", "TOLVENA_UPDATE_URL"}) {
    setenv(name, var(name).c_str(), 1);
  }
}

// Does not throw. On a transport failure, status stays 0 and content_type stays empty. Redirects
// are followed, and range takes libcurl's "first-last" byte form, such as "0-99".
StandinProcess::Fetched StandinProcess::fetch(const std::string& url,
                                              const std::string& range) const {
  Fetched out;
  CURL* easy = curl_easy_init();
  const std::string ca = var("TOLVENA_CA_BUNDLE");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &out.body);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  if (!range.empty()) curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
  if (curl_easy_perform(easy) == CURLE_OK) {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &out.status);
    char* type = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    if (type != nullptr) out.content_type = type;
  }
  curl_easy_cleanup(easy);
  return out;
}

std::string StandinProcess::admin(const std::string& method, const std::string& path,
                                  const std::string& json_body) const {
  std::string body;
  CURL* easy = curl_easy_init();
  const std::string url = var("TOLVENA_STANDIN_ADMIN") + path;
  const std::string ca = var("TOLVENA_CA_BUNDLE");
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // POST and PUT always get a body, even an empty one. Any other method gets one only when
  // json_body is non-empty.
  if (!json_body.empty() || method == "POST" || method == "PUT") {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, json_body.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
  const CURLcode rc = curl_easy_perform(easy);
  long status = 0;
  // The status is read even after a failed transfer, and it stays 0 when no answer came. The check
  // below throws on that or on any status outside 200–299, with the body in the message.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  if (rc != CURLE_OK || status < 200 || status > 299) {
    throw std::runtime_error("admin " + method + " " + path + " failed: " + std::to_string(status) +
                             " " + body);
  }
  return body;
}

}  // namespace tolvena::standin::testing
