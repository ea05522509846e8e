#pragma once
// The fetch pattern every list view model shares: a refresh sets `loading`
// and clears `error`, publishes, and runs one task that obtains the service
// client, fetches, and publishes the result or the error. A refresh while one
// runs is absorbed. `State` needs `bool loading` and `std::optional<std::string> error`.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tolvena/core/api/soundcloud.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/core/error_text.hpp"
#include "tolvena/core/view_model.hpp"
#include "tolvena/log.hpp"

namespace tolvena {

// "Couldn't like \"Title\": reason" for a toggle the service refused.
std::string refusal_message(SoundCloud::WriteKind kind, bool desired, const std::string& title,
                            const Error& error);

// The tracks as the lists show them, in the same order.
inline TrackList track_infos(const std::vector<Track>& tracks) {
  std::vector<TrackInfo> out;
  out.reserve(tracks.size());
  for (const auto& t : tracks) out.push_back(info_from_track(t));
  return out;
}

// Where a list that grows as it is scrolled stands with its next page.
struct MorePages {
  std::optional<std::string> next;   // the next page's path; nothing at the end
  bool loading = false;              // a next page is on its way
  std::optional<std::string> error;  // the last attempt's failure; what is listed stays
  friend bool operator==(const MorePages&, const MorePages&) = default;
};

// Something to tell the person once: a change the service refused and that
// was taken back, or one that was made. `seq` grows by one with every
// notice, so that the shell shows each one once, on whichever screen the
// person acted; `message` says what happened in one sentence.
struct Notice {
  std::uint64_t seq = 0;
  std::string message;
  friend bool operator==(const Notice&, const Notice&) = default;
};

template <class State>
class FetchingViewModel : public ViewModelBase<State> {
 public:
  using ViewModelBase<State>::ViewModelBase;

  // Forgets everything fetched and publishes the empty state: after a
  // sign-out nothing of the last account's lists may stay on screen. A fetch
  // that is still running when this is called publishes nothing of its own.
  void forget() {
    this->update([&](State& s) {
      ++epoch_;
      ++list_generation_;
      s = State{};
      forgotten();
    });
    this->publish();
  }

 protected:
  // What a view model keeps beside its state goes too, under the state lock.
  virtual void forgotten() {}

  template <class T>
  using Fetch = std::function<asio::awaitable<Result<T>>(const std::shared_ptr<SoundCloud>&)>;
  template <class T>
  using Apply = std::function<void(State&, T&&)>;

  // Marks a fetch as started and returns the epoch it belongs to (for
  // `fetch_task`); nothing (and nothing published) when one runs.
  std::optional<std::uint64_t> begin_fetch() {
    auto started = this->update([&](State& s) -> std::optional<std::uint64_t> {
      if (s.loading) return std::nullopt;
      s.loading = true;
      s.error.reset();
      return epoch_;
    });
    if (started) this->publish();
    return started;
  }

  // The fetch task of the fetch that `begin_fetch` started in `epoch`.
  // `self` keeps the view model alive until it has published.
  // Signed out, the lists stay and no error is set; a client that cannot be
  // built counts as a failed fetch.
  template <class T>
  static asio::awaitable<void> fetch_task(std::shared_ptr<FetchingViewModel> self,
                                          std::string log_target, std::string failure_message,
                                          Fetch<T> fetch, Apply<T> apply, std::uint64_t epoch) {
    auto api = co_await self->core()->api();
    if (!api && api.error().kind() == ErrorKind::signed_out) {
      const bool current = self->update([&](State& s) {
        if (self->epoch_ != epoch) return false;
        s.loading = false;
        return true;
      });
      if (current) self->publish();
      co_return;
    }
    if (!api) {
      self->finish(Result<T>(std::unexpected(std::move(api.error()))), log_target, failure_message,
                   apply, epoch);
      co_return;
    }
    auto result = co_await fetch(*api);
    self->finish(std::move(result), log_target, failure_message, apply, epoch);
  }

  // The background half of an optimistic like or repost toggle: writes, and
  // undoes the local change when the write fails (reporting a `refusal`,
  // which `State` then has, that names `title`) or when nobody is signed in
  // (silently). The list's own `error` is for its loads only.
  static asio::awaitable<void> write_task(std::shared_ptr<FetchingViewModel> self,
                                          SoundCloud::WriteKind kind, std::uint64_t id,
                                          bool desired, std::string title, std::string log_target,
                                          std::function<void(State&)> undo) {
    auto api = co_await self->core()->api();
    if (!api && api.error().kind() == ErrorKind::signed_out) {
      self->update([&](State& s) { undo(s); });
      self->publish();
      co_return;
    }
    Result<void> written;
    if (!api) {
      written = std::unexpected(std::move(api.error()));
    } else {
      written = co_await (*api)->write_toggle(kind, desired, id);
    }
    if (written) co_return;  // the optimistic state stands
    log::get(log_target)
        ->warn("toggle {} {}={} failed: {}",
               kind == SoundCloud::WriteKind::like ? "like" : "repost", id, desired,
               written.error().chain());
    auto message = refusal_message(kind, desired, title, written.error());
    self->update([&](State& s) {
      undo(s);
      s.refusal = Notice{.seq = s.refusal.seq + 1, .message = std::move(message)};
    });
    self->publish();
  }

  template <class T>
  void finish(Result<T> result, const std::string& log_target, const std::string& failure_message,
              const Apply<T>& apply, std::uint64_t epoch) {
    if (!result) log::get(log_target)->warn("{}: {}", failure_message, result.error().chain());
    const bool current = this->update([&](State& s) {
      if (epoch_ != epoch) return false;  // forgotten while it ran: nothing of it stays
      s.loading = false;
      if (result) {
        apply(s, std::move(*result));
        s.error.reset();
      } else {
        s.error = error_sentence(result.error());
      }
      return true;
    });
    if (current) this->publish();
  }

  // Fetches the page at a path, for `load_more`.
  template <class Page>
  using PageFetchOf = std::function<asio::awaitable<Result<Page>>(
      const std::shared_ptr<SoundCloud>&, std::string next)>;
  using PageFetch = PageFetchOf<SoundCloud::TrackPage>;

  // The next page of a growing list (`State` then has `MorePages more` and
  // `list` names its track list): appended when it arrives, unless the list
  // was loaded again or forgotten meanwhile. Nothing happens while the list
  // or a next page loads, or at the end; a failed page leaves the list and
  // can be asked for again.
  void load_more(std::string log_target, TrackList State::*list, PageFetch fetch,
                 std::shared_ptr<FetchingViewModel> self) {
    load_more_of<TrackInfo, SoundCloud::TrackPage>(
        std::move(log_target), list, &State::more, std::move(fetch),
        [](SoundCloud::TrackPage& page) { return *track_infos(page.tracks); }, std::move(self));
  }

  // The same for any list of `Info` that grows by `Page`s (each with a
  // `next_path`), with its own `more`; `items` takes a page's entries.
  template <class Info, class Page>
  void load_more_of(std::string log_target, Shared<std::vector<Info>> State::*list,
                    MorePages State::*more, PageFetchOf<Page> fetch,
                    std::function<std::vector<Info>(Page&)> items,
                    std::shared_ptr<FetchingViewModel> self) {
    std::uint64_t generation = 0;
    auto next = this->update([&](State& s) -> std::optional<std::string> {
      MorePages& m = s.*more;
      if (s.loading || m.loading || !m.next) return std::nullopt;
      m.loading = true;
      m.error.reset();
      generation = list_generation_;
      return m.next;
    });
    if (!next) return;
    this->publish();
    this->core()->spawn(more_task<Info, Page>(std::move(self), std::move(log_target), list, more,
                                              std::move(fetch), std::move(items), std::move(*next),
                                              generation));
  }

  // A fresh first page: later pages of the list before it are dropped on
  // arrival. Call under the state lock.
  void start_new_list(State& s) {
    ++list_generation_;
    s.more = MorePages{};
  }

  // Which `forget` the state belongs to; guarded by the state lock.
  std::uint64_t epoch_ = 0;
  // Which first page the list grows from; guarded by the state lock.
  std::uint64_t list_generation_ = 0;

 private:
  template <class Info, class Page>
  static asio::awaitable<void> more_task(std::shared_ptr<FetchingViewModel> self,
                                         std::string log_target,
                                         Shared<std::vector<Info>> State::*list,
                                         MorePages State::*more, PageFetchOf<Page> fetch,
                                         std::function<std::vector<Info>(Page&)> items,
                                         std::string next, std::uint64_t generation) {
    auto api = co_await self->core()->api();
    // Not a conditional expression: GCC 12 destroys the temporaries of a
    // co_await inside one twice.
    Result<Page> page;
    if (!api) {
      page = std::unexpected(std::move(api.error()));
    } else {
      page = co_await fetch(*api, std::move(next));
    }
    if (!page) log::get(log_target)->warn("next page failed: {}", page.error().chain());
    std::vector<Info> added = page ? items(*page) : std::vector<Info>();
    const bool current = self->update([&](State& s) {
      if (self->list_generation_ != generation) return false;  // a new list since
      MorePages& m = s.*more;
      m.loading = false;
      if (!page) {
        m.error = error_sentence(page.error());
        return true;
      }
      const auto& shown = *(s.*list);
      std::vector<Info> joined(shown.begin(), shown.end());
      joined.insert(joined.end(), std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
      s.*list = Shared<std::vector<Info>>(std::move(joined));
      m.next = std::move(page->next_path);
      return true;
    });
    if (current) self->publish();
  }
};

}  // namespace tolvena
