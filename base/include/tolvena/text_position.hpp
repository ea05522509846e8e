#pragma once
// Where an offset falls in a text, as a person counts it: for the messages of
// every JSON reader (the service's pages, the files, the stored cookies).

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvena {

// " at line L column C" for the character at `offset` (the end when past
// it): both from 1, the column in UTF-8 characters rather than bytes.
std::string position_suffix(std::string_view text, std::size_t offset);

}  // namespace tolvena
