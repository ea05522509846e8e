#pragma once
// Opening an address of the service's web site, however a person gives it
// (the command line, a paste, a drop, "Open Link…"): what it names is asked
// of the service, and the shell shows it. A text that is no such address,
// or names nothing, gets one line saying so.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tolvena/core/list_types.hpp"
#include "tolvena/core/service_link.hpp"
#include "tolvena/core/viewmodel/fetching.hpp"

namespace tolvena {

// What an opened link showed.
namespace link_target {
struct track {
  TrackInfo info;
  std::uint64_t startMs = 0;
  std::optional<UserPlaylistInfo> in;  // the playlist it was shared from, when it resolved
  friend bool operator==(const track&, const track&) = default;
};
struct person {
  UserInfo user;
  friend bool operator==(const person&, const person&) = default;
};
struct playlist {
  UserPlaylistInfo info;
  friend bool operator==(const playlist&, const playlist&) = default;
};
}  // namespace link_target
using LinkTarget = std::variant<link_target::track, link_target::person, link_target::playlist>;

struct LinkState {
  bool loading = false;
  // The last link's outcome; `seq` grows by one with each, so that the shell
  // acts on each once.
  std::uint64_t seq = 0;
  std::optional<LinkTarget> opened;
  std::optional<std::string> error;
  friend bool operator==(const LinkState&, const LinkState&) = default;
};

namespace link_cmd {
struct open {
  std::string text;
};
}  // namespace link_cmd
using LinkCmd = std::variant<link_cmd::open>;
using LinkObserver = Observer<LinkState>;

class LinkViewModel : public ViewModelBase<LinkState>,
                      public std::enable_shared_from_this<LinkViewModel> {
 public:
  using ViewModelBase::ViewModelBase;
  // A link given while another resolves replaces it: the later one shows.
  void dispatch(LinkCmd cmd);

 private:
  static asio::awaitable<void> open_task(std::shared_ptr<LinkViewModel> self, ServiceLink link,
                                         std::uint64_t turn);
  void finish(std::uint64_t turn, std::optional<LinkTarget> opened,
              std::optional<std::string> error);
  std::uint64_t turns_ = 0;  // guarded by the state lock
};

}  // namespace tolvena
