#include "tolvena/platform/linux_keychain.hpp"

#include <algorithm>
#include <cctype>

#include "tolvena/log.hpp"

namespace tolvena::platform {

bool is_blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

LinuxKeychain::LinuxKeychain(std::unique_ptr<SecretStore> primary, FileKeychain file)
    : primary_(std::move(primary)), file_(std::move(file)) {}

std::optional<std::string> LinuxKeychain::read(const std::string& service,
                                               const std::string& account) {
  auto answer = primary_->read(service, account);
  switch (answer.status) {
    case SecretRead::Status::found:
      return std::move(answer.value);
    case SecretRead::Status::failed:
      // The store cannot be read now: answer from the file, move nothing.
      return file_.read(service, account);
    case SecretRead::Status::missing:
      break;
  }
  auto value = file_.read(service, account);
  if (!value) return std::nullopt;
  if (primary_->write(service, account, *value)) {
    log::get("tolvena_platform_linux::keychain")
        ->info("keychain: migrated {}/{} out of the file store", service, account);
    file_.remove(service, account);
  }
  return value;
}

void LinuxKeychain::write(const std::string& service, const std::string& account,
                          const std::string& value) {
  if (primary_->write(service, account, value)) {
    file_.remove(service, account);  // no stale copy may remain
  } else {
    file_.write(service, account, value);
  }
}

void LinuxKeychain::remove(const std::string& service, const std::string& account) {
  primary_->remove(service, account);
  file_.remove(service, account);
}

}  // namespace tolvena::platform
