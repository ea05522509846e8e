// The updates origin: the release manifest at "/latest.json" and the pages its
// links point at.

#include <fmt/format.h>

#include <boost/json/object.hpp>

#include "state.hpp"

namespace tolvena::standin {
namespace json = boost::json;

// Copies the release under the mutex and fills in defaults on the copy after unlocking, so the
// stored release keeps its empty fields. Example: version 1.4.0 gives a url of
// <updates>/releases/1.4.0 and a Linux download at that page plus /tolvena-1.4.0-x86_64.tar.gz.
Release State::release() const {
  Release r;
  {
    std::lock_guard lock(mutex_);
    r = release_;
  }
  const auto page = fmt::format("{}/releases/{}", origins.updates, r.version);
  if (r.url.empty()) r.url = page;
  // Defaults apply only when no download is set at all; a map with only some platforms is served
  // as it stands.
  if (r.downloads.empty()) {
    r.downloads["linux"] = fmt::format("{}/tolvena-{}-x86_64.tar.gz", page, r.version);
    r.downloads["macos"] = fmt::format("{}/Tolvena-{}.dmg", page, r.version);
  }
  return r;
}

void register_updates(httplib::Server& server, State& state) {
  server.Get("/latest.json",
             faulted(state, [&state](const httplib::Request&, httplib::Response& res) {
               const auto r = state.release();
               json::object downloads;
               for (const auto& [platform, url] : r.downloads) downloads[platform] = url;
               set_json(res, json::object{{"version", r.version},
                                          {"url", r.url},
                                          {"downloads", downloads},
                                          {"notes", r.notes}});
             }));
  // Matches a release page and any path under it, such as the default download links, and answers
  // each with the same HTML page; the pattern admits only letters, digits and ._+- into the
  // version that is placed in the page.
  server.Get(R"(/releases/([A-Za-z0-9._+-]+)(/.*)?)",
             faulted(state, [](const httplib::Request& req, httplib::Response& res) {
               res.set_content(
                   fmt::format("<!DOCTYPE html><title>Tolvena {0}</title><h1>Tolvena {0}</h1>"
                               "<p>This release page is served by the local stand-in.</p>",
                               req.matches[1].str()),
                   "text/html; charset=utf-8");
             }));
}

}  // namespace tolvena::standin
