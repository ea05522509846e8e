// The volume's writes: none on the caller's thread, one for a burst of
// changes, the last value always the one on disk.
#include "tolvena/core/persistence/volume_writer.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "config_home.hpp"
#include "tolvena/core/persistence/store.hpp"

namespace tolvena::testing {
namespace {

using persistence::VolumeWriter;

TEST(VolumeWriterTest, ADragIsOneWriteOnTheExecutorEndingOnItsLastValue) {
  ConfigHome home;
  // Not run until the drag is over: the writes can only happen there.
  boost::asio::io_context io;
  auto writer = std::make_shared<VolumeWriter>(home.store(), io.get_executor());
  for (int i = 1; i <= 100; ++i) writer->set(i / 200.0);
  EXPECT_EQ(writer->writes(), 0u);  // nothing written on the caller's thread
  io.run();
  EXPECT_EQ(writer->writes(), 1u);
  EXPECT_EQ(home.store().load_settings().volume, 0.5);

  // A flush writes at once; the timer it overtook then finds nothing to do.
  writer->set(0.25);
  writer->flush();
  EXPECT_EQ(home.store().load_settings().volume, 0.25);
  io.restart();
  io.run();
  EXPECT_EQ(writer->writes(), 2u);

  // What is pending when the writer goes is written too (the worker may be gone).
  writer->set(0.75);
  writer.reset();
  EXPECT_EQ(home.store().load_settings().volume, 0.75);
}

TEST(VolumeWriterTest, OtherSettingsSurviveTheVolumesWrites) {
  ConfigHome home;
  auto settings = home.store().load_settings();
  settings.dismissed_update_version = "9.9.9";
  home.store().save_settings(settings);
  boost::asio::io_context io;
  auto writer = std::make_shared<VolumeWriter>(home.store(), io.get_executor());
  writer->set(0.3);
  writer->flush();
  EXPECT_EQ(home.store().load_settings().dismissed_update_version, "9.9.9");
  EXPECT_EQ(home.store().load_settings().volume, 0.3);
}

}  // namespace
}  // namespace tolvena::testing
