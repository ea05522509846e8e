#pragma once
// Secret storage keyed by service and account. Never reports errors: a store
// that cannot be read answers nothing, a failed write is logged.

#include <optional>
#include <string>

namespace tolvena {

class KeychainBackend {
 public:
  virtual ~KeychainBackend() = default;
  // Absent when missing, empty, only whitespace, or unreadable.
  virtual std::optional<std::string> read(const std::string& service,
                                          const std::string& account) = 0;
  virtual void write(const std::string& service, const std::string& account,
                     const std::string& value) = 0;
  // Deleting a missing entry is not an error.
  virtual void remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace tolvena
