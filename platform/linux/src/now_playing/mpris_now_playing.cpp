#include "tolvena/platform/mpris_now_playing.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>

#include "glib/loop_thread.hpp"
#include "now_playing/mpris_properties.hpp"
#include "tolvena/log.hpp"
#include "tolvena/platform/glib_log.hpp"

namespace tolvena::platform {
namespace {

constexpr const char* kTarget = "tolvena_platform_linux::now_playing";
constexpr gint kCallTimeoutMs = 5000;
// A reported position this far from where playback should be counts as a seek.
constexpr std::int64_t kSeekThresholdMs = 1000;
// RequestName: flag and the answer for "now the primary owner".
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

std::shared_ptr<spdlog::logger> logger() {
  return log::get(kTarget);
}

class Mpris final : public MprisNowPlaying, public std::enable_shared_from_this<Mpris> {
 public:
  Mpris() : loop_(std::make_unique<glib::LoopThread>("tolvena-mpris")) {}
  ~Mpris() override;
  Mpris(const Mpris&) = delete;
  Mpris& operator=(const Mpris&) = delete;

  // Connects, exports the objects and takes a bus name on the loop thread;
  // returns at once. Needs a shared owner.
  void start();

  void attach(std::shared_ptr<MediaCommandSink> sink) override;
  void set_track(TrackInfo track) override;
  void set_artwork(std::optional<std::filesystem::path> file) override;
  void set_playing(bool playing) override;
  void set_position_ms(std::uint64_t ms) override;
  void set_duration_ms(std::uint64_t ms) override;
  void set_volume(double volume) override;
  void set_modes(bool shuffle, LoopStatus loop) override;
  void set_queue_moves(bool can_go_next, bool can_go_previous) override;
  void clear_track() override;
  void set_raise_handler(std::function<void()> handler) override;
  std::string bus_name() const override;

 private:
  bool request_name(const std::string& name);
  void send(MediaCommand cmd);
  void publish();
  void announce_changes();
  void emit_seeked(std::uint64_t pos_ms);
  std::int64_t expected_position_ms(std::chrono::steady_clock::time_point now) const;

  void handle_method(const std::string& interface, const std::string& method, GVariant* parameters,
                     GDBusMethodInvocation* invocation);
  GVariant* handle_get(const std::string& interface, const std::string& name);
  bool handle_set(const std::string& interface, const std::string& name, GVariant* value);
  static const GDBusInterfaceVTable& vtable();

  std::unique_ptr<glib::LoopThread> loop_;
  glib::ConnectionPtr connection_;
  glib::NodeInfoPtr node_info_;
  std::vector<guint> registrations_;
  std::string bus_name_;

  mutable std::mutex mutex_;  // guards the fields below
  std::shared_ptr<MediaCommandSink> sink_;
  std::function<void()> raise_;
  mpris::Shown shown_;
  // Where playback should be at `position_at_`, for telling seeks from playback.
  std::int64_t expected_anchor_ms_ = 0;
  std::chrono::steady_clock::time_point position_at_;
  std::map<std::string, glib::VariantPtr> announced_;  // values last announced
  bool announce_scheduled_ = false;
};

void Mpris::start() {
  // Later calls queue behind it on the loop; the bus may be slow to answer.
  loop_->post([this] {
    glib::ErrorPtr error;
    connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!connection_) {
      logger()->warn("session bus unavailable, now playing is not published: {}",
                     glib::message_of(error));
      return;
    }
    node_info_.reset(g_dbus_node_info_new_for_xml(mpris::introspection_xml(), nullptr));
    // Registered here so that calls are served on the loop thread.
    for (auto* interface : {mpris::kRootInterface, mpris::kPlayerInterface}) {
      auto* weak = new std::weak_ptr<Mpris>(weak_from_this());
      const guint id = g_dbus_connection_register_object(
          connection_.get(), mpris::kObjectPath,
          g_dbus_node_info_lookup_interface(node_info_.get(), interface), &vtable(), weak,
          [](gpointer data) { delete static_cast<std::weak_ptr<Mpris>*>(data); }, error.out());
      if (id == 0) {
        delete weak;  // a failed registration does not call the free function
        logger()->warn("MPRIS export of {} failed: {}", interface, glib::message_of(error));
        continue;
      }
      registrations_.push_back(id);
    }
    {
      std::lock_guard lock(mutex_);
      for (const auto& name : mpris::announced_player_properties()) {
        announced_[name] = mpris::player_property(shown_, name);
      }
    }
    if (request_name(kBusName)) return;
    // Another player holds the name: the MPRIS convention for a further instance.
    static std::atomic<unsigned> fallbacks{0};
    auto name = fmt::format("{}.instance{}", kBusName, ::getpid());
    if (const unsigned n = fallbacks++; n > 0) name += fmt::format("_{}", n);
    if (!request_name(name)) logger()->warn("could not take the bus name {}", name);
  });
}

bool Mpris::request_name(const std::string& name) {
  glib::ErrorPtr error;
  glib::VariantPtr reply(g_dbus_connection_call_sync(
      connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, error.out()));
  if (!reply) {
    logger()->warn("RequestName({}): {}", name, glib::message_of(error));
    return false;
  }
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  if (answer != kPrimaryOwner) return false;
  std::lock_guard lock(mutex_);
  bus_name_ = name;
  return true;
}

Mpris::~Mpris() {
  loop_->run_sync([] {});  // the start has finished
  if (connection_) {
    for (guint id : registrations_) g_dbus_connection_unregister_object(connection_.get(), id);
    if (!bus_name_.empty()) {
      glib::VariantPtr reply(g_dbus_connection_call_sync(
          connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
          "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", bus_name_.c_str()), nullptr,
          G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    }
  }
  loop_.reset();
}

const GDBusInterfaceVTable& Mpris::vtable() {
  static const GDBusInterfaceVTable table = {
      .method_call =
          [](GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
             gpointer data) {
            auto self = static_cast<std::weak_ptr<Mpris>*>(data)->lock();
            if (!self) {
              g_dbus_method_invocation_return_dbus_error(
                  invocation, "org.freedesktop.DBus.Error.Failed", "the player is shutting down");
              return;
            }
            self->handle_method(interface, method, parameters, invocation);
          },
      .get_property = [](GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                         const gchar* name, GError** error, gpointer data) -> GVariant* {
        auto self = static_cast<std::weak_ptr<Mpris>*>(data)->lock();
        GVariant* value = self ? self->handle_get(interface, name) : nullptr;
        if (value == nullptr) {
          g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        }
        return value;
      },
      .set_property = [](GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                         const gchar* name, GVariant* value, GError** error,
                         gpointer data) -> gboolean {
        auto self = static_cast<std::weak_ptr<Mpris>*>(data)->lock();
        if (self && self->handle_set(interface, name, value)) return TRUE;
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", name);
        return FALSE;
      },
      .padding = {}};
  return table;
}

void Mpris::send(MediaCommand cmd) {
  std::shared_ptr<MediaCommandSink> sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  // Before a sink is attached, commands are acknowledged and dropped.
  if (sink) sink->on_command(cmd);
}

void Mpris::handle_method(const std::string& interface, const std::string& method,
                          GVariant* parameters, GDBusMethodInvocation* invocation) {
  if (interface == mpris::kRootInterface) {
    if (method == "Raise") {
      std::function<void()> raise;
      {
        std::lock_guard lock(mutex_);
        raise = raise_;
      }
      if (raise) raise();
    }
    // Quit does nothing: CanQuit is false.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }

  // Never destroyed: the bus thread may still answer while the process exits.
  static const auto* kPlain = new std::map<std::string, MediaCommand>{
      {"Play", media_command::play{}},
      {"Pause", media_command::pause{}},
      {"PlayPause", media_command::togglePlay{}},
      {"Stop", media_command::stop{}},
      {"Next", media_command::next{}},
      {"Previous", media_command::previous{}},
  };
  if (auto it = kPlain->find(method); it != kPlain->end()) {
    send(it->second);
  } else if (method == "Seek") {
    gint64 offset_us = 0;
    g_variant_get(parameters, "(x)", &offset_us);
    std::optional<MediaCommand> cmd;
    {
      std::lock_guard lock(mutex_);
      if (shown_.track) {
        // Relative to the shown position, in microseconds; never before the start.
        const std::int64_t target_us = std::max<std::int64_t>(
            0, static_cast<std::int64_t>(shown_.position_ms) * 1000 + offset_us);
        const auto target_ms = static_cast<std::uint64_t>(target_us) / 1000;
        // Seeking past the end skips to the next track.
        if (shown_.duration_ms > 0 && target_ms > shown_.duration_ms) {
          cmd = media_command::next{};
        } else {
          cmd = media_command::seekMs{target_ms};
        }
      }
    }
    if (cmd) send(*cmd);
  } else if (method == "SetPosition") {
    const gchar* track_path = nullptr;
    gint64 pos_us = 0;
    g_variant_get(parameters, "(&ox)", &track_path, &pos_us);
    std::optional<MediaCommand> cmd;
    {
      std::lock_guard lock(mutex_);
      // A stale track id, a negative position or one past the end is ignored.
      const bool current = shown_.track && mpris::track_object_path(shown_.track->id) == track_path;
      const bool in_range =
          pos_us >= 0 && (shown_.duration_ms == 0 ||
                          static_cast<std::uint64_t>(pos_us) <= shown_.duration_ms * 1000);
      if (current && in_range)
        cmd = media_command::seekMs{static_cast<std::uint64_t>(pos_us) / 1000};
    }
    if (cmd) send(*cmd);
  } else if (method == "OpenUri") {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.DBus.Error.NotSupported", "tolvena does not open URIs");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* Mpris::handle_get(const std::string& interface, const std::string& name) {
  glib::VariantPtr value;
  if (interface == mpris::kRootInterface) {
    value = mpris::root_property(name);
  } else {
    std::lock_guard lock(mutex_);
    value = mpris::player_property(shown_, name);
  }
  return value.release();
}

bool Mpris::handle_set(const std::string& interface, const std::string& name, GVariant* value) {
  if (interface != mpris::kPlayerInterface) return false;
  if (name == "Volume") {
    const double volume = g_variant_get_double(value);
    if (!std::isnan(volume)) send(media_command::setVolume{std::clamp(volume, 0.0, 1.0)});
    return true;
  }
  // The player decides; the property follows what it publishes.
  if (name == "Shuffle") {
    send(media_command::setShuffle{g_variant_get_boolean(value) != FALSE});
    return true;
  }
  if (name == "LoopStatus") {
    auto loop = mpris::loop_status_of(g_variant_get_string(value, nullptr));
    if (!loop) return false;
    send(media_command::setLoop{*loop});
    return true;
  }
  // Only the normal rate is offered.
  return name == "Rate";
}

void Mpris::publish() {
  {
    std::lock_guard lock(mutex_);
    if (std::exchange(announce_scheduled_, true)) return;
  }
  // One thread announces, in order; several changes in a row make one signal.
  std::weak_ptr<Mpris> weak = weak_from_this();
  loop_->post([weak] {
    if (auto self = weak.lock()) self->announce_changes();
  });
}

void Mpris::announce_changes() {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
  bool any = false;
  {
    std::lock_guard lock(mutex_);
    announce_scheduled_ = false;
    for (const auto& name : mpris::announced_player_properties()) {
      auto value = mpris::player_property(shown_, name);
      auto& last = announced_[name];
      if (last && g_variant_equal(last.get(), value.get())) continue;
      g_variant_builder_add(&changed, "{sv}", name.c_str(), value.get());
      last = std::move(value);
      any = true;
    }
  }
  if (!any || !connection_) {
    g_variant_builder_clear(&changed);
    return;
  }
  g_dbus_connection_emit_signal(
      connection_.get(), nullptr, mpris::kObjectPath, "org.freedesktop.DBus.Properties",
      "PropertiesChanged", g_variant_new("(sa{sv}as)", mpris::kPlayerInterface, &changed, nullptr),
      nullptr);
}

void Mpris::emit_seeked(std::uint64_t pos_ms) {
  std::weak_ptr<Mpris> weak = weak_from_this();
  loop_->post([weak, pos_ms] {
    auto self = weak.lock();
    if (!self || !self->connection_) return;
    // milliseconds to microseconds
    g_dbus_connection_emit_signal(
        self->connection_.get(), nullptr, mpris::kObjectPath, mpris::kPlayerInterface, "Seeked",
        g_variant_new("(x)", static_cast<gint64>(pos_ms) * 1000), nullptr);
  });
}

void Mpris::attach(std::shared_ptr<MediaCommandSink> sink) {
  std::lock_guard lock(mutex_);
  if (!sink_) sink_ = std::move(sink);  // the first sink stays
}

void Mpris::set_raise_handler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  raise_ = std::move(handler);
}

std::string Mpris::bus_name() const {
  loop_->run_sync([] {});  // the name is known once the start has run
  std::lock_guard lock(mutex_);
  return bus_name_;
}

void Mpris::set_track(TrackInfo track) {
  {
    std::lock_guard lock(mutex_);
    const bool same = shown_.track && shown_.track->id == track.id;
    shown_.track = std::move(track);
    if (!same) {
      shown_.position_ms = 0;
      shown_.duration_ms = 0;
      shown_.artwork_file.reset();
      expected_anchor_ms_ = 0;
      position_at_ = std::chrono::steady_clock::now();
    }
  }
  publish();
}

void Mpris::set_artwork(std::optional<std::filesystem::path> file) {
  {
    std::lock_guard lock(mutex_);
    // Without a track there is nothing to show it with.
    if (!shown_.track) return;
    shown_.artwork_file = std::move(file);
  }
  publish();
}

std::int64_t Mpris::expected_position_ms(std::chrono::steady_clock::time_point now) const {
  auto expected = expected_anchor_ms_;
  if (shown_.playing) {
    expected += std::chrono::duration_cast<std::chrono::milliseconds>(now - position_at_).count();
  }
  return expected;
}

void Mpris::set_playing(bool playing) {
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Re-anchored, so that seek detection does not count a pause as a jump.
    expected_anchor_ms_ = expected_position_ms(now);
    position_at_ = now;
    shown_.playing = playing;
  }
  publish();
}

void Mpris::set_position_ms(std::uint64_t ms) {
  bool jumped = false;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    const auto pos = static_cast<std::int64_t>(ms);
    jumped = shown_.track && std::llabs(pos - expected_position_ms(now)) > kSeekThresholdMs;
    shown_.position_ms = ms;
    expected_anchor_ms_ = pos;
    position_at_ = now;
  }
  if (jumped) emit_seeked(ms);
}

void Mpris::set_duration_ms(std::uint64_t ms) {
  {
    std::lock_guard lock(mutex_);
    shown_.duration_ms = ms;
  }
  publish();
}

void Mpris::set_volume(double volume) {
  {
    std::lock_guard lock(mutex_);
    if (!std::isnan(volume)) shown_.volume = std::clamp(volume, 0.0, 1.0);
  }
  publish();
}

void Mpris::set_modes(bool shuffle, LoopStatus loop) {
  {
    std::lock_guard lock(mutex_);
    shown_.shuffle = shuffle;
    shown_.loop = loop;
  }
  publish();
}

void Mpris::set_queue_moves(bool can_go_next, bool can_go_previous) {
  {
    std::lock_guard lock(mutex_);
    shown_.can_go_next = can_go_next;
    shown_.can_go_previous = can_go_previous;
  }
  publish();
}

void Mpris::clear_track() {
  {
    std::lock_guard lock(mutex_);
    shown_.track.reset();
    shown_.position_ms = 0;
    shown_.duration_ms = 0;
    shown_.playing = false;
    expected_anchor_ms_ = 0;
    shown_.artwork_file.reset();
  }
  publish();
}

}  // namespace

std::shared_ptr<MprisNowPlaying> MprisNowPlaying::create() {
  forward_glib_logs();
  auto backend = std::make_shared<Mpris>();
  backend->start();
  return backend;
}

}  // namespace tolvena::platform
