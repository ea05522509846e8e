#pragma once
// The tracks the person listened to lately, newest first: each one played
// for at least `kHeardMs` or to its end, at most `kMaxTracks`, kept in
// `history.json` in the data folder and never sent anywhere.

#include <cstddef>
#include <cstdint>
#include <variant>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/view_model.hpp"

namespace tolvena {

struct HistoryState {
  TrackList tracks;     // newest first; a track heard again moves to the top
  bool loaded = false;  // the file has been read
  friend bool operator==(const HistoryState&, const HistoryState&) = default;
};

namespace history_cmd {
struct clear {};
}  // namespace history_cmd
using HistoryCmd = std::variant<history_cmd::clear>;
using HistoryObserver = Observer<HistoryState>;

class HistoryViewModel : public ViewModelBase<HistoryState>,
                         public std::enable_shared_from_this<HistoryViewModel> {
 public:
  static constexpr std::size_t kMaxTracks = 500;
  static constexpr std::uint64_t kHeardMs = 30'000;

  using ViewModelBase::ViewModelBase;
  // Reads the kept history on the workers and publishes it, after whatever
  // was heard meanwhile. Returns at once.
  void load();
  void dispatch(HistoryCmd cmd);
  // Puts a track heard at the top and keeps the list.
  void record(TrackInfo track);

 private:
  void save_locked(const HistoryState& s);
  // Guarded by the state lock.
  bool cleared_before_load_ = false;
  bool save_queued_ = false;
};

}  // namespace tolvena
