#pragma once
// The signed-in user's stream, reduced to tracks.

#include <optional>
#include <string>
#include <variant>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena {

struct StreamState {
  TrackList tracks;  // the pages loaded so far, in order
  bool loading = false;
  std::optional<std::string> error;
  MorePages more;
  friend bool operator==(const StreamState&, const StreamState&) = default;
};

namespace stream_cmd {
// Loads the first page again; the list then grows from it.
struct refresh {};
// Appends the next page, if there is one and nothing is loading.
struct loadMore {};
}  // namespace stream_cmd
using StreamCmd = std::variant<stream_cmd::refresh, stream_cmd::loadMore>;
using StreamObserver = Observer<StreamState>;

class StreamViewModel : public FetchingViewModel<StreamState>,
                        public std::enable_shared_from_this<StreamViewModel> {
 public:
  using FetchingViewModel::FetchingViewModel;
  void dispatch(StreamCmd cmd);
};

}  // namespace tolvena
