#pragma once
// A core signed in to a stand-in started for this benchmark run, on the
// in-memory test platform, and what a reference client needs to send the
// same requests the core sends (the API base, client id and token).

#include <boost/json/value.hpp>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "https_client.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/standin/testing/standin_process.hpp"

namespace tolvena::bench {

class ServiceSession {
 public:
  // Starts the stand-in with `standin_args`, issues a token, stores it in the
  // in-memory keychain and creates the core. Throws when any step fails.
  explicit ServiceSession(const std::vector<std::string>& standin_args);
  ~ServiceSession();
  ServiceSession(const ServiceSession&) = delete;
  ServiceSession& operator=(const ServiceSession&) = delete;

  const std::shared_ptr<Core>& core() const { return core_; }
  std::uint64_t user_id() const { return user_id_; }
  const std::string& client_id() const { return client_id_; }
  const std::string& ca_file() const { return standin_.var("TOLVENA_CA_BUNDLE"); }

  // `path` on the API origin with the client id added, as the request layer sends it.
  std::string api_url(const std::string& path) const;
  // The headers the core's requests carry that the stand-in checks.
  std::vector<std::string> auth_headers() const { return {"Authorization: OAuth " + token_}; }

  // A JSON call to the stand-in's admin origin; throws unless the status is 2xx.
  boost::json::value admin(const std::string& method, const std::string& path,
                           const std::string& body = {});

 private:
  standin::testing::StandinProcess standin_;
  HttpsClient admin_client_;
  std::filesystem::path config_home_;
  std::string token_;
  std::string client_id_;
  std::uint64_t user_id_ = 0;
  std::shared_ptr<Core> core_;
};

// Resident memory figures of this process from /proc/self/status, in bytes.
std::uint64_t peak_resident_bytes();
std::uint64_t resident_bytes();

}  // namespace tolvena::bench
