// The asset origin: the web page's script bundles (one of them carries the
// public client id), artwork and avatar renditions, and the older tracks'
// waveform pictures.

#include <fmt/format.h>

#include "state.hpp"
#include "tolvena/standin/rng.hpp"
#include "tolvena/standin/waveforms.hpp"

namespace tolvena::standin {
namespace {

// Minified-looking filler, so bundles have the size and shape of real ones.
std::string filler(Rng& rng, std::size_t bytes) {
  // Words the filler picks from for the property names and string literals of each fake module.
  static constexpr std::string_view kWords[] = {
      "render", "state", "props", "track", "player",  "queue", "sound", "stream", "layout",
      "update", "mount", "emit",  "fetch", "resolve", "cache", "route", "view",   "model"};
  std::string out;
  // Whole entries are appended until the size is reached, so the result can run past `bytes` by up
  // to one entry.
  while (out.size() < bytes) {
    // Module numbers are drawn below 99,999, so they can repeat within a bundle.
    const auto id = rng.below(99'999);
    out += fmt::format(
        "{}:function(e,t,n){{\"use strict\";var r=n({}),o=n.n(r);t.{}=function(e){{return "
        "o()(e.{}||{{}},\"{}\")}};}},",
        id, rng.below(99'999), rng.pick(kWords), rng.pick(kWords), rng.pick(kWords));
  }
  return out;
}

}  // namespace

std::vector<Bundle> bundles_for(std::uint64_t seed, const std::string& client_id,
                                unsigned rotation) {
  // The web page lists five bundles; the id sits in a late one, as on the service.
  Rng rng(seed * 31 + rotation);
  // The id is put in bundle 3 when the rotation is even and bundle 4 when it is odd.
  const std::size_t with_id = 3 + rotation % 2;
  // Each target size is split in half, with filler before and after the fixed modules, so the id
  // does not sit at either end.
  static constexpr std::size_t kSizes[] = {48'000, 96'000, 24'000, 64'000, 32'000};
  // Chunk numbers used both in each bundle's push call and as the start of its file name.
  static constexpr unsigned kChunks[] = {0, 2, 8, 49, 53};
  std::vector<Bundle> out;
  for (std::size_t i = 0; i < std::size(kSizes); ++i) {
    std::string text = fmt::format(
        "(self.webpackChunk_standin=self.webpackChunk_standin||[]).push([[{}],{{", kChunks[i]);
    text += filler(rng, kSizes[i] / 2);
    // Code that names client_id without the literal form must not be mistaken for it.
    text += "77001:function(e,t,n){t.config=function(e){return{client_id:e.clientId}}},";
    // Only one bundle carries the literal `client_id:"..."` setting; every other one has just the
    // decoy above.
    if (i == with_id) {
      text += fmt::format(
          "81234:function(e,t,n){{t.settings={{env:\"production\",client_id:\"{}\","
          "api_host:\"api-v2\",cdn:\"a-v2\",version:\"1762160400\"}}}},",
          client_id);
    }
    text += filler(rng, kSizes[i] / 2);
    // Closes the module object and the push call opened at the start.
    text += "}]);\n";
    // The name is the chunk number and the low 32 bits of the text's hash in eight hex digits, so
    // any change to the text, including a new client id, gives a new file name.
    out.push_back({fmt::format("{}-{:08x}.js", kChunks[i], stable_hash(text) & 0xffffffffULL),
                   std::move(text)});
  }
  return out;
}

std::shared_ptr<const std::vector<Bundle>> State::bundles() const {
  // The id and rotation are read before the lock is taken, and the cache is rebuilt only when the
  // client id differs from the one it was built for.
  const auto id = credentials.client_id();
  const auto rotation = credentials.rotation();
  std::lock_guard lock(bundles_mutex_);
  if (!bundles_ || bundles_client_id_ != id) {
    bundles_ = std::make_shared<const std::vector<Bundle>>(bundles_for(options.seed, id, rotation));
    bundles_client_id_ = id;
  }
  // Returns a shared pointer, so a request still serving old bundles keeps them alive after a
  // rebuild.
  return bundles_;
}

void register_assets(httplib::Server& server, State& state) {
  server.Get(R"(/assets/([A-Za-z0-9_-]+\.js))",
             faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
               const auto bundles = state.bundles();
               for (const auto& b : *bundles) {
                 // Looks through the current bundles only, so a name from before a client id
                 // change answers 404.
                 if (b.name == req.matches[1]) {
                   // Names change with their content, so the bundles can be cached as immutable
                   // for a year.
                   res.set_header("Cache-Control", "public, max-age=31536000, immutable");
                   res.set_content(b.text, "application/javascript; charset=utf-8");
                   return;
                 }
               }
               res.status = 404;
             }));

  server.Get(
      R"(/images/(artworks|avatars|visuals)-([A-Za-z0-9-]+)-(large|t300x300|t500x500|original)\.jpg)",
      faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
        const std::string key = req.matches[2];
        std::string rendition = req.matches[3];
        // "original" is served as the 500x500 rendition.
        if (rendition == "original") rendition = "t500x500";
        // The picture depends only on the key's hash modulo the pattern count, not on whether the
        // path says artworks, avatars or visuals.
        auto data = state.media->image(stable_hash(key) % MediaLibrary::kImagePatterns, rendition);
        if (!data) {
          res.status = 404;
          return;
        }
        res.set_header("Cache-Control", "public, max-age=31536000");
        res.set_content(*data, "image/jpeg");
      }));
  server.Get(R"(/images/default_avatar_(large|t300x300|t500x500)\.png)",
             faulted(state, [&state](const httplib::Request&, httplib::Response& res) {
               // One default avatar is served for every size the path names.
               auto data = state.media->default_avatar();
               if (!data) {
                 res.status = 404;
                 return;
               }
               res.set_content(*data, "image/png");
             }));

  // Older tracks name a PNG here; its key gives the JSON on the wave origin.
  server.Get(R"(/waveforms/([A-Za-z0-9]+)_m\.png)",
             faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
               const auto g = state.generation();
               const Track* track = g.catalogue->track_by_waveform_key(req.matches[1].str());
               // Tracks whose waveform is not the PNG kind answer 404 here, even when the key is
               // known.
               if (track == nullptr || track->waveform != WaveformKind::png) {
                 res.status = 404;
                 return;
               }
               res.set_header("Cache-Control", "public, max-age=31536000");
               res.set_content(waveform_png(track->waveform_key), "image/png");
             }));
}

}  // namespace tolvena::standin
