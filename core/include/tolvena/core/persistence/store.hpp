#pragma once
// Reading and writing `state.json` and `settings.json` in the config folder,
// and `history.json` in the data folder.
// Nothing here reports an error to the caller: problems are logged at debug
// level under `tolvena_core::persistence` and give "nothing saved", defaults or
// a skipped save. A save replaces the file atomically and durably: after a
// crash or power loss the file holds either the old or the new text.

#include <filesystem>
#include <functional>
#include <optional>

#include "tolvena/core/persistence/history.hpp"
#include "tolvena/core/persistence/state_and_settings.hpp"

namespace tolvena::persistence {

// The files of one folder: the config folder (`Environment::config_dir`) for
// the state and settings, the data folder for the history.
// A copy refers to the same files.
class Store {
 public:
  // Without a folder (no home known) loads give nothing or defaults and
  // saves are skipped.
  explicit Store(std::optional<std::filesystem::path> dir);

  // The saved playback state; nothing when none was saved or it is unreadable.
  std::optional<State> load() const;
  void save(const State& state) const;

  // The saved settings; defaults when none were saved or they are unreadable.
  Settings load_settings() const;
  void save_settings(const Settings& settings) const;
  // Reads the settings, lets `change` edit them and writes them back, with no
  // other change in between: the volume, the autoplay switch and a dismissed
  // update are written from different threads, and none may undo another.
  void update_settings(const std::function<void(Settings&)>& change) const;

  // The tracks played lately; empty when none were kept or the file is unreadable.
  History load_history() const;
  void save_history(const History& history) const;

  const std::optional<std::filesystem::path>& dir() const { return dir_; }

 private:
  std::optional<std::filesystem::path> dir_;
};

}  // namespace tolvena::persistence
