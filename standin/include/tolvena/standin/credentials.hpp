#pragma once
// Who may use the API: the public client ids (one current, the rotated-out ones
// retired) and the OAuth tokens issued at sign-in or by the admin endpoint.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tolvena::standin {

struct IssuedToken {
  std::string token;
  std::int64_t user_id = 0;
  std::int64_t expires_unix_s = 0;
};

enum class ClientIdCheck { valid, missing, retired, unknown };
enum class TokenCheck { valid, missing, malformed, unknown, expired };

class Credentials {
 public:
  explicit Credentials(std::uint64_t seed);

  std::string client_id() const;
  unsigned rotation() const;
  // Replaces the client id; the old one is refused from now on.
  std::string rotate_client_id();
  ClientIdCheck check_client_id(std::string_view id) const;

  IssuedToken issue(std::int64_t user_id, std::int64_t ttl_s, std::int64_t now_s);
  // Registers a token chosen by the caller (the `--token` flag).
  void add(const IssuedToken& token);
  // Checks an Authorization header value ("OAuth <token>"); the user id when valid.
  TokenCheck check_authorization(std::string_view header, std::int64_t now_s,
                                 std::int64_t* user_id = nullptr) const;
  TokenCheck check_token(std::string_view token, std::int64_t now_s,
                         std::int64_t* user_id = nullptr) const;
  bool revoke(const std::string& token);
  void revoke_all();
  std::size_t token_count() const;
  std::set<std::string> retired_client_ids() const;

 private:
  std::uint64_t seed_;
  mutable std::mutex mutex_;
  unsigned rotation_ = 0;
  std::string client_id_;
  std::set<std::string> retired_;
  std::map<std::string, IssuedToken, std::less<>> tokens_;
};

// The client id of a seed after `rotation` rotations: 32 letters and digits.
std::string client_id_for(std::uint64_t seed, unsigned rotation);

}  // namespace tolvena::standin
