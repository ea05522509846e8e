#pragma once
// One page of a list that grows as it is scrolled, read the same way for
// every list: the first page at its path with its query, or the page a
// "next_href" named (which carries its own query); the body converted into
// the page's items, and the path of the page after it.

#include <optional>
#include <string>

#include "next_page.hpp"
#include "tolvena/core/api/soundcloud.hpp"
#include "trackwire/models/convert.hpp"

namespace tolvena {

template <class Page, class Read>
asio::awaitable<Result<Page>> SoundCloud::list_page(std::string first, trackwire::StringMap query,
                                                    std::optional<std::string> next_path,
                                                    std::string step, Read read) {
  if (next_path) query.clear();
  auto body = co_await api_get(next_path.value_or(std::move(first)), std::move(query));
  if (!body) co_return std::unexpected(body.error().wrap(step));
  Result<Page> page = read(*body);
  if (!page) co_return std::unexpected(page.error().wrap(step));
  page->next_path = next_of(*body, hosts_.api_base);
  co_return page;
}

// The tracks among a search's or a person's items.
inline Result<SoundCloud::TrackPage> tracks_among(const std::string& body) {
  auto items = trackwire::convert_search_items(body);
  if (!items) return std::unexpected(std::move(items.error()));
  SoundCloud::TrackPage page;
  for (auto& item : *items) {
    if (auto* raw = std::get_if<trackwire::RawTrack>(&item))
      page.tracks.push_back(Track::from_raw(std::move(*raw)));
  }
  return page;
}

// The posted and reposted tracks of stream items; playlists are left out.
inline Result<SoundCloud::TrackPage> tracks_posted(const std::string& body) {
  auto items = trackwire::convert_stream_items(body);
  if (!items) return std::unexpected(std::move(items.error()));
  SoundCloud::TrackPage page;
  page.tracks.reserve(items->size());
  for (auto& item : *items) {
    if (auto t = Track::from_stream_item(std::move(item))) page.tracks.push_back(std::move(*t));
  }
  return page;
}

}  // namespace tolvena
