#pragma once
// Internal: the catalogue step that gives every track its kind of waveform
// and its number of comments.

#include "tolvena/standin/catalogue.hpp"

namespace tolvena::standin {

// Chooses each track's `waveform` and `comment_count` from the seed: most
// waveforms JSON, some PNG, none or broken; many tracks without comments, a
// long tail with many, one or two with `kManyComments`. The showcase tracks
// get a JSON waveform and comments, and every kind occurs at least once when
// there are tracks enough. Needs the lookup maps (`Catalogue::index`).
void assign_waveforms_and_comments(Catalogue& c);

}  // namespace tolvena::standin
