#include "tolvena/platform/file_keychain.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "tolvena/log.hpp"
#include "tolvena/platform/secret_store.hpp"

namespace tolvena::platform {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kDirMode = 0700;
constexpr mode_t kFileMode = 0600;

std::shared_ptr<spdlog::logger> logger() {
  return log::get("tolvena_platform_linux::keychain");
}

std::string errno_text(int err) {
  return std::error_code(err, std::system_category()).message();
}

// Closes a file descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; the close's own error number, or 0.
  int close() {
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Creates `dir` and its missing ancestors, each private, and makes `dir` itself
// private even when it existed. 0, or the error number.
int make_private_dir(const fs::path& dir) {
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), kDirMode) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if ((st.st_mode & 07777) != kDirMode && ::chmod(dir.c_str(), kDirMode) != 0) return errno;
  return 0;
}

// Writes `value` to a new private file at `path`. 0, or the error number.
int write_private_file(const fs::path& path, const std::string& value) {
  // A fresh file that nobody else can have open; O_NOFOLLOW refuses a planted symlink.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  if (fd.get() < 0) return errno;
  // The umask may only have narrowed the mode; make it exactly 0600.
  if (::fchmod(fd.get(), kFileMode) != 0) return errno;
  std::size_t done = 0;
  while (done < value.size()) {
    const ssize_t n = ::write(fd.get(), value.data() + done, value.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return errno;
  return fd.close();
}

}  // namespace

FileKeychain::FileKeychain(std::optional<fs::path> dir) : dir_(std::move(dir)) {}

std::string FileKeychain::entry_name(const std::string& service, const std::string& account) {
  auto encode = [](const std::string& part) {
    std::string out;
    for (char c : part) {
      if (c == '%') {
        out += "%25";
      } else if (c == '/') {
        out += "%2F";
      } else if (c == '\0') {
        out += "%00";
      } else {
        out += c;
      }
    }
    return out;
  };
  return encode(service) + "." + encode(account) + ".txt";
}

std::optional<std::string> FileKeychain::read(const std::string& service,
                                              const std::string& account) const {
  if (!dir_) return std::nullopt;
  const auto path = *dir_ / entry_name(service, account);
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno != ENOENT)
      logger()->warn("file keychain read({}): {}", path.string(), errno_text(errno));
    return std::nullopt;
  }
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      logger()->warn("file keychain read({}): {}", path.string(), errno_text(errno));
      return std::nullopt;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  if (is_blank(text)) return std::nullopt;
  return text;
}

void FileKeychain::write(const std::string& service, const std::string& account,
                         const std::string& value) const {
  if (!dir_) {
    logger()->warn("file keychain: ProjectDirs unresolvable, dropping write");
    return;
  }
  if (const int err = make_private_dir(*dir_); err != 0) {
    logger()->warn("file keychain mkdir({}): {}", dir_->string(), errno_text(err));
    return;
  }
  const auto name = entry_name(service, account);
  const auto path = *dir_ / name;
  const auto tmp = *dir_ / (name + ".tmp");
  // An entry written before files were private becomes private at once, even
  // if this write fails further on.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != kFileMode) {
    ::chmod(path.c_str(), kFileMode);
  }
  if (const int err = write_private_file(tmp, value); err != 0) {
    logger()->warn("file keychain write({}): {}", tmp.string(), errno_text(err));
    ::unlink(tmp.c_str());
    return;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    logger()->warn("file keychain rename({} -> {}): {}", tmp.string(), path.string(),
                   errno_text(errno));
  }
}

void FileKeychain::remove(const std::string& service, const std::string& account) const {
  if (!dir_) return;
  const auto path = *dir_ / entry_name(service, account);
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    logger()->warn("file keychain delete({}): {}", path.string(), errno_text(errno));
  }
}

}  // namespace tolvena::platform
