#pragma once
// The standard reason phrases of HTTP statuses, for messages and for the
// stand-in's answers.

#include <string_view>

namespace tolvena {

// "Not Found" for 404; empty for a status without a standard phrase here.
std::string_view reason_phrase(long status);

}  // namespace tolvena
