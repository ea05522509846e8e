#pragma once
// Throw-away TLS material for tests: a CA made at test time and a server
// certificate it signs for 127.0.0.1, localhost and any extra host names.

#include <filesystem>
#include <string>
#include <vector>

namespace trackwire::testing {

struct TestCertificates {
  std::string ca_pem;
  std::string cert_pem;           // the server certificate, signed by the CA
  std::string key_pem;            // the server's private key
  std::filesystem::path ca_file;  // ca_pem written to a temporary file
};

// A fresh CA and server certificate. `dns_names` are added to the subject
// alternative names beside IP:127.0.0.1 and DNS:localhost.
TestCertificates make_test_certificates(const std::vector<std::string>& dns_names = {});

}  // namespace trackwire::testing
