// The shell's track lists at scale, on an offscreen Qt Quick window with a
// real ListView:
// - a delivery of a 10,000-track list that gained one track, through the
//   bridge into the keyed list model, against the same delivery into a model
//   that resets (what a list without keys must do): the main thread's time,
//   with the view catching up and with the models alone;
// - a like toggle with 10,000 likes listed, from dispatch to the row's
//   dataChanged, against a bare hand-off to the main thread, and the number
//   of rows it touched;
// - a shuffle of a 10,000-track queue taken in by the queue's list model
//   (one layout change) against a reset of the same rows.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <algorithm>
#include <chrono>
#include <numeric>
#include <optional>
#include <random>
#include <thread>

#include "bridge.hpp"
#include "list_bridge.hpp"
#include "ratio_reporter.hpp"
#include "service_session.hpp"
#include "tolvena/core/core.hpp"
#include "tolvena/core/viewmodel/relations.hpp"
#include "track_list_model.hpp"

namespace {

using namespace tolvena;
using namespace tolvena::app;

constexpr int kTracks = 10'000;

TrackInfo make_track(std::uint64_t id) {
  TrackInfo t;
  t.id = id;
  t.title = "A track title of ordinary length #" + std::to_string(id);
  t.artist = "Some Artist Name";
  t.durationMs = 215'000;
  t.durationHuman = duration_human(t.durationMs);
  t.permalinkUrl = "https://soundcloud.com/some-artist/a-track-title-" + std::to_string(id);
  return t;
}

}  // namespace

namespace shell_bench {
using namespace tolvena;

// A list view model that publishes whatever list it is given.
struct FeedState {
  TrackList tracks;
  bool loading = false;
  std::optional<std::string> error;
  friend bool operator==(const FeedState&, const FeedState&) = default;
};
struct FeedRefresh {};
class FeedViewModel : public ViewModelBase<FeedState> {
 public:
  using ViewModelBase::ViewModelBase;
  void dispatch(FeedRefresh) {}
  void publish_list(TrackList list) {
    update([&](FeedState& s) { s.tracks = std::move(list); });
    publish();
  }
};

}  // namespace shell_bench

template <>
struct tolvena::app::RefreshOf<shell_bench::FeedViewModel> {
  using type = shell_bench::FeedRefresh;
};

namespace {

using shell_bench::FeedState;
using shell_bench::FeedViewModel;

// What a model without keys does with every delivery: reset.
class ResetModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(tracks_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const auto& t = tracks_[static_cast<std::size_t>(index.row())];
    return role == Qt::UserRole + 2 ? QString::fromStdString(t.title)
                                    : QString::fromStdString(t.artist);
  }
  QHash<int, QByteArray> roleNames() const override {
    return {{Qt::UserRole + 2, "title"}, {Qt::UserRole + 3, "artist"}};
  }
  void set(const TrackList& tracks) {
    beginResetModel();
    tracks_ = tracks;
    endResetModel();
  }

 private:
  TrackList tracks_;
};

void drain() {
  QCoreApplication::processEvents();
}

// A window showing a list model the way the track screens do.
class ListWindow {
 public:
  explicit ListWindow(QAbstractItemModel* model) {
    view_.rootContext()->setContextProperty("listModel", model);
    view_.setResizeMode(QQuickView::SizeRootObjectToView);
    view_.resize(900, 700);
    view_.setSource(QUrl(QStringLiteral("qrc:/bench/list.qml")));
    view_.show();
    benchmark::DoNotOptimize(view_.grabWindow());
  }
  // The view catches up with the model: rows laid out, delegates made or
  // dropped, as before the next frame.
  void polish() { view_.rootObject()->ensurePolished(); }
  // Scrolls half way down, where the change at the top is out of sight.
  void scroll_to_middle() {
    QMetaObject::invokeMethod(view_.rootObject(), "positionViewAtIndex", Q_ARG(int, kTracks / 2),
                              Q_ARG(int, 0));
    benchmark::DoNotOptimize(view_.grabWindow());
  }

 private:
  QQuickView view_;
};

// Publishes on another thread, as the core does, and times only the main
// thread taking the delivery in (plus, with a view, the view catching up).
template <class Publish>
void deliver_timed(benchmark::State& state, Publish publish, ListWindow* window) {
  std::thread(publish).join();  // the delivery is queued once this returns
  const auto start = std::chrono::steady_clock::now();
  drain();
  if (window) window->polish();
  state.SetIterationTime(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

std::pair<TrackList, TrackList> two_lists() {
  std::vector<TrackInfo> base;
  base.reserve(kTracks);
  for (int i = 0; i < kTracks; ++i) base.push_back(make_track(static_cast<std::uint64_t>(i) + 1));
  auto grown = base;
  grown.insert(grown.begin(), make_track(999'999));
  return {TrackList(std::move(base)), TrackList(std::move(grown))};
}

void BM_KeyedDelivery(benchmark::State& state) {
  const bool shown = state.range(0) != 0;
  auto [base, grown] = two_lists();
  auto core = Core::create({});
  auto vm = std::make_shared<FeedViewModel>(core);
  TrackFlags flags;
  ViewModelListBridge<FeedViewModel> bridge(&flags, vm, nullptr);
  vm->publish_list(base);
  drain();
  std::optional<ListWindow> window;
  if (shown) window.emplace(bridge.tracks());
  if (state.range(0) == 2) window->scroll_to_middle();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    // One track more, or one less again.
    deliver_timed(
        state, [&] { vm->publish_list(flip ? grown : base); }, window ? &*window : nullptr);
  }
  if (bridge.tracks()->count() < kTracks) state.SkipWithError("the list was not delivered");
}
BENCHMARK(BM_KeyedDelivery)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ResetDelivery(benchmark::State& state) {
  const bool shown = state.range(0) != 0;
  auto [base, grown] = two_lists();
  auto core = Core::create({});
  auto vm = std::make_shared<FeedViewModel>(core);
  ResetModel model;
  QObject context;
  Bridge<FeedViewModel> bridge(&context, [&](const FeedState& s) { model.set(s.tracks); });
  bridge.attach(vm);
  vm->publish_list(base);
  drain();
  std::optional<ListWindow> window;
  if (shown) window.emplace(&model);
  if (state.range(0) == 2) window->scroll_to_middle();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    deliver_timed(
        state, [&] { vm->publish_list(flip ? grown : base); }, window ? &*window : nullptr);
  }
}
BENCHMARK(BM_ResetDelivery)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The queue of 10,000 in its play order and shuffled, the playing entry in
// each: what the list model takes in when shuffle is turned on and off.
struct TwoOrders {
  TrackList entries;
  QueueView plain, shuffled;
  TrackList plain_list, shuffled_list;  // the same rows, for the reset model
};
TwoOrders two_orders() {
  TwoOrders o;
  o.entries = two_lists().first;
  std::vector<std::uint32_t> order(kTracks);
  std::iota(order.begin(), order.end(), 0u);
  auto mixed = order;
  std::mt19937_64 random{7};
  std::shuffle(mixed.begin() + 1, mixed.end(), random);  // the playing entry stays first
  o.plain = QueueView{o.entries, EntryKeys(order), 0u, kTracks};
  o.shuffled = QueueView{o.entries, EntryKeys(mixed), 0u, kTracks};
  o.plain_list = o.entries;
  std::vector<TrackInfo> rows;
  for (auto key : mixed) rows.push_back(o.entries[key]);
  o.shuffled_list = TrackList(std::move(rows));
  return o;
}

template <class Take>
void take_timed(benchmark::State& state, Take take, ListWindow* window) {
  const auto start = std::chrono::steady_clock::now();
  take();
  if (window) window->polish();
  state.SetIterationTime(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void BM_QueueShuffleTaken(benchmark::State& state) {
  const auto o = two_orders();
  TrackFlags flags;
  TrackListModel model(&flags);
  model.set_queue(o.plain);
  std::optional<ListWindow> window;
  if (state.range(0) != 0) window.emplace(&model);
  std::size_t resets = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    take_timed(
        state, [&] { model.set_queue(flip ? o.shuffled : o.plain); }, window ? &*window : nullptr);
  }
  if (resets != 0) state.SkipWithError("the list model reset on a shuffle");
}
BENCHMARK(BM_QueueShuffleTaken)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_QueueShuffleReset(benchmark::State& state) {
  const auto o = two_orders();
  ResetModel model;
  model.set(o.plain_list);
  std::optional<ListWindow> window;
  if (state.range(0) != 0) window.emplace(&model);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    take_timed(
        state, [&] { model.set(flip ? o.shuffled_list : o.plain_list); },
        window ? &*window : nullptr);
  }
}
BENCHMARK(BM_QueueShuffleReset)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The row keys of a 10,000-track list, made on the publishing thread.
void BM_RowKeys(benchmark::State& state) {
  auto [base, grown] = two_lists();
  for (auto _ : state) benchmark::DoNotOptimize(row_keys(base));
}
BENCHMARK(BM_RowKeys)->Unit(benchmark::kMicrosecond);

// Like toggles with 10,000 likes listed, against the stand-in (the writes
// go out in the background; what is timed is the local change reaching the row).
void BM_LikeToggle(benchmark::State& state) {
  bench::ServiceSession session{{"--likes", std::to_string(kTracks), "--hidden-per-mille", "0"}};
  TrackFlags flags;
  auto vm = session.core()->likes_view_model();
  LikesBridge likes(&flags, vm, nullptr);
  likes.refresh();
  QElapsedTimer waited;
  waited.start();
  while ((likes.loading() || likes.tracks()->count() == 0) && waited.elapsed() < 60'000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  const int rows = likes.tracks()->count();
  if (rows < kTracks / 2) {
    state.SkipWithError("the likes did not load");
    return;
  }
  ListWindow window(likes.tracks());
  std::size_t touched = 0;
  bool changed = false;
  QObject::connect(likes.tracks(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& first, const QModelIndex& last) {
                     touched += static_cast<std::size_t>(last.row() - first.row() + 1);
                     changed = true;
                   });
  int i = 0;
  for (auto _ : state) {
    const auto row = (i++ * 7919) % rows;  // spread over the list
    const auto data = likes.tracks()->get(row);
    const auto id = data.value("trackId").toULongLong();
    const bool liked = data.value("liked").toBool();
    changed = false;
    const auto start = std::chrono::steady_clock::now();
    likes.toggle(id, !liked, {});
    while (!changed) QCoreApplication::processEvents();
    const auto took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
  }
  state.counters["rows_touched_per_toggle"] =
      static_cast<double>(touched) / static_cast<double>(state.iterations());
  state.counters["rows_listed"] = rows;
}
BENCHMARK(BM_LikeToggle)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// The floor of any hand-off: an empty task posted to the main thread from
// a worker and run there.
void BM_MainThreadHandOff(benchmark::State& state) {
  QObject context;
  for (auto _ : state) {
    bool ran = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread([&] { post(&context, [&] { ran = true; }); }).join();
    while (!ran) QCoreApplication::processEvents();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_MainThreadHandOff)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  return tolvena::bench::run_with_ratios(
      argc, argv,
      {{"keyed delivery of a 10,000-track list with one new track, per reset delivery, on the "
        "main thread with a ListView catching up",
        "BM_KeyedDelivery/1/manual_time", "BM_ResetDelivery/1/manual_time", 0.01},
       {"the same, the list scrolled half way down", "BM_KeyedDelivery/2/manual_time",
        "BM_ResetDelivery/2/manual_time", 0.01},
       {"the same, models alone", "BM_KeyedDelivery/0/manual_time",
        "BM_ResetDelivery/0/manual_time"},
       {"a shuffled 10,000-track queue taken in by its list model (a layout change), per "
        "reset, on the main thread with a ListView catching up",
        "BM_QueueShuffleTaken/1/manual_time", "BM_QueueShuffleReset/1/manual_time"},
       {"the same, models alone", "BM_QueueShuffleTaken/0/manual_time",
        "BM_QueueShuffleReset/0/manual_time"},
       {"like toggle, dispatch to the row's dataChanged, per bare main-thread hand-off",
        "BM_LikeToggle/iterations:200/manual_time",
        "BM_MainThreadHandOff/iterations:200/manual_time"}});
}
