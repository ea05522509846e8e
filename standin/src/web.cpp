// The web origin: the home page that names the script bundles, the sign-in
// pages that set the "oauth_token" cookie and the service's other cookies,
// and a small page for every user, track and playlist link.

#include <fmt/format.h>

#include <boost/json/object.hpp>
#include <random>

#include "state.hpp"
#include "tolvena/log.hpp"
#include "tolvena/standin/links.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace json = boost::json;
namespace {

// Escapes the five characters that matter in HTML text and in quoted attributes; all other bytes,
// including UTF-8, pass through unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

constexpr std::string_view kStyle = R"(<style>
body{font-family:system-ui,sans-serif;margin:0;background:#f2f2f2;color:#222}
header{background:#333;color:#fff;padding:12px 24px;font-weight:600}
main{max-width:420px;margin:48px auto;background:#fff;padding:32px;border-radius:6px}
input{display:block;width:100%;box-sizing:border-box;margin:6px 0 16px;padding:10px;font-size:15px}
button{width:100%;padding:11px;font-size:15px;border:0;border-radius:4px;cursor:pointer}
.primary{background:#f50;color:#fff}.google{background:#fff;border:1px solid #ccc;margin-top:12px}
.error{color:#b00020;margin-bottom:12px}.muted{color:#777;font-size:13px}
</style>)";

// Only the title is escaped here; the body goes in as given, so callers must escape any data they
// put in it.
std::string page(std::string_view title, std::string_view body) {
  return fmt::format(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
      "<title>{}</title>\n{}\n</head>\n<body>\n<header>SoundCloud stand-in</header>\n{}\n</body>\n"
      "</html>\n",
      html_escape(title), kStyle, body);
}

// action is inserted unescaped and callers pass fixed paths; the error text is escaped. popup
// leaves out the third-party button, because the pop-up is that window.
std::string signin_form(std::string_view action, std::string_view error, bool popup) {
  std::string body = "<main>\n<h1>Sign in</h1>\n";
  if (!error.empty()) body += fmt::format("<p class=\"error\">{}</p>\n", html_escape(error));
  body += fmt::format(
      "<form method=\"post\" action=\"{}\">\n"
      "<label for=\"email\">Email address</label>\n"
      "<input id=\"email\" name=\"email\" type=\"email\" autocomplete=\"username\" required>\n"
      "<label for=\"password\">Password</label>\n"
      "<input id=\"password\" name=\"password\" type=\"password\" "
      "autocomplete=\"current-password\" required>\n"
      "<button class=\"primary\" type=\"submit\">Sign in</button>\n</form>\n",
      action);
  if (!popup) {
    // Third-party sign-in opens its own window, as the service's does.
    body +=
        "<button class=\"google\" type=\"button\" id=\"google\" onclick=\"window.open("
        "'/signin/popup?provider=google','signin','width=500,height=640')\">Continue with "
        "Google</button>\n";
  }
  body +=
      "<p class=\"muted\">This is a local stand-in: any email address and password sign you "
      "in.</p>\n</main>";
  return page("Sign in", body);
}

// The page a user, track or playlist link opens: a heading and links to its owner.
std::string item_page(const Catalogue& c, const Wire& wire, const LinkTarget& target) {
  // A user page lists at most the user's first 20 tracks; works_of gives indexes into c.tracks.
  if (target.user != nullptr) {
    const auto& u = *target.user;
    std::string body = fmt::format("<main>\n<h1>{}</h1>\n", html_escape(u.username));
    if (u.description) body += fmt::format("<p>{}</p>\n", html_escape(*u.description));
    body += "<ul>\n";
    const auto& tracks = c.works_of(u).tracks;
    for (std::size_t i = 0; i < tracks.size() && i < 20; ++i) {
      const auto& t = c.tracks[tracks[i]];
      body += fmt::format("<li><a href=\"{}\">{}</a></li>\n", html_escape(wire.permalink_url(t)),
                          html_escape(t.title));
    }
    return page(u.username, body + "</ul>\n</main>");
  }
  // Any other target is read as a track or, failing that, a playlist, so callers pass only targets
  // that were found.
  const bool track = target.track != nullptr;
  const auto& title = track ? target.track->title : target.playlist->title;
  // The owner's user field is an index into c.users.
  const auto& owner = c.users[track ? target.track->user : target.playlist->user];
  return page(title,
              fmt::format("<main>\n<h1>{}</h1>\n<p>{} by <a href=\"{}\">{}</a></p>\n</main>",
                          html_escape(title), track ? "A track" : "A playlist",
                          html_escape(wire.permalink_url(owner)), html_escape(owner.username)));
}

// Both fields must be non-empty; nothing else about them is checked.
bool form_ok(const httplib::Request& req) {
  return !req.get_param_value("email").empty() && !req.get_param_value("password").empty();
}

// Splits the Cookie header on ';', drops leading spaces and returns the value of the first item
// whose name matches exactly. Example: "a=1; oauth_token=x=y" gives "x=y", because only the first
// '=' splits. No header or no match gives nullopt.
std::optional<std::string> cookie_value(const httplib::Request& req, std::string_view name) {
  const auto header = req.get_header_value("Cookie");
  std::string_view rest = header;
  while (!rest.empty()) {
    const auto semi = rest.find(';');
    auto item = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view{} : rest.substr(semi + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const auto eq = item.find('=');
    if (eq != std::string_view::npos && item.substr(0, eq) == name) {
      return std::string(item.substr(eq + 1));
    }
  }
  return std::nullopt;
}

// Each character comes from random_device, taken modulo the 62 letters and digits.
std::string random_alnum(std::size_t n) {
  static constexpr std::string_view kChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(kChars[device() % kChars.size()]);
  return out;
}

}  // namespace

// Issues a token for the catalogue's own user, using ttl_s or else the configured token lifetime,
// and describes the same cookies twice: as Set-Cookie headers and as JSON objects.
SignIn sign_in(State& state, std::optional<std::int64_t> ttl_s) {
  const auto g = state.generation();
  const auto now = now_s();
  const auto ttl = ttl_s.value_or(state.knobs().token_ttl_s);
  SignIn out;
  out.token = state.credentials.issue(g.catalogue->me_user().id, ttl, now);
  // An https web origin adds Secure together with SameSite=None, which browsers require together
  // for cross-site cookies.
  const bool secure = state.origins.web.starts_with("https://");
  struct Cookie {
    std::string name, value;
    std::optional<std::int64_t> expires;
    bool http_only;
  };
  // What the service sets at sign-in: the token with its expiry, an anonymous id,
  // a session cookie without expiry, the locale, and one emptied flag.
  const std::vector<Cookie> cookies = {
      {"oauth_token", out.token.token, out.token.expires_unix_s, false},
      {"sc_anonymous_id", fmt::format("{}-{}-{}", random_alnum(6), now % 1000000, random_alnum(6)),
       now + 365 * 86'400, false},
      {"connect_session", random_alnum(32), std::nullopt, true},
      {"sclocale", "en", now + 365 * 86'400, false},
      {"sc_pending_action", "", std::nullopt, false},
  };
  // Each cookie starts with its name, its value and Path=/; the attributes below are appended as
  // each one calls for them.
  for (const auto& c : cookies) {
    std::string header = fmt::format("{}={}; Path=/", c.name, c.value);
    if (c.expires) {
      // Expiries are absolute Unix seconds and Max-Age is the time remaining. Example: a token
      // expiring at now + 3600 gets Max-Age=3600. Cookies without an expiry stay session cookies.
      header += fmt::format("; Expires={}; Max-Age={}", http_date(*c.expires), *c.expires - now);
    }
    if (c.http_only) header += "; HttpOnly";
    if (secure) header += "; Secure; SameSite=None";
    out.set_cookie.push_back(header);
    // The JSON entry mirrors the header, using the configured host as domain and null expires for
    // session cookies.
    out.cookies.push_back(
        json::object{{"name", c.name},
                     {"value", c.value},
                     {"domain", state.options.host},
                     {"path", "/"},
                     {"expires", c.expires ? json::value(*c.expires) : json::value(nullptr)}});
  }
  return out;
}

void register_web(httplib::Server& server, State& state) {
  server.Get(
      "/", faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
        const auto bundles = state.bundles();
        std::string account;
        const auto token = cookie_value(req, "oauth_token");
        // Only a token that is valid now shows the signed-in line; an expired, revoked or unknown
        // token falls back to the sign-in link.
        if (token && state.credentials.check_token(*token, now_s()) == TokenCheck::valid) {
          account = fmt::format("<p>Signed in as <b>{}</b>. <a href=\"/signout\">Sign out</a></p>",
                                html_escape(state.generation().catalogue->me_user().username));
        } else {
          account = "<p><a href=\"/signin\">Sign in</a> to hear your stream and likes.</p>";
        }
        std::string body = fmt::format(
            "<main>\n<h1>Discover music</h1>\n{}\n<p class=\"muted\">A local stand-in for the "
            "service, for trying Tolvena without an account.</p>\n</main>\n"
            "<script>window.__sc_version=\"1762160400\";</script>\n",
            account);
        // One script tag per line, as on the service: the client finds them line by line.
        for (const auto& b : *bundles) {
          body += fmt::format("<script crossorigin src=\"{}/assets/{}\"></script>\n",
                              state.origins.assets, b.name);
        }
        res.set_content(page("Stream and listen to music online", body),
                        "text/html; charset=utf-8");
      }));

  // Registers a GET route for a form path; path is captured by value because the handler outlives
  // this lambda, and the form posts back to the same path.
  auto show_form = [&server, &state](const std::string& path, bool popup) {
    server.Get(path, faulted(state, [popup, path](const httplib::Request&, httplib::Response& res) {
                 res.set_content(signin_form(path, "", popup), "text/html; charset=utf-8");
               }));
  };
  show_form("/signin", false);
  show_form("/signin/popup", true);

  server.Post(
      "/signin", faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
        // A missing field re-renders the form with status 400 and sets no cookie.
        if (!form_ok(req)) {
          res.status = 400;
          res.set_content(signin_form("/signin", "Enter your email address and password.", false),
                          "text/html; charset=utf-8");
          return;
        }
        const auto signed_in = sign_in(state);
        // headers is a multimap, so emplace adds a separate Set-Cookie header for each cookie.
        for (const auto& c : signed_in.set_cookie) res.headers.emplace("Set-Cookie", c);
        log::get("tolvena_standin::web")->info("signed in through the web page");
        // The home page it redirects to then reads the new oauth_token cookie.
        res.set_redirect("/");
      }));
  server.Post("/signin/popup",
              faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
                if (!form_ok(req)) {
                  res.status = 400;
                  res.set_content(
                      signin_form("/signin/popup", "Enter your email address and password.", true),
                      "text/html; charset=utf-8");
                  return;
                }
                const auto signed_in = sign_in(state);
                for (const auto& c : signed_in.set_cookie) res.headers.emplace("Set-Cookie", c);
                log::get("tolvena_standin::web")->info("signed in through the pop-up");
                // The pop-up hands over to its opener and closes, like third-party sign-in.
                res.set_content(page("Signed in",
                                     "<main><p>Signed in. You can close this window.</p></main>\n"
                                     "<script>if(window.opener){window.opener.location.href='/';}"
                                     "window.close();</script>"),
                                "text/html; charset=utf-8");
              }));

  server.Get("/signout",
             faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
               // Revokes the token named by the cookie, if there is one, then expires only
               // oauth_token and connect_session; the other sign-in cookies remain.
               if (const auto token = cookie_value(req, "oauth_token"))
                 state.credentials.revoke(*token);
               for (const char* name : {"oauth_token", "connect_session"}) {
                 res.headers.emplace("Set-Cookie", fmt::format("{}=; Path=/; Max-Age=0", name));
               }
               res.set_redirect("/");
             }));

  // Registered last: the routes above come first. httplib hands over the path decoded.
  server.Get(R"(/(.+))",
             faulted(state, [&state](const httplib::Request& req, httplib::Response& res) {
               const auto g = state.generation();
               // Under the read lock: the page may be a playlist as writes left it.
               auto html = g.collections->with_deltas([&](const CountDeltas& d) {
                 const auto target =
                     resolve_page_segments(*g.catalogue, split_path(req.path), &d.playlists);
                 if (!target.found()) return std::string{};
                 const Wire wire(*g.catalogue, state.origins, &d);
                 return item_page(*g.catalogue, wire, target);
               });
               // item_page always returns a full page, so empty html can only mean that the path
               // named nothing, which gets a 404.
               if (html.empty()) {
                 res.status = 404;
                 return;
               }
               res.set_content(std::move(html), "text/html; charset=utf-8");
             }));
}

}  // namespace tolvena::standin
