// People, their lists and the service's own page addresses: reads through
// the request layer, each wrapped under the step that failed.
#include <fmt/format.h>

#include "next_page.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "trackwire/models/convert.hpp"

namespace tolvena {
namespace {

constexpr int kMaxPages = 50;

// The first page's query, or none for a next page: its path carries its own.
trackwire::StringMap first_page_query(const std::optional<std::string>& next_path,
                                      trackwire::StringMap query) {
  if (next_path) query.clear();
  return query;
}

}  // namespace

asio::awaitable<Result<UserInfo>> SoundCloud::get_user(std::uint64_t id) {
  auto body = co_await api_get(fmt::format("/users/{}", id));
  if (!body) {
    if (body.error().status() == 404)
      co_return std::unexpected(trackwire::invalid_id().wrap("get_user"));
    co_return std::unexpected(body.error().wrap("get_user"));
  }
  auto user = trackwire::convert_result<trackwire::FullUser>(*body);
  if (!user) co_return std::unexpected(user.error().wrap("get_user"));
  co_return info_from_user(*user);
}

asio::awaitable<Result<SoundCloud::TrackPage>> SoundCloud::user_tracks_page(
    std::uint64_t id, std::optional<std::string> next_path) {
  auto query = first_page_query(next_path, {{"limit", "50"}, {"linked_partitioning", "1"}});
  auto body =
      co_await api_get(next_path.value_or(fmt::format("/users/{}/tracks", id)), std::move(query));
  if (!body) co_return std::unexpected(body.error().wrap("user tracks"));
  auto items = trackwire::convert_search_items(*body);
  if (!items) co_return std::unexpected(items.error().wrap("user tracks"));
  TrackPage page;
  for (auto& item : *items) {
    if (auto* raw = std::get_if<trackwire::RawTrack>(&item))
      page.tracks.push_back(Track::from_raw(std::move(*raw)));
  }
  page.next_path = next_of(*body, hosts_.api_base);
  co_return page;
}

asio::awaitable<Result<SoundCloud::PlaylistPage>> SoundCloud::user_playlists_page(
    std::uint64_t id, std::optional<std::string> next_path) {
  auto query = first_page_query(next_path, {{"limit", "50"}, {"offset", "0"}});
  auto body = co_await api_get(
      next_path.value_or(fmt::format("/users/{}/playlists_without_albums", id)), std::move(query));
  if (!body) co_return std::unexpected(body.error().wrap("user playlists"));
  auto playlists = trackwire::convert_playlists(*body);
  if (!playlists) co_return std::unexpected(playlists.error().wrap("user playlists"));
  PlaylistPage page;
  for (const auto& p : *playlists) page.playlists.push_back(info_from_playlist(p));
  page.next_path = next_of(*body, hosts_.api_base);
  co_return page;
}

asio::awaitable<Result<SoundCloud::TrackPage>> SoundCloud::user_reposts_page(
    std::uint64_t id, std::optional<std::string> next_path) {
  auto query = first_page_query(next_path, {{"limit", "50"}, {"offset", "0"}});
  auto body = co_await api_get(next_path.value_or(fmt::format("/stream/users/{}/reposts", id)),
                               std::move(query));
  if (!body) co_return std::unexpected(body.error().wrap("user reposts"));
  auto items = trackwire::convert_stream_items(*body);
  if (!items) co_return std::unexpected(items.error().wrap("user reposts"));
  TrackPage page;
  for (auto& item : *items) {
    if (auto t = Track::from_stream_item(std::move(item))) page.tracks.push_back(std::move(*t));
  }
  page.next_path = next_of(*body, hosts_.api_base);
  co_return page;
}

asio::awaitable<Result<SoundCloud::UserPage>> SoundCloud::followings_page(
    std::optional<std::string> next_path) {
  auto query = first_page_query(next_path, {{"limit", "50"}, {"offset", "0"}});
  auto body = co_await api_get(next_path.value_or("/me/followings"), std::move(query));
  if (!body) co_return std::unexpected(body.error().wrap("followings"));
  auto users = trackwire::convert_users(*body);
  if (!users) co_return std::unexpected(users.error().wrap("followings"));
  UserPage page;
  for (const auto& u : *users) page.users.push_back(info_from_user(u));
  page.next_path = next_of(*body, hosts_.api_base);
  co_return page;
}

asio::awaitable<Result<std::vector<std::uint64_t>>> SoundCloud::following_ids() {
  std::vector<std::uint64_t> ids;
  std::optional<std::string> next_path;
  for (int page = 1; page <= kMaxPages; ++page) {
    auto query = first_page_query(next_path, {{"limit", "5000"}});
    auto body = co_await api_get(next_path.value_or("/me/followings/ids"), std::move(query));
    if (!body)
      co_return std::unexpected(body.error().wrap(fmt::format("following ids page {}", page)));
    auto read = trackwire::convert_ids(*body);
    if (!read)
      co_return std::unexpected(read.error().wrap(fmt::format("following ids page {}", page)));
    ids.insert(ids.end(), read->begin(), read->end());
    next_path = next_of(*body, hosts_.api_base);
    if (!next_path) break;
  }
  co_return ids;
}

asio::awaitable<Result<SoundCloud::UserPage>> SoundCloud::search_people_page(
    std::string query, std::optional<std::string> next_path) {
  auto params =
      first_page_query(next_path, {{"q", std::move(query)}, {"limit", "50"}, {"offset", "0"}});
  auto body = co_await api_get(next_path.value_or("/search/users"), std::move(params));
  if (!body) co_return std::unexpected(body.error().wrap("search_users"));
  auto items = trackwire::convert_search_items(*body);
  if (!items) co_return std::unexpected(items.error().wrap("search_users"));
  UserPage page;
  for (const auto& item : *items) {
    if (const auto* user = std::get_if<trackwire::FullUser>(&item))
      page.users.push_back(info_from_user(*user));
  }
  page.next_path = next_of(*body, hosts_.api_base);
  co_return page;
}

asio::awaitable<Result<SoundCloud::PlaylistPage>> SoundCloud::search_playlists_page(
    std::string query, std::optional<std::string> next_path) {
  auto params =
      first_page_query(next_path, {{"q", std::move(query)}, {"limit", "50"}, {"offset", "0"}});
  auto body =
      co_await api_get(next_path.value_or("/search/playlists_without_albums"), std::move(params));
  if (!body) co_return std::unexpected(body.error().wrap("search_playlists"));
  auto items = trackwire::convert_search_items(*body);
  if (!items) co_return std::unexpected(items.error().wrap("search_playlists"));
  PlaylistPage page;
  for (const auto& item : *items) {
    if (const auto* playlist = std::get_if<trackwire::Playlist>(&item))
      page.playlists.push_back(info_from_playlist(*playlist));
  }
  page.next_path = next_of(*body, hosts_.api_base);
  co_return page;
}

asio::awaitable<Result<SoundCloud::Resolved>> SoundCloud::resolve(std::string url) {
  trackwire::StringMap query{{"url", std::move(url)}};
  auto body = co_await api_get("/resolve", std::move(query));
  if (!body) {
    if (body.error().status() == 404) {
      co_return std::unexpected(Error::http_status("nothing at this address", 404).wrap("resolve"));
    }
    co_return std::unexpected(body.error().wrap("resolve"));
  }
  auto item = trackwire::convert_result<trackwire::SearchItem>(*body);
  if (!item) co_return std::unexpected(item.error().wrap("resolve"));
  if (auto* raw = std::get_if<trackwire::RawTrack>(&*item)) {
    if (raw->secret_token && !raw->secret_token->empty()) {
      std::lock_guard lock(secrets_mutex_);
      secrets_.insert_or_assign(raw->id, *raw->secret_token);
    }
    co_return Resolved(Track::from_raw(std::move(*raw)));
  }
  if (const auto* user = std::get_if<trackwire::FullUser>(&*item))
    co_return Resolved(info_from_user(*user));
  co_return Resolved(info_from_playlist(std::get<trackwire::Playlist>(*item)));
}

}  // namespace tolvena
