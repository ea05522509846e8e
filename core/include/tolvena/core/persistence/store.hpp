#pragma once
// Reading and writing `state.json` and `settings.json` in the config directory.
// Nothing here reports an error to the caller: problems are logged at debug
// level under `tolvena_core::persistence` and give "nothing saved", defaults or
// a skipped save. A save replaces the file atomically and durably: after a
// crash or power loss the file holds either the old or the new text.

#include <functional>
#include <optional>

#include "tolvena/core/persistence/state_and_settings.hpp"

namespace tolvena::persistence {

// The saved playback state; nothing when none was saved or it is unreadable.
std::optional<State> load();
void save(const State& state);

// The saved settings; defaults when none were saved or they are unreadable.
Settings load_settings();
void save_settings(const Settings& settings);
// Reads the settings, lets `change` edit them and writes them back, with no
// other change in between: the volume, the autoplay switch and a dismissed
// update are written from different threads, and none may undo another.
void update_settings(const std::function<void(Settings&)>& change);

}  // namespace tolvena::persistence
