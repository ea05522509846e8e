#pragma once
// A store of secrets keyed by service and account, as the Linux keychain's
// preferred store; its answers tell "nothing stored" apart from "unreadable".

#include <string>

namespace tolvena::platform {

// The answer to a read: a value, nothing stored, or a store that failed.
struct SecretRead {
  enum class Status { found, missing, failed };
  Status status = Status::missing;
  std::string value;

  static SecretRead found(std::string value) { return {Status::found, std::move(value)}; }
  static SecretRead missing() { return {Status::missing, {}}; }
  static SecretRead failed() { return {Status::failed, {}}; }
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // An empty or all-whitespace value reads as missing.
  virtual SecretRead read(const std::string& service, const std::string& account) = 0;
  // True when stored.
  virtual bool write(const std::string& service, const std::string& account,
                     const std::string& value) = 0;
  // Removing a missing entry is fine.
  virtual void remove(const std::string& service, const std::string& account) = 0;
};

// True for text that is empty or only whitespace.
bool is_blank(const std::string& text);

}  // namespace tolvena::platform
