#pragma once
// The rules for a playlist's title, the same for a new one and a rename, as
// the core keeps them: some visible character, at most
// `edits::kMaxTitleLength` characters once the blanks around it are gone.

#include <QString>

#include "tolvena/error.hpp"

namespace tolvena::app {

// The title to send (trimmed), or why it cannot be one.
Result<QString> playlist_title(const QString& typed);

}  // namespace tolvena::app
