// The program as the core's tests and benchmarks will run it: free ports, the
// environment lines and "ready" on standard output, a clean stop on SIGTERM.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <chrono>
#include <map>
#include <thread>

#include "tolvena/standin/options.hpp"

extern char** environ;

namespace tolvena::standin {
namespace {

class Process {
 public:
  explicit Process(std::vector<std::string> args) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~Process() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }
  // Reads lines until "ready" or the deadline; the lines before it.
  std::vector<std::string> read_until_ready(std::chrono::seconds limit) {
    std::vector<std::string> lines;
    std::string pending;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[4096];
      const auto n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<std::size_t>(n));
      for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
        const auto line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (line == "ready") return lines;
        lines.push_back(line);
      }
    }
    ADD_FAILURE() << "no ready line";
    return lines;
  }
  // Sends a signal and waits for the exit status; -1 when it does not end in time.
  int stop(int signal_number, std::chrono::seconds limit) {
    kill(pid_, signal_number);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
};

TEST(ExecutableTest, PrintsTheEnvironmentThenReadyAndStopsCleanlyOnSigterm) {
  Process p({STANDIN_EXECUTABLE, "--port", "0", "--state-dir", STANDIN_TEST_STATE_DIR, "--seed",
             "3", "--http", "admin"});
  std::map<std::string, std::string> env;
  for (const auto& line : p.read_until_ready(std::chrono::seconds(120))) {
    const auto eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << line;
    env[line.substr(0, eq)] = line.substr(eq + 1);
  }
  for (const char* key :
       {"TOLVENA_API_BASE", "TOLVENA_WEB_ORIGIN", "TOLVENA_ASSET_ORIGIN", "TOLVENA_WAVE_ORIGIN",
        "TOLVENA_CA_BUNDLE", "TOLVENA_UPDATE_URL", "TOLVENA_STANDIN_ADMIN"}) {
    ASSERT_TRUE(env.contains(key)) << key;
  }
  EXPECT_TRUE(env["TOLVENA_API_BASE"].starts_with("https://127.0.0.1:"));
  EXPECT_TRUE(env["TOLVENA_WAVE_ORIGIN"].starts_with("https://127.0.0.1:"));
  EXPECT_NE(env["TOLVENA_WAVE_ORIGIN"], env["TOLVENA_ASSET_ORIGIN"]);
  EXPECT_TRUE(env["TOLVENA_STANDIN_ADMIN"].starts_with("http://127.0.0.1:"));
  EXPECT_TRUE(env["TOLVENA_UPDATE_URL"].ends_with("/latest.json"));

  const auto& update = env["TOLVENA_UPDATE_URL"];
  const auto slash = update.find('/', 8);
  httplib::Client c(update.substr(0, slash));
  c.set_ca_cert_path(env["TOLVENA_CA_BUNDLE"].c_str());
  c.enable_server_certificate_verification(true);
  const auto res = c.Get(update.substr(slash));
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);

  // A body held back by a fault must not keep the program from stopping.
  httplib::Client admin(env["TOLVENA_STANDIN_ADMIN"]);
  ASSERT_TRUE(admin.Post("/faults", R"({"kind":"stall","stall_ms":600000,"path":"/latest.json"})",
                         "application/json"));
  std::thread stalled([&] {
    httplib::Client slow(update.substr(0, slash));
    slow.set_ca_cert_path(env["TOLVENA_CA_BUNDLE"].c_str());
    slow.set_read_timeout(30);
    slow.Get(update.substr(slash));
  });
  // Stops only once the stalled request is in.
  const auto stalled_requests = [&] {
    const auto log = admin.Get("/requests?limit=100000");
    if (!log || log->status != 200) return 0;
    const auto listed = boost::json::parse(log->body);
    int n = 0;
    for (const auto& e : listed.at("requests").as_array())
      n += e.at("path").as_string() == "/latest.json" ? 1 : 0;
    return n;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (stalled_requests() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(stalled_requests(), 2) << "the stalled request never reached the stand-in";
  EXPECT_EQ(p.stop(SIGTERM, std::chrono::seconds(15)), 0);
  stalled.join();
}

TEST(OptionsTest, BadCommandLinesAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* message_part;
  };
  for (const auto& c : std::vector<Case>{{{"--likes", "many"}, "--likes"},
                                         {{"--frobnicate"}, "unknown option"},
                                         {{"--http", "web,moon"}, "moon"},
                                         {{"--fault", "kind=status,count=0"}, "count"},
                                         {{"--seed"}, "needs a value"},
                                         {{"--port", "65530"}, "--port"},
                                         {{"--release-download", "nolink"}, "PLATFORM=URL"}}) {
    const auto parsed = parse_options(c.args);
    ASSERT_FALSE(parsed) << c.args[0];
    EXPECT_NE(parsed.error().chain().find(c.message_part), std::string::npos)
        << parsed.error().chain();
  }
  const auto ok =
      parse_options({"--port", "0", "--likes", "10000", "--http", "all", "--api-port", "9000",
                     "--waves-port", "9006", "--fault", "kind=drop,path=/stream,origin=waves"});
  ASSERT_TRUE(ok) << ok.error().chain();
  EXPECT_EQ(ok->size.likes, 10'000u);
  EXPECT_EQ(ok->plain_http.size(), std::size(kOriginNames));
  EXPECT_TRUE(ok->plain_http.contains("waves"));
  EXPECT_EQ(ok->ports.at("api"), 9000);
  EXPECT_EQ(ok->ports.at("waves"), 9006);
  EXPECT_EQ(ok->faults.size(), 1u);
}

}  // namespace
}  // namespace tolvena::standin
