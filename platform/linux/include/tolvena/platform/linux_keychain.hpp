#pragma once
// The keychain backend: a preferred secret store (the Secret Service) with the
// file store as fallback. A value found only in a file moves into the preferred
// store on read. Instances keep no state besides their two stores.

#include <memory>

#include "tolvena/pal/keychain_backend.hpp"
#include "tolvena/platform/file_keychain.hpp"
#include "tolvena/platform/secret_store.hpp"

namespace tolvena::platform {

class LinuxKeychain : public KeychainBackend {
 public:
  LinuxKeychain(std::unique_ptr<SecretStore> primary, FileKeychain file);

  std::optional<std::string> read(const std::string& service, const std::string& account) override;
  void write(const std::string& service, const std::string& account,
             const std::string& value) override;
  void remove(const std::string& service, const std::string& account) override;

 private:
  std::unique_ptr<SecretStore> primary_;
  FileKeychain file_;
};

}  // namespace tolvena::platform
