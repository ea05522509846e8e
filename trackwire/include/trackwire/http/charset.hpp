#pragma once
// Turns a response body into UTF-8 text by the character set its Content-Type
// declares (UTF-8 when it declares none or one we do not know). Invalid
// sequences become U+FFFD; nothing is dropped silently.

#include <string>
#include <string_view>

namespace trackwire::http {

std::string decode_body(std::string_view bytes, std::string_view content_type);

// The "charset" parameter of a Content-Type value, lower-cased; empty when absent.
std::string charset_of(std::string_view content_type);

}  // namespace trackwire::http
