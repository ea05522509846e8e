#pragma once
// A cookie store shared by the transfers of one HTTP client; libcurl's cookie
// engine stores and sends the cookies (RFC 6265 matching). Connections are
// pooled by the engine for every client alike.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef void CURLSH;  // NOLINT: libcurl's own spelling

namespace trackwire::http {

class CookieJar {
 public:
  CookieJar();
  ~CookieJar();
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // Adds one cookie in Netscape cookie-file form
  // (domain, include-subdomains, path, secure, expiry, name, value; tab-separated).
  void add_netscape_line(const std::string& line);
  // Every stored cookie, in Netscape cookie-file form.
  std::vector<std::string> netscape_lines() const;

  CURLSH* handle() const { return share_; }

 private:
  static void lock(void* handle, int data, int access, void* self);
  static void unlock(void* handle, int data, void* self);

  CURLSH* share_;
  std::mutex mutexes_[8];  // one per kind of shared data
};

}  // namespace trackwire::http
