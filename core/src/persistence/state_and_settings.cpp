#include "tolvena/core/persistence/state_and_settings.hpp"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <charconv>
#include <cmath>
#include <limits>

#include "json_read.hpp"
#include "tolvena/log.hpp"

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

// Reads an optional member: absent and null both give nothing.
template <class T, class Read>
Result<std::optional<T>> optional_member(const json::object& obj, std::string_view key, Read read) {
  const auto* v = obj.if_contains(key);
  if (v == nullptr || v->is_null()) return std::optional<T>();
  auto value = read(*v, key);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::optional<T>(std::move(*value));
}

Result<const json::value*> required_member(const json::object& obj, std::string_view key) {
  const auto* v = obj.if_contains(key);
  if (v == nullptr) return fail("missing key \"{}\"", key);
  return v;
}

Result<State> read_state(const json::value& root) {
  auto obj = json_read::as_object(root, "state");
  if (!obj) return std::unexpected(obj.error());
  State state;

  auto ids = required_member(**obj, "queue_ids");
  if (!ids) return std::unexpected(ids.error());
  if (!(*ids)->is_array()) {
    return fail("queue_ids: expected an array, found {}", json_read::describe(**ids));
  }
  const auto& array = (*ids)->get_array();
  state.queue_ids.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    // The path is only spelled out for a failure: queues can be long.
    auto id = json_read::to_u64(array[i]);
    if (!id)
      return json_read::mismatch(fmt::format("queue_ids[{}]", i), "an unsigned integer", array[i]);
    state.queue_ids.push_back(*id);
  }

  auto index = optional_member<std::uint64_t>(**obj, "current_index", json_read::as_u64);
  if (!index) return std::unexpected(index.error());
  state.current_index = *index;
  auto track = optional_member<std::uint64_t>(**obj, "current_track_id", json_read::as_u64);
  if (!track) return std::unexpected(track.error());
  state.current_track_id = *track;

  auto pos = required_member(**obj, "pos_ms");
  if (!pos) return std::unexpected(pos.error());
  auto pos_ms = json_read::as_u64(**pos, "pos_ms");
  if (!pos_ms) return std::unexpected(pos_ms.error());
  state.pos_ms = *pos_ms;

  // Written since the queue could be shuffled; older files have none.
  if (const auto* v = (*obj)->if_contains("unshuffled"); v != nullptr && !v->is_null()) {
    if (!v->is_array()) {
      return fail("unshuffled: expected an array, found {}", json_read::describe(*v));
    }
    std::vector<std::uint64_t> positions;
    positions.reserve(v->get_array().size());
    for (std::size_t i = 0; i < v->get_array().size(); ++i) {
      auto p = json_read::to_u64(v->get_array()[i]);
      if (!p) {
        return json_read::mismatch(fmt::format("unshuffled[{}]", i), "an unsigned integer",
                                   v->get_array()[i]);
      }
      positions.push_back(*p);
    }
    state.unshuffled = std::move(positions);
  }
  auto repeat = optional_member<std::string>(**obj, "repeat", json_read::as_string);
  if (!repeat) return std::unexpected(repeat.error());
  if (*repeat == "all" || *repeat == "one") state.repeat = **repeat;
  auto autoplay_from = optional_member<std::uint64_t>(**obj, "autoplay_from", json_read::as_u64);
  if (!autoplay_from) return std::unexpected(autoplay_from.error());
  state.autoplay_from = *autoplay_from;
  return state;
}

Result<Settings> read_settings(const json::value& root) {
  auto obj = json_read::as_object(root, "settings");
  if (!obj) return std::unexpected(obj.error());
  Settings settings;

  if (const auto* v = (*obj)->if_contains("volume"); v != nullptr && v->is_null()) {
    // Our own writer stores a volume that was not finite as null. Rejecting
    // the whole file for it would also throw away the dismissed update and
    // the sidebar layout, so only the volume falls back to its default.
    logger()->debug("persistence: saved volume is null, using {}", settings.volume);
  } else if (v != nullptr) {
    if (!v->is_number())
      return fail("volume: expected a number, found {}", json_read::describe(*v));
    const double volume = v->to_number<double>();
    // A hand-edited or foreign file may hold any number; never start louder
    // than full volume or below silence.
    settings.volume = std::clamp(volume, 0.0, 1.0);
    if (settings.volume != volume) {
      logger()->debug("persistence: volume {} out of range, using {}", volume, settings.volume);
    }
  }
  if (const auto* v = (*obj)->if_contains("sidebar_width")) {
    auto width = json_read::as_u64(*v, "sidebar_width");
    if (!width) return std::unexpected(width.error());
    if (*width > std::numeric_limits<std::uint32_t>::max()) {
      return fail("sidebar_width: {} is out of range", *width);
    }
    settings.sidebar_width = static_cast<std::uint32_t>(*width);
  }
  if (const auto* v = (*obj)->if_contains("sidebar_visible")) {
    if (!v->is_bool()) {
      return fail("sidebar_visible: expected a boolean, found {}", json_read::describe(*v));
    }
    settings.sidebar_visible = v->get_bool();
  }
  auto dismissed =
      optional_member<std::string>(**obj, "dismissed_update_version", json_read::as_string);
  if (!dismissed) return std::unexpected(dismissed.error());
  settings.dismissed_update_version = std::move(*dismissed);
  if (const auto* v = (*obj)->if_contains("autoplay")) {
    if (!v->is_bool()) {
      return fail("autoplay: expected a boolean, found {}", json_read::describe(*v));
    }
    settings.autoplay = v->get_bool();
  }
  return settings;
}

}  // namespace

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
      R"("autoplay":{}}})",
      float_text(settings.volume), settings.sidebar_width, settings.sidebar_visible, dismissed,
      settings.autoplay);
}

Result<State> parse_state(std::string_view text) {
  auto root = json_read::parse(text);
  if (!root) return std::unexpected(root.error());
  return read_state(*root);
}

Result<Settings> parse_settings(std::string_view text) {
  auto root = json_read::parse(text);
  if (!root) return std::unexpected(root.error());
  return read_settings(*root);
}

}  // namespace tolvena::persistence
