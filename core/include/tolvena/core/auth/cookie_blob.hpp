#pragma once
// The stored form of the sign-in cookies: a compact JSON array of objects with
// exactly "name", "value", "domain", "path", "expires" in that order, absent
// values written as null. Read leniently: only "name" and "value" are required,
// other members are ignored, but a member repeated in one object is malformed.

#include <string>
#include <string_view>
#include <vector>

#include "tolvena/credentials.hpp"
#include "tolvena/error.hpp"

namespace tolvena {

std::string write_cookie_blob(const std::vector<CookieRecord>& cookies);
// Errors carry the reason and the line and column where it was found.
Result<std::vector<CookieRecord>> read_cookie_blob(std::string_view blob);

}  // namespace tolvena
