#include "media_server.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolvena::platform::testing {

MediaServer::MediaServer(const std::filesystem::path& root, std::chrono::milliseconds slow_delay) {
  server_.set_mount_point("/", root.string());
  server_.Get(R"(/slow/(.+))",
              [root, slow_delay](const httplib::Request& req, httplib::Response& res) {
                std::this_thread::sleep_for(slow_delay);
                std::ifstream in(root / req.matches[1].str(), std::ios::binary);
                if (!in) {
                  res.status = 404;
                  return;
                }
                std::ostringstream body;
                body << in.rdbuf();
                res.set_content(body.str(), "application/octet-stream");
              });
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("media server: no port");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
}

MediaServer::~MediaServer() {
  server_.stop();
  thread_.join();
}

std::string MediaServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::filesystem::path media_dir() {
  return TOLVENA_TEST_MEDIA_DIR;
}

}  // namespace tolvena::platform::testing
