#pragma once
// A person's own text (a profile's description) as the styled text a QML
// label shows: everything escaped, so that nothing in it is read as markup,
// then each web address made a link and each new line a line break.

#include <QString>

namespace tolvena::app {

// Addresses are http:// or https:// up to the next blank; punctuation that
// ends a sentence or closes a bracket after one is left outside the link.
QString linked_text(const QString& plain);

}  // namespace tolvena::app
