// People, their lists and the service's own page addresses: reads through
// the request layer, each wrapped under the step that failed.
#include <fmt/format.h>

#include "list_page.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "trackwire/models/convert.hpp"

namespace tolvena {
namespace {

// Bounds `following_ids`: at most 50 pages of up to 5000 ids each. Reaching the bound ends the
// loop and returns what was gathered, without an error.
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
    // A 404 is reported as an invalid id rather than as an HTTP status.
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
  // This list asks for linked partitioning, while the other lists page by offset.
  trackwire::StringMap query{{"limit", "50"}, {"linked_partitioning", "1"}};
  auto page = co_await list_page<TrackPage>(fmt::format("/users/{}/tracks", id), std::move(query),
                                            std::move(next_path), "user tracks", tracks_among);
  co_return page;
}

asio::awaitable<Result<SoundCloud::PlaylistPage>> SoundCloud::user_playlists_page(
    std::uint64_t id, std::optional<std::string> next_path) {
  trackwire::StringMap query{{"limit", "50"}, {"offset", "0"}};
  auto page = co_await list_page<PlaylistPage>(
      fmt::format("/users/{}/playlists_without_albums", id), std::move(query), std::move(next_path),
      "user playlists", [](const std::string& body) -> Result<PlaylistPage> {
        auto playlists = trackwire::convert_playlists(body);
        if (!playlists) return std::unexpected(std::move(playlists.error()));
        PlaylistPage read;
        for (const auto& p : *playlists) read.playlists.push_back(info_from_playlist(p));
        return read;
      });
  co_return page;
}

asio::awaitable<Result<SoundCloud::TrackPage>> SoundCloud::user_reposts_page(
    std::uint64_t id, std::optional<std::string> next_path) {
  trackwire::StringMap query{{"limit", "50"}, {"offset", "0"}};
  auto page =
      co_await list_page<TrackPage>(fmt::format("/stream/users/{}/reposts", id), std::move(query),
                                    std::move(next_path), "user reposts", tracks_posted);
  co_return page;
}

asio::awaitable<Result<SoundCloud::UserPage>> SoundCloud::followings_page(
    std::optional<std::string> next_path) {
  trackwire::StringMap query{{"limit", "50"}, {"offset", "0"}};
  auto page =
      co_await list_page<UserPage>("/me/followings", std::move(query), std::move(next_path),
                                   "followings", [](const std::string& body) -> Result<UserPage> {
                                     auto users = trackwire::convert_users(body);
                                     if (!users) return std::unexpected(std::move(users.error()));
                                     UserPage read;
                                     for (const auto& u : *users)
                                       read.users.push_back(info_from_user(u));
                                     return read;
                                   });
  co_return page;
}

asio::awaitable<Result<std::vector<std::uint64_t>>> SoundCloud::following_ids() {
  std::vector<std::uint64_t> ids;
  std::optional<std::string> next_path;
  // `next_path` starts empty, so the first page asks "/me/followings/ids" with the limit. Each
  // later page follows the next path given by the previous body. A failure on, say, the third page
  // is wrapped as "following ids page 3", and ids from earlier pages are dropped.
  for (int page = 1; page <= kMaxPages; ++page) {
    auto query = first_page_query(next_path, {{"limit", "5000"}});
    auto body = co_await api_get(next_path.value_or("/me/followings/ids"), std::move(query));
    if (!body)
      co_return std::unexpected(body.error().wrap(fmt::format("following ids page {}", page)));
    auto read = trackwire::convert_ids(*body);
    if (!read)
      co_return std::unexpected(read.error().wrap(fmt::format("following ids page {}", page)));
    // Ids are appended in page order; duplicates across pages are kept.
    ids.insert(ids.end(), read->begin(), read->end());
    next_path = next_of(*body, hosts_.api_base);
    if (!next_path) break;
  }
  co_return ids;
}

asio::awaitable<Result<SoundCloud::UserPage>> SoundCloud::search_people_page(
    std::string query, std::optional<std::string> next_path) {
  trackwire::StringMap params{{"q", std::move(query)}, {"limit", "50"}, {"offset", "0"}};
  auto page = co_await list_page<UserPage>(
      "/search/users", std::move(params), std::move(next_path), "search_users",
      [](const std::string& body) -> Result<UserPage> {
        auto items = trackwire::convert_search_items(body);
        if (!items) return std::unexpected(std::move(items.error()));
        UserPage read;
        // Search results mix kinds; only users are kept, so a page can hold fewer than 50 people.
        for (const auto& item : *items) {
          if (const auto* user = std::get_if<trackwire::FullUser>(&item))
            read.users.push_back(info_from_user(*user));
        }
        return read;
      });
  co_return page;
}

asio::awaitable<Result<SoundCloud::PlaylistPage>> SoundCloud::search_playlists_page(
    std::string query, std::optional<std::string> next_path) {
  trackwire::StringMap params{{"q", std::move(query)}, {"limit", "50"}, {"offset", "0"}};
  auto page = co_await list_page<PlaylistPage>(
      "/search/playlists_without_albums", std::move(params), std::move(next_path),
      "search_playlists", [](const std::string& body) -> Result<PlaylistPage> {
        auto items = trackwire::convert_search_items(body);
        if (!items) return std::unexpected(std::move(items.error()));
        PlaylistPage read;
        // Only playlists are kept from the mixed results; users and tracks on the page are
        // dropped.
        for (const auto& item : *items) {
          if (const auto* playlist = std::get_if<trackwire::Playlist>(&item))
            read.playlists.push_back(info_from_playlist(*playlist));
        }
        return read;
      });
  co_return page;
}

asio::awaitable<Result<SoundCloud::Resolved>> SoundCloud::resolve(std::string url) {
  trackwire::StringMap query{{"url", std::move(url)}};
  auto body = co_await api_get("/resolve", std::move(query));
  if (!body) {
    // A 404 becomes the message shown for an address that leads nowhere.
    if (body.error().status() == 404) {
      co_return std::unexpected(Error::http_status("nothing at this address", 404).wrap("resolve"));
    }
    co_return std::unexpected(body.error().wrap("resolve"));
  }
  auto item = trackwire::convert_result<trackwire::SearchItem>(*body);
  if (!item) co_return std::unexpected(item.error().wrap("resolve"));
  if (auto* raw = std::get_if<trackwire::RawTrack>(&*item)) {
    // A non-empty secret token is remembered per track id, under `secrets_mutex_`; resolving the
    // same track again replaces the older token.
    if (raw->secret_token && !raw->secret_token->empty()) {
      std::lock_guard lock(secrets_mutex_);
      secrets_.insert_or_assign(raw->id, *raw->secret_token);
    }
    co_return Resolved(Track::from_raw(std::move(*raw)));
  }
  if (const auto* user = std::get_if<trackwire::FullUser>(&*item))
    co_return Resolved(info_from_user(*user));
  // Any item that is neither a raw track nor a user is read as a playlist.
  co_return Resolved(info_from_playlist(std::get<trackwire::Playlist>(*item)));
}

}  // namespace tolvena
