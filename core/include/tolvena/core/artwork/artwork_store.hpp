#pragma once
// The artwork and avatars the window and the desktop show: each picture is
// downloaded once through the core's HTTP engine and kept as an image file
// in one directory of bounded size, the files used longest ago going first.
// Asks return at once; the file arrives on the core's workers.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tolvena/error.hpp"

namespace tolvena {

class Core;

namespace cache {
class CacheFiles;
}

class ArtworkStore : public std::enable_shared_from_this<ArtworkStore> {
 public:
  // What the directory may hold.
  static constexpr std::uintmax_t kCapBytes = 128ULL * 1024 * 1024;
  using Done = std::function<void(Result<std::filesystem::path>)>;

  // Keeps its files in the "artwork" folder of the core's cache folder (made
  // on the first download; a private temporary folder when no cache folder
  // is known) and removes the "images" folder that earlier versions filled.
  // Holds `core`.
  static std::shared_ptr<ArtworkStore> create(std::shared_ptr<Core> core,
                                              std::uintmax_t cap_bytes = kCapBytes);
  ~ArtworkStore();
  ArtworkStore(const ArtworkStore&) = delete;
  ArtworkStore& operator=(const ArtworkStore&) = delete;

  // The local file of the picture at `url` (http or https), downloaded first
  // when none is kept; a kept one counts as used now. Returns at once;
  // `done` runs once, on a worker. Asks for a URL whose download is on its
  // way share it. The error's kind is the transport's (`network`, `tls`,
  // `timeout`), `status` for an answer outside 2xx, `parse` for one that is
  // no image, `other` for an address that is not the web's or a file that
  // cannot be written.
  void fetch(std::string url, Done done);

 private:
  ArtworkStore(std::shared_ptr<Core> core, std::uintmax_t cap_bytes);
  static boost::asio::awaitable<void> load(std::shared_ptr<ArtworkStore> self, std::string url);
  boost::asio::awaitable<Result<std::filesystem::path>> file_for(const std::string& url);

  std::shared_ptr<Core> core_;
  std::unique_ptr<cache::CacheFiles> files_;
  std::mutex mutex_;                                  // guards waiting_
  std::map<std::string, std::vector<Done>> waiting_;  // by URL, while its load runs
};

}  // namespace tolvena
