// The in-memory platform stands in for the real one in the core's tests, so it
// must keep the interface contracts the core relies on.
#include "tolvena/pal/testing/test_platform.hpp"

#include <gtest/gtest.h>

namespace tolvena::testing {
namespace {

class EventRecorder : public PlayerEventSink {
 public:
  void on_event(PlayerEvent event) override { events.push_back(std::move(event)); }
  std::vector<PlayerEvent> events;
};

TEST(RecordingPlayerBackendTest, DropsEventsWithoutSinkAndSendsLaterOnesToLatestSink) {
  RecordingPlayerBackend backend;
  backend.set_volume(2.0);  // no sink yet: dropped, not replayed
  auto first = std::make_shared<EventRecorder>();
  auto second = std::make_shared<EventRecorder>();
  backend.attach(first);
  EXPECT_TRUE(first->events.empty());
  backend.attach(second);
  backend.set_volume(-1);
  backend.stop();
  EXPECT_TRUE(first->events.empty());
  ASSERT_EQ(second->events.size(), 2u);
  EXPECT_EQ(second->events[0], PlayerEvent(player_event::volumeChanged{0.0}));
  EXPECT_EQ(second->events[1], PlayerEvent(player_event::stateChanged{false}));
  EXPECT_EQ(backend.calls().front().volume, 1.0);  // clamped
}

TEST(InMemoryKeychainTest, SharedAcrossInstancesAndBlankReadsAsAbsent) {
  InMemoryKeychain::reset();
  auto a = make_keychain_backend({});
  auto b = make_keychain_backend({});
  a->write("svc", "token", "abc");
  EXPECT_EQ(b->read("svc", "token"), "abc");
  a->write("svc", "blank", "  \t\n");
  EXPECT_EQ(b->read("svc", "blank"), std::nullopt);
  b->remove("svc", "never-written");  // quiet
  b->remove("svc", "token");
  EXPECT_EQ(a->read("svc", "token"), std::nullopt);

  InMemoryKeychain::set_broken(true);
  a->write("svc", "token", "abc");
  EXPECT_EQ(a->read("svc", "token"), std::nullopt);
  InMemoryKeychain::reset();
}

}  // namespace
}  // namespace tolvena::testing
