// The request layer's body decoding: any bytes under any Content-Type become
// valid UTF-8. The input is "<content type>\0<body>".
#include "trackwire/http/charset.hpp"

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [content_type, body] = tolvena::fuzz::split_two(tolvena::fuzz::text(data, size));
  const std::string text = trackwire::http::decode_body(body, content_type);
  FUZZ_CHECK(tolvena::fuzz::valid_utf8(text));
  (void)trackwire::http::charset_of(content_type);
  return 0;
}
