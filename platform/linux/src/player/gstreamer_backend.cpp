#include "tolvena/platform/gstreamer_backend.hpp"

#include <curl/curl.h>
#include <gio/gio.h>
#include <gst/audio/streamvolume.h>
#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "glib/glib_types.hpp"
#include "glib/loop_thread.hpp"
#include "tolvena/log.hpp"
#include "tolvena/platform/glib_log.hpp"

namespace tolvena::platform {
namespace {

constexpr const char* kTarget = "tolvena_platform_linux::player";
constexpr unsigned kTickMs = 250;
// playbin's flags: audio through a software volume; no video, no subtitles.
constexpr guint kPlayFlagAudio = 1U << 1;
constexpr guint kPlayFlagSoftVolume = 1U << 4;

using ElementPtr = glib::Owned<GstElement, gst_object_unref>;
using BusPtr = glib::Owned<GstBus, gst_object_unref>;

std::shared_ptr<spdlog::logger> logger() {
  return log::get(kTarget);
}

// Whether an error says the media server refused the address or no longer
// knows it (souphttpsrc reports 401 and 403 as not authorised, 404 and 410
// as not found), as an expired signed address is answered.
bool refused_address(const GError* error) {
  if (error == nullptr || error->domain != GST_RESOURCE_ERROR) return false;
  return error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED ||
         error->code == GST_RESOURCE_ERROR_NOT_FOUND;
}

// Stream URLs arrive percent-encoded; anything else is not a URL we can hand on.
bool usable_url(const std::string& url) {
  if (url.empty()) return false;
  if (!std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; })) {
    return false;
  }
  return gst_uri_is_valid(url.c_str()) != FALSE;
}

std::uint64_t to_ms(gint64 ns) {
  return static_cast<std::uint64_t>(ns) / GST_MSECOND;  // nanoseconds to milliseconds
}

class GstPlayer final : public GStreamerBackend, public std::enable_shared_from_this<GstPlayer> {
 public:
  explicit GstPlayer(const Options& options);
  ~GstPlayer() override;
  GstPlayer(const GstPlayer&) = delete;
  GstPlayer& operator=(const GstPlayer&) = delete;

  // Attaches the bus watch and the position timer; needs a shared owner.
  void start();

  void attach(std::shared_ptr<PlayerEventSink> sink) override;
  void load_and_play(TrackInfo track, std::string stream_url, std::uint64_t start_ms) override;
  void prepare(TrackInfo track, std::string stream_url, std::uint64_t pos_ms) override;
  void play() override;
  void pause() override;
  void toggle() override;
  void stop() override;
  void seek_ms(std::uint64_t ms) override;
  void set_volume(double volume) override;

 private:
  // What the loop thread knows of the loaded item. Touched on the loop thread only.
  struct Item {
    bool loaded = false;
    bool want_playing = false;
    bool prerolled = false;
    bool seeking = false;
    std::uint64_t seek_target_ms = 0;  // while seeking
    std::optional<std::uint64_t> pending_seek_ms;
    // An item loaded at a position stays paused until its seek has landed:
    // playing on from the preroll would sound its first moments.
    bool held_for_start = false;
    std::uint64_t duration_ms = 0;
    bool failed = false;
    bool at_eos = false;
    bool buffering = false;
    bool live = false;
  };

  void emit(PlayerEvent event);
  void report_playing(bool playing);
  // Starts replacing or unloading the item: bus messages of the old one are
  // ignored from now until the loop thread has carried out the replacement.
  std::uint64_t begin_replacement();
  bool replacement_done() const;
  bool reported_playing() const;

  // Runs `op` on the loop thread if the backend still exists then.
  template <class Op>
  void post(Op op) {
    loop_->post([weak = weak_from_this(), op = std::move(op)] {
      if (auto self = weak.lock()) op(*self);
    });
  }

  // Loop-thread operations.
  void load(std::uint64_t generation, const std::string& url, bool play, std::uint64_t pos_ms);
  void unload(std::uint64_t generation);
  void apply_play();
  void apply_pause();
  void apply_seek(std::uint64_t ms);
  void apply_target_state();
  void start_seek(std::uint64_t ms);
  void flush_to(GstState state);
  bool on_message(GstMessage* message);
  void on_state_changed(GstState old_state, GstState new_state, GstState pending);
  void on_async_done();
  // Ends `held_for_start`, playing on if wanted.
  void release_start();
  void on_buffering(int percent);
  void on_eos();
  void on_error(const std::string& message, bool media_refused = false);
  bool on_tick();
  void report_position();
  void check_duration();

  ElementPtr playbin_;
  std::unique_ptr<glib::LoopThread> loop_;
  GSource* tick_source_ = nullptr;
  Item item_;
  std::uint64_t loop_generation_ = 0;

  mutable std::mutex mutex_;  // guards the fields below
  std::shared_ptr<PlayerEventSink> sink_;
  std::uint64_t requested_generation_ = 0;
  bool reported_playing_ = false;
  double volume_ = 1.0;
};

GstPlayer::GstPlayer(const Options& options)
    : loop_(std::make_unique<glib::LoopThread>("tolvena-gst")) {
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (playbin == nullptr) {
    logger()->error("GStreamer's playbin element is missing; no audio will play");
    return;
  }
  playbin_.reset(GST_ELEMENT(gst_object_ref_sink(playbin)));
  g_object_set(playbin_.get(), "flags", kPlayFlagAudio | kPlayFlagSoftVolume, nullptr);

  const std::string sink_description = options.audio_sink.value_or("");
  if (!sink_description.empty()) {
    glib::ErrorPtr error;
    GstElement* sink = gst_parse_bin_from_description(sink_description.c_str(), TRUE, error.out());
    if (sink == nullptr) {
      logger()->warn("audio sink \"{}\" unusable, using the default: {}", sink_description,
                     glib::message_of(error));
    } else {
      // playbin takes the floating reference.
      g_object_set(playbin_.get(), "audio-sink", sink, nullptr);
    }
  }
}

void GstPlayer::start() {
  if (!playbin_) return;
  std::weak_ptr<GstPlayer> weak = weak_from_this();
  BusPtr bus(gst_element_get_bus(playbin_.get()));
  // A bus watch belongs to the thread-default context of the thread adding it.
  loop_->run_sync([&] {
    gst_bus_add_watch_full(
        bus.get(), G_PRIORITY_DEFAULT,
        [](GstBus*, GstMessage* message, gpointer data) -> gboolean {
          if (auto self = static_cast<std::weak_ptr<GstPlayer>*>(data)->lock()) {
            self->on_message(message);
          }
          return G_SOURCE_CONTINUE;
        },
        new std::weak_ptr<GstPlayer>(weak),
        [](gpointer data) { delete static_cast<std::weak_ptr<GstPlayer>*>(data); });
  });
  tick_source_ = loop_->add_timer(kTickMs, [weak] {
    auto self = weak.lock();
    return self && self->on_tick();
  });
}

GstPlayer::~GstPlayer() {
  if (tick_source_ != nullptr) {
    g_source_destroy(tick_source_);
    g_source_unref(tick_source_);
  }
  if (playbin_) {
    BusPtr bus(gst_element_get_bus(playbin_.get()));
    gst_bus_remove_watch(bus.get());
  }
  loop_.reset();
  if (playbin_) gst_element_set_state(playbin_.get(), GST_STATE_NULL);
}

void GstPlayer::emit(PlayerEvent event) {
  std::shared_ptr<PlayerEventSink> sink;
  {
    std::lock_guard lock(mutex_);
    sink = sink_;
  }
  if (sink) sink->on_event(std::move(event));
}

void GstPlayer::report_playing(bool playing) {
  {
    std::lock_guard lock(mutex_);
    if (reported_playing_ == playing) return;
    reported_playing_ = playing;
  }
  emit(player_event::stateChanged{playing});
}

std::uint64_t GstPlayer::begin_replacement() {
  std::lock_guard lock(mutex_);
  return ++requested_generation_;
}

bool GstPlayer::replacement_done() const {
  std::lock_guard lock(mutex_);
  return loop_generation_ == requested_generation_;
}

bool GstPlayer::reported_playing() const {
  std::lock_guard lock(mutex_);
  return reported_playing_;
}

void GstPlayer::attach(std::shared_ptr<PlayerEventSink> sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void GstPlayer::load_and_play(TrackInfo track, std::string stream_url, std::uint64_t start_ms) {
  emit(player_event::trackChanged{std::move(track)});
  if (!usable_url(stream_url)) {
    emit(player_event::error{fmt::format("invalid stream URL: {}", stream_url)});
    return;
  }
  if (!playbin_) {
    emit(player_event::error{"audio output unavailable: GStreamer's playbin is missing"});
    return;
  }
  const auto generation = begin_replacement();
  post([generation, start_ms, url = std::move(stream_url)](GstPlayer& self) {
    self.load(generation, url, true, start_ms);
  });
}

void GstPlayer::prepare(TrackInfo track, std::string stream_url, std::uint64_t pos_ms) {
  emit(player_event::trackChanged{std::move(track)});
  if (!usable_url(stream_url)) {
    logger()->warn("GStreamerBackend::prepare: invalid url {}", stream_url);
    return;
  }
  if (!playbin_) return;
  const auto generation = begin_replacement();
  post([generation, pos_ms, url = std::move(stream_url)](GstPlayer& self) {
    self.load(generation, url, false, pos_ms);
  });
}

void GstPlayer::play() {
  post([](GstPlayer& self) { self.apply_play(); });
}

void GstPlayer::pause() {
  post([](GstPlayer& self) { self.apply_pause(); });
}

void GstPlayer::toggle() {
  post([](GstPlayer& self) {
    if (self.item_.want_playing) {
      self.apply_pause();
    } else {
      self.apply_play();
    }
  });
}

void GstPlayer::stop() {
  const auto generation = begin_replacement();
  post([generation](GstPlayer& self) { self.unload(generation); });
  {
    std::lock_guard lock(mutex_);
    reported_playing_ = false;
  }
  emit(player_event::stateChanged{false});
}

void GstPlayer::seek_ms(std::uint64_t ms) {
  post([ms](GstPlayer& self) { self.apply_seek(ms); });
}

void GstPlayer::set_volume(double volume) {
  double applied = 0;
  {
    std::lock_guard lock(mutex_);
    // Not a number keeps the volume in effect.
    if (!std::isnan(volume)) volume_ = std::clamp(volume, 0.0, 1.0);
    applied = volume_;
  }
  if (playbin_) {
    // The cubic scale follows loudness as heard, as desktop volume sliders do.
    gst_stream_volume_set_volume(GST_STREAM_VOLUME(playbin_.get()), GST_STREAM_VOLUME_FORMAT_CUBIC,
                                 applied);
  }
  emit(player_event::volumeChanged{applied});
}

void GstPlayer::flush_to(GstState state) {
  // Flushing drops the old item's queued messages (a late end of stream or
  // error must not be taken for the new item's).
  BusPtr bus(gst_element_get_bus(playbin_.get()));
  gst_bus_set_flushing(bus.get(), TRUE);
  gst_element_set_state(playbin_.get(), state);
  gst_bus_set_flushing(bus.get(), FALSE);
}

void GstPlayer::load(std::uint64_t generation, const std::string& url, bool play,
                     std::uint64_t pos_ms) {
  loop_generation_ = generation;
  if (!replacement_done()) return;  // a later load or stop is queued behind this one
  logger()->debug("loading {} ({})", url, play ? "play" : "paused");
  flush_to(GST_STATE_READY);  // the URI can only change below PAUSED
  g_object_set(playbin_.get(), "uri", url.c_str(), nullptr);
  item_ = Item{.loaded = true, .want_playing = play};
  if (pos_ms > 0) {
    item_.pending_seek_ms = pos_ms;
    item_.held_for_start = true;
  }
  apply_target_state();
}

void GstPlayer::unload(std::uint64_t generation) {
  loop_generation_ = generation;
  item_ = Item{};
  flush_to(GST_STATE_NULL);  // releases the audio device and the connection
}

void GstPlayer::apply_target_state() {
  const GstState target = item_.want_playing && !item_.buffering && !item_.held_for_start
                              ? GST_STATE_PLAYING
                              : GST_STATE_PAUSED;
  const auto result = gst_element_set_state(playbin_.get(), target);
  if (result == GST_STATE_CHANGE_NO_PREROLL) item_.live = true;
  // A failure also posts an error message, which reports it.
}

void GstPlayer::apply_play() {
  if (!item_.loaded) return;
  if (item_.failed) {
    // Playing again after a failure retries the same stream from its start.
    item_ = Item{.loaded = true};
  }
  item_.want_playing = true;
  if (item_.at_eos) {
    item_.at_eos = false;
    apply_seek(0);
  }
  apply_target_state();
}

void GstPlayer::apply_pause() {
  if (!item_.loaded || item_.failed) return;
  item_.want_playing = false;
  apply_target_state();
}

void GstPlayer::apply_seek(std::uint64_t ms) {
  if (!item_.loaded || item_.failed) return;
  // Seeks only work once the item has prerolled, and one at a time: a seek
  // asked for meanwhile waits, and the latest one wins.
  if (!item_.prerolled || item_.seeking) {
    item_.pending_seek_ms = ms;
    return;
  }
  start_seek(ms);
}

void GstPlayer::start_seek(std::uint64_t ms) {
  item_.at_eos = false;
  const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  const auto ns = static_cast<gint64>(ms) * GST_MSECOND;  // milliseconds to nanoseconds
  if (gst_element_seek_simple(playbin_.get(), GST_FORMAT_TIME, flags, ns)) {
    item_.seeking = true;
    item_.seek_target_ms = ms;
  } else {
    logger()->warn("seek to {} ms refused by the stream", ms);
    release_start();  // it plays from where it is rather than not at all
  }
}

bool GstPlayer::on_message(GstMessage* message) {
  if (!replacement_done()) return true;  // belongs to an item on its way out
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
      glib::ErrorPtr error;
      gchar* debug = nullptr;
      gst_message_parse_error(message, error.out(), &debug);
      logger()->debug("pipeline error: {} ({})", glib::message_of(error),
                      debug != nullptr ? debug : "");
      g_free(debug);
      on_error(glib::message_of(error, "playback failed"), refused_address(error.get()));
      break;
    }
    case GST_MESSAGE_WARNING: {
      glib::ErrorPtr error;
      gst_message_parse_warning(message, error.out(), nullptr);
      logger()->warn("playback warning: {}", glib::message_of(error));
      break;
    }
    case GST_MESSAGE_EOS:
      on_eos();
      break;
    case GST_MESSAGE_STATE_CHANGED:
      if (GST_MESSAGE_SRC(message) == GST_OBJECT(playbin_.get())) {
        GstState old_state{};
        GstState new_state{};
        GstState pending{};
        gst_message_parse_state_changed(message, &old_state, &new_state, &pending);
        on_state_changed(old_state, new_state, pending);
      }
      break;
    case GST_MESSAGE_ASYNC_DONE:
      on_async_done();
      break;
    case GST_MESSAGE_DURATION_CHANGED:
      check_duration();
      break;
    case GST_MESSAGE_BUFFERING: {
      gint percent = 0;
      gst_message_parse_buffering(message, &percent);
      on_buffering(percent);
      break;
    }
    case GST_MESSAGE_CLOCK_LOST:
      // The standard recovery: a new clock is chosen on the way back to PLAYING.
      if (item_.want_playing && !item_.buffering) {
        gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
        gst_element_set_state(playbin_.get(), GST_STATE_PLAYING);
      }
      break;
    default:
      break;
  }
  return true;
}

void GstPlayer::on_state_changed(GstState /*old_state*/, GstState new_state, GstState pending) {
  if (!item_.loaded) return;
  if (new_state == GST_STATE_PLAYING) {
    report_playing(true);
    return;
  }
  // On the way to PLAYING (preroll, a flushing seek), or held for buffering
  // while the user wants to play: still playing as far as the user is concerned.
  if (pending == GST_STATE_PLAYING) return;
  if ((item_.buffering || item_.held_for_start) && item_.want_playing) return;
  report_playing(false);
}

void GstPlayer::on_async_done() {
  if (!item_.loaded) return;
  item_.prerolled = true;
  const bool seek_landed = std::exchange(item_.seeking, false);
  if (item_.pending_seek_ms) {
    start_seek(*std::exchange(item_.pending_seek_ms, std::nullopt));
  } else if (seek_landed) {
    // Tell where the seek landed, also while paused, so a display can follow.
    report_position();
    release_start();
  }
  check_duration();
}

void GstPlayer::release_start() {
  if (!std::exchange(item_.held_for_start, false)) return;
  apply_target_state();
}

void GstPlayer::on_buffering(int percent) {
  if (!item_.loaded || item_.live) return;
  if (percent < 100) {
    if (item_.buffering) return;
    item_.buffering = true;
    if (item_.want_playing) gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
  } else if (item_.buffering) {
    item_.buffering = false;
    apply_target_state();
  }
}

void GstPlayer::on_eos() {
  if (!item_.loaded || item_.failed) return;
  item_.at_eos = true;
  item_.want_playing = false;
  emit(player_event::endOfStream{});
  // Not playing from here on, whatever the pipeline says next: an item
  // loaded at once (a queue moving on) must report its own start, which the
  // pause of this one, never posted, would otherwise have made look unchanged.
  report_playing(false);
  // Rest at the end, paused, like a player whose item ran out.
  apply_target_state();
}

void GstPlayer::on_error(const std::string& message, bool media_refused) {
  if (!item_.loaded || item_.failed) return;
  // Where the item was, or was headed: a refused address is renewed there.
  std::uint64_t pos_ms = 0;
  if (item_.pending_seek_ms) {
    pos_ms = *item_.pending_seek_ms;
  } else if (item_.seeking) {
    pos_ms = item_.seek_target_ms;
  } else if (gint64 pos_ns = -1;
             gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &pos_ns) && pos_ns > 0) {
    pos_ms = to_ms(pos_ns);
  }
  const bool was_playing = item_.want_playing;
  item_.failed = true;
  item_.want_playing = false;
  item_.buffering = false;
  logger()->warn("playback failed: {}", message);
  emit(player_event::error{message, media_refused, pos_ms, was_playing});
  flush_to(GST_STATE_NULL);
  report_playing(false);
}

bool GstPlayer::on_tick() {
  if (!item_.loaded || item_.seeking || !replacement_done() || !reported_playing()) return true;
  GstState state{};
  gst_element_get_state(playbin_.get(), &state, nullptr, 0);
  if (state != GST_STATE_PLAYING) return true;
  report_position();
  if (item_.duration_ms == 0) check_duration();
  return true;
}

void GstPlayer::report_position() {
  gint64 pos_ns = -1;
  // Unknown positions are not reported; neither are negative ones.
  if (!gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &pos_ns) || pos_ns < 0) return;
  emit(player_event::position{to_ms(pos_ns)});
}

void GstPlayer::check_duration() {
  gint64 dur_ns = -1;
  // Live and not yet known durations are not reported.
  if (!gst_element_query_duration(playbin_.get(), GST_FORMAT_TIME, &dur_ns) || dur_ns <= 0) return;
  const auto dur_ms = to_ms(dur_ns);
  if (dur_ms == 0 || dur_ms == item_.duration_ms) return;
  item_.duration_ms = dur_ms;
  emit(player_event::duration{dur_ms});
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes GIO's default TLS database the system's authorities plus those in
// `extra_file`, as the HTTP engine trusts them.
void trust_for_media(const std::string& extra_file) {
  const std::string extra = read_file(extra_file);
  if (extra.empty()) {
    logger()->warn(
        "TOLVENA_CA_BUNDLE {} is unreadable or empty; media trusts the system's "
        "certificates",
        extra_file);
    return;
  }
  std::string system;
  if (CURL* probe = curl_easy_init()) {
    char* path = nullptr;
    if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path != nullptr) {
      system = read_file(path);
    }
    curl_easy_cleanup(probe);
  }
  // GIO reads a database from a file, and reads it again as it verifies: a
  // private one that stays until the process ends.
  glib::ErrorPtr error;
  gchar* raw_path = nullptr;
  const int fd = g_file_open_tmp("tolvena-ca-XXXXXX.pem", &raw_path, error.out());
  if (fd < 0) {
    logger()->warn("media trusts the system's certificates only: {}", glib::message_of(error));
    return;
  }
  static std::string path;
  path = raw_path;
  g_free(raw_path);
  std::atexit([] { ::unlink(path.c_str()); });
  const std::string pem = system + "\n" + extra;
  const bool written = ::write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
  ::close(fd);
  GTlsDatabase* database = written ? g_tls_file_database_new(path.c_str(), error.out()) : nullptr;
  if (database == nullptr) {
    logger()->warn(
        "media trusts the system's certificates only: {}",
        written ? glib::message_of(error) : std::string("the file could not be written"));
    return;
  }
  g_tls_backend_set_default_database(g_tls_backend_get_default(), database);
  g_object_unref(database);
}

}  // namespace

std::shared_ptr<GStreamerBackend> GStreamerBackend::create() {
  return create(Options{});
}

std::shared_ptr<GStreamerBackend> GStreamerBackend::create(Options options) {
  static std::once_flag init;
  std::call_once(init, [&] {
    forward_glib_logs();
    gst_init(nullptr, nullptr);
    forward_gstreamer_logs(!options.gst_debug_set);
    // The newer adaptive demuxers only work inside a streams-aware pipeline
    // (playbin3); inside playbin they refuse with warnings on every stream before
    // decodebin falls back to the classic ones. Go to the classic ones directly.
    for (const char* name : {"hlsdemux2", "dashdemux2", "mssdemux2"}) {
      if (GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), name)) {
        gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
        gst_object_unref(feature);
      }
    }
  });
  if (options.ca_file && !options.ca_file->empty()) {
    static std::once_flag trusted;
    std::call_once(trusted, [&] { trust_for_media(*options.ca_file); });
  }
  auto backend = std::make_shared<GstPlayer>(options);
  backend->start();
  return backend;
}

}  // namespace tolvena::platform
