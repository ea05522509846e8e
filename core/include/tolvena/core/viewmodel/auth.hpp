#pragma once
// Whether the user is signed in, when the saved token expires, and who the
// user is. Every command returns at once: reading, saving and clearing
// credentials run in order on the core's keychain thread, then make the
// shared client follow them.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolvena/core/view_model.hpp"
#include "tolvena/credentials.hpp"

namespace tolvena {

struct Me {
  std::string username;
  std::string avatarUrl;
  friend bool operator==(const Me&, const Me&) = default;
};

struct AuthState {
  bool loaded = false;  // the credential store has been read
  bool authed = false;
  std::optional<std::string> tokenExpiresRfc3339;
  std::optional<Me> me;
  friend bool operator==(const AuthState&, const AuthState&) = default;
};

namespace auth_cmd {
// Signing in: the credentials go to the store and into use together.
struct saveToken {
  Credentials credentials;
};
struct clearToken {};
struct refreshMe {};
}  // namespace auth_cmd
using AuthCmd = std::variant<auth_cmd::saveToken, auth_cmd::clearToken, auth_cmd::refreshMe>;
using AuthObserver = Observer<AuthState>;

class AuthViewModel : public ViewModelBase<AuthState>,
                      public std::enable_shared_from_this<AuthViewModel> {
 public:
  // Starts signed out; `Core::auth_view_model` reads the store after.
  explicit AuthViewModel(std::shared_ptr<Core> core);
  void dispatch(AuthCmd cmd);
  // Reads the store (an expired token is cleared first) and publishes what
  // it holds; returns at once.
  void load();

 private:
  // On the keychain's thread.
  void store(const AuthCmd& cmd);
  static asio::awaitable<void> refresh_me_task(std::shared_ptr<AuthViewModel> self);
};

}  // namespace tolvena
