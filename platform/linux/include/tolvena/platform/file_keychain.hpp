#pragma once
// The fallback secret store: one plain text file per entry, "{service}.{account}.txt",
// in Tolvena's data folder (`$XDG_DATA_HOME/tolvena`). The directory is private (0700) and every
// file is created private (0600), since the files hold the sign-in token.

#include <filesystem>
#include <optional>
#include <string>

namespace tolvena::platform {

class FileKeychain {
 public:
  // In `dir`; none means no directory at all (reads find nothing, writes
  // are dropped).
  explicit FileKeychain(std::optional<std::filesystem::path> dir);

  // The entry's file name; '%', '/' and NUL are percent-encoded so that a name
  // can never reach outside the directory.
  static std::string entry_name(const std::string& service, const std::string& account);

  const std::optional<std::filesystem::path>& directory() const { return dir_; }

  // Nothing when missing, blank or unreadable.
  std::optional<std::string> read(const std::string& service, const std::string& account) const;
  void write(const std::string& service, const std::string& account,
             const std::string& value) const;
  void remove(const std::string& service, const std::string& account) const;

 private:
  std::optional<std::filesystem::path> dir_;
};

}  // namespace tolvena::platform
