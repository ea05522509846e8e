#include "tolvena/core/persistence/volume_writer.hpp"

#include <boost/asio/steady_timer.hpp>

namespace tolvena::persistence {

VolumeWriter::VolumeWriter(Store store, boost::asio::any_io_executor executor,
                           std::chrono::milliseconds delay)
    : store_(std::move(store)), executor_(std::move(executor)), delay_(delay) {}

VolumeWriter::~VolumeWriter() {
  flush();
}

void VolumeWriter::set(double volume) {
  std::lock_guard lock(mutex_);
  pending_ = volume;
  if (scheduled_) return;
  scheduled_ = true;
  auto timer = std::make_shared<boost::asio::steady_timer>(executor_, delay_);
  timer->async_wait([weak = weak_from_this(), timer](const boost::system::error_code&) {
    if (auto self = weak.lock()) self->flush();
  });
}

void VolumeWriter::flush() {
  std::lock_guard write(write_mutex_);
  std::optional<double> volume;
  {
    std::lock_guard lock(mutex_);
    volume = std::exchange(pending_, std::nullopt);
    scheduled_ = false;
  }
  if (!volume) return;
  store_.update_settings([&](Settings& settings) { settings.volume = *volume; });
  ++writes_;
}

}  // namespace tolvena::persistence
