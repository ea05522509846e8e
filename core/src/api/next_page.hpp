#pragma once
// Where paging goes on: the next page's path from a page's answer, and a head
// start read from its raw text before the page is parsed.

#include <optional>
#include <string>
#include <string_view>

namespace tolvena {

// The path on the API host that the last "next_href" of `body` names, when
// it is a plain string without escapes; nothing otherwise. Only a guess: the
// parsed page decides where paging goes.
std::optional<std::string> guess_next_page_path(std::string_view body, const std::string& api_base);

// The page after this one, as a path on the API host, from its parsed
// "next_href"; nothing at the end or when the answer names somewhere else.
std::optional<std::string> next_of(std::string_view body, const std::string& api_base);

}  // namespace tolvena
