#include "tolvena/core/persistence/config_dir.hpp"

#include "tolvena/environment.hpp"

namespace tolvena::persistence {

std::optional<std::filesystem::path> config_dir() {
  // Resolved where every folder is, by the XDG rules; read at each save, so
  // a folder that appears later is still found.
  return Environment::read().config_dir;
}

}  // namespace tolvena::persistence
