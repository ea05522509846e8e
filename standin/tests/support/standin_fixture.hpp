#pragma once
// A stand-in started once per test process on free loopback ports, and small
// HTTPS helpers that trust its certificate authority.

#include <gtest/gtest.h>
#include <httplib.h>

#include <boost/json/value.hpp>
#include <memory>
#include <string>

#include "tolvena/standin/service.hpp"

namespace tolvena::standin::testing {

struct Reply {
  int status = 0;  // 0 when the request failed in transport
  httplib::Headers headers;
  std::string body;
  httplib::Error error = httplib::Error::Success;

  boost::json::value json() const;
  std::string header(const std::string& name) const;
};

class StandinTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  static Service& service() { return *service_; }
  static const Origins& origins() { return service_->origins(); }

  // A client for an absolute origin ("https://127.0.0.1:1234") trusting the stand-in.
  static std::unique_ptr<httplib::Client> client(const std::string& origin);
  static Reply get(const std::string& url, const httplib::Headers& headers = {});
  static Reply send(const std::string& method, const std::string& url, const std::string& body = "",
                    const httplib::Headers& headers = {});

  static std::string client_id();
  // A fresh token from the admin endpoint.
  static std::string token();
  // GET on the API with the client id and a token added.
  static Reply api(const std::string& path_and_query, const std::string& with_token);
  static boost::json::value admin(const std::string& method, const std::string& path,
                                  const std::string& body = "");
  static boost::json::value examples();

  static std::unique_ptr<Service> service_;

 protected:
  void SetUp() override;  // clears faults, knobs and the request log
};

// Options for a stand-in on free ports in the tests' state directory.
Options test_options();

}  // namespace tolvena::standin::testing
