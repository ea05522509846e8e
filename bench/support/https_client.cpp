/*
 * Wraps one libcurl easy handle that is reused across calls, so the connection can be kept and
 * each send resets only the options that change per request: URL, headers, body target and method.
 * Response bytes are collected into the answer's string by the append callback. The number of
 * connections each transfer opened is added to a running total.
 */
#include "https_client.hpp"

#include <stdexcept>

namespace tolvena::bench {
namespace {

// The libcurl write callback appends the bytes to the std::string passed as CURLOPT_WRITEDATA and
// reports all of them as taken, since returning fewer would make libcurl abort the transfer.
std::size_t append(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

HttpsClient::HttpsClient(std::string ca_file, bool accept_encoding)
    : curl_(curl_easy_init()), ca_file_(std::move(ca_file)) {
  if (curl_ == nullptr) throw std::runtime_error("curl_easy_init failed");
  curl_easy_setopt(curl_, CURLOPT_CAINFO, ca_file_.c_str());
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &append);
  if (accept_encoding) curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");
}

HttpsClient::~HttpsClient() {
  curl_easy_cleanup(curl_);
}

HttpAnswer HttpsClient::send(const std::string& method, const std::string& url,
                             const std::vector<std::string>& headers, const std::string& body) {
  HttpAnswer answer;
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer.body);
  if (method == "GET") {
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    // This clears a custom method left by an earlier non-GET send on this reused handle, which
    // would otherwise override HTTPGET.
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, nullptr);
  } else {
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  const CURLcode rc = curl_easy_perform(curl_);
  // The header list is detached before it is freed, so the handle keeps no pointer to freed
  // memory.
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(list);
  if (rc != CURLE_OK) {
    throw std::runtime_error(method + " " + url + ": " + curl_easy_strerror(rc));
  }
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.status);
  long connects = 0;
  // CURLINFO_NUM_CONNECTS counts only the connections this transfer had to open (zero when it
  // reused one), so the sum is the total opened.
  curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &connects);
  connects_ += connects;
  return answer;
}

}  // namespace tolvena::bench
