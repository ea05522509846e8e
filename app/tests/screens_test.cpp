// What the people, playlist and history screens stand on: the way back and
// forward through screens (and a deleted playlist leaving it), playlist key ids with a private
// playlist's secret, a description's text made safe with its addresses as links, and the keyed list
// of people and playlists applied by id.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "keyed_list_model.hpp"
#include "linked_text.hpp"
#include "links.hpp"
#include "navigation.hpp"
#include "paging_bridge.hpp"
#include "value_rows.hpp"

using namespace tolvena;
using namespace tolvena::app;

namespace {

constexpr int kStream = 0, kSearch = 1, kPlaylist = 4, kPerson = 5;

Screen section(int s) {
  return Screen{.section = s};
}
Screen person(std::uint64_t id) {
  return Screen{.section = kPerson, .person_id = id};
}
Screen playlist(const QString& key) {
  return Screen{.section = kPlaylist, .key_id = key};
}

UserInfo user(std::uint64_t id, std::string name, std::uint64_t followers = 10) {
  UserInfo u;
  u.id = id;
  u.username = std::move(name);
  u.followersCount = followers;
  return u;
}

UserList users(std::initializer_list<UserInfo> list) {
  return UserList(std::vector<UserInfo>(list));
}

// People shown in a keyed list, as the bridges show them.
struct People {
  int asks = 0;
  PagingBridge paging{[this] { ++asks; }, nullptr};
  KeyedListModel model{user_role_names(), nullptr, &paging};
  QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
  void show(const UserList& list) { model.set_rows(user_rows(list)); }
  QStringList names() const {
    QStringList out;
    for (int i = 0; i < model.count(); ++i)
      out << model.get(i)[QStringLiteral("username")].toString();
    return out;
  }
};

}  // namespace

class ScreensTest : public QObject {
  Q_OBJECT

 private slots:
  void back_and_forward_go_through_the_screens_in_order() {
    Navigation nav(section(kStream));
    QVERIFY(!nav.back());  // the first screen: nowhere to go
    QCOMPARE(nav.current(), section(kStream));
    QVERIFY(nav.open(person(7)));
    QVERIFY(nav.open(playlist("user:9")));
    QVERIFY(!nav.open(playlist("user:9")));  // already shown: no new step
    QVERIFY(nav.back());
    QCOMPARE(nav.current(), person(7));
    QVERIFY(nav.back());
    QCOMPARE(nav.current(), section(kStream));
    QVERIFY(!nav.back());
    QCOMPARE(nav.current(), section(kStream));
    QVERIFY(nav.forward());
    QCOMPARE(nav.current(), person(7));
    // A new screen drops what lay ahead.
    QVERIFY(nav.open(section(kSearch)));
    QVERIFY(!nav.can_go_forward());
    QVERIFY(!nav.forward());
    QVERIFY(nav.back());
    QCOMPARE(nav.current(), person(7));
    // Two people are two screens.
    QVERIFY(nav.open(person(8)));
    QVERIFY(nav.back());
    QCOMPARE(nav.current(), person(7));
  }

  void the_oldest_screens_go_first_past_the_limit() {
    Navigation nav(section(kStream));
    for (std::uint64_t id = 1; id <= Navigation::kMaxScreens + 5; ++id) nav.open(person(id));
    std::size_t steps = 0;
    while (nav.back()) ++steps;
    QCOMPARE(steps, Navigation::kMaxScreens - 1);
    QCOMPARE(nav.current(), person(6));
  }

  void a_deleted_playlist_leaves_the_way_back_and_forward() {
    const auto gone = [](const Screen& s) {
      return s == playlist("user:9");
    };
    {
      // Shown: the screen before it shows, and its visits are forgotten;
      // neighbours it kept apart become one step.
      Navigation nav(section(kStream));
      nav.open(person(7));
      nav.open(playlist("user:9"));
      nav.open(person(7));
      nav.open(playlist("user:9"));
      QVERIFY(nav.drop(gone, section(kStream)));
      QCOMPARE(nav.current(), person(7));
      QVERIFY(!nav.can_go_forward());
      QVERIFY(nav.back());
      QCOMPARE(nav.current(), section(kStream));
      QVERIFY(!nav.back());
    }
    {
      // Not shown: the current screen stays, Back and Forward skip it.
      Navigation nav(section(kStream));
      nav.open(playlist("user:9"));
      nav.open(person(7));
      nav.open(section(kSearch));
      QVERIFY(nav.back());
      QVERIFY(!nav.drop(gone, section(kStream)));
      QCOMPARE(nav.current(), person(7));
      QVERIFY(nav.back());
      QCOMPARE(nav.current(), section(kStream));
      QVERIFY(nav.forward());
      QVERIFY(nav.forward());
      QCOMPARE(nav.current(), section(kSearch));
    }
    {
      // Nothing kept before it: the fallback shows, once.
      Navigation nav(playlist("user:9"));
      nav.open(section(kStream));
      QVERIFY(nav.back());
      QVERIFY(nav.drop(gone, section(kStream)));
      QCOMPARE(nav.current(), section(kStream));
      QVERIFY(!nav.can_go_back());
      QVERIFY(!nav.can_go_forward());
    }
  }

  void playlist_key_ids_round_trip_and_refuse_what_they_never_hold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("user") << "user:42" << true;
    QTest::newRow("private") << "user:42:s-AbC_09" << true;
    QTest::newRow("system") << "system:soundcloud:system-playlists:weekly" << true;
    QTest::newRow("empty secret") << "user:42:" << false;
    QTest::newRow("secret with a query") << "user:42:s-1&x=2" << false;
    QTest::newRow("secret with a slash") << "user:42:s/1" << false;
    QTest::newRow("secret with a space") << "user:42:s 1" << false;
    QTest::newRow("sign") << "user:+42" << false;
    QTest::newRow("no digits") << "user:" << false;
    QTest::newRow("digits then letters") << "user:42x" << false;
    QTest::newRow("other") << "playlist:42" << false;
  }
  void playlist_key_ids_round_trip_and_refuse_what_they_never_hold() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto key = parse_playlist_key_id(text);
    QCOMPARE(key.has_value(), valid);
    if (key) QCOMPARE(playlist_key_id(*key), text);
  }

  void a_private_playlist_keeps_its_secret_in_its_key() {
    const auto key = parse_playlist_key_id("user:42:s-xyz");
    QVERIFY(key);
    const auto& user_key = std::get<playlist_key::user>(*key);
    QCOMPARE(user_key.id, std::uint64_t{42});
    QCOMPARE(user_key.secret, std::optional<std::string>("s-xyz"));
    UserPlaylistInfo info;
    info.id = 42;
    info.secretToken = "s-xyz";
    QCOMPARE(key_id_of(info), QStringLiteral("user:42:s-xyz"));
    info.secretToken.reset();
    QCOMPARE(key_id_of(info), QStringLiteral("user:42"));
  }

  void a_description_is_escaped_and_its_addresses_become_links_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("styled");
    QTest::newRow("markup stays text")
        << "<b>hi</b> & <a href=\"x\">y</a>"
        << "&lt;b&gt;hi&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;y&lt;/a&gt;";
    QTest::newRow("an address, the full stop outside")
        << "See https://example.org/a."
        << "See <a href=\"https://example.org/a\">https://example.org/a</a>.";
    QTest::newRow("in brackets, with a query")
        << "(http://x.io/p?a=1&b=2)"
        << "(<a href=\"http://x.io/p?a=1&amp;b=2\">http://x.io/p?a=1&amp;b=2</a>)";
    QTest::newRow("quotes end it") << "\"https://x.io/q\""
                                   << "&quot;<a href=\"https://x.io/q\">https://x.io/q</a>&quot;";
    QTest::newRow("no scheme of the web") << "javascript:alert(1) ftp://x.io"
                                          << "javascript:alert(1) ftp://x.io";
    QTest::newRow("a scheme alone") << "https:// and more"
                                    << "https:// and more";
    QTest::newRow("lines") << "one\ntwo https://a.b\nthree"
                           << "one<br>two <a href=\"https://a.b\">https://a.b</a><br>three";
  }
  void a_description_is_escaped_and_its_addresses_become_links() {
    QFETCH(QString, plain);
    QFETCH(QString, styled);
    QCOMPARE(linked_text(plain), styled);
  }

  void people_texts() {
    QCOMPARE(followers_text(1), QStringLiteral("1 follower"));
    QCOMPARE(followers_text(0), QStringLiteral("0 followers"));
    QCOMPARE(followers_text(1234567), QStringLiteral("1,234,567 followers"));
    QCOMPARE(location_text("Berlin", "DE"), QStringLiteral("Berlin, Germany"));
    QCOMPARE(location_text("", "FR"), QStringLiteral("France"));
    QCOMPARE(location_text("Oslo", ""), QStringLiteral("Oslo"));
    QCOMPARE(location_text("  ", "ZZ"), QStringLiteral("ZZ"));
    auto u = user(1, "dj");
    u.fullName = "dj";
    QCOMPARE(other_name(u), QString());
    u.fullName = "Dana Jones ";
    QCOMPARE(other_name(u), QStringLiteral("Dana Jones"));
  }

  void people_are_applied_by_id_without_a_reset() {
    People p;
    QSignalSpy resets(&p.model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&p.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&p.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&p.model, &QAbstractItemModel::dataChanged);
    const auto first = users({user(1, "a"), user(2, "b"), user(3, "c")});
    p.show(first);
    QCOMPARE(p.names(), (QStringList{"a", "b", "c"}));
    QCOMPARE(inserts.count(), 1);

    // A second page: rows appended at the end, the first rows untouched.
    p.show(users({user(1, "a"), user(2, "b"), user(3, "c"), user(4, "d"), user(5, "e")}));
    QCOMPARE(inserts.count(), 2);
    QCOMPARE(inserts.last().at(1).toInt(), 3);
    QCOMPARE(inserts.last().at(2).toInt(), 4);
    QCOMPARE(changes.count(), 0);

    // Someone followed goes first, someone unfollowed leaves, and one row
    // shows a new count: one insert, one remove, one change of that row.
    p.show(users({user(9, "new"), user(1, "a"), user(3, "c", 99), user(4, "d"), user(5, "e")}));
    QCOMPARE(p.names(), (QStringList{"new", "a", "c", "d", "e"}));
    QCOMPARE(inserts.count(), 3);
    QCOMPARE(removes.count(), 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.last().at(0).toModelIndex().row(), 2);
    QCOMPARE(p.model.get(2)[QStringLiteral("followersText")].toString(),
             QStringLiteral("99 followers"));

    // The same rows again: nothing at all.
    const int signals_before = inserts.count() + removes.count() + changes.count();
    p.show(users({user(9, "new"), user(1, "a"), user(3, "c", 99), user(4, "d"), user(5, "e")}));
    QCOMPARE(inserts.count() + removes.count() + changes.count(), signals_before);
    QCOMPARE(resets.count(), 0);
  }

  void a_list_of_people_asks_for_its_next_page_at_its_end_once() {
    People p;
    std::vector<UserInfo> list;
    for (std::uint64_t id = 1; id <= 30; ++id) list.push_back(user(id, "u" + std::to_string(id)));
    p.show(UserList(list));
    MorePages more;
    more.next = "/me/followings?offset=30";
    p.paging.store(more, false);
    // A view reads rows near the top: nothing is asked.
    p.model.data(p.model.index(3), Qt::UserRole + 2);
    QCoreApplication::processEvents();
    QCOMPARE(p.asks, 0);
    // It reads the last row: the next page, once.
    p.model.data(p.model.index(29), Qt::UserRole + 2);
    QCoreApplication::processEvents();
    p.model.data(p.model.index(29), Qt::UserRole + 2);
    QCoreApplication::processEvents();
    QCOMPARE(p.asks, 1);
    // The page arrives: the new end is where the next is asked for.
    for (std::uint64_t id = 31; id <= 40; ++id) list.push_back(user(id, "u" + std::to_string(id)));
    p.show(UserList(list));
    more.next = "/me/followings?offset=40";
    p.paging.store(more, false);
    p.model.data(p.model.index(29), Qt::UserRole + 2);
    QCoreApplication::processEvents();
    QCOMPARE(p.asks, 1);
    p.model.data(p.model.index(39), Qt::UserRole + 2);
    QCoreApplication::processEvents();
    QCOMPARE(p.asks, 2);
  }

  void playlists_name_their_key_and_owner() {
    UserPlaylistInfo p;
    p.id = 5;
    p.title = "Night";
    p.artist = "dana";
    p.trackCount = 12;
    p.secretToken = "s-9";
    KeyedListModel model(playlist_role_names());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.set_rows(playlist_rows(PlaylistList(std::vector<UserPlaylistInfo>{p})));
    const auto row = model.get(0);
    QCOMPARE(row["keyId"].toString(), QStringLiteral("user:5:s-9"));
    QCOMPARE(row["title"].toString(), QStringLiteral("Night"));
    QCOMPARE(row["artist"].toString(), QStringLiteral("dana"));
    QCOMPARE(row["trackCount"].toInt(), 12);
    QVERIFY(model.get(1).isEmpty());
  }
};

QTEST_MAIN(ScreensTest)
#include "screens_test.moc"
