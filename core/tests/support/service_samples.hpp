#pragma once
// Answers of the service for the core's tests, built from the wire samples.

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "models/samples.hpp"
#include "service_fixture.hpp"
#include "tolvena/core/api/soundcloud.hpp"

namespace tolvena::testing {

namespace samples = trackwire::samples;

inline std::string dump(const boost::json::value& v) {
  return boost::json::serialize(v);
}

// A likes page of `ids`, with a next_href when one is given.
inline std::string likes_page(const std::vector<std::uint64_t>& ids,
                              const std::string& next_href = {}) {
  boost::json::array collection;
  for (auto id : ids) collection.push_back(samples::track_like(id));
  boost::json::object page{{"collection", collection}, {"query_urn", "soundcloud:likes:x"}};
  page["next_href"] =
      next_href.empty() ? boost::json::value(nullptr) : boost::json::value(next_href);
  return dump(page);
}

inline std::string tracks_array(const std::vector<std::uint64_t>& ids) {
  boost::json::array a;
  for (auto id : ids) a.push_back(samples::track(id));
  return dump(a);
}

// A track whose transcodings are exactly the given (protocol, snipped) pairs,
// each with a URL on `origin` that says which one it is.
inline boost::json::object track_with(std::uint64_t id, const std::string& origin,
                                      const std::vector<std::pair<std::string, bool>>& transcodings,
                                      const std::string& authorization = "auth-token") {
  auto t = samples::track(id);
  boost::json::array list;
  int n = 0;
  for (const auto& [protocol, snipped] : transcodings) {
    auto tc = samples::transcoding(id, "preset", protocol.c_str(), "audio/mpeg", snipped, false);
    tc["url"] =
        origin + "/media/" + std::to_string(id) + "/" + std::to_string(n++) + "/" + protocol;
    list.push_back(tc);
  }
  t["media"] = {{"transcodings", list}};
  t["track_authorization"] = authorization;
  // On the test server, so that a test never reaches out to the real wave host.
  t["waveform_url"] = origin + "/waves/" + std::to_string(id) + "_m.json";
  return t;
}

// Signed in as user 7, with the shared client built and the server's request
// log cleared, so a test sees only its own requests.
class SignedInFixture : public ServiceFixture {
 protected:
  std::shared_ptr<SoundCloud> client;

  void SetUp() override {
    ServiceFixture::SetUp();
    sign_in();
    server.on("GET", "/me",
              [](const RecordedRequest&) { return ScriptedResponse::json(dump(samples::me(7))); });
    client = run(*core, core->api()).value();
    ASSERT_NE(client, nullptr);
    server.clear_requests();
  }
};

}  // namespace tolvena::testing
