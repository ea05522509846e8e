/*
 * Keeps a local certificate authority and a server certificate as PEM files in one directory,
 * reusing them while they still fit and regenerating them otherwise. ensure_tls keeps the stored
 * CA only if its key matches and it stays valid for 30 more days; otherwise it makes a P-256 key
 * and a self-signed CA valid for 3650 days. It keeps the server key and chain only if the CA was
 * kept, the CA signed the leaf, and the leaf stays valid for 7 more days and covers every host;
 * otherwise it issues a 390-day leaf. Each file is written to a temporary sibling and then renamed
 * into place.
 */
#include "tolvena/standin/tls.hpp"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <system_error>

namespace tolvena::standin {
namespace fs = std::filesystem;
namespace {

// Deleter for the OpenSSL handles held in unique_ptr here; overload resolution picks the matching
// free call for each pointer type.
struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free_all(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Bio = std::unique_ptr<BIO, Free>;

constexpr std::int64_t kDay = 86'400;

// Returns the text of the earliest queued OpenSSL error and clears the rest of the queue, so a
// later failure does not report a stale entry; an empty queue gives a fixed message.
std::string openssl_error() {
  const auto code = ERR_get_error();
  if (code == 0) return "unknown OpenSSL error";
  std::array<char, 256> buf{};
  ERR_error_string_n(code, buf.data(), buf.size());
  ERR_clear_error();
  return buf.data();
}

// Reads an unencrypted PEM private key; a missing file and unparsable content both give null,
// which ensure_tls treats as a reason to regenerate.
Key load_key(const fs::path& path) {
  Bio bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) return nullptr;
  return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Reads only the first certificate in the file, so for the chain file this yields the leaf, which
// is written first.
Cert load_cert(const fs::path& path) {
  Bio bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) return nullptr;
  return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// True when notAfter lies later than now plus the margin; X509_cmp_time returns 0 on a parse
// error, which counts as not valid. Example: a 30-day margin moves the cutoff 2,592,000 seconds
// past now.
bool valid_until(X509* cert, std::int64_t now_s, std::int64_t margin_s) {
  time_t until = static_cast<time_t>(now_s + margin_s);
  return X509_cmp_time(X509_get0_notAfter(cert), &until) > 0;
}

// A name counts as an address when it parses as IPv4 or IPv6 text; the 16-byte buffer is large
// enough for an IPv6 address.
bool is_ip(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Addresses are matched against the certificate's IP entries, and other names by host-name
// matching with default flags.
bool covers(X509* cert, const std::string& host) {
  if (is_ip(host)) return X509_check_ip_asc(cert, host.c_str(), 0) == 1;
  return X509_check_host(cert, host.c_str(), host.size(), 0, nullptr) == 1;
}

// Builds one extension from its config text and appends it; the context names both issuer and
// subject so that values such as "hash" and "keyid" can read the subject's and the issuer's keys.
Result<void> add_ext(X509* issuer, X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) {
    return fail("certificate extension {}: {}", value, openssl_error());
  }
  return {};
}

Result<Cert> make_cert(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, const std::string& cn,
                       std::int64_t now_s, std::int64_t days,
                       const std::vector<std::pair<int, std::string>>& extensions) {
  Cert cert(X509_new());
  std::unique_ptr<BIGNUM, Free> serial(BN_new());
  // Version value 2 means X.509 v3, which extensions require; the serial is 63 random bits, so it
  // fits in 64 bits and is never negative.
  if (!cert || !serial || X509_set_version(cert.get(), 2) != 1 ||
      BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) == nullptr) {
    return fail("certificate: {}", openssl_error());
  }
  // Valid from an hour ago, so that a clock slightly behind still accepts it.
  X509_time_adj_ex(X509_getm_notBefore(cert.get()), 0, -3600, nullptr);
  // With no time argument, the expiry counts the given days from the current clock.
  X509_time_adj_ex(X509_getm_notAfter(cert.get()), static_cast<int>(days), 0, nullptr);
  (void)now_s;
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("Tolvena stand-in"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  // Without an issuer the certificate names itself as issuer, which makes it self-signed.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(cert.get(), key);
  // Extensions go in before signing because the signature covers them; a self-signed certificate
  // serves as its own issuer in the context.
  for (const auto& [nid, value] : extensions) {
    if (auto ok = add_ext(issuer ? issuer : cert.get(), cert.get(), nid, value); !ok) {
      return std::unexpected(ok.error());
    }
  }
  if (X509_sign(cert.get(), issuer_key, EVP_sha256()) == 0) {
    return fail("signing certificate: {}", openssl_error());
  }
  return cert;
}

// Writes PEM text to a temporary sibling and renames it into place.
Result<void> write_pem(const fs::path& path, bool secret, const std::function<bool(BIO*)>& write) {
  const auto tmp = fs::path(path.string() + ".tmp");
  {
    Bio bio(BIO_new_file(tmp.c_str(), "w"));
    if (!bio) return fail("cannot write {}", tmp.string());
    // Permissions are narrowed right after the file is created and before any bytes are written,
    // so key material lands in a file that only its owner can read.
    if (secret) fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write);
    if (!write(bio.get())) return fail("writing {}: {}", tmp.string(), openssl_error());
  }
  // The BIO was closed, and so flushed, when the block above ended, so the file is complete before
  // it is renamed.
  std::error_code ec;
  // Renaming over the target replaces it in one step, so a reader finds either the old file or the
  // new one whole.
  fs::rename(tmp, path, ec);
  if (ec) return fail("renaming {}: {}", tmp.string(), ec.message());
  return {};
}

}  // namespace

Result<TlsFiles> ensure_tls(const fs::path& dir, const std::vector<std::string>& hosts,
                            std::int64_t now_s) {
  TlsFiles files{dir / "ca.pem", dir / "server.pem", dir / "server-key.pem"};
  const auto ca_key_path = dir / "ca-key.pem";

  // The loopback names are always covered; each requested host is appended once, so duplicates do
  // not repeat in the alternative names.
  std::vector<std::string> names = {"127.0.0.1", "localhost"};
  for (const auto& h : hosts) {
    if (std::find(names.begin(), names.end(), h) == names.end()) names.push_back(h);
  }

  Key ca_key = load_key(ca_key_path);
  Cert ca = load_cert(files.ca_bundle);
  const bool ca_ok = ca_key && ca && X509_check_private_key(ca.get(), ca_key.get()) == 1 &&
                     valid_until(ca.get(), now_s, 30 * kDay);
  if (!ca_ok) {
    // A new CA key also forces a new leaf below, because leaf_ok requires ca_ok.
    ca_key.reset(EVP_EC_gen("P-256"));
    if (!ca_key) return fail("generating a key: {}", openssl_error());
    // pathlen:0 lets this CA sign end certificates but no further CAs; its subject key identifier
    // is what the leaf's "keyid" authority identifier copies.
    auto made = make_cert(ca_key.get(), nullptr, ca_key.get(), "Tolvena stand-in local authority",
                          now_s, 3650,
                          {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                           {NID_key_usage, "critical,keyCertSign,cRLSign"},
                           {NID_subject_key_identifier, "hash"}});
    if (!made) return std::unexpected(made.error());
    ca = std::move(*made);
    // The key is written before the certificate; if the certificate write then fails, the next run
    // finds a key that does not match the stored certificate and regenerates both.
    if (auto ok = write_pem(ca_key_path, true,
                            [&](BIO* b) {
                              return PEM_write_bio_PrivateKey(b, ca_key.get(), nullptr, nullptr, 0,
                                                              nullptr, nullptr) == 1;
                            });
        !ok) {
      return std::unexpected(ok.error());
    }
    if (auto ok = write_pem(files.ca_bundle, false,
                            [&](BIO* b) { return PEM_write_bio_X509(b, ca.get()) == 1; });
        !ok) {
      return std::unexpected(ok.error());
    }
  }

  Key key = load_key(files.key);
  Cert leaf = load_cert(files.cert_chain);
  // Verifying against the CA key proves the leaf was signed by the current CA rather than by an
  // earlier one.
  bool leaf_ok = ca_ok && key && leaf && X509_check_private_key(leaf.get(), key.get()) == 1 &&
                 X509_verify(leaf.get(), ca_key.get()) == 1 &&
                 valid_until(leaf.get(), now_s, 7 * kDay);
  // Every required name must be covered, so adding a host since the last run forces a new leaf.
  for (const auto& n : names) leaf_ok = leaf_ok && covers(leaf.get(), n);
  if (!leaf_ok) {
    key.reset(EVP_EC_gen("P-256"));
    if (!key) return fail("generating a key: {}", openssl_error());
    std::string san;
    for (const auto& n : names) {
      if (!san.empty()) san += ',';
      san += (is_ip(n) ? "IP:" : "DNS:") + n;
    }
    // Browsers refuse server certificates valid for more than 398 days.
    auto made = make_cert(key.get(), ca.get(), ca_key.get(), "localhost", now_s, 390,
                          {{NID_basic_constraints, "critical,CA:FALSE"},
                           {NID_key_usage, "critical,digitalSignature"},
                           {NID_ext_key_usage, "serverAuth"},
                           {NID_subject_alt_name, san},
                           {NID_subject_key_identifier, "hash"},
                           {NID_authority_key_identifier, "keyid"}});
    if (!made) return std::unexpected(made.error());
    leaf = std::move(*made);
    if (auto ok = write_pem(files.key, true,
                            [&](BIO* b) {
                              return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0,
                                                              nullptr, nullptr) == 1;
                            });
        !ok) {
      return std::unexpected(ok.error());
    }
    // The chain holds the leaf followed by the CA, so clients receive both from one file, and
    // load_cert later reads back the leaf.
    if (auto ok = write_pem(files.cert_chain, false,
                            [&](BIO* b) {
                              return PEM_write_bio_X509(b, leaf.get()) == 1 &&
                                     PEM_write_bio_X509(b, ca.get()) == 1;
                            });
        !ok) {
      return std::unexpected(ok.error());
    }
  }
  return files;
}

}  // namespace tolvena::standin
