// The wave origin: each track's waveform as JSON at "/<key>_m.json", with no
// client id or token, as the service's wave host serves them. The key of an
// older track's PNG gives its JSON here too.

#include "state.hpp"
#include "tolvena/standin/waveforms.hpp"

namespace tolvena::standin {

void register_waves(httplib::Server& server, State& state) {
  server.Get(R"(/([A-Za-z0-9]+)_m\.json)",
             faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
               const auto g = state.generation();
               const Track* track = g.catalogue->track_by_waveform_key(req.matches[1].str());
               const auto body = track != nullptr ? waveform_body(*track) : std::nullopt;
               if (!body) {
                 res.status = 404;
                 return;
               }
               res.set_header("Cache-Control", "public, max-age=31536000");
               res.set_content(*body, "application/json");
             }));
}

}  // namespace tolvena::standin
