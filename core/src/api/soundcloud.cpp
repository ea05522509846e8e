/*
 * Builds the service object and guards its shared state. `create` discovers the web client id,
 * builds the read client and a cookie-bearing browser session from it, and only then constructs
 * the object. The signed-in user's id, the client id slot and the session each sit in their own
 * `Locked` held by `shared_ptr`, and coroutines reach them through async read or write locks. The
 * client id slot holds the current id, the last discovery failure and a `finished` counter.
 * Discovery runs only under the slot's write lock, and the counter lets a waiting call reuse an
 * outcome that landed while it waited.
 */
#include "tolvena/core/api/soundcloud.hpp"

#include <fmt/format.h>

#include <chrono>

#include "fresh_id.hpp"
#include "tolvena/log.hpp"
#include "tolvena/user_agent.hpp"
#include "trackwire/client/discovery.hpp"
#include "trackwire/http/curl_adapter.hpp"

namespace tolvena {
namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::api");
  return log;
}

// "Wed, 01 Jan 2031 00:00:00 GMT", or nothing outside years 1 to 9999.
std::optional<std::string> http_date(std::int64_t unix_s) {
  using namespace std::chrono;
  // Years 1 to 9999 keep the year at four digits; anything outside gives nullopt, and
  // `set_cookie_text` then leaves out Expires.
  constexpr std::int64_t kMin = -62'135'596'800;  // 0001-01-01T00:00:00Z
  constexpr std::int64_t kMax = 253'402'300'799;  // 9999-12-31T23:59:59Z
  if (unix_s < kMin || unix_s > kMax) return std::nullopt;
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // `floor<days>` rounds toward the past, so a time before 1970 still gets a non-negative time of
  // day: -1 gives 1969-12-31 23:59:59.
  const sys_seconds t{seconds(unix_s)};
  const auto day = floor<days>(t);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> time(t - day);
  // `c_encoding` counts Sunday as 0, matching `kDays`; months run 1 to 12, hence the -1. For 0:
  // Thursday, 1 Jan 1970, giving "Thu, 01 Jan 1970 00:00:00 GMT".
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} GMT", kDays[weekday(day).c_encoding()],
                     static_cast<unsigned>(ymd.day()),
                     kMonths[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                     time.hours().count(), time.minutes().count(), time.seconds().count());
}

// The client id from the web site, asked for as the browser session asks.
asio::awaitable<tolvena::Result<std::string>> discover(trackwire::http::BaseHttpClient& adapter,
                                                       const trackwire::Hosts& hosts) {
  // Only the browser User-Agent is passed; discovery itself happens in the trackwire call.
  trackwire::http::StringMap headers{{"User-Agent", kBrowserUserAgent}};
  auto found = co_await trackwire::generate_client_id_with(adapter, hosts, std::move(headers));
  co_return found;
}

}  // namespace

// Renders a stored cookie as Set-Cookie text so the browser session can take it in. Each unset
// attribute is left out: {name "a", value "b", path "/"} gives "a=b; Path=/", and an expiry
// outside years 1 to 9999 is dropped.
std::string set_cookie_text(const CookieRecord& cookie) {
  std::string text = cookie.name + "=" + cookie.value;
  if (cookie.domain) text += "; Domain=" + *cookie.domain;
  if (cookie.path) text += "; Path=" + *cookie.path;
  if (cookie.expires) {
    if (auto date = http_date(*cookie.expires)) text += "; Expires=" + *date;
  }
  return text;
}

std::shared_ptr<trackwire::http::BrowserSession> build_http(
    std::shared_ptr<trackwire::http::Engine> engine, const trackwire::Hosts& hosts,
    const std::vector<CookieRecord>& cookies) {
  auto session =
      std::make_shared<trackwire::http::BrowserSession>(std::move(engine), kBrowserUserAgent);
  // Every cookie is added as if `web_origin` had set it, so a cookie with no Domain is scoped to
  // that origin.
  for (const auto& cookie : cookies)
    session->add_cookie_from(hosts.web_origin, set_cookie_text(cookie));
  logger()->debug("api: built http client with {} cookies", cookies.size());
  return session;
}

// Each piece of mutable state gets its own lock, so reading the session never waits on client id
// discovery. `me_id_` and the client id slot start empty.
SoundCloud::SoundCloud(std::shared_ptr<trackwire::http::Engine> engine, trackwire::Hosts hosts,
                       std::shared_ptr<const trackwire::Authorization> authorization,
                       trackwire::SoundCloudClient client,
                       std::shared_ptr<trackwire::http::BrowserSession> http)
    : engine_(std::move(engine)),
      hosts_(std::move(hosts)),
      authorization_(std::move(authorization)),
      service_client_(std::make_shared<Locked<trackwire::SoundCloudClient>>(std::move(client))),
      me_id_(std::make_shared<Locked<std::optional<std::uint64_t>>>()),
      client_id_(std::make_shared<Locked<ClientIdSlot>>()),
      http_(std::make_shared<Locked<std::shared_ptr<trackwire::http::BrowserSession>>>(
          std::move(http))) {}

asio::awaitable<Result<std::shared_ptr<SoundCloud>>> SoundCloud::create(
    std::shared_ptr<trackwire::http::Engine> engine, trackwire::Hosts hosts,
    std::shared_ptr<const trackwire::Authorization> authorization,
    std::vector<CookieRecord> cookies, std::chrono::milliseconds request_delay) {
  // The same adapter, with its request delay, serves discovery and is then kept by the read
  // client.
  auto adapter = std::make_shared<trackwire::http::CurlAdapter>(engine, request_delay);
  // One discovery serves the reads and the browser calls alike.
  auto found = co_await discover(*adapter, hosts);
  if (!found) co_return std::unexpected(found.error().wrap("constructing trackwire client"));
  auto client =
      co_await trackwire::SoundCloudClient::with_http_client(adapter, *found, hosts, authorization);
  if (!client) {
    co_return std::unexpected(client.error().wrap("constructing trackwire client"));
  }
  auto http = build_http(engine, hosts, cookies);
  std::shared_ptr<SoundCloud> made(new SoundCloud(std::move(engine), std::move(hosts),
                                                  std::move(authorization), std::move(*client),
                                                  std::move(http)));
  // Written without the lock: `made` is still local to this coroutine, so nothing else can reach
  // the slot yet. `request_delay_` is kept for the adapters that `discover_locked` builds later.
  made->client_id_->value.id = std::move(*found);
  made->request_delay_ = request_delay;
  co_return made;
}

asio::awaitable<void> SoundCloud::follow_sign_in(std::vector<CookieRecord> cookies) {
  // The session is built before the lock is taken, so the write lock is held only for the swap.
  // Callers that already copied the old pointer from `http()` keep using it.
  auto fresh = build_http(engine_, hosts_, cookies);
  {
    auto guard = co_await http_->lock.write();
    http_->value = std::move(fresh);
  }
  auto guard = co_await me_id_->lock.write();
  // Clears the cached user id, which belonged to the previous cookies.
  me_id_->value.reset();
}

asio::awaitable<Result<std::string>> SoundCloud::client_id() {
  // Counted on arrival, before waiting for any lock: a discovery that ends
  // after this point ran while this call waited.
  const std::uint64_t seen = client_id_->value.finished.load();
  {
    // Fast path: a known id needs only the shared read lock.
    auto guard = co_await client_id_->lock.read();
    if (client_id_->value.id) co_return *client_id_->value.id;
  }
  // One discovery at a time. A call that waited while another one discovered
  // takes that outcome, success or failure, instead of loading the web page
  // and its bundles once more: the first burst of resolutions or writes after
  // start-up would otherwise discover once per call, all at the same time.
  auto guard = co_await client_id_->lock.write();
  auto& slot = client_id_->value;
  if (slot.id) co_return *slot.id;
  // A discovery that succeeded while this call waited shows up as `slot.id` above. One that failed
  // is reported here. With `seen` 3, a failed discovery by another call leaves `finished` at 4,
  // and this call returns that failure without loading the page again.
  if (slot.finished.load() != seen && slot.last_failure) {
    co_return std::unexpected(*slot.last_failure);
  }
  co_return co_await discover_locked();
}

// Always discovers again, whatever the slot holds.
asio::awaitable<Result<std::string>> SoundCloud::refresh_client_id() {
  auto guard = co_await client_id_->lock.write();
  co_return co_await discover_locked();
}

// `stale` is the id the caller saw rejected.
asio::awaitable<Result<std::string>> SoundCloud::replacement_client_id(std::string stale) {
  const std::uint64_t seen = client_id_->value.finished.load();
  auto guard = co_await client_id_->lock.write();
  auto& slot = client_id_->value;
  if (slot.id && *slot.id != stale) co_return *slot.id;  // another call replaced it
  // With `stale` "x" and `seen` 5, a discovery that found "x" again leaves `finished` at 6. This
  // call then returns "x" without another discovery.
  if (slot.finished.load() != seen) {
    // A discovery ran while this call waited: its outcome is this call's too.
    if (slot.last_failure) co_return std::unexpected(*slot.last_failure);
    if (slot.id) co_return *slot.id;
  }
  co_return co_await discover_locked();
}

// The caller must hold the slot's write lock. Each run builds its own adapter with the stored
// request delay.
asio::awaitable<Result<std::string>> SoundCloud::discover_locked() {
  auto& slot = client_id_->value;
  trackwire::http::CurlAdapter adapter(engine_, request_delay_);
  auto found = co_await discover(adapter, hosts_);
  // Counted on success and failure alike, under the write lock. A call that waited therefore sees
  // the new count together with the outcome.
  ++slot.finished;
  if (!found) {
    // A failure leaves the previous id in place, so later `client_id` calls still take the fast
    // path with it.
    slot.last_failure = found.error().wrap("generate_client_id");
    logger()->warn("client id discovery failed: {}", slot.last_failure->chain());
    co_return std::unexpected(*slot.last_failure);
  }
  if (slot.id != *found) logger()->info("client id discovered anew");
  slot.id = *found;
  slot.last_failure.reset();
  co_return std::move(*found);
}

// Starts from the discovered id, else the client's own. `with_fresh_id` gets a callback that sends
// the GET with whichever id it is given. `path` and `query` are captured by reference and live in
// this coroutine's frame until the await returns.
asio::awaitable<tolvena::Result<std::string>> SoundCloud::get_with_fresh_id(
    const trackwire::SoundCloudClient& client, std::string path, trackwire::StringMap query) {
  std::string used;
  {
    auto guard = co_await client_id_->lock.read();
    used = client_id_->value.id.value_or(client.client_id());
  }
  auto body = co_await with_fresh_id(
      std::move(used), [&](std::string id) { return client.api_get(path, query, std::move(id)); });
  co_return body;
}

// Returns a copy of the pointer, so the caller's session stays alive even if `follow_sign_in`
// swaps in another one.
asio::awaitable<std::shared_ptr<trackwire::http::BrowserSession>> SoundCloud::http() {
  auto guard = co_await http_->lock.read();
  co_return http_->value;
}

}  // namespace tolvena
