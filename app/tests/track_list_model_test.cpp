// The keyed track list: refreshes arrive as the rows inserted, removed, moved
// and changed, flags touch only their rows, and nothing at all happens when
// nothing changed.

#include "track_list_model.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <random>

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
      model.set_tracks(list);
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
    model.set_tracks(tracks({1, 2, 3}));
    Spies spies(&model);
    model.set_tracks(tracks({9, 1, 2, 3}));
    QCOMPARE(spies.inserted.count(), 1);
    QCOMPARE(spies.inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(spies.inserted.at(0).at(2).toInt(), 0);
    QCOMPARE(spies.total(), 1);
  }

  void an_unchanged_list_emits_nothing() {
    TrackFlags flags;
    TrackListModel model(&flags);
    const TrackList list = tracks({1, 2, 3});
    model.set_tracks(list);
    Spies spies(&model);
    model.set_tracks(list);               // the same shared list
    model.set_tracks(tracks({1, 2, 3}));  // an equal copy
    QCOMPARE(spies.total(), 0);
  }

  void a_changed_title_is_one_data_change() {
    TrackFlags flags;
    TrackListModel model(&flags);
    model.set_tracks(tracks({1, 2, 3}));
    Spies spies(&model);
    model.set_tracks(std::vector<TrackInfo>{track(1), track(2, "renamed"), track(3)});
    QCOMPARE(spies.total(), 1);
    QCOMPARE(spies.changed.count(), 1);
    QCOMPARE(spies.changed.at(0).at(0).toModelIndex().row(), 1);
    QCOMPARE(model.data(model.index(1), TrackListModel::TitleRole).toString(), "renamed");
  }

  void a_moved_track_is_one_move() {
    TrackFlags flags;
    TrackListModel model(&flags);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.set_tracks(tracks({1, 2, 3, 4, 5}));
    Spies spies(&model);
    model.set_tracks(tracks({2, 3, 4, 1, 5}));
    QCOMPARE(spies.moved.count(), 1);
    QCOMPARE(spies.total(), 1);
    QCOMPARE(ids_in(model), (std::vector<std::uint64_t>{2, 3, 4, 1, 5}));
    model.set_tracks(tracks({5, 2, 3, 4, 1}));
    QCOMPARE(spies.moved.count(), 2);
    QCOMPARE(ids_in(model), (std::vector<std::uint64_t>{5, 2, 3, 4, 1}));
  }

  void a_list_with_nothing_in_common_is_a_reset() {
    TrackFlags flags;
    TrackListModel model(&flags);
    model.set_tracks(tracks({1, 2}));
    Spies spies(&model);
    model.set_tracks(tracks({3, 4, 5}));
    QCOMPARE(spies.reset.count(), 1);
    QCOMPARE(spies.total(), 1);
  }

  void a_like_toggle_touches_one_row_in_every_list() {
    TrackFlags flags;
    TrackListModel stream(&flags), likes(&flags);
    stream.set_tracks(tracks({1, 2, 3, 4}));
    likes.set_tracks(tracks({4, 5}));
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

  void the_playing_track_moves_between_two_rows() {
    TrackFlags flags;
    TrackListModel model(&flags);
    model.set_tracks(tracks({1, 2, 3}));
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
