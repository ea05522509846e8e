#include "tolvena/standin/media.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

#include "tolvena/log.hpp"
#include "tolvena/standin/clips.hpp"

extern char** environ;

namespace tolvena::standin {
namespace fs = std::filesystem;
namespace {

// Bump when the generated files change, so that old caches are not reused.
constexpr std::string_view kCacheName = "media-v1";
constexpr std::string_view kCompleteMarker = "complete";
constexpr int kSampleRate = 44'100;

struct Palette {
  const char* from;
  const char* to;
};
constexpr std::array<Palette, MediaLibrary::kImagePatterns> kPalettes = {{
    {"0x1d3557", "0xe63946"},
    {"0x2a9d8f", "0xe9c46a"},
    {"0x3d348b", "0xf7b801"},
    {"0x006d77", "0xffddd2"},
    {"0x22223b", "0xc9ada7"},
    {"0x9d0208", "0xffba08"},
}};

// Runs a program without a shell; its output goes to `log`. Fails with the log's
// tail when it cannot start or exits with anything but 0.
Result<void> run(const std::vector<std::string>& argv, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    return fail("cannot run {}: {} (install the Debian package ffmpeg)", argv[0],
                std::strerror(rc));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  auto tail = text.str();
  if (tail.size() > 600) tail = tail.substr(tail.size() - 600);
  return fail("{} failed (status {}): {}", argv[0], status, tail);
}

std::vector<std::string> ffmpeg(std::initializer_list<std::string> args) {
  std::vector<std::string> argv = {"ffmpeg",    "-hide_banner", "-nostdin",
                                   "-loglevel", "error",        "-y"};
  argv.insert(argv.end(), args);
  return argv;
}

Result<void> make_clip(const fs::path& dir, const Clip& clip) {
  const auto base = dir / "clips" / std::string(clip.name);
  fs::create_directories(base / "aac");
  fs::create_directories(base / "mp3-hls");
  const auto wav = base / "source.wav";
  const auto log = base / "ffmpeg.log";
  if (auto ok = write_clip_wav(wav, clip.root_hz, clip.notes_per_s, clip.duration_ms); !ok) {
    return ok;
  }
  // One pass encodes the progressive MP3 and the AAC HLS rendition in fMP4 segments.
  if (auto ok = run(ffmpeg({"-i",
                            wav.string(),
                            "-map",
                            "0:a",
                            "-c:a",
                            "libmp3lame",
                            "-b:a",
                            "128k",
                            (base / "stream.mp3").string(),
                            "-map",
                            "0:a",
                            "-c:a",
                            "aac",
                            "-b:a",
                            "160k",
                            "-f",
                            "hls",
                            "-hls_segment_type",
                            "fmp4",
                            "-hls_time",
                            "6",
                            "-hls_playlist_type",
                            "vod",
                            "-hls_fmp4_init_filename",
                            "init.mp4",
                            "-hls_segment_filename",
                            (base / "aac" / "seg%d.m4s").string(),
                            (base / "aac" / "playlist.m3u8").string()}),
                    log);
      !ok) {
    return ok;
  }
  // The legacy MP3 HLS rendition: the same MP3 cut into raw segments.
  if (auto ok = run(ffmpeg({"-i", (base / "stream.mp3").string(), "-c", "copy", "-f", "segment",
                            "-segment_time", "6", "-segment_list",
                            (base / "mp3-hls" / "playlist.m3u8").string(), "-segment_list_type",
                            "m3u8", (base / "mp3-hls" / "seg%d.mp3").string()}),
                    log);
      !ok) {
    return ok;
  }
  fs::remove(wav);
  fs::remove(log);
  return {};
}

Result<void> make_images(const fs::path& dir, std::size_t pattern) {
  const auto images = dir / "images";
  fs::create_directories(images);
  const auto log = images / fmt::format("ffmpeg-{}.log", pattern);
  const auto& p = kPalettes[pattern];
  auto name = [&](std::string_view rendition) {
    return (images / fmt::format("art{}-{}.jpg", pattern, rendition)).string();
  };
  if (auto ok = run(
          ffmpeg({"-f", "lavfi", "-i",
                  fmt::format("gradients=s=500x500:c0={}:c1={}:n=2:seed={}:d=1", p.from, p.to,
                              pattern + 1),
                  "-frames:v", "1", "-vf", "scale=100:100", name("large"), "-frames:v", "1", "-vf",
                  "scale=300:300", name("t300x300"), "-frames:v", "1", name("t500x500")}),
          log);
      !ok) {
    return ok;
  }
  fs::remove(log);
  return {};
}

Result<void> make_default_avatar(const fs::path& dir) {
  const auto images = dir / "images";
  fs::create_directories(images);
  const auto log = images / "ffmpeg-avatar.log";
  if (auto ok = run(ffmpeg({"-f", "lavfi", "-i", "color=c=0xd8d8d8:s=100x100:d=1", "-frames:v", "1",
                            (images / "default_avatar_large.png").string()}),
                    log);
      !ok) {
    return ok;
  }
  fs::remove(log);
  return {};
}

Result<void> generate(const fs::path& dir) {
  using Job = std::function<Result<void>()>;
  std::vector<Job> jobs;
  for (const auto& clip : kClips) jobs.push_back([&dir, &clip] { return make_clip(dir, clip); });
  jobs.push_back([&dir] { return make_clip(dir, kPreviewClip); });
  for (std::size_t i = 0; i < MediaLibrary::kImagePatterns; ++i) {
    jobs.push_back([&dir, i] { return make_images(dir, i); });
  }
  jobs.push_back([&dir] { return make_default_avatar(dir); });

  // Two encoders at a time: the machines this runs on have few cores.
  std::mutex mutex;
  std::size_t next = 0;
  std::optional<Error> first_error;
  auto worker = [&] {
    for (;;) {
      Job job;
      {
        std::lock_guard lock(mutex);
        if (next >= jobs.size() || first_error) return;
        job = jobs[next++];
      }
      auto ok = job();
      if (!ok) {
        std::lock_guard lock(mutex);
        if (!first_error) first_error = ok.error();
      }
    }
  };
  std::thread helper(worker);
  worker();
  helper.join();
  if (first_error) return std::unexpected(*first_error);
  return {};
}

}  // namespace

Result<void> write_clip_wav(const fs::path& path, double root_hz, double notes_per_s,
                            std::int64_t duration_ms) {
  // An arpeggio of a major chord with a decaying envelope: clearly audible,
  // different per clip, and easy to recognise when seeking.
  constexpr std::array<int, 6> kSteps = {0, 4, 7, 12, 7, 4};
  std::array<double, kSteps.size()> step_l{}, step_r{};
  for (std::size_t k = 0; k < kSteps.size(); ++k) {
    const double freq = root_hz * std::pow(2.0, kSteps[k] / 12.0);
    step_l[k] = 2 * std::numbers::pi * freq / kSampleRate;  // phase advance per sample
    step_r[k] = 2 * std::numbers::pi * (freq + 1.0) / kSampleRate;
  }
  const double step_bass = 2 * std::numbers::pi * (root_hz / 2) / kSampleRate;
  const auto note_samples = static_cast<std::size_t>(kSampleRate / notes_per_s);
  const double decay = std::exp(-4.0 / static_cast<double>(note_samples));  // per sample
  const std::size_t attack_samples = kSampleRate / 200;                     // 5 ms
  const auto frames = static_cast<std::size_t>(duration_ms) * kSampleRate / 1000;
  std::vector<std::int16_t> samples(frames * 2);
  double phase_l = 0, phase_r = 0, phase_bass = 0, env = 1.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::size_t note = i / note_samples;
    const std::size_t within = i % note_samples;
    env = within == 0 ? 1.0 : env * decay;
    const double level =
        within < attack_samples ? env * static_cast<double>(within) / attack_samples : env;
    phase_l += step_l[note % kSteps.size()];
    phase_r += step_r[note % kSteps.size()];
    phase_bass += step_bass;
    const double bass = 0.08 * std::sin(phase_bass);
    samples[2 * i] = static_cast<std::int16_t>(32767 * (0.25 * level * std::sin(phase_l) + bass));
    samples[2 * i + 1] =
        static_cast<std::int16_t>(32767 * (0.25 * level * std::sin(phase_r) + bass));
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) {
    out.write(reinterpret_cast<const char*>(&v), 4);
  };
  auto u16 = [&](std::uint16_t v) {
    out.write(reinterpret_cast<const char*>(&v), 2);
  };
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  // The canonical 44-byte header; WAV is little-endian like this machine.
  out.write("RIFF", 4);
  u32(36 + data_bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(2);  // channels
  u32(kSampleRate);
  u32(kSampleRate * 4);  // bytes per second
  u16(4);                // bytes per frame
  u16(16);               // bits per sample
  out.write("data", 4);
  u32(data_bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
  if (!out) return fail("writing {}", path.string());
  return {};
}

Result<std::shared_ptr<MediaLibrary>> MediaLibrary::prepare(const fs::path& dir) {
  const auto root = dir / std::string(kCacheName);
  if (!fs::exists(root / std::string(kCompleteMarker))) {
    auto logger = log::get("tolvena_standin::media");
    logger->info("generating the media cache in {} (once)", root.string());
    const auto started = std::chrono::steady_clock::now();
    const auto tmp = dir / fmt::format("{}.tmp-{}", kCacheName, getpid());
    std::error_code ec;
    // The caller holds the directory's lock: any other half-made cache was left
    // by a generation that was killed.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (entry.path().filename().string().starts_with(std::string(kCacheName) + ".tmp-")) {
        fs::remove_all(entry.path(), ec);
      }
    }
    fs::create_directories(tmp);
    if (auto ok = generate(tmp); !ok) {
      fs::remove_all(tmp, ec);
      return std::unexpected(ok.error().wrap("generating media"));
    }
    std::ofstream(tmp / std::string(kCompleteMarker)) << "ok\n";
    fs::remove_all(root, ec);
    fs::rename(tmp, root, ec);
    if (ec) return fail("moving the media cache into place: {}", ec.message());
    logger->info("media cache ready after {} ms",
                 std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count());
  }
  std::shared_ptr<MediaLibrary> library(new MediaLibrary(root));
  if (auto ok = library->load_playlists(); !ok) return std::unexpected(ok.error());
  return library;
}

Result<void> MediaLibrary::load_playlists() {
  auto each = [&](const Clip& clip) -> Result<void> {
    for (std::string_view kind : {"aac", "mp3-hls"}) {
      const auto path =
          root_ / "clips" / std::string(clip.name) / std::string(kind) / "playlist.m3u8";
      std::ifstream in(path);
      if (!in) return fail("media cache incomplete: {} is missing", path.string());
      std::vector<std::string> lines;
      for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
      }
      playlists_[fmt::format("{}/{}", clip.name, kind)] = std::move(lines);
    }
    return {};
  };
  for (const auto& clip : kClips) {
    if (auto ok = each(clip); !ok) return ok;
  }
  return each(kPreviewClip);
}

std::shared_ptr<const std::string> MediaLibrary::load(const fs::path& rel) const {
  const auto key = rel.string();
  std::lock_guard lock(mutex_);
  if (auto it = files_.find(key); it != files_.end()) return it->second;
  std::ifstream in(root_ / rel, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  auto data = std::make_shared<const std::string>(text.str());
  files_[key] = data;
  return data;
}

std::shared_ptr<const std::string> MediaLibrary::clip_file(std::string_view clip,
                                                           std::string_view rel) const {
  if (rel.empty() || rel.front() == '/' || rel.find("..") != std::string_view::npos ||
      clip.find('/') != std::string_view::npos || clip.find("..") != std::string_view::npos) {
    return nullptr;
  }
  return load(fs::path("clips") / std::string(clip) / std::string(rel));
}

const std::vector<std::string>* MediaLibrary::playlist(std::string_view clip,
                                                       std::string_view kind) const {
  auto it = playlists_.find(fmt::format("{}/{}", clip, kind));
  return it == playlists_.end() ? nullptr : &it->second;
}

std::shared_ptr<const std::string> MediaLibrary::image(std::size_t pattern,
                                                       std::string_view rendition) const {
  if (pattern >= kImagePatterns ||
      (rendition != "large" && rendition != "t300x300" && rendition != "t500x500")) {
    return nullptr;
  }
  return load(fs::path("images") / fmt::format("art{}-{}.jpg", pattern, rendition));
}

std::shared_ptr<const std::string> MediaLibrary::default_avatar() const {
  return load(fs::path("images") / "default_avatar_large.png");
}

}  // namespace tolvena::standin
