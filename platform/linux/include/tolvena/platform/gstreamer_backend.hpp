#pragma once
// The audio backend on GStreamer: one `playbin` that plays one stream URL at a
// time (progressive MP3, HLS), with its bus watched on a GLib loop thread of its
// own. Reports play state, position four times a second while playing, the
// duration once known, end of stream and errors to the attached sink.

#include <memory>
#include <optional>
#include <string>

#include "tolvena/pal/player_backend.hpp"

namespace tolvena::platform {

class GStreamerBackend : public PlayerBackend {
 public:
  struct Options {
    // A GStreamer sink description replacing the desktop's audio sink, e.g.
    // "fakesink sync=true" (TOLVENA_AUDIO_SINK).
    std::optional<std::string> audio_sink;
    // A PEM file of certificate authorities that media over HTTPS trusts
    // besides the system's, as every other request does (TOLVENA_CA_BUNDLE).
    // The first backend that names a file sets it for the process: every HTTP
    // source GStreamer makes (an HLS demuxer's own too) takes GIO's default
    // TLS database.
    std::optional<std::string> ca_file;
    // GStreamer's own log threshold was chosen (GST_DEBUG); otherwise only
    // its warnings and errors reach the log.
    bool gst_debug_set = false;
  };

  static std::shared_ptr<GStreamerBackend> create();
  static std::shared_ptr<GStreamerBackend> create(Options options);
};

}  // namespace tolvena::platform
