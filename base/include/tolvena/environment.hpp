#pragma once
// What the process environment says, read once when a program starts and
// handed down: the only place Tolvena reads environment variables. Each part
// takes the fields it needs, so a test gives values instead of setting
// variables.
//
// The variables read:
//   XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, HOME
//                           where files live (see the directories below)
//   TOLVENA_API_BASE        the service's API origin
//   TOLVENA_WEB_ORIGIN      the service's web origin (sign-in page, cookies)
//   TOLVENA_ASSET_ORIGIN    where the web page's scripts live
//   TOLVENA_WAVE_ORIGIN     where tracks' waveforms live
//   TOLVENA_CA_BUNDLE       an extra PEM file of trusted certificate authorities
//   TOLVENA_UPDATE_URL      the release manifest
//   TOLVENA_LOG             the log filter
//   TOLVENA_AUDIO_SINK      a GStreamer sink description replacing the desktop's
//   TOLVENA_SECRET_STORE    "file": secrets in the private files only
//   TOLVENA_COLOR_SCHEME    "light" or "dark" instead of the desktop's preference
//   TOLVENA_NOTIFY          "0": no notification of each new track
//   TOLVENA_IDLE_INHIBIT    "0": the screen saver may start while music plays
//   TOLVENA_FRAME_TIMES     "1": log each frame's work
//   TRACKWIRE_REQUEST_DELAY_MS  a delay before every service request
//   DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM  whether a window can be shown
//   QTWEBENGINE_CHROMIUM_FLAGS  the web engine's flags, which the shell extends
//   GST_DEBUG               GStreamer's own log threshold, left alone when set

#include <filesystem>
#include <optional>
#include <string>

namespace tolvena {

struct Environment {
  // Tolvena's own folders (each ends in "tolvena"); unset when no home is known.
  // config: $XDG_CONFIG_HOME when absolute, else $HOME (any non-empty value),
  //   else the account's home from the password database; then .config.
  // data: $XDG_DATA_HOME when absolute, else $HOME when absolute, else the
  //   password database's home when absolute; then .local/share.
  // cache: $XDG_CACHE_HOME when absolute, else $HOME when absolute; then .cache.
  std::optional<std::filesystem::path> config_dir;
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> cache_dir;
  // $HOME when set and not empty.
  std::optional<std::filesystem::path> home;

  // Each text below is set only when its variable is set and not empty, except
  // where said otherwise; the part that uses it checks it.
  std::optional<std::string> api_base;
  std::optional<std::string> web_origin;
  std::optional<std::string> asset_origin;
  std::optional<std::string> wave_origin;
  std::optional<std::string> ca_bundle;
  // Set when the variable is set, even empty.
  std::optional<std::string> update_url;
  // Set when the variable is set, even empty.
  std::optional<std::string> log_filter;
  std::optional<std::string> audio_sink;
  std::optional<std::string> color_scheme;
  std::optional<std::string> request_delay_ms;
  // Set when the variable is set, even empty.
  std::optional<std::string> chromium_flags;

  bool secrets_in_files_only = false;  // TOLVENA_SECRET_STORE=file
  bool notify = true;                  // not TOLVENA_NOTIFY=0
  bool idle_inhibit = true;            // not TOLVENA_IDLE_INHIBIT=0
  bool frame_times = false;            // TOLVENA_FRAME_TIMES=1
  bool display_named = false;          // DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM not empty
  bool gst_debug_set = false;          // GST_DEBUG set, even empty

  // Reads the process environment (and, for a missing home, the password
  // database). Call once, at the start of main.
  static Environment read();
};

}  // namespace tolvena
