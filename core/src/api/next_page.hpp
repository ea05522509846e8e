#pragma once
// A head start for paging: the next page's path read from a page's raw text
// before the page is parsed.

#include <optional>
#include <string>
#include <string_view>

namespace tolvena {

// The path on the API host that the last "next_href" of `body` names, when
// it is a plain string without escapes; nothing otherwise. Only a guess: the
// parsed page decides where paging goes.
std::optional<std::string> guess_next_page_path(std::string_view body, const std::string& api_base);

}  // namespace tolvena
