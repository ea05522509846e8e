#pragma once
// The bridges of the screens that list tracks with a loading flag and an
// error: the stream, the likes and each playlist (`PlaylistBridge`). QML
// reads `tracks` (a keyed list model, which loads the stream's next pages as
// its view nears the end), `loading` and `error`, each with its own change
// signal, and calls `refresh`.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "bridge.hpp"
#include "paging_bridge.hpp"
#include "tolvena/core/viewmodel/library.hpp"
#include "tolvena/core/viewmodel/relations.hpp"
#include "tolvena/core/viewmodel/stream.hpp"
#include "track_list_model.hpp"

namespace tolvena::app {

class ListBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(tolvena::app::TrackListModel* tracks READ tracks CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged)

 public:
  // `grows`: the list loads more as it is scrolled (`load_more_`).
  ListBridge(const TrackFlags* flags, QObject* parent, bool grows = false);

  TrackListModel* tracks() { return &tracks_; }
  PagingBridge* more() { return &more_; }
  bool loading() const { return loading_; }
  QString error() const { return error_; }

  Q_INVOKABLE void refresh();

 signals:
  void loadingChanged();
  void errorChanged();
  // The service refused a change to one of the list's tracks (a like) and it
  // was taken back; once per refusal.
  void refused(const QString& message);

 protected:
  void store_list(const TrackList& tracks, const SharedRowKeys& keys, bool loading,
                  const std::optional<std::string>& error);
  void store_refusal(const Notice& refusal);
  std::function<void()> refresh_;
  std::function<void()> load_more_;  // only lists that grow as they scroll

 private:
  // Before the model, which asks through it.
  PagingBridge more_{[this] {
                       if (load_more_) load_more_();
                     },
                     this};
  TrackListModel tracks_;
  bool loading_ = false;
  QString error_;
  std::uint64_t refusals_seen_ = 0;
};

// The refresh command of each list view model.
template <class VM>
struct RefreshOf;
template <>
struct RefreshOf<StreamViewModel> {
  using type = stream_cmd::refresh;
};
template <>
struct RefreshOf<LikesViewModel> {
  using type = relation_cmd::refresh;
};

// The next-page command of the lists that grow as they scroll.
template <class VM>
struct LoadMoreOf;
template <>
struct LoadMoreOf<StreamViewModel> {
  using type = stream_cmd::loadMore;
};

// A list bridge over one view model. `on_store` sees each state after the
// list has taken it (the likes bridge passes its liked ids on there).
template <class VM>
class ViewModelListBridge : public ListBridge {
 public:
  using State = typename VM::StateType;
  static constexpr bool kGrows = requires { typename LoadMoreOf<VM>::type; };

  ViewModelListBridge(const TrackFlags* flags, std::shared_ptr<VM> vm, QObject* parent,
                      std::function<void(const State&)> on_store = {})
      : ListBridge(flags, parent, kGrows),
        on_store_(std::move(on_store)),
        bridge_(
            this,
            [this](const State& s, const SharedRowKeys& keys) {
              store_list(s.tracks, keys, s.loading, s.error);
              // After the rows, so that rows new at the end are known
              // before the next page is asked for.
              if constexpr (requires { s.more; }) more()->store(s.more, s.loading);
              if constexpr (requires { s.refusal; }) store_refusal(s.refusal);
              if (on_store_) on_store_(s);
            },
            [cache = std::make_shared<RowKeysCache>()](const State& s) {
              return (*cache)(s.tracks);
            }) {
    refresh_ = [this] {
      bridge_.with_vm([](VM& model) { model.dispatch(typename RefreshOf<VM>::type{}); });
    };
    if constexpr (kGrows) {
      load_more_ = [this] {
        bridge_.with_vm([](VM& model) { model.dispatch(typename LoadMoreOf<VM>::type{}); });
      };
    }
    bridge_.attach(std::move(vm));
  }

  const std::shared_ptr<VM>& vm() const { return bridge_.vm(); }

 private:
  std::function<void(const State&)> on_store_;
  Bridge<VM, SharedRowKeys> bridge_;
};

using StreamBridge = ViewModelListBridge<StreamViewModel>;

// The likes: a list bridge whose liked ids feed every list's liked role.
class LikesBridge : public ViewModelListBridge<LikesViewModel> {
 public:
  LikesBridge(TrackFlags* flags, std::shared_ptr<LikesViewModel> vm, QObject* parent);
  // Likes or unlikes a track at once; the write runs in the background, and
  // a refusal (`refused`) names `title`.
  void toggle(std::uint64_t track_id, bool desired, const QString& title);
};

}  // namespace tolvena::app
