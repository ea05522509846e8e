#include "trust.hpp"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>

namespace tolvena::signin {
namespace {

struct Free {
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_STORE* p) const { X509_STORE_free(p); }
  void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
  void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
using Bio = std::unique_ptr<BIO, Free>;
using Cert = std::unique_ptr<X509, Free>;
using Store = std::unique_ptr<X509_STORE, Free>;
using StoreCtx = std::unique_ptr<X509_STORE_CTX, Free>;
using CertStack = std::unique_ptr<STACK_OF(X509), Free>;

Cert from_der(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  Cert cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  // Trailing bytes mean this was not one certificate.
  if (cert && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return nullptr;
  return cert;
}

bool is_ip(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Every certificate of the bundle, or nothing when it is not valid PEM.
std::optional<std::vector<Cert>> read_bundle(std::string_view pem) {
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return std::nullopt;
  std::vector<Cert> out;
  while (Cert cert{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
    out.push_back(std::move(cert));
  }
  // The loop ends on the first block that is not a certificate; the end of
  // the text is the only acceptable reason.
  const auto err = ERR_peek_last_error();
  if (ERR_GET_LIB(err) == ERR_LIB_PEM && ERR_GET_REASON(err) == PEM_R_NO_START_LINE)
    ERR_clear_error();
  if (ERR_peek_error() != 0) {
    ERR_clear_error();
    return std::nullopt;
  }
  return out;
}

// One verification of the leaf, through the intermediates, to `anchor`.
TrustVerdict verify_to(X509* anchor, X509* leaf, STACK_OF(X509) * intermediates,
                       const std::string& host) {
  Store store(X509_STORE_new());
  StoreCtx ctx(X509_STORE_CTX_new());
  if (!store || !ctx || X509_STORE_add_cert(store.get(), anchor) != 1 ||
      X509_STORE_CTX_init(ctx.get(), store.get(), leaf, intermediates) != 1) {
    return {false, "cannot set up the verification"};
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  const bool host_set = is_ip(host)
                            ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                            : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
  if (!host_set) return {false, "cannot check the host name " + host};
  X509_STORE_CTX_set_purpose(ctx.get(), X509_PURPOSE_SSL_SERVER);
  const int ok = X509_verify_cert(ctx.get());
  ERR_clear_error();
  if (ok == 1) return {true, {}};
  return {false, X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()))};
}

}  // namespace

TrustVerdict verify_server_chain(std::string_view bundle_pem,
                                 const std::vector<std::string>& chain_der, std::string_view host) {
  if (chain_der.empty()) return {false, "no certificate presented"};
  std::string name(host);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
  }
  if (name.empty()) return {false, "no host name"};

  const auto anchors = read_bundle(bundle_pem);
  if (!anchors) return {false, "the trusted bundle is not valid PEM"};
  if (anchors->empty()) return {false, "the trusted bundle holds no certificate"};

  Cert leaf = from_der(chain_der.front());
  if (!leaf) return {false, "the server's certificate cannot be read"};
  CertStack intermediates(sk_X509_new_null());
  if (!intermediates) return {false, "out of memory"};
  for (std::size_t i = 1; i < chain_der.size(); ++i) {
    Cert cert = from_der(chain_der[i]);
    if (!cert) return {false, "a certificate of the chain cannot be read"};
    if (sk_X509_push(intermediates.get(), cert.get()) == 0) return {false, "out of memory"};
    cert.release();  // the stack owns it now
  }

  // Each anchor on its own: authorities may share a name, and a store
  // holding both would try only the first it finds under that name.
  TrustVerdict verdict{false, "no certificate of the bundle"};
  for (const auto& anchor : *anchors) {
    verdict = verify_to(anchor.get(), leaf.get(), intermediates.get(), name);
    if (verdict.trusted) break;
  }
  return verdict;
}

}  // namespace tolvena::signin
