#include "standin_fixture.hpp"

#include <boost/json/parse.hpp>

namespace tolvena::standin::testing {

std::unique_ptr<Service> StandinTest::service_;

boost::json::value Reply::json() const {
  boost::system::error_code ec;
  auto v = boost::json::parse(body, ec);
  EXPECT_FALSE(ec) << "not JSON: " << body.substr(0, 200);
  return v;
}

std::string Reply::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string{} : it->second;
}

Options test_options() {
  Options o;
  o.base_port = 0;
  o.state_dir = STANDIN_TEST_STATE_DIR;
  o.seed = 7;
  o.size.likes = 1'500;
  return o;
}

void StandinTest::SetUpTestSuite() {
  if (service_) return;
  auto started = Service::start(test_options());
  ASSERT_TRUE(started.has_value()) << started.error().chain();
  service_ = std::move(*started);
}

void StandinTest::TearDownTestSuite() {
  if (service_) service_->stop();
  service_.reset();
}

void StandinTest::SetUp() {
  ASSERT_TRUE(service_);
  admin("DELETE", "/faults");
  admin("PUT", "/knobs", R"({"latency_ms":0,"stream_url_ttl_s":300})");
  admin("DELETE", "/requests");
}

std::unique_ptr<httplib::Client> StandinTest::client(const std::string& origin) {
  auto c = std::make_unique<httplib::Client>(origin);
  c->set_ca_cert_path(service_->ca_bundle().c_str());
  c->enable_server_certificate_verification(true);
  c->set_connection_timeout(5);
  c->set_read_timeout(10);
  return c;
}

namespace {
// Splits "https://host:port/path?query" into origin and the rest.
std::pair<std::string, std::string> split(const std::string& url) {
  const auto scheme = url.find("://");
  const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  if (slash == std::string::npos) return {url, "/"};
  return {url.substr(0, slash), url.substr(slash)};
}

Reply to_reply(const httplib::Result& r) {
  Reply reply;
  if (!r) {
    reply.error = r.error();
    return reply;
  }
  reply.status = r->status;
  reply.headers = r->headers;
  reply.body = r->body;
  return reply;
}
}  // namespace

Reply StandinTest::get(const std::string& url, const httplib::Headers& headers) {
  auto [origin, path] = split(url);
  return to_reply(client(origin)->Get(path, headers));
}

Reply StandinTest::send(const std::string& method, const std::string& url, const std::string& body,
                        const httplib::Headers& headers) {
  auto [origin, path] = split(url);
  auto c = client(origin);
  const char* type = "application/json";
  if (method == "POST") return to_reply(c->Post(path, headers, body, type));
  if (method == "PUT") return to_reply(c->Put(path, headers, body, type));
  if (method == "DELETE") return to_reply(c->Delete(path, headers));
  return to_reply(c->Get(path, headers));
}

boost::json::value StandinTest::admin(const std::string& method, const std::string& path,
                                      const std::string& body) {
  auto reply = send(method, origins().admin + path, body);
  EXPECT_GE(reply.status, 200) << method << " " << path;
  EXPECT_LT(reply.status, 300) << method << " " << path << ": " << reply.body;
  return reply.json();
}

std::string StandinTest::client_id() {
  return std::string(admin("GET", "/client-id").at("client_id").as_string());
}

std::string StandinTest::token() {
  return std::string(admin("POST", "/token").at("token").as_string());
}

Reply StandinTest::api(const std::string& path_and_query, const std::string& with_token) {
  const auto sep = path_and_query.find('?') == std::string::npos ? '?' : '&';
  return get(origins().api + path_and_query + sep + "client_id=" + client_id(),
             {{"Authorization", "OAuth " + with_token}});
}

boost::json::value StandinTest::examples() {
  return admin("GET", "/catalogue").at("examples");
}

}  // namespace tolvena::standin::testing
