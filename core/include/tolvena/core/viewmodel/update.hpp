#pragma once
// The update offer: `check` looks at the release manifest on a worker and
// publishes an offer when a newer release can be downloaded; `dismiss` drops
// the offer and remembers its version in the settings, so that release is not
// offered again (a later one is).

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "tolvena/core/update/check.hpp"
#include "tolvena/core/view_model.hpp"

namespace tolvena {

struct UpdateState {
  std::optional<UpdateInfo> available;  // the current offer
  friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

enum class UpdateCmd {
  check,    // runs on the core's workers; publishes only when it makes an offer
  dismiss,  // publishes at once when there was an offer; the settings are written after
};

using UpdateObserver = Observer<UpdateState>;

class UpdateViewModel : public ViewModelBase<UpdateState>,
                        public std::enable_shared_from_this<UpdateViewModel> {
 public:
  // Must be owned by a `std::shared_ptr` (a check task holds one).
  explicit UpdateViewModel(std::shared_ptr<Core> core);

  void dispatch(UpdateCmd cmd);

 private:
  static boost::asio::awaitable<void> check_task(std::shared_ptr<UpdateViewModel> self);
  void dismiss();

  // Versions dismissed through this view model, guarded by the state lock:
  // a check that read the settings before a dismissal must not bring the
  // offer back, and the dismissal holds even when the settings write failed.
  std::optional<std::string> dismissed_;
};

}  // namespace tolvena
