#include "tolvena/standin/options.hpp"

#include <cstdlib>

#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace {

bool known_origin(std::string_view name) {
  for (const char* o : kOriginNames) {
    if (name == o) return true;
  }
  return false;
}

}  // namespace

std::string usage() {
  return R"(usage: tolvena-standin [options]

A local stand-in for the SoundCloud service: web origin, API, assets, media,
release manifest, an admin endpoint and the waveforms' host, over HTTPS on
loopback. On start it
prints the environment lines that point Tolvena at it, then "ready".

Listening
  --host HOST              host to bind and to name in URLs (default 127.0.0.1)
  --port N                 first port; the origins take N..N+6 in the order
                           web, api, assets, media, updates, admin, waves
                           (default 47800); 0 gives every origin a free port
  --web-port N, --api-port N, --assets-port N, --media-port N,
  --updates-port N, --admin-port N, --waves-port N
                           one origin's port (0: a free one)
  --http ORIGINS           serve these origins over plain HTTP: a comma list of
                           web, api, assets, media, updates, admin, waves, or "all"
  --state-dir DIR          certificates and media cache
                           (default $XDG_CACHE_HOME/tolvena-standin)

Catalogue (the same seed gives the same catalogue)
  --seed N                 (default 1)
  --users N --tracks N --playlists N --likes N --reposts N --stream N
                           sizes (defaults 150, 1200, 60, 300, 40, 120)
  --hidden-per-mille N     liked entries hidden on read, making short pages (default 60)

Knobs and faults
  --latency-ms N           delay before every answer
  --stream-url-ttl S       lifetime of signed media URLs in seconds (default 300)
  --token-ttl S            lifetime of issued tokens in seconds (default one year)
  --empty-page-every N     an empty page, still naming the next, before every Nth
                           page of likes and reposts (default 0, never)
  --fault RULE             a fault rule, e.g. kind=status,status=429,count=3,path=/me
                           (repeatable; see standin/README.md)
  --token TOKEN            a token valid from the start, for scripts
  --request-log N          entries kept in the request log (default 10000)

Release manifest
  --release-version V      (default 0.2.0)
  --release-url URL
  --release-download PLATFORM=URL   (repeatable)

  --help, --version
)";
}

std::filesystem::path default_state_dir() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/') {
    return std::filesystem::path(cache) / "tolvena-standin";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".cache" / "tolvena-standin";
  }
  return std::filesystem::temp_directory_path() / "tolvena-standin";
}

Result<Options> parse_options(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    auto value = [&]() -> Result<std::string> {
      if (i + 1 >= args.size()) return fail("{} needs a value", flag);
      return args[++i];
    };
    auto number = [&](std::uint64_t max) -> Result<std::uint64_t> {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      auto n = parse_u64(*v);
      if (!n || *n > max) return fail("{}: \"{}\" is not a whole number up to {}", flag, *v, max);
      return *n;
    };
#define TOLVENA_NUMBER(target, max)             \
  do {                                          \
    auto n = number(max);                       \
    if (!n) return std::unexpected(n.error());  \
    target = static_cast<decltype(target)>(*n); \
  } while (false)

    if (flag == "--help" || flag == "-h") {
      o.help = true;
    } else if (flag == "--version") {
      o.version = true;
    } else if (flag == "--host") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      if (v->empty()) return fail("--host needs a host name or address");
      o.host = *v;
    } else if (flag == "--port") {
      // The last origin takes the base port plus the number of the others.
      TOLVENA_NUMBER(o.base_port, 65'535 - (std::size(kOriginNames) - 1));
    } else if (flag.starts_with("--") && flag.ends_with("-port") &&
               known_origin(flag.substr(2, flag.size() - 7))) {
      int port = 0;
      TOLVENA_NUMBER(port, 65'535);
      o.ports[flag.substr(2, flag.size() - 7)] = port;
    } else if (flag == "--http") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      std::string_view list = *v;
      while (!list.empty()) {
        const auto comma = list.find(',');
        const auto name = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (name == "all") {
          for (const char* origin : kOriginNames) o.plain_http.insert(origin);
        } else if (known_origin(name)) {
          o.plain_http.insert(std::string(name));
        } else if (!name.empty()) {
          return fail(
              "--http: \"{}\" is not an origin (web, api, assets, media, updates, admin, "
              "waves, all)",
              name);
        }
      }
    } else if (flag == "--state-dir") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      o.state_dir = *v;
    } else if (flag == "--seed") {
      TOLVENA_NUMBER(o.seed, UINT64_MAX);
    } else if (flag == "--users") {
      TOLVENA_NUMBER(o.size.users, 100'000);
    } else if (flag == "--tracks") {
      TOLVENA_NUMBER(o.size.tracks, 500'000);
    } else if (flag == "--playlists") {
      TOLVENA_NUMBER(o.size.playlists, 50'000);
    } else if (flag == "--likes") {
      TOLVENA_NUMBER(o.size.likes, 200'000);
    } else if (flag == "--reposts") {
      TOLVENA_NUMBER(o.size.reposts, 100'000);
    } else if (flag == "--stream") {
      TOLVENA_NUMBER(o.size.stream, 100'000);
    } else if (flag == "--hidden-per-mille") {
      TOLVENA_NUMBER(o.size.hidden_per_mille, 900);
    } else if (flag == "--latency-ms") {
      TOLVENA_NUMBER(o.knobs.latency_ms, 600'000);
    } else if (flag == "--stream-url-ttl") {
      TOLVENA_NUMBER(o.knobs.stream_url_ttl_s, 100'000'000);
    } else if (flag == "--empty-page-every") {
      TOLVENA_NUMBER(o.knobs.empty_page_every, 1'000'000);
    } else if (flag == "--token-ttl") {
      TOLVENA_NUMBER(o.knobs.token_ttl_s, 10'000'000'000LL);
    } else if (flag == "--request-log") {
      TOLVENA_NUMBER(o.request_log_capacity, 10'000'000);
    } else if (flag == "--fault") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      auto rule = fault_from_text(*v);
      if (!rule) return std::unexpected(rule.error().wrap("--fault " + *v));
      o.faults.push_back(*rule);
    } else if (flag == "--token") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      if (v->empty() || v->find_first_of(" \t\r\n;,") != std::string::npos) {
        return fail("--token: a token is a non-empty word without spaces, commas or semicolons");
      }
      o.token = *v;
    } else if (flag == "--release-version") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      o.release.version = *v;
    } else if (flag == "--release-url") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      o.release.url = *v;
    } else if (flag == "--release-download") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      const auto eq = v->find('=');
      if (eq == std::string::npos || eq == 0) {
        return fail("--release-download takes PLATFORM=URL, not \"{}\"", *v);
      }
      o.release.downloads[v->substr(0, eq)] = v->substr(eq + 1);
    } else {
      return fail("unknown option \"{}\" (see --help)", flag);
    }
#undef TOLVENA_NUMBER
  }
  if (o.state_dir.empty()) o.state_dir = default_state_dir();
  return o;
}

}  // namespace tolvena::standin
