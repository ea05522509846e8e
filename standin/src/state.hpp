#pragma once
// Internal: the state every origin of one stand-in shares, and the helpers its
// routes use. Not installed; only the stand-in's own sources include it.

#include <httplib.h>

#include <atomic>
#include <boost/json/value.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tolvena/standin/catalogue.hpp"
#include "tolvena/standin/collections.hpp"
#include "tolvena/standin/credentials.hpp"
#include "tolvena/standin/faults.hpp"
#include "tolvena/standin/media.hpp"
#include "tolvena/standin/options.hpp"
#include "tolvena/standin/request_log.hpp"
#include "tolvena/standin/wire.hpp"

namespace tolvena::standin {

// The script bundles of the home page for the current client id, in page order.
struct Bundle {
  std::string name;  // "49-1e0d5b3a.js"
  std::string text;
};
std::vector<Bundle> bundles_for(std::uint64_t seed, const std::string& client_id,
                                unsigned rotation);

// A catalogue and the writes made to it; replaced together when regenerated.
struct Generation {
  std::shared_ptr<const Catalogue> catalogue;
  std::shared_ptr<Collections> collections;
};

class State {
 public:
  State(Options opts, std::shared_ptr<MediaLibrary> media_library, std::string key)
      : options(std::move(opts)),
        credentials(options.seed),
        faults(options.seed),
        log(options.request_log_capacity),
        media(std::move(media_library)),
        signing_key(std::move(key)),
        knobs_(options.knobs),
        release_(options.release) {}

  Options options;
  Origins origins;
  std::filesystem::path ca_bundle;
  Credentials credentials;
  FaultPlan faults;
  RequestLog log;
  std::shared_ptr<MediaLibrary> media;
  const std::string signing_key;  // signs media URLs; new every run
  std::atomic<bool> stopping{false};

  Generation generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
  }
  void set_generation(Generation g) {
    std::lock_guard lock(mutex_);
    generation_ = std::move(g);
  }
  Knobs knobs() const {
    std::lock_guard lock(mutex_);
    return knobs_;
  }
  void set_knobs(const Knobs& k) {
    std::lock_guard lock(mutex_);
    knobs_ = k;
  }
  Release release() const;  // with the defaults filled in
  void set_release(Release r) {
    std::lock_guard lock(mutex_);
    release_ = std::move(r);
  }

  // The bundles for the current client id, made once per rotation.
  std::shared_ptr<const std::vector<Bundle>> bundles() const;

  // Sleeps, waking early when the service stops; false when it did.
  bool pause(std::chrono::milliseconds duration) const;

 private:
  mutable std::mutex mutex_;
  Generation generation_;
  Knobs knobs_;
  Release release_;
  mutable std::mutex bundles_mutex_;
  mutable std::string bundles_client_id_;
  mutable std::shared_ptr<const std::vector<Bundle>> bundles_;
};

std::int64_t now_s();

// Wraps a route handler so that body faults chosen for the request apply to its answer.
httplib::Server::Handler faulted(State& state, httplib::Server::Handler handler);
// Logging, latency and faults for every request of one origin.
void instrument(httplib::Server& server, State& state, const std::string& origin);

void set_json(httplib::Response& res, const boost::json::value& body, int status = 200);
// An error answer shaped like the service's: {"code", "message", "status"}.
void set_json_error(httplib::Response& res, int status, const std::string& message);
std::string status_text(int status);

void register_api(httplib::Server& server, State& state);
void register_web(httplib::Server& server, State& state);
void register_assets(httplib::Server& server, State& state);
void register_media(httplib::Server& server, State& state);
void register_updates(httplib::Server& server, State& state);
void register_admin(httplib::Server& server, State& state);
void register_waves(httplib::Server& server, State& state);

// A media URL signed until `expires_s`, and its check.
std::string sign_media_path(const State& state, const std::string& path, std::int64_t expires_s);
bool media_signature_ok(const State& state, const std::string& path, const std::string& expires,
                        const std::string& signature);

// Issues a token for the signed-in user with its cookies, as sign-in does.
struct SignIn {
  IssuedToken token;
  std::vector<std::string> set_cookie;  // Set-Cookie header values
  boost::json::array cookies;           // the same as cookie records
};
SignIn sign_in(State& state, std::optional<std::int64_t> ttl_s = std::nullopt);

}  // namespace tolvena::standin
