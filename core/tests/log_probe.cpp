// Logs one debug line under a core target and one under each HTTP target, then
// builds a second Core after changing the filter variable: the first
// installation must stay.
#include <cstdlib>

#include "tolvena/core/core.hpp"
#include "tolvena/log.hpp"

int main() {
  auto core = tolvena::Core::create();
  tolvena::log::get("tolvena_core::probe")->debug("core debug line");
  tolvena::log::get("tolvena_core::probe")->warn("core warn line");
  tolvena::log::get("trackwire::http")->debug("http debug line");
  tolvena::log::get("trackwire::http::curl_adapter")->debug("adapter debug line");
  tolvena::log::get("trackwire::http")->warn("http warn line");

  setenv("TOLVENA_LOG", "off", 1);
  auto second = tolvena::Core::create();
  tolvena::log::get("tolvena_core::probe")->warn("after second core");
  return 0;
}
