#pragma once
// A small HTTP server on loopback that serves a directory (with Range requests,
// which seeking needs) and the same files under /slow/ after a delay.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace tolvena::platform::testing {

class MediaServer {
 public:
  explicit MediaServer(const std::filesystem::path& root,
                       std::chrono::milliseconds slow_delay = std::chrono::milliseconds(800));
  ~MediaServer();
  MediaServer(const MediaServer&) = delete;
  MediaServer& operator=(const MediaServer&) = delete;

  // "http://127.0.0.1:{port}/{path}"
  std::string url(const std::string& path) const;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The directory of the generated media.
std::filesystem::path media_dir();

}  // namespace tolvena::platform::testing
