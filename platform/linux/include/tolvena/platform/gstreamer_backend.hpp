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
  // The environment variable holding a sink description that replaces the
  // desktop's audio sink, e.g. "fakesink sync=true".
  static constexpr const char* kAudioSinkVariable = "TOLVENA_AUDIO_SINK";
  // The environment variable naming a PEM file of certificate authorities
  // trusted besides the system's, as for every other request.
  static constexpr const char* kCaBundleVariable = "TOLVENA_CA_BUNDLE";

  struct Options {
    // A GStreamer sink description; unset means `kAudioSinkVariable`, then the default.
    std::optional<std::string> audio_sink;
    // Media over HTTPS trusts the system's authorities and these; unset means
    // `kCaBundleVariable`. The first backend that names a file sets it for
    // the process: every HTTP source GStreamer makes (an HLS demuxer's own
    // too) takes GIO's default TLS database.
    std::optional<std::string> ca_file;
  };

  static std::shared_ptr<GStreamerBackend> create();
  static std::shared_ptr<GStreamerBackend> create(Options options);
};

}  // namespace tolvena::platform
