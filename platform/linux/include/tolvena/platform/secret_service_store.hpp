#pragma once
// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret: one item per entry, with the attributes "service" and "account",
// so that `secret-tool lookup service S account A` finds it.

#include <string>

#include "tolvena/platform/secret_store.hpp"

namespace tolvena::platform {

class SecretServiceStore : public SecretStore {
 public:
  SecretRead read(const std::string& service, const std::string& account) override;
  bool write(const std::string& service, const std::string& account,
             const std::string& value) override;
  void remove(const std::string& service, const std::string& account) override;
};

}  // namespace tolvena::platform
