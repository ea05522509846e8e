#pragma once
// The signed-in user's stream, reduced to tracks.

#include <optional>
#include <string>
#include <variant>

#include "tolvena/core/records.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena {

struct StreamState {
  TrackList tracks;
  bool loading = false;
  std::optional<std::string> error;
  friend bool operator==(const StreamState&, const StreamState&) = default;
};

namespace stream_cmd {
struct refresh {};
}  // namespace stream_cmd
using StreamCmd = std::variant<stream_cmd::refresh>;
using StreamObserver = Observer<StreamState>;

class StreamViewModel : public FetchingViewModel<StreamState>,
                        public std::enable_shared_from_this<StreamViewModel> {
 public:
  using FetchingViewModel::FetchingViewModel;
  void dispatch(StreamCmd cmd);
};

}  // namespace tolvena
