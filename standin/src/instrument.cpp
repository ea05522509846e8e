// Logging, latency and fault injection around every request of an origin.

#include <fmt/format.h>

#include <boost/json/serialize.hpp>
#include <thread>

#include "state.hpp"
#include "tolvena/http_status.hpp"
#include "tolvena/log.hpp"
#include "tolvena/standin/text.hpp"

namespace tolvena::standin {
namespace {

// httplib runs each request on one worker thread from routing to the logger
// call, so the per-request context lives in a thread-local.
struct RequestContext {
  // begin sets this and the logger clears it; it tells faulted and the logger whether this
  // thread's request was registered.
  bool active = false;
  // This is the log entry number from state.log.begin, used by the later set_body, set_status and
  // finish calls.
  std::uint64_t seq = 0;
  std::chrono::steady_clock::time_point start;
  // The body fault is chosen during pre-routing and applied by faulted once the handler has
  // produced a body.
  std::optional<FaultRule> body_fault;
  // This fault name is recorded in the log, and it stays empty when no fault fired.
  std::string fault_name;
};

RequestContext& current() {
  // There is one context per worker thread, reused across its requests; begin resets it.
  thread_local RequestContext context;
  return context;
}

double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
      .count();
}

std::string query_of(const httplib::Request& req) {
  const auto q = req.target.find('?');
  return q == std::string::npos ? std::string{} : req.target.substr(q + 1);
}

void begin(State& state, const httplib::Request& req, const std::string& origin) {
  auto& ctx = current();
  // The reset keeps anything from the thread's previous request from carrying over.
  ctx = RequestContext{};
  ctx.active = true;
  ctx.start = std::chrono::steady_clock::now();
  LoggedRequest entry;
  entry.time_ms = now_unix_ms();
  entry.origin = origin;
  entry.method = req.method;
  entry.path = req.path;
  entry.query = query_of(req);
  for (const auto& [k, v] : req.headers) {
    // httplib adds these for its own bookkeeping; they were not sent.
    if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT")
      continue;
    entry.headers.emplace_back(k, v);
  }
  ctx.seq = state.log.begin(std::move(entry));
}

// Replaces the body by a provider that misbehaves as the rule says.
void apply_body_fault(State& state, httplib::Response& res, const FaultRule& rule) {
  // An empty body is left as it is, even though the rule fired.
  if (res.body.empty()) return;
  const auto type = res.get_header_value("Content-Type");
  // The body moves into a shared pointer held by the provider lambdas, so it outlives this call.
  // The length and type headers are removed because set_content and set_content_provider set their
  // own.
  auto body = std::make_shared<const std::string>(std::move(res.body));
  res.body.clear();
  res.headers.erase("Content-Type");
  res.headers.erase("Content-Length");
  const State* s = &state;
  switch (rule.kind) {
    case FaultKind::malformed:
      // A complete answer whose JSON (or media) stops in the middle.
      res.set_content(body->substr(0, body->size() / 2), type);
      return;
    case FaultKind::trickle:
      res.set_content_provider(
          body->size(), type,
          [s, body, rule](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::size_t sent = 0;
            while (sent < length) {
              // Each write sends up to chunk_bytes, with a pause between chunks but not after the
              // last. A length of 10 with chunks of 4 writes 4, 4 and 2 with two pauses. The
              // provider gives up when the sink refuses or when pause returns early because the
              // server is stopping.
              const auto n = std::min(rule.chunk_bytes, length - sent);
              if (!sink.write(body->data() + offset + sent, n)) return false;
              sent += n;
              if (sent < length && !s->pause(std::chrono::milliseconds(rule.interval_ms))) {
                return false;
              }
            }
            return true;
          });
      return;
    case FaultKind::stall:
    case FaultKind::drop:
      res.set_content_provider(
          body->size(), type,
          [s, body, rule](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // Half the promised body, then nothing: the connection hangs (stall)
            // or closes (drop) with the rest missing.
            if (!sink.write(body->data() + offset, length / 2)) return false;
            // A stall waits stall_ms, or until stopping, before giving up; a drop gives up at
            // once. Returning false ends the response short of its declared length.
            if (rule.kind == FaultKind::stall) {
              s->pause(std::chrono::milliseconds(rule.stall_ms));
            }
            return false;
          });
      return;
    case FaultKind::status:
    case FaultKind::delay:
      // Status and delay faults were already handled before routing.
      break;
  }
}

}  // namespace

std::int64_t now_s() {
  // Milliseconds are truncated to whole seconds.
  return now_unix_ms() / 1000;
}

bool State::pause(std::chrono::milliseconds duration) const {
  const auto until = std::chrono::steady_clock::now() + duration;
  // The wait sleeps in slices of at most 20 ms, so a stop request is seen quickly. It returns true
  // once the full time has passed and false if stopping is set. A zero duration returns true at
  // once unless the server is already stopping.
  while (!stopping.load()) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
  }
  return false;
}

std::string status_text(int status) {
  const auto phrase = tolvena::reason_phrase(status);
  // A status with no known phrase falls back to "Error".
  return phrase.empty() ? "Error" : std::string(phrase);
}

void set_json(httplib::Response& res, const boost::json::value& body, int status) {
  res.status = status;
  res.set_content(boost::json::serialize(body), "application/json; charset=utf-8");
}

void set_json_error(httplib::Response& res, int status, const std::string& message) {
  // The body carries the code, the message, and a status text of the form "<code> - <phrase>".
  set_json(res,
           boost::json::object{{"code", status},
                               {"message", message},
                               {"status", fmt::format("{} - {}", status, status_text(status))}},
           status);
}

httplib::Server::Handler faulted(State& state, httplib::Server::Handler handler) {
  return
      [&state, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        // The body is read after routing began, so it is logged here, before the answer.
        if (current().active && is_write_method(req.method)) {
          state.log.set_body(current().seq, req.body);
        }
        handler(req, res);
        auto& ctx = current();
        if (!ctx.active) return;
        // The fault runs after the handler, so it works on the real body. The status is then
        // logged along with the fault name.
        if (ctx.body_fault) apply_body_fault(state, res, *ctx.body_fault);
        state.log.set_status(ctx.seq, res.status, ctx.fault_name);
      };
}

void instrument(httplib::Server& server, State& state, const std::string& origin) {
  auto logger = log::get("tolvena_standin::http");
  const bool is_admin = origin == "admin";
  server.set_pre_routing_handler(
      [&state, origin, is_admin](const httplib::Request& req, httplib::Response& res) {
        // The admin origin skips logging, latency and faults.
        if (is_admin) return httplib::Server::HandlerResponse::Unhandled;
        begin(state, req, origin);
        const auto knobs = state.knobs();
        // The latency knob applies to every other request before any fault is chosen, so it adds
        // to a delay fault.
        if (knobs.latency_ms > 0) state.pause(std::chrono::milliseconds(knobs.latency_ms));
        auto rule = state.faults.take(origin, req.method, req.path);
        if (!rule) return httplib::Server::HandlerResponse::Unhandled;
        auto& ctx = current();
        ctx.fault_name = std::string(fault_kind_name(rule->kind));
        switch (rule->kind) {
          case FaultKind::delay:
            // After the delay, the request is handled as usual.
            state.pause(std::chrono::milliseconds(rule->delay_ms));
            break;
          case FaultKind::status:
            set_json_error(res, rule->status, status_text(rule->status));
            if (rule->status == 429) res.set_header("Retry-After", "1");
            // The answer goes before the request's body is read; that body
            // would be taken for the next request on a kept-alive connection.
            if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
              res.set_header("Connection", "close");
            }
            // The route handler never runs for this request, so its status is logged here.
            state.log.set_status(ctx.seq, rule->status, ctx.fault_name);
            return httplib::Server::HandlerResponse::Handled;
          default:
            // The other kinds need the handler's body, so faulted applies them; routes not wrapped
            // by faulted never get them.
            ctx.body_fault = rule;
            break;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });

  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [origin](const httplib::Request&, httplib::Response& res) {
        // Only empty answers are filled; a body already set by a handler is kept.
        if (!res.body.empty() || res.content_length_ > 0) {
          return httplib::Server::HandlerResponse::Unhandled;
        }
        if (origin == "waves") {
          // The wave host is a storage bucket behind a CDN: its refusals are XML.
          res.set_content(
              fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>{}"
                          "</Code><Message>{}</Message></Error>",
                          res.status == 404 ? "NoSuchKey" : "Error", status_text(res.status)),
              "application/xml");
        } else if (origin == "api" || origin == "admin" || origin == "updates") {
          // The service answers unknown paths with an empty object.
          res.set_content(res.status == 404 ? "{}" : fmt::format(R"({{"code":{}}})", res.status),
                          "application/json; charset=utf-8");
        } else {
          // Other origins get a small HTML page naming the status.
          res.set_content(fmt::format("<!DOCTYPE html><title>{0}</title><h1>{0} {1}</h1>",
                                      res.status, status_text(res.status)),
                          "text/html; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
      }));

  server.set_exception_handler(
      [logger](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown exception";
        try {
          // The exception is rethrown only to read its message; a non-standard exception keeps
          // "unknown exception".
          if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        logger->error("{} {}: {}", req.method, req.path, what);
        // The message is sent back in the answer's body.
        set_json_error(res, 500, "internal error: " + what);
      });

  server.set_logger([&state, origin, is_admin, logger](const httplib::Request& req,
                                                       const httplib::Response& res) {
    auto& ctx = current();
    if (is_admin) {
      logger->debug("admin {} {} -> {}", req.method, req.path, res.status);
      return;
    }
    if (!ctx.active) begin(state, req, origin);  // answered before routing, e.g. a bad Range
    // The log entry is closed with the final status and the time since begin.
    state.log.finish(ctx.seq, res.status, elapsed_ms(ctx.start));
    logger->debug("{} {} {} -> {} in {:.1f} ms", origin, req.method, req.path, res.status,
                  elapsed_ms(ctx.start));
    // Clearing the flag means a later request on this thread that is answered before routing
    // starts a new entry instead of finishing this one.
    ctx.active = false;
  });
}

}  // namespace tolvena::standin
