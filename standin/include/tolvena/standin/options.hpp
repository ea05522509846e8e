#pragma once
// The stand-in's command line: where to listen, where to keep its state, the
// catalogue's seed and sizes, knobs, faults and the release manifest.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tolvena/error.hpp"
#include "tolvena/standin/catalogue.hpp"
#include "tolvena/standin/faults.hpp"

namespace tolvena::standin {

// The origins, in the order their ports follow a base port.
inline constexpr const char* kOriginNames[] = {"web",     "api",   "assets", "media",
                                               "updates", "admin", "waves"};

// What "/latest.json" announces. Empty `url` and `downloads` are filled with
// pages on the updates origin.
struct Release {
  std::string version = "0.2.0";
  std::string url;
  std::map<std::string, std::string> downloads;
  std::string notes = "Bug fixes and a faster start.";
};

struct Options {
  std::string host = "127.0.0.1";
  int base_port = 47800;             // 0: every origin on a free port
  std::map<std::string, int> ports;  // per-origin overrides
  std::set<std::string> plain_http;  // origins served without TLS
  std::filesystem::path state_dir;   // empty: the default under the cache directory
  std::uint64_t seed = 1;
  CatalogueSize size;
  Knobs knobs;
  std::vector<FaultRule> faults;
  std::optional<std::string> token;  // a token that is valid from the start
  Release release;
  std::size_t request_log_capacity = 10'000;
  bool help = false;
  bool version = false;
};

Result<Options> parse_options(const std::vector<std::string>& args);
std::string usage();
// $XDG_CACHE_HOME/tolvena-standin, else ~/.cache/tolvena-standin.
std::filesystem::path default_state_dir();

}  // namespace tolvena::standin
