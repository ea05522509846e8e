/*
 * Wraps a libcurl share handle so that many transfers use one cookie store, DNS cache and TLS
 * session cache. The jar owns the mutexes that libcurl takes through the static lock and unlock
 * callbacks, and it reaches them through the share's user data. Cookies go in and out through
 * short-lived easy handles that are attached to the share only for that one call.
 */
#include "trackwire/http/cookie_jar.hpp"

#include <curl/curl.h>

namespace trackwire::http {

CookieJar::CookieJar() : share_(curl_share_init()) {
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieJar::lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock);
  // The share keeps this raw pointer, so the jar must stay at this address and outlive every
  // handle that uses the share.
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CookieJar::~CookieJar() {
  curl_share_cleanup(share_);
}

void CookieJar::lock(void*, int data, int, void* self) {
  // Each kind of shared data gets its own mutex, picked by the low three bits of its lock-data
  // value.
  static_cast<CookieJar*>(self)->mutexes_[data & 7].lock();
}

void CookieJar::unlock(void*, int data, void* self) {
  static_cast<CookieJar*>(self)->mutexes_[data & 7].unlock();
}

void CookieJar::add_netscape_line(const std::string& line) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_SHARE, share_);
  // An empty cookie file switches the cookie engine on, which the COOKIELIST option needs in order
  // to store the line.
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
  curl_easy_cleanup(easy);
}

std::vector<std::string> CookieJar::netscape_lines() const {
  std::vector<std::string> out;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_SHARE, share_);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  curl_slist* list = nullptr;
  // libcurl hands back a fresh list of every cookie in the share, one Netscape line each; if it
  // fails, the result is empty.
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
    for (auto* p = list; p != nullptr; p = p->next) out.emplace_back(p->data);
    curl_slist_free_all(list);
  }
  curl_easy_cleanup(easy);
  return out;
}

}  // namespace trackwire::http
