#pragma once
// ASCII case and white space, as protocols mean them: header and cookie
// names, URL schemes and hosts, charsets, log levels and version texts. Bytes
// outside ASCII pass unchanged, whatever the process's locale.

#include <string>
#include <string_view>

namespace tolvena::ascii {

// The optional white space of HTTP headers, cookies and log directives.
inline constexpr std::string_view kBlanks = " \t";
// Every ASCII white space character.
inline constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";

// `text` without the characters of `chars` at either end.
std::string_view trim(std::string_view text, std::string_view chars = kBlanks);
// `text` with A to Z lowered.
std::string lower(std::string_view text);
// Whether `a` and `b` are equal but for the case of A to Z.
bool iequals(std::string_view a, std::string_view b);

}  // namespace tolvena::ascii
