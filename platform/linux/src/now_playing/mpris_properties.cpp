#include "now_playing/mpris_properties.hpp"

#include <fmt/format.h>

namespace tolvena::platform::mpris {
namespace {

glib::VariantPtr sunk(GVariant* value) {
  return glib::VariantPtr(g_variant_ref_sink(value));
}

GVariant* metadata(const Shown& shown) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  if (shown.track) {
    const auto& track = *shown.track;
    g_variant_builder_add(&builder, "{sv}", "mpris:trackid",
                          g_variant_new_object_path(track_object_path(track.id).c_str()));
    if (shown.duration_ms > 0) {
      // milliseconds to microseconds
      g_variant_builder_add(&builder, "{sv}", "mpris:length",
                            g_variant_new_int64(static_cast<gint64>(shown.duration_ms) * 1000));
    }
    g_variant_builder_add(&builder, "{sv}", "xesam:title",
                          g_variant_new_string(track.title.c_str()));
    const gchar* artists[] = {track.artist.c_str(), nullptr};
    g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
    if (!track.permalinkUrl.empty()) {
      g_variant_builder_add(&builder, "{sv}", "xesam:url",
                            g_variant_new_string(track.permalinkUrl.c_str()));
    }
    if (shown.artwork_file) {
      if (gchar* uri = g_filename_to_uri(shown.artwork_file->c_str(), nullptr, nullptr)) {
        g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(uri));
        g_free(uri);
      }
    }
  }
  return g_variant_builder_end(&builder);
}

const char* playback_status(const Shown& shown) {
  if (!shown.track) return "Stopped";
  return shown.playing ? "Playing" : "Paused";
}

}  // namespace

const char* introspection_xml() {
  return R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Shuffle" type="b" access="readwrite"/>
    <property name="LoopStatus" type="s" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";
}

std::string track_object_path(std::uint64_t track_id) {
  return fmt::format("{}/track/{}", kAppObjectPath, track_id);
}

glib::VariantPtr root_property(const std::string& name) {
  if (name == "CanQuit" || name == "HasTrackList") return sunk(g_variant_new_boolean(FALSE));
  if (name == "CanRaise") return sunk(g_variant_new_boolean(TRUE));
  if (name == "Identity") return sunk(g_variant_new_string(kIdentity));
  if (name == "DesktopEntry") return sunk(g_variant_new_string(kDesktopEntry));
  if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") {
    return sunk(g_variant_new_strv(nullptr, 0));
  }
  return {};
}

const char* loop_status_name(LoopStatus loop) {
  switch (loop) {
    case LoopStatus::track:
      return "Track";
    case LoopStatus::playlist:
      return "Playlist";
    case LoopStatus::none:
      break;
  }
  return "None";
}

std::optional<LoopStatus> loop_status_of(const std::string& name) {
  if (name == "None") return LoopStatus::none;
  if (name == "Track") return LoopStatus::track;
  if (name == "Playlist") return LoopStatus::playlist;
  return std::nullopt;
}

glib::VariantPtr player_property(const Shown& shown, const std::string& name) {
  if (name == "PlaybackStatus") return sunk(g_variant_new_string(playback_status(shown)));
  if (name == "Metadata") return sunk(metadata(shown));
  if (name == "Volume") return sunk(g_variant_new_double(shown.volume));
  if (name == "Shuffle") return sunk(g_variant_new_boolean(shown.shuffle));
  if (name == "LoopStatus") return sunk(g_variant_new_string(loop_status_name(shown.loop)));
  if (name == "Position") {
    // milliseconds to microseconds
    return sunk(g_variant_new_int64(static_cast<gint64>(shown.position_ms) * 1000));
  }
  if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate") {
    return sunk(g_variant_new_double(1.0));
  }
  // What the desktop's controls may offer: play, pause and seek need a track
  // (seeking also its length), next and previous a track to move to.
  // CanControl stays true: clients may read it once.
  if (name == "CanSeek") {
    return sunk(g_variant_new_boolean(shown.track.has_value() && shown.duration_ms > 0));
  }
  if (name == "CanPlay" || name == "CanPause") {
    return sunk(g_variant_new_boolean(shown.track.has_value()));
  }
  if (name == "CanGoNext") return sunk(g_variant_new_boolean(shown.can_go_next));
  if (name == "CanGoPrevious") return sunk(g_variant_new_boolean(shown.can_go_previous));
  if (name == "CanControl") return sunk(g_variant_new_boolean(TRUE));
  return {};
}

const std::vector<std::string>& announced_player_properties() {
  // Never destroyed: the bus thread may still announce while the process exits.
  static const auto* names = new std::vector<std::string>{
      "PlaybackStatus", "Metadata",    "Volume",      "Shuffle",   "LoopStatus",
      "Rate",           "MinimumRate", "MaximumRate", "CanGoNext", "CanGoPrevious",
      "CanPlay",        "CanPause",    "CanSeek",     "CanControl"};
  return *names;
}

}  // namespace tolvena::platform::mpris
