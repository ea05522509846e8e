// The keyed track list: refreshes arrive as the rows inserted, removed, moved
// and changed, flags touch only their rows, and nothing at all happens when
// nothing changed. A list that grows asks for its next page as its view
// reaches the end, once per page.

#include "track_list_model.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <random>
#include <string>

#include "paging_bridge.hpp"
#include "track_diff.hpp"

using namespace tolvena;
using namespace tolvena::app;

Q_DECLARE_METATYPE(std::vector<std::uint64_t>)
Q_DECLARE_METATYPE(std::vector<tolvena::app::Edit>)

namespace {

TrackInfo track(std::uint64_t id, std::string title = {}) {
  TrackInfo t;
  t.id = id;
  t.title = title.empty() ? "track " + std::to_string(id) : title;
  t.artist = "artist";
  t.durationMs = 1000 * id;
  t.durationHuman = duration_human(t.durationMs);
  return t;
}

TrackList tracks(std::initializer_list<std::uint64_t> ids) {
  std::vector<TrackInfo> out;
  for (auto id : ids) out.push_back(track(id));
  return out;
}

// Shows `list` in `model`, rows keyed by their ids, as the bridges do.
void show(TrackListModel& model, const TrackList& list) {
  model.set_tracks(list, row_keys(list));
}

// Tracks first..last.
TrackList range(std::uint64_t first, std::uint64_t last) {
  std::vector<TrackInfo> out;
  for (auto id = first; id <= last; ++id) out.push_back(track(id));
  return out;
}

// A list that grows, as its bridge makes it, with the view model's next-page
// commands counted.
struct PagedList {
  int asks = 0;
  TrackFlags flags;
  PagingBridge paging{[this] { ++asks; }, nullptr};
  TrackListModel model{&flags, nullptr, &paging};

  // A state of the view model, stored as the bridge stores it: rows first.
  void publish(const TrackList& rows, std::optional<std::string> next, bool loading = false,
               std::optional<std::string> error = {}, bool list_loading = false) {
    show(model, rows);
    paging.store(MorePages{std::move(next), loading, std::move(error)}, list_loading);
  }
  // What a view does as it makes the list's last row afresh: binds it to the
  // row's data, then asks.
  void view_at_end() {
    model.data(model.index(model.count() - 1), TrackListModel::TitleRole);
    if (model.canFetchMore({})) model.fetchMore({});
  }
};

std::vector<std::uint64_t> ids_in(const TrackListModel& model) {
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < model.rowCount(); ++i) {
    ids.push_back(model.data(model.index(i), TrackListModel::IdRole).toULongLong());
  }
  return ids;
}

// Every structural signal a model emits, counted.
struct Spies {
  explicit Spies(QAbstractItemModel* m)
      : inserted(m, &QAbstractItemModel::rowsInserted),
        removed(m, &QAbstractItemModel::rowsRemoved),
        moved(m, &QAbstractItemModel::rowsMoved),
        changed(m, &QAbstractItemModel::dataChanged),
        reset(m, &QAbstractItemModel::modelReset) {}
  QSignalSpy inserted, removed, moved, changed, reset;
  qsizetype total() const {
    return inserted.count() + removed.count() + moved.count() + changed.count() + reset.count();
  }
};

}  // namespace

class TrackListModelTest : public QObject {
  Q_OBJECT

 private slots:
  // The queue's rows are its entries: each edit arrives as that edit, a
  // shuffle as one layout change whose persistent indexes follow their rows,
  // and the playing row and the headings follow the current entry.
  void queue_edits_arrive_as_edits_and_a_shuffle_as_a_layout_change() {
    TrackFlags flags;
    TrackListModel model(&flags);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const TrackList entries = tracks({10, 20, 30, 40, 50, 10});  // a track queued twice
    auto view = [&](std::vector<std::uint32_t> order, std::uint32_t current) {
      const auto n = static_cast<std::uint32_t>(order.size());
      return QueueView{entries, EntryKeys(std::move(order)), current, n};
    };
    model.set_queue(view({0, 1, 2, 3, 4, 5}, 0));
    QCOMPARE(ids_in(model), (std::vector<std::uint64_t>{10, 20, 30, 40, 50, 10}));
    QCOMPARE(model.data(model.index(0), TrackListModel::PlayingRole).toBool(), true);
    // The same track queued again is not the one playing.
    QCOMPARE(model.data(model.index(5), TrackListModel::PlayingRole).toBool(), false);
    QCOMPARE(model.data(model.index(1), TrackListModel::SectionRole).toString(),
             QStringLiteral("Next up"));

    Spies spies(&model);
    model.set_queue(view({0, 4, 1, 2, 3, 5}, 0));  // one row moved up
    QCOMPARE(spies.moved.count(), 1);
    QCOMPARE(spies.reset.count(), 0);
    QCOMPARE(spies.inserted.count() + spies.removed.count(), 0);
    model.set_queue(view({0, 4, 1, 3, 5}, 0));  // one taken out
    QCOMPARE(spies.removed.count(), 1);
    QCOMPARE(spies.reset.count(), 0);
    QCOMPARE(ids_in(model), (std::vector<std::uint64_t>{10, 50, 20, 40, 10}));

    const QPersistentModelIndex forty(model.index(3));
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    model.set_queue(view({0, 3, 5, 1, 4}, 0));  // shuffled
    QCOMPARE(layout.count(), 1);
    QCOMPARE(spies.reset.count(), 0);
    QCOMPARE(forty.row(), 1);
    QCOMPARE(model.data(forty, TrackListModel::IdRole).toULongLong(), 40u);
    QCOMPARE(model.data(model.index(2), TrackListModel::EntryKeyRole).toULongLong(), 5u);

    model.set_queue(view({0, 3, 5, 1, 4}, 2));  // another entry plays
    QCOMPARE(model.data(model.index(2), TrackListModel::PlayingRole).toBool(), true);
    QCOMPARE(model.data(model.index(0), TrackListModel::SectionRole).toString(),
             QStringLiteral("Earlier"));
    QCOMPARE(model.data(model.index(2), TrackListModel::SectionRole).toString(),
             QStringLiteral("Now playing"));
  }

  // Random edits of random lists: the script always reproduces the target,
  // and the model ends up showing exactly the new list, with the tester
  // checking every signal on the way.
  void random_refreshes_end_in_the_new_list() {
    std::mt19937 rng(7);
    TrackFlags flags;
    TrackListModel model(&flags);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::vector<std::uint64_t> ids;
    for (int round = 0; round < 300; ++round) {
      auto next = ids;
      const int edits = std::uniform_int_distribution(0, 6)(rng);
      for (int e = 0; e < edits; ++e) {
        const auto kind = std::uniform_int_distribution(0, 2)(rng);
        if (kind == 0 || next.empty()) {  // insert, sometimes a repeated id
          const auto pos = std::uniform_int_distribution<std::size_t>(0, next.size())(rng);
          next.insert(next.begin() + static_cast<long>(pos),
                      std::uniform_int_distribution<std::uint64_t>(1, 40)(rng));
        } else if (kind == 1) {
          const auto pos = std::uniform_int_distribution<std::size_t>(0, next.size() - 1)(rng);
          next.erase(next.begin() + static_cast<long>(pos));
        } else {
          std::swap(next[std::uniform_int_distribution<std::size_t>(0, next.size() - 1)(rng)],
                    next[std::uniform_int_distribution<std::size_t>(0, next.size() - 1)(rng)]);
        }
      }
      std::vector<TrackInfo> list;
      for (auto id : next) list.push_back(track(id));
      show(model, list);
      QCOMPARE(ids_in(model), next);
      ids = next;
    }
  }

  void diff_scripts_are_minimal_for_the_usual_refreshes_data() {
    QTest::addColumn<std::vector<std::uint64_t>>("from");
    QTest::addColumn<std::vector<std::uint64_t>>("to");
    QTest::addColumn<std::vector<Edit>>("script");
    using K = Edit::Kind;
    QTest::newRow("new track on top")
        << std::vector<std::uint64_t>{1, 2, 3} << std::vector<std::uint64_t>{9, 1, 2, 3}
        << std::vector<Edit>{{K::insert, 1}, {K::keep, 3}};
    QTest::newRow("one removed inside")
        << std::vector<std::uint64_t>{1, 2, 3, 4} << std::vector<std::uint64_t>{1, 2, 4}
        << std::vector<Edit>{{K::keep, 2}, {K::remove, 1}, {K::keep, 1}};
    QTest::newRow("page appended")
        << std::vector<std::uint64_t>{1, 2} << std::vector<std::uint64_t>{1, 2, 3, 4}
        << std::vector<Edit>{{K::keep, 2}, {K::insert, 2}};
    QTest::newRow("duplicate ids")
        << std::vector<std::uint64_t>{5, 5, 6} << std::vector<std::uint64_t>{5, 6, 5, 6}
        << std::vector<Edit>{{K::keep, 1}, {K::insert, 1}, {K::keep, 2}};
  }
  void diff_scripts_are_minimal_for_the_usual_refreshes() {
    QFETCH(std::vector<std::uint64_t>, from);
    QFETCH(std::vector<std::uint64_t>, to);
    QFETCH(std::vector<Edit>, script);
    auto got = diff_ids(from, to, 100);
    QVERIFY(got.has_value());
    QCOMPARE(*got, script);
  }

  void a_diff_over_budget_gives_up() {
    std::vector<std::uint64_t> from, to;
    for (std::uint64_t i = 0; i < 50; ++i) {
      from.push_back(i);
      to.push_back(100 + i);
    }
    QVERIFY(!diff_ids(from, to, 20).has_value());
    QVERIFY(diff_ids(from, to, 100).has_value());
  }

  void one_new_track_on_top_is_one_insertion() {
    TrackFlags flags;
    TrackListModel model(&flags);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    show(model, tracks({1, 2, 3}));
    Spies spies(&model);
    show(model, tracks({9, 1, 2, 3}));
    QCOMPARE(spies.inserted.count(), 1);
    QCOMPARE(spies.inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(spies.inserted.at(0).at(2).toInt(), 0);
    QCOMPARE(spies.total(), 1);
  }

  void an_unchanged_list_emits_nothing() {
    TrackFlags flags;
    TrackListModel model(&flags);
    const TrackList list = tracks({1, 2, 3});
    show(model, list);
    Spies spies(&model);
    show(model, list);               // the same shared list
    show(model, tracks({1, 2, 3}));  // an equal copy
    QCOMPARE(spies.total(), 0);
  }

  void a_changed_title_is_one_data_change() {
    TrackFlags flags;
    TrackListModel model(&flags);
    show(model, tracks({1, 2, 3}));
    Spies spies(&model);
    show(model, std::vector<TrackInfo>{track(1), track(2, "renamed"), track(3)});
    QCOMPARE(spies.total(), 1);
    QCOMPARE(spies.changed.count(), 1);
    QCOMPARE(spies.changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(model.data(model.index(1), TrackListModel::TitleRole).toString(), "renamed");
  }

  void a_moved_track_is_one_move() {
    TrackFlags flags;
    TrackListModel model(&flags);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    show(model, tracks({1, 2, 3, 4, 5}));
    Spies spies(&model);
    show(model, tracks({2, 3, 4, 1, 5}));
    QCOMPARE(spies.moved.count(), 1);
    QCOMPARE(spies.total(), 1);
    QCOMPARE(ids_in(model), (std::vector<std::uint64_t>{2, 3, 4, 1, 5}));
    show(model, tracks({5, 2, 3, 4, 1}));
    QCOMPARE(spies.moved.count(), 2);
    QCOMPARE(ids_in(model), (std::vector<std::uint64_t>{5, 2, 3, 4, 1}));
  }

  void a_list_with_nothing_in_common_is_a_reset() {
    TrackFlags flags;
    TrackListModel model(&flags);
    show(model, tracks({1, 2}));
    Spies spies(&model);
    show(model, tracks({3, 4, 5}));
    QCOMPARE(spies.reset.count(), 1);
    QCOMPARE(spies.total(), 1);
  }

  void a_like_toggle_touches_one_row_in_every_list() {
    TrackFlags flags;
    TrackListModel stream(&flags), likes(&flags);
    show(stream, tracks({1, 2, 3, 4}));
    show(likes, tracks({4, 5}));
    flags.set_liked(IdSet(std::vector<std::uint64_t>{4, 5}));
    Spies stream_spies(&stream), likes_spies(&likes);
    flags.set_liked(IdSet(std::vector<std::uint64_t>{4, 5, 2}));
    QCOMPARE(stream_spies.total(), 1);
    QCOMPARE(stream_spies.changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(stream_spies.changed.at(0).at(2).value<QList<int>>(),
             QList<int>{TrackListModel::LikedRole});
    QCOMPARE(likes_spies.total(), 0);  // track 2 is not listed there
    QVERIFY(stream.data(stream.index(1), TrackListModel::LikedRole).toBool());
  }

  // Whatever the old and new id lists look like (toggles that keep the order,
  // reorders, repeated ids, wholesale changes), the ids reported as changed
  // are exactly those whose membership changed.
  void flag_changes_name_exactly_the_tracks_that_changed_data() {
    QTest::addColumn<std::vector<std::uint64_t>>("before");
    QTest::addColumn<std::vector<std::uint64_t>>("after");
    QTest::addColumn<std::vector<std::uint64_t>>("touched");
    using V = std::vector<std::uint64_t>;
    QTest::newRow("like appended") << V{1, 2, 3} << V{1, 2, 3, 4} << V{4};
    QTest::newRow("unlike inside") << V{1, 2, 3} << V{1, 3} << V{2};
    QTest::newRow("reordered only") << V{1, 2, 3} << V{3, 1, 2} << V{};
    QTest::newRow("repeated id loses one copy") << V{1, 2, 1} << V{1, 2} << V{};
    QTest::newRow("repeated id loses both") << V{5, 1, 2, 1} << V{5, 2} << V{1};
    std::vector<std::uint64_t> many(100), most(100);
    for (std::uint64_t i = 0; i < 100; ++i) {
      many[i] = i;
      most[i] = i + 50;
    }
    V swapped;
    for (std::uint64_t i = 100; i < 150; ++i) swapped.push_back(i);
    for (std::uint64_t i = 0; i < 50; ++i) swapped.push_back(i);
    QTest::newRow("wholesale") << many << most << swapped;
  }
  void flag_changes_name_exactly_the_tracks_that_changed() {
    QFETCH(std::vector<std::uint64_t>, before);
    QFETCH(std::vector<std::uint64_t>, after);
    QFETCH(std::vector<std::uint64_t>, touched);
    TrackFlags flags;
    flags.set_liked(IdSet(before));
    QSignalSpy spy(&flags, &TrackFlags::changed);
    flags.set_liked(IdSet(after));
    std::vector<std::uint64_t> got;
    if (!spy.isEmpty()) {
      for (auto id : spy.at(0).at(1).value<QList<quint64>>()) got.push_back(id);
    }
    std::sort(got.begin(), got.end());
    std::sort(touched.begin(), touched.end());
    QCOMPARE(got, touched);
    for (auto id : after) QVERIFY(flags.liked(id));
    for (auto id : before) {
      if (std::find(after.begin(), after.end(), id) == after.end()) QVERIFY(!flags.liked(id));
    }
  }

  // A view at the end asks once per page: not again before the view model
  // has answered, nor while the page is on its way, and again once its rows
  // arrived and the view reached the new end. After the last page, nothing.
  void a_view_at_the_end_asks_once_per_page() {
    PagedList list;
    list.publish(range(1, 50), "/stream?offset=50");
    QCOMPARE(list.asks, 0);
    list.view_at_end();
    QCOMPARE(list.asks, 1);
    list.view_at_end();  // not answered yet
    list.publish(range(1, 50), "/stream?offset=50", true);
    list.view_at_end();
    list.publish(range(1, 50), "/stream?offset=50", true);  // a like elsewhere, say
    QCOMPARE(list.asks, 1);
    QVERIFY(!list.model.canFetchMore({}));

    list.publish(range(1, 100), "/stream?offset=100");
    QCOMPARE(list.asks, 1);  // the view is not at the new end yet
    list.view_at_end();
    QCOMPARE(list.asks, 2);

    list.publish(range(1, 100), "/stream?offset=100", true);
    list.publish(range(1, 120), std::nullopt);
    QVERIFY(!list.model.canFetchMore({}));
    list.view_at_end();
    QCOMPARE(list.asks, 2);
    QVERIFY(!list.paging.hasMore());
  }

  // A failed page waits for the person: the view reaching the end asks
  // nothing until "Try again", which asks once however often it is pressed.
  // A page that brings no rows leaves the view at the end, so the next one
  // is asked for at once.
  void a_failed_page_waits_for_retry_and_an_empty_page_asks_on() {
    PagedList list;
    list.publish(range(1, 50), "/p2");
    list.view_at_end();
    list.publish(range(1, 50), "/p2", true);
    list.publish(range(1, 50), "/p2", false, "network timed out");
    QCOMPARE(list.paging.error(), QStringLiteral("network timed out"));
    QVERIFY(!list.model.canFetchMore({}));
    list.view_at_end();
    QCOMPARE(list.asks, 1);

    list.paging.retry();
    list.paging.retry();
    QCOMPARE(list.asks, 2);
    list.publish(range(1, 50), "/p2", true);
    list.publish(range(1, 50), "/p3");  // nothing the list shows
    QCOMPARE(list.asks, 3);
    list.publish(range(1, 50), "/p3", true);
    list.publish(range(1, 80), "/p4");
    QCOMPARE(list.asks, 3);
  }

  // A refresh drops the pages after the first. An ask it overtook (the view
  // model refused it) or one made while it runs goes once the new list is in,
  // even when that list is the same as before.
  void an_ask_a_refresh_overtook_goes_once_the_list_is_in() {
    PagedList list;
    list.publish(range(1, 50), "/p2");
    list.view_at_end();
    QCOMPARE(list.asks, 1);
    list.publish(range(1, 50), "/p2", false, {}, true);
    list.view_at_end();
    QCOMPARE(list.asks, 1);
    list.publish(range(1, 50), "/p2");
    QCOMPARE(list.asks, 2);
  }

  // A view asks for more as it is made, wherever it stands, for models that
  // load their first rows lazily; a list comes with its first page, so only a
  // view that showed the last row asks for the next, also one that bound it
  // from its pool of reused rows without asking.
  void only_a_view_that_showed_the_last_row_asks() {
    PagedList list;
    list.publish(range(1, 50), "/p2");
    QVERIFY(!list.model.canFetchMore({}));
    list.model.data(list.model.index(10), TrackListModel::TitleRole);
    QVERIFY(!list.model.canFetchMore({}));
    list.model.data(list.model.index(49), TrackListModel::TitleRole);
    QCOMPARE(list.asks, 0);  // not while the view builds the row
    QTRY_COMPARE(list.asks, 1);
  }

  // A view asks again on a reset; the new list comes with its first page,
  // and its last row is another one, not shown yet.
  void a_new_list_asks_nothing_on_its_reset() {
    PagedList list;
    list.publish(range(1, 50), "/p2");
    QObject::connect(&list.model, &QAbstractItemModel::modelReset, [&] {
      if (list.model.canFetchMore({})) list.model.fetchMore({});
    });
    list.model.data(list.model.index(49), TrackListModel::TitleRole);
    list.publish(range(101, 150), "/q2");  // nothing in common: a reset
    QTest::qWait(20);
    QCOMPARE(list.asks, 0);
    list.view_at_end();
    QCOMPARE(list.asks, 1);
  }

  void the_playing_track_moves_between_two_rows() {
    TrackFlags flags;
    TrackListModel model(&flags);
    show(model, tracks({1, 2, 3}));
    flags.set_playing(1);
    Spies spies(&model);
    flags.set_playing(3);
    QCOMPARE(spies.changed.count(), 2);
    QVERIFY(!model.data(model.index(0), TrackListModel::PlayingRole).toBool());
    QVERIFY(model.data(model.index(2), TrackListModel::PlayingRole).toBool());
    flags.set_playing(3);
    QCOMPARE(spies.changed.count(), 2);
  }
};

QTEST_MAIN(TrackListModelTest)
#include "track_list_model_test.moc"
