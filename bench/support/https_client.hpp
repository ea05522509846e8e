#pragma once
// One libcurl easy handle that trusts the stand-in's certificate authority and
// keeps its connection between requests: the reference client ("the network
// floor") and the benchmarks' own calls to the stand-in's admin origin.

#include <curl/curl.h>

#include <string>
#include <utility>
#include <vector>

namespace tolvena::bench {

struct HttpAnswer {
  long status = 0;
  std::string body;
};

class HttpsClient {
 public:
  // `accept_encoding` as CURLOPT_ACCEPT_ENCODING: "" offers every encoding
  // libcurl can undo, as the core's engine does.
  explicit HttpsClient(std::string ca_file, bool accept_encoding = true);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  // Throws std::runtime_error on a transport failure; any status is an answer.
  HttpAnswer send(const std::string& method, const std::string& url,
                  const std::vector<std::string>& headers = {}, const std::string& body = {});
  HttpAnswer get(const std::string& url, const std::vector<std::string>& headers = {}) {
    return send("GET", url, headers);
  }

  // Connections libcurl opened so far; one means every request reused it.
  long connections_opened() const { return connects_; }

 private:
  CURL* curl_;
  std::string ca_file_;
  long connects_ = 0;
};

}  // namespace tolvena::bench
