#pragma once
// The stand-in's media: real audio clips (progressive MP3, MP3 over HLS, AAC
// over HLS in fMP4 segments) and artwork images, generated once with ffmpeg into
// a cache directory and shared by the whole catalogue. Nothing is downloaded.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tolvena/error.hpp"

namespace tolvena::standin {

class MediaLibrary {
 public:
  static constexpr std::size_t kImagePatterns = 6;

  // Generates the cache under `dir` unless a complete one is there. The caller
  // holds the state directory's lock, so concurrent starts do not race.
  static Result<std::shared_ptr<MediaLibrary>> prepare(const std::filesystem::path& dir);

  // A clip's file by relative path ("stream.mp3", "aac/seg3.m4s"); null when none.
  std::shared_ptr<const std::string> clip_file(std::string_view clip, std::string_view rel) const;
  // The lines of a clip's HLS media playlist, `kind` "aac" or "mp3-hls"; null when none.
  const std::vector<std::string>* playlist(std::string_view clip, std::string_view kind) const;
  // An artwork rendition ("large", "t300x300", "t500x500") of one of the patterns.
  std::shared_ptr<const std::string> image(std::size_t pattern, std::string_view rendition) const;
  std::shared_ptr<const std::string> default_avatar() const;

  const std::filesystem::path& root() const { return root_; }

 private:
  explicit MediaLibrary(std::filesystem::path root) : root_(std::move(root)) {}
  Result<void> load_playlists();
  std::shared_ptr<const std::string> load(const std::filesystem::path& rel) const;

  std::filesystem::path root_;
  std::map<std::string, std::vector<std::string>, std::less<>> playlists_;  // "clip/kind"
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const std::string>> files_;
};

// Writes a 16-bit stereo WAV of the clip's arpeggio; exposed for the tests.
Result<void> write_clip_wav(const std::filesystem::path& path, double root_hz, double notes_per_s,
                            std::int64_t duration_ms);

}  // namespace tolvena::standin
