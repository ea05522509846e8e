/*
 * Turns pasted text into something to open. It parses the text as a service link, resolves it
 * through the API and publishes the result as a person, a playlist or a track, or else an error
 * message. Each open takes a turn number from turns_, and finish() publishes only the latest turn,
 * so a slow resolve of an earlier link cannot overwrite a newer one.
 */
#include "tolvena/core/viewmodel/link.hpp"

#include <fmt/format.h>

#include "tolvena/core/error_text.hpp"
#include "tolvena/log.hpp"

namespace tolvena {
namespace {

constexpr const char* kLog = "tolvena_core::viewmodel::link";

}  // namespace

void LinkViewModel::dispatch(LinkCmd cmd) {
  // Only the open command is handled; std::get throws if given any other alternative.
  auto& open = std::get<link_cmd::open>(cmd);
  auto link = parse_service_link(open.text, core()->hosts());
  if (!link) {
    log::get(kLog)->info("not opened: {}", link.error().chain());
    // A parse failure still takes a turn, so it also cancels any earlier link still resolving.
    const auto turn = update([&](LinkState&) { return ++turns_; });
    finish(turn, std::nullopt, link.error().what());
    return;
  }
  const auto turn = update([&](LinkState& s) {
    s.loading = true;
    return ++turns_;
  });
  publish();
  core()->spawn(open_task(shared_from_this(), std::move(*link), turn));
}

asio::awaitable<void> LinkViewModel::open_task(std::shared_ptr<LinkViewModel> self,
                                               ServiceLink link, std::uint64_t turn) {
  auto api = co_await self->core()->api();
  if (!api) {
    self->finish(turn, std::nullopt,
                 api.error().kind() == ErrorKind::signed_out
                     ? std::string("Sign in to open SoundCloud links.")
                     : couldnt("open the link", api.error()));
    co_return;
  }
  auto resolved = co_await (*api)->resolve(link.url);
  if (!resolved) {
    log::get(kLog)->warn("resolve {} failed: {}", link.url, resolved.error().chain());
    self->finish(turn, std::nullopt,
                 resolved.error().status() == 404 ? std::string("Nothing was found at this link.")
                                                  : couldnt("open the link", resolved.error()));
    co_return;
  }
  if (auto* user = std::get_if<UserInfo>(&*resolved)) {
    self->finish(turn, link_target::person{.user = std::move(*user)}, std::nullopt);
    co_return;
  }
  if (auto* playlist = std::get_if<UserPlaylistInfo>(&*resolved)) {
    self->finish(turn, link_target::playlist{.info = std::move(*playlist)}, std::nullopt);
    co_return;
  }
  link_target::track opened{.info = info_from_track(std::get<Track>(std::move(*resolved))),
                            .startMs = link.startMs,
                            .in = std::nullopt};
  // A start at or past the track's end plays from the beginning: startMs 300000 on a 200000 ms
  // track becomes 0.
  if (opened.startMs >= opened.info.durationMs) opened.startMs = 0;
  if (link.inUrl) {
    // The playlist it was shared from is context only: the track plays without it.
    auto in = co_await (*api)->resolve(*link.inUrl);
    // A failed resolve or a non-playlist answer is only logged, and the track still opens.
    if (in) {
      if (auto* playlist = std::get_if<UserPlaylistInfo>(&*in)) opened.in = std::move(*playlist);
    } else {
      log::get(kLog)->info("resolve {} failed: {}", *link.inUrl, in.error().chain());
    }
  }
  self->finish(turn, std::move(opened), std::nullopt);
}

// Applies only the latest turn. It turns loading off and bumps seq, so a repeated equal result
// still counts as new.
void LinkViewModel::finish(std::uint64_t turn, std::optional<LinkTarget> opened,
                           std::optional<std::string> error) {
  const bool current = update([&](LinkState& s) {
    if (turn != turns_) return false;  // a later link overtook this one
    s.loading = false;
    ++s.seq;
    s.opened = std::move(opened);
    s.error = std::move(error);
    return true;
  });
  if (current) publish();
}

}  // namespace tolvena
