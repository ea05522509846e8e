// What the window's playlist editing stands on: the sidebar's rows (pending
// ones first, the person's own marked) and the playlists "Add to Playlist"
// offers, the title rules, finding a shown row again in the latest list,
// and which new playlists the window opens.

#include <QTest>

#include "library_bridge.hpp"
#include "links.hpp"
#include "playlist_edit_rows.hpp"
#include "playlist_opener.hpp"
#include "playlist_title.hpp"

using namespace tolvena;
using namespace tolvena::app;

namespace {

UserPlaylistInfo owned(std::uint64_t id, std::string title, std::uint64_t owner,
                       bool is_public = true) {
  UserPlaylistInfo p;
  p.id = id;
  p.title = std::move(title);
  p.ownerId = owner;
  p.isPublic = is_public;
  return p;
}

TrackInfo track(std::uint64_t id) {
  TrackInfo t;
  t.id = id;
  t.title = "track " + std::to_string(id);
  return t;
}

std::vector<TrackInfo> tracks(std::initializer_list<std::uint64_t> ids) {
  std::vector<TrackInfo> out;
  for (auto id : ids) out.push_back(track(id));
  return out;
}

LibraryState library(std::optional<std::uint64_t> me, std::vector<UserPlaylistInfo> user,
                     std::vector<PendingPlaylist> creating = {}) {
  LibraryState s;
  s.ownId = me;
  s.user = Shared<std::vector<UserPlaylistInfo>>(std::move(user));
  s.creating = Shared<std::vector<PendingPlaylist>>(std::move(creating));
  return s;
}

QStringList titles(const QVariantList& playlists) {
  QStringList out;
  for (const auto& p : playlists) out << p.toMap()[QStringLiteral("title")].toString();
  return out;
}

}  // namespace

class PlaylistEditsTest : public QObject {
  Q_OBJECT

 private slots:
  void add_to_playlist_offers_only_the_persons_own_data() {
    QTest::addColumn<std::optional<std::uint64_t>>("me");
    QTest::addColumn<QStringList>("offered");
    // Mix and Draft are 7's, Theirs is 8's, Unknown's owner was not said.
    QTest::newRow("signed in as 7")
        << std::optional<std::uint64_t>(7) << QStringList{"Mix", "Draft"};
    QTest::newRow("signed in as 8") << std::optional<std::uint64_t>(8) << QStringList{"Theirs"};
    // Before the library knows who is signed in, nothing is anyone's, even
    // a playlist whose owner is unknown (0).
    QTest::newRow("not known yet") << std::optional<std::uint64_t>() << QStringList{};
    QTest::newRow("id 0") << std::optional<std::uint64_t>(0) << QStringList{"Unknown"};
  }
  void add_to_playlist_offers_only_the_persons_own() {
    QFETCH(std::optional<std::uint64_t>, me);
    QFETCH(QStringList, offered);
    const auto s = library(me, {owned(1, "Mix", 7), owned(2, "Theirs", 8), owned(3, "Draft", 7),
                                owned(4, "Unknown", 0)});
    QCOMPARE(titles(own_playlists(s)), offered);
    for (const auto& p : own_playlists(s)) {
      QVERIFY(parse_playlist_key_id(p.toMap()[QStringLiteral("keyId")].toString()).has_value());
    }
  }

  void the_sidebar_lists_pending_playlists_before_the_users() {
    auto s = library(
        7, {owned(1, "Mix", 7, false), owned(2, "Theirs", 8)},
        {{.seq = 3, .title = "New one", .isPublic = false}, {.seq = 4, .title = "New one"}});
    s.system = Shared<std::vector<SystemPlaylistInfo>>(std::vector<SystemPlaylistInfo>{
        {.urn = "soundcloud:system-playlists:weekly", .title = "Weekly"}});
    const auto rows = library_rows(s);
    QCOMPARE(rows.size(), std::size_t{5});
    QStringList order;
    for (const auto& r : rows) order << r.title;
    QCOMPARE(order, (QStringList{"Weekly", "New one", "New one", "Mix", "Theirs"}));
    // Two pending rows of one title are two rows; neither opens anything.
    QVERIFY(rows[1].key_id != rows[2].key_id);
    for (std::size_t i : {1, 2}) {
      QVERIFY(rows[i].pending && rows[i].own);
      QVERIFY(!parse_playlist_key_id(rows[i].key_id));
    }
    QVERIFY(!rows[1].is_public);
    QVERIFY(rows[2].is_public);
    // Only the person's own playlists take edits and dropped tracks.
    QVERIFY(!rows[0].own && rows[0].system);
    QVERIFY(rows[3].own && !rows[3].pending && !rows[3].is_public);
    QVERIFY(!rows[4].own);
  }

  void a_title_needs_a_visible_character_and_at_most_100_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");  // empty: refused
    QTest::newRow("plain") << "Mix"
                           << "Mix";
    QTest::newRow("blanks around") << "  Mix \t"
                                   << "Mix";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only blanks") << " \t\n "
                                 << "";
    QTest::newRow("100") << QString(100, u'a') << QString(100, u'a');
    QTest::newRow("101") << QString(101, u'a') << "";
    QTest::newRow("100 after trimming") << "  " + QString(100, u'a') + "  " << QString(100, u'a');
    // Characters as a person counts them: an emoji is one, not two.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5");
    QTest::newRow("100 emoji") << emoji.repeated(100) << emoji.repeated(100);
    QTest::newRow("101 emoji") << emoji.repeated(101) << "";
  }
  void a_title_needs_a_visible_character_and_at_most_100() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    const auto title = playlist_title(typed);
    if (sent.isEmpty()) {
      QVERIFY(!title);
      QVERIFY(!title.error().what().empty());
    } else {
      QVERIFY(title);
      QCOMPARE(*title, sent);
    }
  }

  void a_shown_row_is_found_again_in_the_latest_list_data() {
    QTest::addColumn<std::vector<TrackInfo>>("shown");
    QTest::addColumn<int>("row");
    QTest::addColumn<quint64>("trackId");
    QTest::addColumn<std::vector<TrackInfo>>("latest");
    QTest::addColumn<int>("found");  // -1: nowhere
    QTest::newRow("unchanged") << tracks({1, 2, 3}) << 1 << quint64{2} << tracks({1, 2, 3}) << 1;
    // A second Alt+Down before the first move is shown.
    QTest::newRow("moved since") << tracks({1, 2, 3}) << 0 << quint64{1} << tracks({2, 1, 3}) << 1;
    // The second of a track listed twice is still the second.
    QTest::newRow("listed twice") << tracks({5, 1, 5}) << 2 << quint64{5} << tracks({1, 5, 5}) << 2;
    QTest::newRow("first of two") << tracks({5, 1, 5}) << 0 << quint64{5} << tracks({1, 5, 5}) << 1;
    // Removed since: a second Delete on a row already gone does nothing.
    QTest::newRow("removed since") << tracks({1, 2}) << 0 << quint64{1} << tracks({2}) << -1;
    QTest::newRow("second of two, one gone")
        << tracks({5, 5}) << 1 << quint64{5} << tracks({5}) << -1;
    // The row does not hold the track named: the window's row is stale.
    QTest::newRow("wrong track") << tracks({1, 2}) << 0 << quint64{2} << tracks({1, 2}) << -1;
    QTest::newRow("past the end") << tracks({1, 2}) << 2 << quint64{2} << tracks({1, 2}) << -1;
  }
  void a_shown_row_is_found_again_in_the_latest_list() {
    QFETCH(std::vector<TrackInfo>, shown);
    QFETCH(int, row);
    QFETCH(quint64, trackId);
    QFETCH(std::vector<TrackInfo>, latest);
    QFETCH(int, found);
    const auto at = latest_row(shown, static_cast<std::size_t>(row), trackId, latest);
    QCOMPARE(at ? static_cast<int>(*at) : -1, found);
  }

  void the_window_opens_playlists_made_from_the_sidebar_only() {
    PlaylistOpener opener;
    // Asked from the sidebar, and for a row's track, at once.
    opener.asked("Mix", true);
    opener.asked("Road", false);
    auto s = library(7, {}, {{.seq = 1, .title = "Mix"}, {.seq = 2, .title = "Road"}});
    QCOMPARE(opener.stored(s), std::nullopt);
    // The row's playlist is made first: the window stays.
    s = library(7, {owned(20, "Road", 7)}, {{.seq = 1, .title = "Mix"}});
    s.created = {.seq = 1, .id = 20};
    QCOMPARE(opener.stored(s), std::nullopt);
    // Made, but listed a state later: opened then, once.
    s.created = {.seq = 2, .id = 21};
    s.creating = {};
    QCOMPARE(opener.stored(s), std::nullopt);
    s.user = Shared<std::vector<UserPlaylistInfo>>(
        std::vector<UserPlaylistInfo>{owned(21, "Mix", 7), owned(20, "Road", 7)});
    QCOMPARE(opener.stored(s), std::optional<std::uint64_t>(21));
    QCOMPARE(opener.stored(s), std::nullopt);
  }

  void a_refused_create_is_forgotten_and_opens_nothing_later() {
    PlaylistOpener opener;
    opener.asked("Mix", true);
    // A state published before the ask reached the library: kept.
    QCOMPARE(opener.stored(library(7, {})), std::nullopt);
    QCOMPARE(opener.stored(library(7, {}, {{.seq = 1, .title = "Mix"}})), std::nullopt);
    // Refused: the pending row goes, no playlist comes.
    QCOMPARE(opener.stored(library(7, {})), std::nullopt);
    // A "Mix" made later from a row's menu does not open.
    opener.asked("Mix", false);
    QCOMPARE(opener.stored(library(7, {}, {{.seq = 2, .title = "Mix"}})), std::nullopt);
    auto s = library(7, {owned(30, "Mix", 7)});
    s.created = {.seq = 1, .id = 30};
    QCOMPARE(opener.stored(s), std::nullopt);
  }
};

QTEST_GUILESS_MAIN(PlaylistEditsTest)
#include "playlist_edits_test.moc"
