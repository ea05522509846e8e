#include "trackwire/http/engine.hpp"

#include <curl/curl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "tolvena/ascii.hpp"
#include "tolvena/log.hpp"

namespace trackwire::http {
namespace {

namespace ascii = tolvena::ascii;

using Clock = std::chrono::steady_clock;

const auto& logger() {
  static const auto log = tolvena::log::get("trackwire::http::engine");
  return log;
}

void global_init() {
  static const bool done = [] {
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }();
  (void)done;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The system's trusted certificates plus the extra ones, written to a PEM file
// of our own. libcurl keeps the store it parsed from a CA file for the life of
// the multi handle (its CA cache) but parses a CA blob again for every new
// connection: some 150 certificates, several milliseconds of each handshake.
// The text is kept as a blob for when no file can be written.
struct CaBundle {
  std::string file;  // removed with the bundle, once no transfer uses it
  std::string pem;

  explicit CaBundle(std::string pem_text) : pem(std::move(pem_text)) {
    std::string path = (std::filesystem::temp_directory_path() / "tolvena-ca-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) return;
    std::size_t written = 0;
    while (written < pem.size()) {
      const auto n = write(fd, pem.data() + written, pem.size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(fd);
    if (written == pem.size()) {
      file = std::move(path);
    } else {
      std::remove(path.c_str());
    }
  }
  ~CaBundle() {
    if (!file.empty()) std::remove(file.c_str());
  }
  CaBundle(const CaBundle&) = delete;
  CaBundle& operator=(const CaBundle&) = delete;
};

// True when libcurl's built-in CA file exists. It holds every certificate of
// the built-in CA directory too.
bool system_ca_file_present() {
  static const bool present = [] {
    bool found = false;
    if (CURL* probe = curl_easy_init()) {
      char* path = nullptr;
      if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path != nullptr) {
        std::error_code ec;
        found = std::filesystem::is_regular_file(path, ec);
      }
      curl_easy_cleanup(probe);
    }
    return found;
  }();
  return present;
}

// One transfer in flight; owns everything libcurl points into.
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  Request request;
  std::shared_ptr<CookieJar> jar;
  std::shared_ptr<const CaBundle> ca;
  Response response;
  char error[CURL_ERROR_SIZE] = {};
  curl_off_t last_bytes = -1;
  Clock::time_point last_activity = Clock::now();
  bool idle_expired = false;
  bool resent = false;  // sent again once, on a fresh connection
  asio::any_io_executor executor;
  // Boost 1.81's move assignment of any_completion_handler recurses forever;
  // the optional lets us construct it in place instead.
  std::optional<asio::any_completion_handler<void(Outcome)>> handler;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(header_list);
  }
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->response.body.append(data, size * count);
  return size * count;
}

// A header line as libcurl hands it over still ends in its CRLF.
constexpr std::string_view kHeaderSpace = " \t\r\n";

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response starts (after a redirect or a 100 Continue).
    t->response.headers.clear();
    t->response.reason.clear();
    auto first = line.find(' ');
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second != std::string_view::npos)
      t->response.reason = std::string(ascii::trim(line.substr(second + 1), kHeaderSpace));
    return size * count;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    t->response.headers.emplace_back(
        std::string(ascii::trim(line.substr(0, colon), kHeaderSpace)),
        std::string(ascii::trim(line.substr(colon + 1), kHeaderSpace)));
  }
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  const auto now = Clock::now();
  if (dlnow + ulnow != t->last_bytes) {
    t->last_bytes = dlnow + ulnow;
    t->last_activity = now;
    return 0;
  }
  if (now - t->last_activity >= t->request.idle_timeout) {
    t->idle_expired = true;
    return 1;  // aborts the transfer
  }
  return 0;
}

}  // namespace

std::string Response::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (ascii::iequals(k, name)) return v;
  }
  return {};
}

struct Engine::State {
  std::mutex mutex;
  std::deque<std::unique_ptr<Transfer>> incoming;  // guarded by mutex
  bool stopping = false;                           // guarded by mutex
  std::string ca_source;                           // the extra file; empty for none
  bool ca_loaded = false;                          // guarded by mutex
  std::shared_ptr<const CaBundle> ca;              // guarded by mutex
  CURLM* multi = nullptr;
  std::thread thread;

  // At most six connections to one host, as browsers keep: a burst of
  // requests (two hundred like toggles at once) then queues inside libcurl
  // instead of opening a connection each, which costs a TLS handshake apiece
  // and starves an HTTP/1.1 server of the threads that hold its kept-alive
  // connections. Over HTTP/2 the requests share one connection anyway.
  static constexpr long kConnectionsPerHost = 6;

  explicit State(std::string extra_authorities)
      : ca_source(std::move(extra_authorities)), multi(curl_multi_init()) {
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerHost);
  }
  ~State() { curl_multi_cleanup(multi); }

  // The system's trusted certificates plus the extra file, when one is named;
  // read on the first transfer, off the caller's start-up.
  std::shared_ptr<const CaBundle> trusted_certificates() {
    std::lock_guard lock(mutex);
    if (ca_loaded) return ca;
    ca_loaded = true;
    const std::string& source = ca_source;
    if (source.empty()) return ca;
    std::string extra_pem = read_file(source);
    if (extra_pem.empty()) {
      logger()->warn("TOLVENA_CA_BUNDLE {} is unreadable or empty; using the system's certificates",
                     source);
      return ca;
    }
    std::string system_pem;
    if (CURL* probe = curl_easy_init()) {
      char* path = nullptr;
      if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path != nullptr) {
        system_pem = read_file(path);
      }
      curl_easy_cleanup(probe);
    }
    ca = std::make_shared<const CaBundle>(system_pem + "\n" + extra_pem);
    return ca;
  }

  void run() {
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    for (;;) {
      std::deque<std::unique_ptr<Transfer>> fresh;
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        fresh.swap(incoming);
      }
      for (auto& t : fresh) {
        CURL* easy = t->easy;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
          complete(std::move(t), CURLE_FAILED_INIT);
          continue;
        }
        active.emplace(easy, std::move(t));
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        auto it = active.find(msg->easy_handle);
        if (it == active.end()) continue;
        const CURLcode result = msg->data.result;
        curl_multi_remove_handle(multi, it->first);
        if (resend_on_fresh_connection(*it->second, result)) {
          curl_multi_add_handle(multi, it->first);
          continue;
        }
        auto t = std::move(it->second);
        active.erase(it);
        complete(std::move(t), result);
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Abandoned transfers: their waiters are destroyed, never resumed.
    for (auto& [easy, t] : active) curl_multi_remove_handle(multi, easy);
    active.clear();
    std::lock_guard lock(mutex);
    incoming.clear();
  }

  // A kept-alive connection the server had closed fails the request while
  // it is being sent ("Broken pipe"): nothing reached the server, so it is
  // sent once more, on a new connection. Any other failure stands.
  static bool resend_on_fresh_connection(Transfer& t, CURLcode result) {
    long connects = 0;
    if (result != CURLE_SEND_ERROR || t.resent ||
        curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &connects) != CURLE_OK || connects != 0)
      return false;
    t.resent = true;
    t.response = Response{};
    t.last_bytes = -1;
    t.last_activity = Clock::now();
    t.error[0] = '\0';
    curl_easy_setopt(t.easy, CURLOPT_FRESH_CONNECT, 1L);
    return true;
  }

  // Why a transfer got no answer, as callers tell failures apart.
  static tolvena::ErrorKind failure_of(const Transfer& t, CURLcode result) {
    if (t.idle_expired || result == CURLE_OPERATION_TIMEDOUT) return tolvena::ErrorKind::timeout;
    // The peer's certificate or its chain did not verify against what we
    // trust. OpenSSL may report that as a failed handshake, like a dropped
    // connection: its verification result tells the two apart. A handshake
    // that broke off before verifying reads X509_V_ERR_UNSPECIFIED (1);
    // a certificate that was checked and refused, a real reason (2 and up).
    if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_PINNEDPUBKEYNOTMATCH) {
      return tolvena::ErrorKind::tls;
    }
    long verified = 0;
    if (result == CURLE_SSL_CONNECT_ERROR &&
        curl_easy_getinfo(t.easy, CURLINFO_SSL_VERIFYRESULT, &verified) == CURLE_OK &&
        verified > 1) {
      return tolvena::ErrorKind::tls;
    }
    return tolvena::ErrorKind::network;
  }

  static void complete(std::unique_ptr<Transfer> t, CURLcode result) {
    Outcome outcome;
    if (result != CURLE_OK) {
      std::string message;
      if (t->idle_expired) {
        message =
            "operation timed out: nothing received for " +
            std::to_string(
                std::chrono::duration_cast<std::chrono::seconds>(t->request.idle_timeout).count()) +
            " seconds";
      } else {
        message = t->error[0] != '\0' ? t->error : curl_easy_strerror(result);
      }
      outcome = std::unexpected(request_failure(std::move(message), failure_of(*t, result)));
    } else {
      long status = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
      t->response.status = status;
      outcome = std::move(t->response);
    }
    auto executor = t->executor;
    auto handler = std::move(*t->handler);
    t.reset();  // free our state before resuming the waiter
    asio::post(executor, [handler = std::move(handler), outcome = std::move(outcome)]() mutable {
      std::move(handler)(std::move(outcome));
    });
  }
};

namespace {

std::unique_ptr<Transfer> make_transfer(Request request, std::shared_ptr<CookieJar> jar,
                                        std::shared_ptr<const CaBundle> ca) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->jar = std::move(jar);
  t->ca = std::move(ca);
  CURL* e = t->easy = curl_easy_init();
  const Request& r = t->request;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PIPEWAIT, 1L);  // rather share an HTTP/2 connection than open one
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // any compression libcurl can undo
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (t->ca && !t->ca->file.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, t->ca->file.c_str());
  } else if (t->ca) {
    curl_blob blob{const_cast<char*>(t->ca->pem.data()), t->ca->pem.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
  }
  // libcurl reuses the store it parsed from a CA file only when no CA
  // directory is named as well; otherwise every new connection parses all of
  // the system's certificates again, several milliseconds of CPU each time.
  if ((!t->ca || !t->ca->file.empty()) && system_ca_file_present()) {
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  if (r.method != "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  if (r.body) {
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body->data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body->size()));
  }
  for (const auto& [k, v] : r.headers) {
    // "Name;" sends a header with an empty value; "Name:" would remove it.
    std::string line = v.empty() ? k + ";" : k + ": " + v;
    t->header_list = curl_slist_append(t->header_list, line.c_str());
  }
  const bool has_type = std::any_of(r.headers.begin(), r.headers.end(), [](const auto& h) {
    return ascii::iequals(h.first, "Content-Type");
  });
  if (r.body && !has_type) {
    // Without this libcurl would label the body as a form.
    t->header_list = curl_slist_append(t->header_list, "Content-Type:");
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->header_list);
  if (!r.user_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, r.user_agent.c_str());
  if (r.follow_redirects) {
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  }
  if (r.total_timeout.count() > 0) {
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.total_timeout.count()));
  }
  if (r.idle_timeout.count() > 0) {
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
  }
  if (t->jar) {
    curl_easy_setopt(e, CURLOPT_SHARE, t->jar->handle());
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // turns the cookie engine on
  }
  return t;
}

}  // namespace

Engine::Engine(std::optional<std::string> extra_authorities)
    : state_(std::make_shared<State>(extra_authorities.value_or(""))) {
  global_init();
  // The thread owns a reference, so a shutdown started on it can detach safely.
  state_->thread = std::thread([state = state_] { state->run(); });
  pthread_setname_np(state_->thread.native_handle(), "tolvena-http");
}

Engine::~Engine() {
  shutdown();
}

void Engine::shutdown() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->stopping = true;
  }
  curl_multi_wakeup(state_->multi);
  if (!state_->thread.joinable()) return;
  if (state_->thread.get_id() == std::this_thread::get_id()) {
    state_->thread.detach();
  } else {
    state_->thread.join();
  }
}

asio::awaitable<Outcome> Engine::perform(Request request, std::shared_ptr<CookieJar> jar) {
  auto executor = co_await asio::this_coro::executor;
  auto ca = state_->trusted_certificates();
  auto transfer = make_transfer(std::move(request), std::move(jar), std::move(ca));
  // GCC 12 may destroy temporaries of a co_await expression twice, so the
  // initiation captures only references and raw pointers.
  State* state = state_.get();
  auto initiate = [state, &executor,
                   &transfer](asio::any_completion_handler<void(Outcome)> handler) {
    transfer->executor = executor;
    transfer->handler.emplace(std::move(handler));
    {
      std::lock_guard lock(state->mutex);
      if (!state->stopping) {
        state->incoming.push_back(std::move(transfer));
        curl_multi_wakeup(state->multi);
        return;
      }
    }
    std::snprintf(transfer->error, sizeof transfer->error, "the HTTP engine has shut down");
    State::complete(std::move(transfer), CURLE_ABORTED_BY_CALLBACK);
  };
  co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(Outcome)>(
      initiate, asio::use_awaitable);
}

}  // namespace trackwire::http
