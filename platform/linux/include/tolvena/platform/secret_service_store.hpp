#pragma once
// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet) through
// libsecret: one item per entry, with the attributes "service" and "account",
// so that `secret-tool lookup service S account A` finds it.

#include <optional>
#include <string>

#include "tolvena/platform/secret_store.hpp"

namespace tolvena::platform {

class SecretServiceStore : public SecretStore {
 public:
  struct Options {
    // Another bus name than the standard one; the shared connection otherwise.
    std::optional<std::string> bus_name;
  };

  SecretServiceStore() = default;
  explicit SecretServiceStore(Options options) : options_(std::move(options)) {}

  SecretRead read(const std::string& service, const std::string& account) override;
  bool write(const std::string& service, const std::string& account,
             const std::string& value) override;
  void remove(const std::string& service, const std::string& account) override;

 private:
  Options options_;
};

}  // namespace tolvena::platform
