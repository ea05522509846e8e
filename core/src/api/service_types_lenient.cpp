// The library's playlists are read leniently: a playlist that lacks a title
// or artwork still shows, and only one without an identity is skipped.
#include <boost/json/value.hpp>

#include "tolvena/core/api/service_types.hpp"

namespace tolvena {
namespace {

constexpr const char* kUntitled = "Untitled";

const boost::json::value* member(const boost::json::object& o, std::string_view key) {
  return o.if_contains(key);
}

std::optional<std::uint64_t> non_negative(const boost::json::value* v) {
  if (v == nullptr) return std::nullopt;
  if (const std::int64_t* i = v->if_int64(); i && *i >= 0) return static_cast<std::uint64_t>(*i);
  if (const std::uint64_t* u = v->if_uint64()) return *u;
  return std::nullopt;
}

std::optional<std::string> text(const boost::json::value* v) {
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return std::string(v->get_string());
}

std::optional<std::uint64_t> array_size(const boost::json::value* v) {
  if (v == nullptr || !v->is_array()) return std::nullopt;
  return v->get_array().size();
}

}  // namespace

std::optional<UserPlaylist> UserPlaylist::from_value(const boost::json::value& value) {
  const boost::json::object* o = value.if_object();
  if (o == nullptr) return std::nullopt;
  const auto id = non_negative(member(*o, "id"));
  if (!id) return std::nullopt;
  return UserPlaylist{
      .id = *id,
      .title = text(member(*o, "title")).value_or(kUntitled),
      .artwork_url = text(member(*o, "artwork_url")),
      .track_count = non_negative(member(*o, "track_count"))
                         .or_else([&] { return array_size(member(*o, "tracks")); })
                         .value_or(0),
      .permalink_url = text(member(*o, "permalink_url")),
  };
}

std::optional<SystemPlaylist> SystemPlaylist::from_value(const boost::json::value& value) {
  const boost::json::object* o = value.if_object();
  if (o == nullptr) return std::nullopt;
  auto urn = text(member(*o, "urn"));
  if (!urn) return std::nullopt;
  // "artwork_url" decides whenever it is there, even as null; only a
  // playlist without it falls back to the calculated artwork.
  const boost::json::value* artwork = member(*o, "artwork_url");
  if (artwork == nullptr) artwork = member(*o, "calculated_artwork_url");
  return SystemPlaylist{
      .urn = std::move(*urn),
      .title = text(member(*o, "title")).value_or(kUntitled),
      .description = text(member(*o, "description")),
      .artwork_url = text(artwork),
      .track_count = array_size(member(*o, "tracks"))
                         .or_else([&] { return array_size(member(*o, "track_ids")); })
                         .value_or(0),
  };
}

std::optional<Library> Library::from_page(const boost::json::value& page) {
  const boost::json::object* root = page.if_object();
  const boost::json::value* collection = root != nullptr ? member(*root, "collection") : nullptr;
  if (collection == nullptr || !collection->is_array()) return std::nullopt;
  Library lib;
  for (const auto& element : collection->get_array()) {
    const boost::json::object* entry = element.if_object();
    if (entry == nullptr) continue;
    if (const boost::json::value* sys = member(*entry, "system_playlist")) {
      // A null or unusable system playlist is skipped, never read as a user one.
      if (auto p = SystemPlaylist::from_value(*sys)) lib.system.push_back(std::move(*p));
    } else if (const boost::json::value* user = member(*entry, "playlist")) {
      if (auto p = UserPlaylist::from_value(*user)) lib.user.push_back(std::move(*p));
    }
  }
  return lib;
}

}  // namespace tolvena
