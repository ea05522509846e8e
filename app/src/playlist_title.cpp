#include "playlist_title.hpp"

#include <string>

#include "tolvena/core/playlists/playlist_edits.hpp"

namespace tolvena::app {

Result<QString> playlist_title(const QString& typed) {
  // Qt knows every blank there is; the core counts what is left.
  const std::string title = typed.trimmed().toStdString();
  if (auto refused = edits::title_refusal(title)) return std::unexpected(Error(*refused));
  return QString::fromStdString(title);
}

}  // namespace tolvena::app
