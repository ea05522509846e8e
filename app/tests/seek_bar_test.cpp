// The seek bar's parts: where comments group, the waveform's picture, the
// current track's moments, the waveform item (drawn off the main thread, a
// position tick moves only the boundary, seeks by pointer, keys and a
// screen reader) and the comment markers (grouped off the main thread, the
// comment the playhead passes).

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include "comment_groups.hpp"
#include "comment_markers.hpp"
#include "current_moments.hpp"
#include "waveform_bar.hpp"
#include "waveform_image.hpp"

using namespace tolvena;
using namespace tolvena::app;

namespace {

TimedComment comment_at(std::uint64_t at_ms, std::string user = "ada", std::string body = "hi") {
  static std::uint64_t next_id = 1;
  return TimedComment{.id = next_id++,
                      .atMs = at_ms,
                      .body = std::move(body),
                      .userId = 7,
                      .username = std::move(user),
                      .avatarUrl = std::nullopt};
}

CommentList comments_at(std::initializer_list<std::uint64_t> moments) {
  CommentList list;
  for (auto ms : moments) list.push_back(comment_at(ms));
  return list;
}

// A waveform rising from silence to full: bar i of n is about i / n high.
Waveform ramp(std::size_t samples = 1800) {
  Waveform w;
  for (std::size_t i = 0; i < samples; ++i)
    w.levels.push_back(static_cast<std::uint8_t>(i * 255 / (samples - 1)));
  return w;
}

// The playback state of track `id` with the given moments, at `pos_ms`.
PlaybackState state_of(std::uint64_t id, TrackMoments moments, std::uint64_t pos_ms = 0) {
  PlaybackState s;
  s.player.current = TrackInfo{.id = id, .title = "t", .durationMs = 180'000};
  s.player.durMs = 180'000;
  s.player.posMs = pos_ms;
  s.moments = std::move(moments);
  return s;
}

using Groups = std::vector<std::vector<std::uint32_t>>;

Groups members_of(const std::vector<CommentGroup>& groups) {
  Groups out;
  for (const auto& g : groups) out.push_back(g.members);
  return out;
}

}  // namespace

class SeekBarTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Offscreen windows draw with the software scene graph, as the UI
    // tests' windows do.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qmlRegisterType<WaveformBar>("SeekBarTest", 1, 0, "WaveformBar");
  }

  void comments_group_where_their_markers_would_overlap_data() {
    QTest::addColumn<CommentList>("comments");
    QTest::addColumn<double>("width");
    QTest::addColumn<Groups>("groups");
    QTest::addColumn<std::vector<double>>("xs");
    // A 100 s track on 1000 px: 10 px a second; markers 20 px wide.
    QTest::newRow("spread") << comments_at({10'000, 50'000, 90'000}) << 1000.0
                            << Groups{{0}, {1}, {2}} << std::vector<double>{100, 500, 900};
    QTest::newRow("a cluster") << comments_at({30'000, 30'500, 31'900, 32'000, 60'000}) << 1000.0
                               << Groups{{0, 1, 2}, {3}, {4}} << std::vector<double>{300, 320, 600};
    QTest::newRow("at the very start and end stay inside")
        << comments_at({0, 100'000}) << 1000.0 << Groups{{0}, {1}} << std::vector<double>{10, 990};
    QTest::newRow("past the end is left out") << comments_at({20'000, 100'001, 250'000}) << 1000.0
                                              << Groups{{0}} << std::vector<double>{200};
    QTest::newRow("out of order is placed by moment")
        << comments_at({80'000, 10'000, 10'500}) << 1000.0 << Groups{{1, 2}, {0}}
        << std::vector<double>{100, 800};
    QTest::newRow("no width") << comments_at({10'000}) << 0.0 << Groups{} << std::vector<double>{};
    QTest::newRow("narrower than a marker")
        << comments_at({0, 50'000, 100'000}) << 10.0 << Groups{{0, 1, 2}} << std::vector<double>{5};
  }
  void comments_group_where_their_markers_would_overlap() {
    QFETCH(CommentList, comments);
    QFETCH(double, width);
    QFETCH(Groups, groups);
    QFETCH(std::vector<double>, xs);
    const auto got = group_comments(comments, 100'000, width, 20);
    QCOMPARE(members_of(got), groups);
    std::vector<double> got_xs;
    for (const auto& g : got) got_xs.push_back(g.x);
    QCOMPARE(got_xs, xs);
  }

  void a_thousand_comments_make_markers_that_never_overlap() {
    CommentList list;
    for (std::uint64_t i = 0; i < TrackMoments::kMaxComments; ++i)
      list.push_back(comment_at(i * 180'000 / 1000 + (i % 7) * 13));
    const auto groups = group_comments(list, 180'000, 640, 16);
    QVERIFY(!groups.empty());
    QVERIFY(groups.size() <= 640 / 16);
    std::size_t members = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      members += groups[i].members.size();
      if (i > 0) QVERIFY(groups[i].x - groups[i - 1].x >= 16);
    }
    QCOMPARE(members, list.size());
    QCOMPARE(group_comments(list, 0, 640, 16).size(), std::size_t{0});  // no length yet
  }

  void the_picture_has_bars_at_device_pixels_in_both_colours_data() {
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<int>("bars");
    // 300 px: bars of 2 and gaps of 1 (100), at twice the density 4 and 2.
    QTest::newRow("1x") << qreal(1) << 100;
    QTest::newRow("2x") << qreal(2) << 100;
    QTest::newRow("1.5x") << qreal(1.5) << 90;  // 450 px: bars of 3, gaps of 2
  }
  void the_picture_has_bars_at_device_pixels_in_both_colours() {
    QFETCH(qreal, dpr);
    QFETCH(int, bars);
    const QSize size(static_cast<int>(300 * dpr), static_cast<int>(20 * dpr));
    const BarSpacing spacing = BarSpacing::at(dpr);
    QCOMPARE(spacing.count(size.width()), bars);
    const QImage picture = render_waveform(ramp(), {size, dpr, Qt::red, Qt::blue});
    QCOMPARE(picture.size(), QSize(size.width(), 2 * size.height()));
    const int h = size.height();
    const int last = (bars - 1) * (spacing.bar_px + spacing.gap_px);
    // The loudest bar fills its column: played colour above, the rest below.
    QCOMPARE(picture.pixelColor(last, 0), QColor(Qt::red));
    QCOMPARE(picture.pixelColor(last + spacing.bar_px - 1, h - 1), QColor(Qt::red));
    QCOMPARE(picture.pixelColor(last, h), QColor(Qt::blue));
    QCOMPARE(picture.pixelColor(last, 2 * h - 1), QColor(Qt::blue));
    // The gap after a bar is empty; silence is still a line on the floor.
    QCOMPARE(picture.pixelColor(last - 1, h - 1).alpha(), 0);
    QCOMPARE(picture.pixelColor(0, h - 1), QColor(Qt::red));
    QCOMPARE(picture.pixelColor(0, h / 2).alpha(), 0);
    QVERIFY(render_waveform(Waveform{}, {size, dpr, Qt::red, Qt::blue}).isNull());
    QVERIFY(render_waveform(ramp(), {QSize(1, 20), dpr, Qt::red, Qt::blue}).isNull());
  }

  void moments_show_only_for_the_current_track_and_signal_only_when_replaced() {
    CurrentMoments moments;
    QSignalSpy waveform(&moments, &CurrentMoments::waveformChanged);
    QSignalSpy comments(&moments, &CurrentMoments::commentsChanged);
    const TrackMoments loaded{.trackId = 5, .waveform = ramp(), .comments = comments_at({1000})};

    // Still the previous track's while this one's load.
    moments.store(state_of(6, loaded));
    QVERIFY(!moments.hasWaveform());
    QCOMPARE(waveform.count() + comments.count(), 0);

    moments.store(state_of(5, loaded));
    QVERIFY(moments.hasWaveform());
    QCOMPARE(moments.commentCount(), 1);
    QVERIFY(moments.waveform().same(loaded.waveform));
    QCOMPARE(waveform.count(), 1);
    QCOMPARE(comments.count(), 1);

    // Position ticks carry the same values: nothing to tell.
    for (std::uint64_t pos = 250; pos <= 2000; pos += 250) moments.store(state_of(5, loaded, pos));
    QCOMPARE(waveform.count(), 1);
    QCOMPARE(comments.count(), 1);

    // An equal copy made anew is a new value: told once, then quiet.
    const TrackMoments again{.trackId = 5, .waveform = ramp(), .comments = loaded.comments};
    moments.store(state_of(5, again));
    moments.store(state_of(5, again, 100));
    QCOMPARE(waveform.count(), 2);
    QCOMPARE(comments.count(), 1);

    // Another track: the bar goes plain until that track's arrive.
    moments.store(state_of(9, again));
    QVERIFY(!moments.hasWaveform());
    QCOMPARE(moments.commentCount(), 0);
    QCOMPARE(waveform.count(), 3);
    QCOMPARE(comments.count(), 2);
  }

  void the_bars_are_drawn_off_the_main_thread_and_a_tick_moves_only_the_boundary() {
    CurrentMoments moments;
    QQuickWindow window;
    window.resize(400, 60);
    WaveformBar bar(window.contentItem());
    bar.setSize({300, 20});
    bar.setPlayedColor(Qt::red);
    bar.setRestColor(Qt::blue);
    bar.setDuration(100'000);
    bar.setMoments(&moments);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    moments.store(state_of(5, {.trackId = 5, .waveform = ramp()}));
    // The picture comes back through the event loop, never at once.
    QVERIFY(!bar.ready());
    QTRY_VERIFY(bar.ready());
    const qreal dpr = window.effectiveDevicePixelRatio();
    QCOMPARE(bar.barCount(), BarSpacing::at(dpr).count(static_cast<int>(std::lround(300 * dpr))));

    bar.setPosition(50'000);
    QImage frame = window.grabWindow();
    const int builds = bar.textureBuilds();
    QCOMPARE(builds, 1);
    // The loud end's bars, before and after the playhead.
    const auto at = [&](qreal x) {
      return frame.pixelColor(QPoint(static_cast<int>(x * dpr), static_cast<int>(19 * dpr)));
    };
    QCOMPARE(at(120), QColor(Qt::red));
    QCOMPARE(at(270), QColor(Qt::blue));

    for (double pos = 60'000; pos <= 95'000; pos += 5'000) {
      bar.setPosition(pos);
      frame = window.grabWindow();
    }
    QCOMPARE(bar.textureBuilds(), builds);
    QCOMPARE(at(270), QColor(Qt::red));  // the playhead passed it

    // A new width is a new picture, drawn once.
    bar.setWidth(200);
    QTRY_COMPARE(bar.barCount(),
                 BarSpacing::at(dpr).count(static_cast<int>(std::lround(200 * dpr))));
    window.grabWindow();
    window.grabWindow();
    QCOMPARE(bar.textureBuilds(), builds + 1);

    // No waveform: nothing drawn, and no stale bars of the last track.
    moments.store(state_of(6, {.trackId = 6}));
    QVERIFY(!bar.ready());
    frame = window.grabWindow();
    QVERIFY(at(120) != QColor(Qt::red));
  }

  void keys_step_and_jump_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("right") << int(Qt::Key_Right) << 60'000.0 << 65'000.0;
    QTest::newRow("left") << int(Qt::Key_Left) << 60'000.0 << 55'000.0;
    QTest::newRow("left at the start") << int(Qt::Key_Left) << 2'000.0 << 0.0;
    QTest::newRow("right at the end") << int(Qt::Key_Right) << 178'000.0 << 180'000.0;
    QTest::newRow("home") << int(Qt::Key_Home) << 60'000.0 << 0.0;
    QTest::newRow("end") << int(Qt::Key_End) << 60'000.0 << 175'000.0;
  }
  void keys_step_and_jump() {
    QFETCH(int, key);
    QFETCH(double, from);
    QFETCH(double, to);
    QQuickWindow window;
    WaveformBar bar(window.contentItem());
    bar.setSize({300, 20});
    bar.setDuration(180'000);
    bar.setPosition(from);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    bar.forceActiveFocus();
    QSignalSpy seeks(&bar, &WaveformBar::seekRequested);
    QTest::keyClick(&window, static_cast<Qt::Key>(key));
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.at(0).at(0).toDouble(), to);
    // Without a track there is nothing to seek in.
    bar.setDuration(0);
    QTest::keyClick(&window, static_cast<Qt::Key>(key));
    QCOMPARE(seeks.count(), 1);
  }

  void a_press_and_drag_seek_once_per_new_position() {
    QQuickWindow window;
    window.resize(400, 60);
    WaveformBar bar(window.contentItem());
    bar.setSize({400, 20});
    bar.setDuration(100'000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy seeks(&bar, &WaveformBar::seekRequested);
    QSignalSpy started(&bar, &WaveformBar::scrubStarted);
    QSignalSpy ended(&bar, &WaveformBar::scrubEnded);
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(100, 10));
    QCOMPARE(started.count(), 1);
    QVERIFY(bar.hasActiveFocus());
    QTest::mouseMove(&window, QPoint(300, 10));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(300, 10));
    QCOMPARE(ended.count(), 1);
    std::vector<double> got;
    for (const auto& s : seeks) got.push_back(s.at(0).toDouble());
    QCOMPARE(got, (std::vector<double>{25'000, 75'000}));
  }

  void a_screen_reader_reads_and_sets_it_as_a_slider() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import SeekBarTest
        WaveformBar {
            width: 300; height: 20
            duration: 225000; position: 62000
            Accessible.role: Accessible.Slider
            Accessible.name: "Position"
        })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto* bar = qobject_cast<WaveformBar*>(object.get());
    QQuickWindow window;
    bar->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy seeks(bar, &WaveformBar::seekRequested);
    connect(bar, &WaveformBar::seekRequested, bar, &WaveformBar::setPosition);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Slider);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Position"));
    QAccessibleValueInterface* value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toDouble(), 62'000.0);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), 225'000.0);
    QCOMPARE(value->minimumStepSize().toDouble(), 5'000.0);

    value->setCurrentValue(90'000.0);
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(value->currentValue().toDouble(), 90'000.0);
    value->setCurrentValue(1e12);  // kept within the track
    QCOMPARE(seeks.last().at(0).toDouble(), 225'000.0);

    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    bar->setPosition(90'000);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    QCOMPARE(seeks.last().at(0).toDouble(), 85'000.0);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    QCOMPARE(seeks.last().at(0).toDouble(), 90'000.0);
  }

  void a_long_list_groups_off_the_main_thread() {
    CurrentMoments moments;
    CommentMarkers markers;
    markers.setBarWidth(640);
    markers.setDuration(180'000);
    markers.setMarkerSize(16);
    markers.setMoments(&moments);
    CommentList list;
    for (std::uint64_t i = 0; i < TrackMoments::kMaxComments; ++i)
      list.push_back(comment_at(i * 180, "user" + std::to_string(i), "<b>x</b>"));
    QSignalSpy resets(&markers, &QAbstractItemModel::modelReset);
    moments.store(state_of(5, {.trackId = 5, .waveform = ramp(), .comments = list}));
    // Handed back through the event loop, never grouped on this thread.
    QCOMPARE(markers.count(), 0);
    QTRY_VERIFY(markers.count() > 0);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(markers.groups(), group_comments(list, 180'000, 640, 16));

    const QModelIndex first = markers.index(0, 0);
    const int n = markers.data(first, CommentMarkers::CommentCountRole).toInt();
    QVERIFY(n > 1);
    QCOMPARE(markers.data(first, CommentMarkers::AccessibleNameRole).toString(),
             QStringLiteral("%1 comments from 00:00:00, the first by user0").arg(n));
    const auto preview = markers.data(first, CommentMarkers::PreviewRole).toList();
    QCOMPARE(preview.size(), CommentMarkers::kPreviewed);
    QCOMPARE(preview[1].toMap()[QStringLiteral("username")].toString(), QStringLiteral("user1"));
    QCOMPARE(preview[1].toMap()[QStringLiteral("body")].toString(), QStringLiteral("<b>x</b>"));
    QCOMPARE(markers.data(first, CommentMarkers::MoreRole).toInt(), n - CommentMarkers::kPreviewed);

    // Ticks change nothing of the layout.
    markers.setPosition(1000);
    markers.setPosition(1250);
    QCOMPARE(resets.count(), 1);
  }

  void the_comment_the_playhead_passes_shows_for_a_while() {
    CurrentMoments moments;
    CommentMarkers markers;
    markers.setBarWidth(500);
    markers.setDuration(180'000);
    markers.setLiveMs(100);
    markers.setMoments(&moments);
    CommentList list{comment_at(10'000, "ada", "first"), comment_at(10'200, "bo", "second"),
                     comment_at(60'000, "cy", "later")};
    moments.store(state_of(5, {.trackId = 5, .waveform = ramp(), .comments = list}));
    QCOMPARE(markers.count(), 2);
    QCOMPARE(markers.data(markers.index(1, 0), CommentMarkers::AccessibleNameRole).toString(),
             QStringLiteral("Comment by cy at 00:01:00"));
    const auto live_user = [&] {
      return markers.live().value("username").toString();
    };

    // Paused: passing by a seek shows nothing.
    markers.setPosition(9'900);
    markers.setPosition(10'300);
    QVERIFY(markers.live().isEmpty());
    markers.setPlaying(true);
    markers.setPosition(9'900);  // a seek back
    markers.setPosition(10'150);
    QCOMPARE(live_user(), QStringLiteral("ada"));
    markers.setPosition(10'400);  // the latest passed wins
    QCOMPARE(live_user(), QStringLiteral("bo"));
    QCOMPARE(markers.live().value("body").toString(), QStringLiteral("second"));
    QTRY_VERIFY(markers.live().isEmpty());
    // A jump over a comment is a seek, not playing past it.
    markers.setPosition(59'000);
    markers.setPosition(61'000);
    QVERIFY(markers.live().isEmpty());
  }
};

QTEST_MAIN(SeekBarTest)
#include "seek_bar_test.moc"
