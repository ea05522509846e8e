#include "trackwire/testing/test_certificates.hpp"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace trackwire::testing {
namespace {

// Binds an OpenSSL free function as a unique_ptr deleter, so each handle is released on every exit
// path, including a throw from check.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

PKey make_key() {
  PKey key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject are set in the context so values such as "hash" for the subject key
  // identifier can be computed.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Version value 2 means an X.509 v3 certificate, which extensions need. Validity runs from an hour
// before now to two days after. With no issuer, the certificate names itself as issuer and becomes
// self-signed once signed with its own key.
Cert make_cert(EVP_PKEY* key, const char* cn, X509* issuer, long serial) {
  Cert cert(X509_new());
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                             -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
  return cert;
}

std::string to_pem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

std::string to_pem(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

}  // namespace

TestCertificates make_test_certificates(const std::vector<std::string>& dns_names) {
  // The pid and this counter make the file name unique across processes and across calls within
  // one process.
  static std::atomic<int> counter{0};
  PKey ca_key = make_key();
  Cert ca = make_cert(ca_key.get(), "Tolvena Test CA", nullptr, 1);
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "CA signature");

  PKey key = make_key();
  // Serial 2 and a CN of localhost; the host names a client matches come from the alternative
  // names added next.
  Cert cert = make_cert(key.get(), "localhost", ca.get(), 2);
  std::string san = "IP:127.0.0.1,DNS:localhost";
  for (const auto& n : dns_names) san += ",DNS:" + n;
  add_extension(cert.get(), ca.get(), NID_subject_alt_name, san.c_str());
  add_extension(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  check(X509_sign(cert.get(), ca_key.get(), EVP_sha256()) > 0, "server signature");

  TestCertificates out{to_pem(ca.get()), to_pem(cert.get()), to_pem(key.get()), {}};
  out.ca_file =
      std::filesystem::temp_directory_path() /
      ("tolvena-test-ca-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".pem");
  // The file holds only the CA certificate; the server key stays in memory.
  std::ofstream(out.ca_file) << out.ca_pem;
  return out;
}

}  // namespace trackwire::testing
