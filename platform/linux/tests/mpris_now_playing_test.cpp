// The MPRIS backend on a private session bus, driven by playerctl (as desktop
// media keys and shells drive it) and by plain D-Bus calls.
#include "tolvena/platform/mpris_now_playing.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "bus_support.hpp"
#include "media_server.hpp"
#include "now_playing/mpris_properties.hpp"
#include "recorders.hpp"
#include "tolvena/pal/factories.hpp"

namespace tolvena::platform::testing {
namespace {

constexpr const char* kPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

TrackInfo track(std::uint64_t id, std::optional<std::string> artwork = std::nullopt) {
  TrackInfo t;
  t.id = id;
  t.title = "Night Drive " + std::to_string(id);
  t.artist = "Ana Ruiz";
  t.permalinkUrl = "https://soundcloud.com/ana/night-drive-" + std::to_string(id);
  t.artworkUrl = std::move(artwork);
  return t;
}

std::string playerctl(const std::string& args) {
  auto [status, out] = run_command("playerctl -p tolvena " + args + " 2>&1");
  EXPECT_EQ(status, 0) << args << ": " << out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class MprisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mpris->bus_name(), MprisNowPlaying::kBusName);
    now_playing->attach(commands);
  }

  glib::VariantPtr property(const std::string& name) const {
    return client.get_property(MprisNowPlaying::kBusName, kPath, kPlayer, name);
  }
  std::string string_property(const std::string& name) const {
    auto v = property(name);
    return v ? g_variant_get_string(v.get(), nullptr) : "";
  }
  gint64 position_us() const {
    auto v = property("Position");
    return v ? g_variant_get_int64(v.get()) : -1;
  }
  // One member of the Metadata dictionary, or null.
  glib::VariantPtr metadata(const std::string& key) const {
    auto v = property("Metadata");
    if (!v) return {};
    return glib::VariantPtr(g_variant_lookup_value(v.get(), key.c_str(), nullptr));
  }
  bool call(const std::string& method, GVariant* parameters = nullptr) const {
    return static_cast<bool>(
        client.call(MprisNowPlaying::kBusName, kPath, kPlayer, method, parameters));
  }
  // Shows a track of `duration_ms` at `position_ms`.
  void show(std::uint64_t id, std::uint64_t duration_ms, std::uint64_t position_ms) {
    now_playing->set_track(track(id));
    now_playing->set_playing(false);
    now_playing->set_position_ms(position_ms);
    now_playing->set_duration_ms(duration_ms);
  }

  std::shared_ptr<NowPlayingBackend> now_playing = make_now_playing();
  MprisNowPlaying* mpris = dynamic_cast<MprisNowPlaying*>(now_playing.get());
  std::shared_ptr<CommandRecorder> commands = std::make_shared<CommandRecorder>();
  BusClient client;
};

TEST_F(MprisTest, PlayerctlSeesTheTrackAndStatus) {
  EXPECT_EQ(playerctl("status"), "Stopped");
  now_playing->set_track(track(42));
  now_playing->set_playing(true);
  now_playing->set_position_ms(61'500);
  now_playing->set_duration_ms(200'000);
  EXPECT_EQ(playerctl("metadata --format '{{title}}|{{artist}}|{{mpris:length}}|{{xesam:url}}'"),
            "Night Drive 42|Ana Ruiz|200000000|https://soundcloud.com/ana/night-drive-42");
  EXPECT_EQ(playerctl("metadata mpris:trackid"), "'/io/vardell/Tolvena/track/42'");
  EXPECT_EQ(playerctl("status"), "Playing");
  now_playing->set_playing(false);  // playerctl runs the position on while playing
  EXPECT_EQ(playerctl("status"), "Paused");
  EXPECT_EQ(playerctl("position"), "61.500000");
  // Shuffle and repeat as the player set them.
  EXPECT_EQ(playerctl("shuffle"), "Off");
  EXPECT_EQ(playerctl("loop"), "None");
  now_playing->set_modes(true, LoopStatus::track);
  EXPECT_EQ(playerctl("shuffle"), "On");
  EXPECT_EQ(playerctl("loop"), "Track");
  now_playing->set_modes(false, LoopStatus::playlist);
  EXPECT_EQ(playerctl("loop"), "Playlist");
}

TEST_F(MprisTest, PlayerctlCommandsArriveAsMediaCommands) {
  show(42, 200'000, 5'000);
  now_playing->set_queue_moves(true, true);  // playerctl asks before it moves
  struct Row {
    const char* args;
    MediaCommand expected;
  };
  const Row rows[] = {
      {"play-pause", media_command::togglePlay{}},
      {"play", media_command::play{}},
      {"pause", media_command::pause{}},
      {"next", media_command::next{}},
      {"previous", media_command::previous{}},
      {"stop", media_command::stop{}},
      {"position 12", media_command::seekMs{12'000}},
      {"volume 0.4", media_command::setVolume{0.4}},
      {"shuffle On", media_command::setShuffle{true}},
      {"loop Track", media_command::setLoop{LoopStatus::track}},
      {"loop Playlist", media_command::setLoop{LoopStatus::playlist}},
      {"loop None", media_command::setLoop{LoopStatus::none}},
  };
  for (const auto& row : rows) {
    const auto before = commands->values().size();
    playerctl(row.args);
    ASSERT_TRUE(commands->wait_for([&](const auto& cs) { return cs.size() > before; }, 3s))
        << row.args;
    EXPECT_EQ(commands->values().back(), row.expected) << row.args;
    EXPECT_EQ(commands->values().size(), before + 1) << row.args;
  }
}

TEST_F(MprisTest, WhatTheControlsMayDoFollowsTheTrackAndTheQueue) {
  auto can = [this](const char* name) {
    auto v = property(name);
    EXPECT_TRUE(v) << name;
    return v && g_variant_get_boolean(v.get());
  };
  const char* names[] = {"CanPlay", "CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"};
  auto all = [&] {
    std::vector<bool> out;
    for (const char* n : names) out.push_back(can(n));
    return out;
  };
  using V = std::vector<bool>;
  EXPECT_EQ(all(), (V{false, false, false, false, false}));  // nothing to play
  EXPECT_TRUE(can("CanControl"));

  SignalRecorder signals(client, kPath);
  now_playing->set_track(track(8));
  EXPECT_EQ(all(), (V{true, true, false, false, false}));  // no length yet: no seeking
  now_playing->set_duration_ms(90'000);
  now_playing->set_queue_moves(true, false);  // the first of a queue
  EXPECT_EQ(all(), (V{true, true, true, true, false}));
  EXPECT_TRUE(signals.wait_for_any(
      [](const Signal& s) {
        if (s.member != "PropertiesChanged") return false;
        glib::VariantPtr changed(g_variant_get_child_value(s.parameters.get(), 1));
        glib::VariantPtr next(g_variant_lookup_value(changed.get(), "CanGoNext", nullptr));
        return next && g_variant_get_boolean(next.get());
      },
      3s));
  now_playing->set_queue_moves(false, true);  // the last
  EXPECT_EQ(all(), (V{true, true, true, false, true}));
  EXPECT_NE(run_command("playerctl -p tolvena next 2>&1").first, 0);  // greyed out

  now_playing->clear_track();
  EXPECT_EQ(all(), (V{false, false, false, false, true}));
}

TEST_F(MprisTest, SeekAndSetPositionBecomeAbsoluteSeeks) {
  show(7, 100'000, 10'000);
  const auto current = mpris::track_object_path(7);
  const auto stale = mpris::track_object_path(8);
  struct Row {
    const char* what;
    std::function<bool()> call;
    std::optional<MediaCommand> expected;
  };
  const Row rows[] = {
      {"forward 5 s", [&] { return call("Seek", g_variant_new("(x)", gint64{5'000'000})); },
       media_command::seekMs{15'000}},
      {"back past the start",
       [&] { return call("Seek", g_variant_new("(x)", gint64{-20'000'000})); },
       media_command::seekMs{0}},
      {"past the end", [&] { return call("Seek", g_variant_new("(x)", gint64{95'000'000})); },
       media_command::next{}},
      {"set position",
       [&] {
         return call("SetPosition", g_variant_new("(ox)", current.c_str(), gint64{42'123'999}));
       },
       media_command::seekMs{42'123}},
      {"stale track id",
       [&] { return call("SetPosition", g_variant_new("(ox)", stale.c_str(), gint64{1'000'000})); },
       std::nullopt},
      {"negative position",
       [&] { return call("SetPosition", g_variant_new("(ox)", current.c_str(), gint64{-1})); },
       std::nullopt},
      {"beyond the length",
       [&] {
         return call("SetPosition", g_variant_new("(ox)", current.c_str(), gint64{100'000'001}));
       },
       std::nullopt},
  };
  for (const auto& row : rows) {
    const auto before = commands->values().size();
    EXPECT_TRUE(row.call()) << row.what;  // the reply comes after the sink has run
    const auto after = commands->values();
    if (row.expected) {
      ASSERT_EQ(after.size(), before + 1) << row.what;
      EXPECT_EQ(after.back(), *row.expected) << row.what;
    } else {
      EXPECT_EQ(after.size(), before) << row.what;
    }
  }
}

TEST_F(MprisTest, OnlyTheFirstSinkReceivesCommands) {
  auto second = std::make_shared<CommandRecorder>();
  now_playing->attach(second);
  EXPECT_TRUE(call("Next"));
  EXPECT_EQ(commands->values(), (std::vector<MediaCommand>{media_command::next{}}));
  EXPECT_TRUE(second->values().empty());
}

TEST(MprisWithoutSinkTest, CommandsAreAcknowledgedAndDropped) {
  auto now_playing = make_now_playing();
  // Made at once; on the bus once the start has run.
  ASSERT_EQ(dynamic_cast<MprisNowPlaying&>(*now_playing).bus_name(), MprisNowPlaying::kBusName);
  BusClient client;
  std::string error;
  EXPECT_TRUE(client.call(MprisNowPlaying::kBusName, kPath, kPlayer, "Play", nullptr, &error))
      << error;
  auto late = std::make_shared<CommandRecorder>();
  now_playing->attach(late);
  EXPECT_TRUE(late->values().empty());
}

TEST_F(MprisTest, ANewTrackIdResetsPositionAndDurationTheSameIdKeepsThem) {
  show(1, 180'000, 30'000);
  auto renamed = track(1);
  renamed.title = "Night Drive (edit)";
  now_playing->set_track(renamed);
  EXPECT_EQ(position_us(), 30'000'000);
  ASSERT_TRUE(metadata("mpris:length"));
  EXPECT_EQ(g_variant_get_int64(metadata("mpris:length").get()), 180'000'000);
  EXPECT_STREQ(g_variant_get_string(metadata("xesam:title").get(), nullptr), "Night Drive (edit)");

  now_playing->set_track(track(2));
  EXPECT_EQ(position_us(), 0);
  EXPECT_FALSE(metadata("mpris:length")) << "no length until one is set";
  EXPECT_STREQ(g_variant_get_string(metadata("mpris:trackid").get(), nullptr),
               "/io/vardell/Tolvena/track/2");
}

TEST_F(MprisTest, ClearTrackEmptiesTheMetadata) {
  show(3, 100'000, 1'000);
  now_playing->set_playing(true);
  now_playing->clear_track();
  now_playing->set_playing(true);  // nothing shown: still stopped
  auto all = property("Metadata");
  ASSERT_TRUE(all);
  EXPECT_EQ(g_variant_n_children(all.get()), 0u);
  EXPECT_EQ(string_property("PlaybackStatus"), "Stopped");
  EXPECT_EQ(position_us(), 0);
}

TEST_F(MprisTest, ChangesAreSignalled) {
  SignalRecorder signals(client, kPath);
  show(5, 100'000, 0);
  now_playing->set_playing(true);
  auto changed_status = [](const Signal& s) {
    if (s.member != "PropertiesChanged") return false;
    glib::VariantPtr changed(g_variant_get_child_value(s.parameters.get(), 1));
    glib::VariantPtr status(g_variant_lookup_value(changed.get(), "PlaybackStatus", nullptr));
    return status && std::string(g_variant_get_string(status.get(), nullptr)) == "Playing";
  };
  EXPECT_TRUE(signals.wait_for_any(changed_status, 3s));

  now_playing->set_position_ms(50'000);  // a jump, not playback running on
  EXPECT_TRUE(signals.wait_for_any(
      [](const Signal& s) {
        if (s.member != "Seeked") return false;
        gint64 pos_us = 0;
        g_variant_get(s.parameters.get(), "(x)", &pos_us);
        return pos_us == 50'000'000;
      },
      3s));
  // Position updates as playback runs are no signal, and repeating a state
  // changes nothing.
  const auto count = signals.values().size();
  now_playing->set_position_ms(50'250);
  now_playing->set_playing(true);
  now_playing->set_duration_ms(100'000);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(signals.values().size(), count);
}

TEST_F(MprisTest, ArtworkIsTheFileItIsGivenUntilTheTrackChanges) {
  auto art_url = [&] {
    auto v = metadata("mpris:artUrl");
    return v ? std::string(g_variant_get_string(v.get(), nullptr)) : std::string();
  };
  auto wait_for_art = [&](const std::string& wanted) {
    for (int i = 0; i < 100; ++i) {
      if (art_url() == wanted) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  };
  const auto art = media_dir() / "art-t500x500.png";
  const auto other = media_dir() / "other-t500x500.png";

  // Nothing to show it with before a track.
  now_playing->set_artwork(art);
  now_playing->set_track(track(1, "https://i1.sndcdn.com/artworks-1-large.jpg"));
  EXPECT_EQ(art_url(), "");

  now_playing->set_artwork(art);
  ASSERT_TRUE(wait_for_art("file://" + art.string()));
  // The same track keeps its image until it is given another.
  now_playing->set_track(track(1, "https://i1.sndcdn.com/artworks-1-large.jpg"));
  EXPECT_EQ(art_url(), "file://" + art.string());
  now_playing->set_artwork(other);
  ASSERT_TRUE(wait_for_art("file://" + other.string()));
  now_playing->set_artwork(std::nullopt);
  ASSERT_TRUE(wait_for_art(""));
  // Another track starts without the last one's image.
  now_playing->set_artwork(art);
  ASSERT_TRUE(wait_for_art("file://" + art.string()));
  now_playing->set_track(track(2, "https://i1.sndcdn.com/artworks-1-large.jpg"));
  EXPECT_EQ(art_url(), "");
  now_playing->set_artwork(art);
  ASSERT_TRUE(wait_for_art("file://" + art.string()));
  now_playing->clear_track();
  EXPECT_EQ(art_url(), "");
}

TEST_F(MprisTest, RootInterfaceIdentifiesAndRaises) {
  auto root = [&](const char* name) {
    return client.get_property(MprisNowPlaying::kBusName, kPath, "org.mpris.MediaPlayer2", name);
  };
  EXPECT_STREQ(g_variant_get_string(root("Identity").get(), nullptr), "tolvena");
  EXPECT_STREQ(g_variant_get_string(root("DesktopEntry").get(), nullptr), "io.vardell.Tolvena");
  EXPECT_TRUE(g_variant_get_boolean(root("CanRaise").get()));
  EXPECT_FALSE(g_variant_get_boolean(root("CanQuit").get()));

  std::atomic<int> raised{0};
  mpris->set_raise_handler([&] { ++raised; });
  EXPECT_TRUE(
      client.call(MprisNowPlaying::kBusName, kPath, "org.mpris.MediaPlayer2", "Raise", nullptr));
  EXPECT_EQ(raised.load(), 1);
}

TEST_F(MprisTest, ASecondPlayerTakesAnInstanceName) {
  auto second = MprisNowPlaying::create();
  EXPECT_TRUE(second->bus_name().starts_with(std::string(MprisNowPlaying::kBusName) + ".instance"))
      << second->bus_name();
}

TEST(MprisNoBusTest, WithoutASessionBusItOnlyKeepsState) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  LogCapture logs({"tolvena_platform_linux::now_playing"});
  auto now_playing = MprisNowPlaying::create();
  EXPECT_EQ(now_playing->bus_name(), "");
  now_playing->set_track(track(1));
  now_playing->set_playing(true);
  now_playing->clear_track();
  ASSERT_FALSE(logs.records().empty());
  EXPECT_TRUE(logs.records()[0].message.starts_with(
      "session bus unavailable, now playing is not published"));
}

}  // namespace
}  // namespace tolvena::platform::testing
