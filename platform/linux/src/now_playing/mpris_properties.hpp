#pragma once
// The MPRIS interfaces' introspection data and their property values, computed
// from what the now-playing backend shows. Pure functions, no D-Bus traffic.

#include <gio/gio.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "glib/glib_types.hpp"
#include "tolvena/app_id.hpp"
#include "tolvena/pal/media_command.hpp"
#include "tolvena/pal/track_info.hpp"

namespace tolvena::platform::mpris {

inline constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
inline constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
inline constexpr const char* kIdentity = kAppName;
// The desktop file's name without ".desktop": the application id.
inline constexpr const char* kDesktopEntry = kAppId;

// What is shown.
struct Shown {
  std::optional<TrackInfo> track;
  std::uint64_t position_ms = 0;
  std::uint64_t duration_ms = 0;
  bool playing = false;
  double volume = 1.0;
  bool shuffle = false;
  LoopStatus loop = LoopStatus::none;
  bool can_go_next = false;
  bool can_go_previous = false;
  std::optional<std::filesystem::path> artwork_file;
};

const char* introspection_xml();

// The object path that names a track in `mpris:trackid`.
std::string track_object_path(std::uint64_t track_id);

// The names of MPRIS's LoopStatus values, and the value a name gives.
const char* loop_status_name(LoopStatus loop);
std::optional<LoopStatus> loop_status_of(const std::string& name);

// A property of either interface; nothing for an unknown name.
glib::VariantPtr root_property(const std::string& name);
glib::VariantPtr player_property(const Shown& shown, const std::string& name);

// The player properties that PropertiesChanged announces, in a fixed order.
// Position is left out: clients read it and follow Seeked.
const std::vector<std::string>& announced_player_properties();

}  // namespace tolvena::platform::mpris
