#pragma once
// The stand-in's certificates: a local certificate authority, made once per
// state directory, and a server certificate it signs for 127.0.0.1, localhost
// and the chosen host. Clients trust the authority's PEM file through
// TOLVENA_CA_BUNDLE; both are made again when missing, expiring or not matching.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tolvena/error.hpp"

namespace tolvena::standin {

struct TlsFiles {
  std::filesystem::path ca_bundle;   // PEM of the authority, for TOLVENA_CA_BUNDLE
  std::filesystem::path cert_chain;  // server certificate followed by the authority
  std::filesystem::path key;         // server key
};

// `hosts` are names or IP addresses the server certificate must cover besides
// 127.0.0.1 and localhost. `now_s` is Unix time in seconds.
Result<TlsFiles> ensure_tls(const std::filesystem::path& dir, const std::vector<std::string>& hosts,
                            std::int64_t now_s);

}  // namespace tolvena::standin
