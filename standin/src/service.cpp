#include "tolvena/standin/service.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <thread>

#include "state.hpp"
#include "tolvena/log.hpp"
#include "tolvena/standin/text.hpp"
#include "tolvena/standin/tls.hpp"

namespace tolvena::standin {
namespace fs = std::filesystem;
namespace {

// Holds an exclusive lock on the state directory while certificates and media
// are checked or made, so that stand-ins started together do not race.
class DirectoryLock {
 public:
  // If `open` fails, `fd_` is negative and `ok()` reports it; `flock` is retried when a signal
  // interrupts it.
  explicit DirectoryLock(const fs::path& dir)
      : fd_(::open((dir / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Worker threads per origin. httplib keeps a thread per open connection, and
// players and tests hold several at once; faults can hold one for long.
std::size_t threads_for(const std::string& origin) {
  // These counts size each origin's thread pool below.
  if (origin == "api" || origin == "media") return 24;
  if (origin == "admin") return 4;
  return 8;
}

// The signing key is 32 random bytes from the system source, not text, and is made fresh on each
// start.
std::string random_key() {
  std::random_device device;
  std::string key;
  for (int i = 0; i < 32; ++i) key.push_back(static_cast<char>(device() & 0xff));
  return key;
}

}  // namespace

struct Service::Servers {
  struct Origin {
    std::string name;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
  };
  std::vector<Origin> origins;
};

Service::Service(std::shared_ptr<State> state, std::unique_ptr<Servers> servers)
    : state_(std::move(state)), servers_(std::move(servers)) {}

Service::~Service() {
  stop();
}

Result<std::unique_ptr<Service>> Service::start(Options options) {
  auto logger = log::get("tolvena_standin");
  std::error_code ec;
  fs::create_directories(options.state_dir, ec);
  if (ec)
    return fail("creating the state directory {}: {}", options.state_dir.string(), ec.message());
  // Only the owner may read the directory, which holds the TLS key.
  fs::permissions(options.state_dir, fs::perms::owner_all, ec);

  TlsFiles tls;
  std::shared_ptr<MediaLibrary> media;
  {
    // The lock is released when this block ends, once certificates and media exist, and is not
    // held while serving.
    DirectoryLock lock(options.state_dir);
    if (!lock.ok())
      return fail("cannot lock {}: {}", options.state_dir.string(), std::strerror(errno));
    auto made = ensure_tls(options.state_dir, {options.host}, now_s());
    if (!made) return std::unexpected(made.error().wrap("preparing certificates"));
    tls = *made;
    auto library = MediaLibrary::prepare(options.state_dir);
    if (!library) return std::unexpected(library.error());
    media = *library;
  }

  auto state = std::make_shared<State>(options, media, random_key());
  state->ca_bundle = tls.ca_bundle;
  {
    auto catalogue =
        std::make_shared<const Catalogue>(generate_catalogue(options.seed, options.size));
    auto collections = std::make_shared<Collections>(*catalogue);
    // The catalogue is built from the seed and size alone, so the same options give the same
    // catalogue.
    state->set_generation({catalogue, collections});
  }

  auto servers = std::make_unique<Servers>();
  std::map<std::string, std::string> urls;
  for (std::size_t i = 0; i < std::size(kOriginNames); ++i) {
    const std::string name = kOriginNames[i];
    const bool plain = options.plain_http.contains(name);
    std::unique_ptr<httplib::Server> server;
    if (plain) {
      server = std::make_unique<httplib::Server>();
    } else {
      // Origins not listed in `plain_http` serve HTTPS with the shared certificate chain and key.
      server = std::make_unique<httplib::SSLServer>(tls.cert_chain.c_str(), tls.key.c_str());
    }
    if (!server->is_valid())
      return fail("the {} origin cannot use {}", name, tls.cert_chain.string());
    const auto threads = threads_for(name);
    server->new_task_queue = [threads] {
      return new httplib::ThreadPool(threads);
    };
    // Answers leave at once instead of waiting for a delayed ACK to coalesce
    // them, as the real service's front ends do.
    server->set_tcp_nodelay(true);
    instrument(*server, *state, name);

    // With a base port of 8000, the origin at index 2 listens on 8000 + 2 = 8002 unless
    // `options.ports` names a port for it; a port of 0 lets the system choose one.
    int port = options.base_port == 0 ? 0 : options.base_port + static_cast<int>(i);
    if (auto it = options.ports.find(name); it != options.ports.end()) port = it->second;
    if (port == 0) {
      port = server->bind_to_any_port(options.host);
      if (port < 0) return fail("cannot listen on {} for the {} origin", options.host, name);
    } else if (!server->bind_to_port(options.host, port)) {
      return fail("cannot listen on {}:{} for the {} origin (is another stand-in running?)",
                  options.host, port, name);
    }
    // The URL records the port actually bound, so one the system chose is reported correctly.
    urls[name] = fmt::format("{}://{}:{}", plain ? "http" : "https", options.host, port);
    servers->origins.push_back({name, std::move(server), {}});
  }
  state->origins = {urls["web"],     urls["api"],   urls["assets"], urls["media"],
                    urls["updates"], urls["admin"], urls["waves"]};

  // Routes are registered only after every origin is bound, since handlers may build URLs from
  // `state->origins`.
  for (auto& origin : servers->origins) {
    if (origin.name == "web") register_web(*origin.server, *state);
    if (origin.name == "api") register_api(*origin.server, *state);
    if (origin.name == "assets") register_assets(*origin.server, *state);
    if (origin.name == "media") register_media(*origin.server, *state);
    if (origin.name == "updates") register_updates(*origin.server, *state);
    if (origin.name == "admin") register_admin(*origin.server, *state);
    if (origin.name == "waves") register_waves(*origin.server, *state);
  }
  for (const auto& rule : options.faults) state->faults.add(rule);
  if (options.token) {
    // A preset token is signed in as the catalogue's own user and lasts for the configured token
    // lifetime.
    state->credentials.add({*options.token, state->generation().catalogue->me_user().id,
                            now_s() + state->knobs().token_ttl_s});
  }
  // The sockets already listen; connections made before a thread starts wait in the backlog.
  for (auto& origin : servers->origins) {
    // Each server's `listen_after_bind` blocks for the server's lifetime, so each runs on its own
    // thread until `stop`.
    origin.thread = std::thread([server = origin.server.get()] { server->listen_after_bind(); });
  }
  const auto g = state->generation();
  logger->info("serving seed {}: {} tracks, {} likes, {} users; web origin {}", options.seed,
               g.catalogue->tracks.size(), g.collections->visible_count(CollectionKind::likes),
               g.catalogue->users.size(), state->origins.web);
  return std::unique_ptr<Service>(new Service(std::move(state), std::move(servers)));
}

void Service::stop() {
  if (!servers_) return;
  // `stopping` is set first so that `State::pause` can wake any handler sleeping on a fault,
  // letting its thread finish before the join.
  state_->stopping = true;
  for (auto& origin : servers_->origins) origin.server->stop();
  for (auto& origin : servers_->origins) {
    if (origin.thread.joinable()) origin.thread.join();
  }
  servers_.reset();
}

const Origins& Service::origins() const {
  return state_->origins;
}

const fs::path& Service::ca_bundle() const {
  return state_->ca_bundle;
}

std::vector<std::string> Service::environment() const {
  const auto& o = state_->origins;
  return {
      "TOLVENA_API_BASE=" + o.api,
      "TOLVENA_WEB_ORIGIN=" + o.web,
      "TOLVENA_ASSET_ORIGIN=" + o.assets,
      "TOLVENA_WAVE_ORIGIN=" + o.waves,
      "TOLVENA_CA_BUNDLE=" + state_->ca_bundle.string(),
      "TOLVENA_UPDATE_URL=" + o.updates + "/latest.json",
      "TOLVENA_STANDIN_ADMIN=" + o.admin,
      "TOLVENA_STANDIN_MEDIA=" + o.media,
  };
}

}  // namespace tolvena::standin
