#pragma once
// Telling each refused like, repost or follow once: a view model numbers its
// refusals, and a bridge remembers the last number it told.

#include <cstdint>

#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena::app {

// True when `refusal` has not been told yet, and notes it as told. After a
// sign-out the view model starts numbering again from nothing, and so does
// this: otherwise the next account's first refusals would pass untold.
inline bool newly_refused(std::uint64_t& told, const Notice& refusal) {
  if (refusal.seq < told) told = refusal.seq;
  if (refusal.seq == told) return false;
  told = refusal.seq;
  return true;
}

}  // namespace tolvena::app
