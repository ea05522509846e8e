#pragma once
// The one retry for a retired client id, shared by the reads and the
// browser calls: whatever a request returns, a 401 makes one shared
// discovery, and a new id sends the request once more.

#include <string>

#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/log.hpp"

namespace tolvena {

inline bool refused_with_401(const tolvena::Result<std::string>& result) {
  return !result && result.error().status() == 401;
}

inline bool refused_with_401(const trackwire::http::Outcome& outcome) {
  return outcome && outcome->status == 401;
}

template <class Send>
auto SoundCloud::with_fresh_id(std::string id, Send send) -> decltype(send(std::string{})) {
  auto first = co_await send(id);
  if (!refused_with_401(first)) co_return first;
  auto fresh = co_await replacement_client_id(id);
  if (!fresh || *fresh == id) co_return first;  // the same id: the token is refused
  log::get("tolvena_core::api")->info("the service retired its client id; sending again");
  auto second = co_await send(std::move(*fresh));
  co_return second;
}

}  // namespace tolvena
