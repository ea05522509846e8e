#pragma once
// The one browser Tolvena presents itself as, to the sign-in page, the API
// and the web player's own calls alike: the cookies captured at sign-in were
// issued to this browser, so every later request must look like it.

namespace tolvena {

inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.6 Safari/605.1.15";

}  // namespace tolvena
