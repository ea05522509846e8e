#include "tolvena/core/persistence/state_and_settings.hpp"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <charconv>
#include <cmath>

#include "tolvena/log.hpp"
#include "trackwire/json/document.hpp"

namespace tolvena::persistence {
namespace json = boost::json;

namespace {

const auto& logger() {
  static const auto log = log::get("tolvena_core::persistence");
  return log;
}

json::value optional_u64(const std::optional<std::uint64_t>& v) {
  return v ? json::value(*v) : json::value(nullptr);
}

// Shortest text that reads back as the same double, always with a fraction or
// an exponent so that it reads as a float ("1.0", not "1").
std::string float_text(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string text(buf, end);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

using trackwire::json::Reader;

// Found by the reader's templates beside the records they read.
bool read_value(Reader& r, const json::value& v, State& out) {
  const json::object* o = r.as_object(v);
  std::optional<std::string> repeat;
  if (o == nullptr || !r.required(*o, "queue_ids", out.queue_ids) ||
      !r.optional(*o, "current_index", out.current_index) ||
      !r.optional(*o, "current_track_id", out.current_track_id) ||
      !r.required(*o, "pos_ms", out.pos_ms) ||
      // Written since the queue could be shuffled; older files have none.
      !r.optional(*o, "unshuffled", out.unshuffled) || !r.optional(*o, "repeat", repeat) ||
      !r.optional(*o, "autoplay_from", out.autoplay_from))
    return false;
  // A repeat mode from a later version is no repeat at all.
  if (repeat == "all" || repeat == "one") out.repeat = std::move(*repeat);
  return true;
}

bool read_value(Reader& r, const json::value& v, Settings& out) {
  const json::object* o = r.as_object(v);
  std::optional<double> volume;
  if (o == nullptr || !r.optional(*o, "volume", volume) ||
      !r.if_present(*o, "sidebar_width", out.sidebar_width) ||
      !r.if_present(*o, "sidebar_visible", out.sidebar_visible) ||
      !r.optional(*o, "dismissed_update_version", out.dismissed_update_version) ||
      !r.if_present(*o, "autoplay", out.autoplay) ||
      !r.if_present(*o, "show_comments", out.show_comments))
    return false;
  if (volume) {
    // A hand-edited or foreign file may hold any number; never start louder
    // than full volume or below silence.
    out.volume = std::clamp(*volume, 0.0, 1.0);
    if (out.volume != *volume)
      logger()->debug("persistence: volume {} out of range, using {}", *volume, out.volume);
  } else if (o->contains("volume")) {
    // Our own writer stores a volume that was not finite as null. Rejecting
    // the whole file for it would also throw away the dismissed update and
    // the sidebar layout, so only the volume falls back to its default.
    logger()->debug("persistence: saved volume is null, using {}", out.volume);
  }
  return true;
}

std::string to_json(const State& state) {
  json::array ids;
  ids.reserve(state.queue_ids.size());
  for (auto id : state.queue_ids) ids.emplace_back(id);
  // Objects keep insertion order, which is the order of the file format.
  json::object obj;
  obj.emplace("queue_ids", std::move(ids));
  obj.emplace("current_index", optional_u64(state.current_index));
  obj.emplace("current_track_id", optional_u64(state.current_track_id));
  obj.emplace("pos_ms", state.pos_ms);
  if (state.unshuffled) {
    json::array positions;
    positions.reserve(state.unshuffled->size());
    for (auto p : *state.unshuffled) positions.emplace_back(p);
    obj.emplace("unshuffled", std::move(positions));
  } else {
    obj.emplace("unshuffled", nullptr);
  }
  obj.emplace("repeat", state.repeat);
  obj.emplace("autoplay_from", optional_u64(state.autoplay_from));
  return json::serialize(obj);
}

// Composed by hand: Boost.JSON would write 0.5 as "5E-1".
std::string to_json(const Settings& settings) {
  std::string dismissed = settings.dismissed_update_version
                              ? json::serialize(json::value(*settings.dismissed_update_version))
                              : "null";
  return fmt::format(
      R"({{"volume":{},"sidebar_width":{},"sidebar_visible":{},"dismissed_update_version":{},)"
      R"("autoplay":{},"show_comments":{}}})",
      float_text(settings.volume), settings.sidebar_width, settings.sidebar_visible, dismissed,
      settings.autoplay, settings.show_comments);
}

Result<State> parse_state(std::string_view text) {
  return trackwire::json::read_text<State>(text);
}

Result<Settings> parse_settings(std::string_view text) {
  return trackwire::json::read_text<Settings>(text);
}

}  // namespace tolvena::persistence
