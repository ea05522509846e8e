#include "service_session.hpp"

#include <unistd.h>

#include <boost/json/parse.hpp>
#include <fstream>
#include <stdexcept>

#include "tolvena/core/auth/credentials.hpp"
#include "tolvena/environment.hpp"
#include "tolvena/log.hpp"
#include "tolvena/pal/testing/test_platform.hpp"

namespace tolvena::bench {
namespace {

namespace json = boost::json;

// This finds the "Name:" line and turns its kB figure into bytes, because stoull skips the leading
// spaces and stops at " kB". For example, "VmRSS:   12345 kB" gives 12345 * 1024 = 12641280. It
// returns 0 when no line matches.
std::uint64_t status_field(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name + ":")) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  return 0;
}

}  // namespace

ServiceSession::ServiceSession(const std::vector<std::string>& standin_args)
    : standin_(TOLVENA_STANDIN_BINARY, TOLVENA_BENCH_STATE_DIR, standin_args,
               std::filesystem::path(TOLVENA_BENCH_STATE_DIR) / "standin.log"),
      admin_client_(standin_.var("TOLVENA_CA_BUNDLE")) {
  standin_.export_client_env();
  // The core logs every page at debug level by default; a benchmark wants its
  // figures, unless TOLVENA_LOG asks otherwise.
  log::install(Environment::read().log_filter.value_or("warn"));
  // Settings the player writes go to a directory of this run's own.
  config_home_ =
      std::filesystem::temp_directory_path() / ("tolvena-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(config_home_);
  // This is set before the core is created, so the player's settings land in this run's directory.
  setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);

  const auto issued = admin("POST", "/token", "{}");
  token_ = std::string(issued.at("token").as_string());
  user_id_ = issued.at("user_id").to_number<std::uint64_t>();
  client_id_ = std::string(admin("GET", "/client-id").at("client_id").as_string());
  std::vector<CookieRecord> cookies;
  for (const auto& c : issued.at("cookies").as_array()) {
    CookieRecord r;
    r.name = std::string(c.at("name").as_string());
    r.value = std::string(c.at("value").as_string());
    // Domain and path are optional, and a missing or non-string value leaves the record's default.
    if (const auto* d = c.as_object().if_contains("domain"); d && d->is_string())
      r.domain = std::string(d->get_string());
    if (const auto* p = c.as_object().if_contains("path"); p && p->is_string())
      r.path = std::string(p->get_string());
    cookies.push_back(std::move(r));
  }
  // The in-memory keychain is reset before saving, so it holds only this session's credentials.
  testing::InMemoryKeychain::reset();
  // The test platform's keychain, which the core's store reads too; the
  // program's own keychain is never touched.
  const auth::CredentialStore credentials(std::make_shared<testing::InMemoryKeychain>());
  credentials.save_token(token_);
  if (auto saved = credentials.save_cookies(cookies); !saved) {
    throw std::runtime_error("saving cookies: " + saved.error().chain());
  }
  // The core is created last, once the token and cookies are stored, so it starts signed in.
  core_ = Core::create(Environment::read());
}

ServiceSession::~ServiceSession() {
  // The session's core reference is dropped before its config directory goes, and removal errors
  // are swallowed so the destructor does not throw.
  core_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(config_home_, ignored);
}

std::string ServiceSession::api_url(const std::string& path) const {
  // For example, "/tracks/7" gets "?client_id=", while "/x?a=1" gets "&client_id=".
  const char* sep = path.find('?') == std::string::npos ? "?" : "&";
  return standin_.var("TOLVENA_API_BASE") + path + sep + "client_id=" + client_id_;
}

json::value ServiceSession::admin(const std::string& method, const std::string& path,
                                  const std::string& body) {
  // A Content-Type header goes only with a non-empty body.
  const auto answer =
      admin_client_.send(method, standin_.var("TOLVENA_STANDIN_ADMIN") + path,
                         body.empty() ? std::vector<std::string>{}
                                      : std::vector<std::string>{"Content-Type: application/json"},
                         body);
  // A status of 0 or any non-2xx status, body included, becomes an exception.
  if (answer.status < 200 || answer.status > 299) {
    throw std::runtime_error("admin " + method + " " + path + ": status " +
                             std::to_string(answer.status) + " " + answer.body);
  }
  return json::parse(answer.body);
}

std::uint64_t peak_resident_bytes() {
  return status_field("VmHWM");
}
std::uint64_t resident_bytes() {
  return status_field("VmRSS");
}

}  // namespace tolvena::bench
