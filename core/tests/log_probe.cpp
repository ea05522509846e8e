// Installs logging from its environment as a program's main does, logs one
// debug line under a core target and one under each HTTP target, then installs
// again with another filter: the first installation must stay.
#include "tolvena/core/core.hpp"
#include "tolvena/environment.hpp"
#include "tolvena/log.hpp"

int main() {
  tolvena::log::install(tolvena::Environment::read().log_filter);
  auto core = tolvena::Core::create({});
  tolvena::log::get("tolvena_core::probe")->debug("core debug line");
  tolvena::log::get("tolvena_core::probe")->warn("core warn line");
  tolvena::log::get("trackwire::http")->debug("http debug line");
  tolvena::log::get("trackwire::http::curl_adapter")->debug("adapter debug line");
  tolvena::log::get("trackwire::http")->warn("http warn line");

  tolvena::log::install("off");
  auto second = tolvena::Core::create({});
  tolvena::log::get("tolvena_core::probe")->warn("after second core");
  return 0;
}
