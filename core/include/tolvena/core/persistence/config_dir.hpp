#pragma once
// Where the per-user files live: `$XDG_CONFIG_HOME/tolvena`, or
// `~/.config/tolvena` when that variable is unset, empty or relative.

#include <filesystem>
#include <optional>

namespace tolvena::persistence {

// Nothing when there is no home directory to fall back on.
std::optional<std::filesystem::path> config_dir();

}  // namespace tolvena::persistence
