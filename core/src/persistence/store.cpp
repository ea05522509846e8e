#include "tolvena/core/persistence/store.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "durable_file.hpp"
#include "tolvena/log.hpp"

namespace tolvena::persistence {
namespace fs = std::filesystem;

namespace {

constexpr const char* kStateFile = "state.json";
constexpr const char* kSettingsFile = "settings.json";
constexpr const char* kHistoryFile = "history.json";
// Far above any real queue (a thousand ids take about 10 KB); a larger file is
// not ours, and reading it whole could exhaust memory.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

const auto& logger() {
  static const auto log = log::get("tolvena_core::persistence");
  return log;
}

// Both files are written through fixed temporary names, so two writers in this
// process (a volume change and an update dismissal) must not interleave: one
// could truncate the temporary file the other is about to rename.
std::mutex& write_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The whole file; nothing when it does not exist.
std::expected<std::optional<std::string>, std::error_code> read_text(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(std::error_code(errno, std::system_category()));
  }
  std::string text;
  std::error_code error;
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::error_code(errno, std::system_category());
      break;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
      error = std::make_error_code(std::errc::file_too_large);
      break;
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (error) return std::unexpected(error);
  return text;
}

// Reads and parses one file of the config directory; nothing when the
// directory or the file is missing, or it cannot be read or parsed (logged).
template <class Record>
std::optional<Record> load_file(const std::optional<fs::path>& dir, const char* name,
                                Result<Record> (*parse)(std::string_view)) {
  if (!dir) return std::nullopt;
  const fs::path path = *dir / name;
  auto text = read_text(path);
  if (!text) {
    logger()->debug("persistence: read {:?} failed: {}", path.string(), text.error().message());
    return std::nullopt;
  }
  if (!*text) return std::nullopt;
  auto record = parse(**text);
  if (!record) {
    logger()->debug("persistence: parse {:?} failed: {}", path.string(), record.error().chain());
    return std::nullopt;
  }
  return std::move(*record);
}

// Replaces one file of the config directory with the record's text through
// "<name>.tmp"; every failure is logged and leaves the previous file intact.
template <class Record>
void save_file(const std::optional<fs::path>& dir, const char* name, const Record& record,
               const char* serialize_failed) {
  if (!dir) return;
  const fs::path target = *dir / name;

  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    logger()->debug("persistence: mkdir {:?} failed: {}", target.parent_path().string(),
                    ec.message());
    return;
  }

  std::string text;
  try {
    text = to_json(record);
  } catch (const std::exception& e) {
    logger()->debug(fmt::runtime(serialize_failed), e.what());
    return;
  }

  fs::path tmp = target;
  tmp.replace_extension("json.tmp");

  std::lock_guard lock(write_mutex());
  if (auto failed = write_synced(tmp, text)) {
    logger()->debug("persistence: write {:?} failed: {}", tmp.string(), failed.message());
    // A partly written temporary file is of no use to anyone.
    fs::remove(tmp, ec);
    return;
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    logger()->debug("persistence: rename {:?} -> {:?} failed: {}", tmp.string(), target.string(),
                    ec.message());
    return;
  }
  if (auto failed = sync_directory(target.parent_path())) {
    // The new file is in place; only its durability across a power loss is
    // in doubt.
    logger()->debug("persistence: sync {:?} failed: {}", target.parent_path().string(),
                    failed.message());
  }
}

}  // namespace

Store::Store(std::optional<std::filesystem::path> dir) : dir_(std::move(dir)) {}

std::optional<State> Store::load() const {
  return load_file(dir_, kStateFile, parse_state);
}

void Store::save(const State& state) const {
  save_file(dir_, kStateFile, state, "persistence: serialize failed: {}");
}

Settings Store::load_settings() const {
  return load_file(dir_, kSettingsFile, parse_settings).value_or(Settings{});
}

void Store::save_settings(const Settings& settings) const {
  save_file(dir_, kSettingsFile, settings, "persistence: serialize settings failed: {}");
}

History Store::load_history() const {
  return load_file(dir_, kHistoryFile, parse_history).value_or(History{});
}

void Store::save_history(const History& history) const {
  save_file(dir_, kHistoryFile, history, "persistence: serialize history failed: {}");
}

void Store::update_settings(const std::function<void(Settings&)>& change) const {
  static std::mutex settings_mutex;
  std::lock_guard lock(settings_mutex);
  auto settings = load_settings();
  change(settings);
  save_settings(settings);
}

}  // namespace tolvena::persistence
