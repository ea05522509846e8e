#pragma once
// Whether the user is signed in, when the saved token expires, and who the
// user is. Saving and clearing credentials run on the calling thread, then
// make the shared client follow them.

#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tolvena/core/auth/auth_types.hpp"
#include "tolvena/core/view_model.hpp"

namespace tolvena {

struct Me {
  std::string username;
  std::string avatarUrl;
  friend bool operator==(const Me&, const Me&) = default;
};

struct AuthState {
  bool authed = false;
  std::optional<std::string> tokenExpiresRfc3339;
  std::optional<Me> me;
  friend bool operator==(const AuthState&, const AuthState&) = default;
};

namespace auth_cmd {
struct saveToken {
  std::string token;
  std::optional<std::string> expiresRfc3339;
  std::vector<CookieRecord> cookies;
};
struct clearToken {};
struct reload {};
struct refreshMe {};
}  // namespace auth_cmd
using AuthCmd =
    std::variant<auth_cmd::saveToken, auth_cmd::clearToken, auth_cmd::reload, auth_cmd::refreshMe>;
using AuthObserver = Observer<AuthState>;

class AuthViewModel : public ViewModelBase<AuthState>,
                      public std::enable_shared_from_this<AuthViewModel> {
 public:
  explicit AuthViewModel(std::shared_ptr<Core> core);
  void dispatch(AuthCmd cmd);

  // The state the store holds now; an expired token is cleared first.
  static AuthState load_initial_state();

 private:
  static asio::awaitable<void> refresh_me_task(std::shared_ptr<AuthViewModel> self);

  // Serialises the commands' keychain work, which may wait on D-Bus or a
  // keyring prompt: held instead of the state lock, so a snapshot never waits.
  std::mutex store_mutex_;
};

}  // namespace tolvena
