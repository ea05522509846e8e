#include "tolvena/core/api/service_types.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace tolvena {
namespace {

std::uint64_t clamp_duration(std::int32_t duration_ms) {
  return duration_ms < 0 ? 0 : static_cast<std::uint64_t>(duration_ms);
}

bool is_encrypted(const trackwire::Transcoding& t) {
  return t.format.protocol.find("encrypted") != std::string::npos;
}

// The whole track is never shorter than what plays of it.
std::uint64_t whole_duration(const trackwire::TrackBase& base) {
  return std::max(clamp_duration(base.full_duration_ms), clamp_duration(base.duration_ms));
}

std::uint32_t saturate_u32(std::uint64_t n) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

template <class Item>
std::optional<Track> track_of(Item&& item) {
  return std::visit(
      [](auto&& payload) -> std::optional<Track> {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, trackwire::stream_item::track_post> ||
                      std::is_same_v<P, trackwire::stream_item::track_repost>) {
          // The uploader is the artist, not whoever reposted it.
          return Track::from_raw(std::forward<decltype(payload)>(payload).track);
        } else {
          return std::nullopt;
        }
      },
      std::forward<Item>(item).payload);
}

}  // namespace

Track Track::from_base(const trackwire::TrackBase& base, std::string artist) {
  return Track{
      .id = base.id,
      .title = base.title,
      .artist = std::move(artist),
      .duration_ms = clamp_duration(base.duration_ms),
      .artwork_url = base.artwork_url,
      .permalink_url = base.permalink_url,
      .transcodings = base.media.transcodings,
      .track_authorization = base.track_authorization,
      .full_duration_ms = whole_duration(base),
      .policy = base.policy,
      .waveform_url = base.waveform_url,
      .artist_id = base.user_id,
  };
}

Track Track::from_base(trackwire::TrackBase&& base, std::string artist) {
  return Track{
      .id = base.id,
      .title = std::move(base.title),
      .artist = std::move(artist),
      .duration_ms = clamp_duration(base.duration_ms),
      .artwork_url = std::move(base.artwork_url),
      .permalink_url = std::move(base.permalink_url),
      .transcodings = std::move(base.media.transcodings),
      .track_authorization = std::move(base.track_authorization),
      .full_duration_ms = whole_duration(base),
      .policy = std::move(base.policy),
      .waveform_url = std::move(base.waveform_url),
      .artist_id = base.user_id,
  };
}

Track Track::from_raw(const trackwire::RawTrack& raw) {
  return from_base(raw, raw.user.username);
}

Track Track::from_raw(trackwire::RawTrack&& raw) {
  std::string artist = std::move(raw.user.username);
  return from_base(static_cast<trackwire::TrackBase&&>(raw), std::move(artist));
}

std::optional<Track> Track::from_stream_item(const trackwire::StreamItem& item) {
  return track_of(item);
}

std::optional<Track> Track::from_stream_item(trackwire::StreamItem&& item) {
  return track_of(std::move(item));
}

bool Track::is_drm_protected() const {
  return std::ranges::any_of(transcodings, is_encrypted) &&
         std::ranges::all_of(transcodings,
                             [](const auto& t) { return is_encrypted(t) || t.snipped; });
}

bool Track::is_blocked() const {
  return policy == "BLOCK" && transcodings.empty();
}

bool Track::is_preview() const {
  return !transcodings.empty() && std::ranges::all_of(transcodings, [](const auto& t) {
    return t.snipped && !is_encrypted(t);
  });
}

MeInfo MeInfo::from_user(const trackwire::User& user) {
  return MeInfo{.username = user.username, .avatar_url = user.avatar_url};
}

TrackInfo info_from_track(Track&& track) {
  const bool drm = track.is_drm_protected();
  const bool blocked = track.is_blocked();
  const bool preview = track.is_preview();
  return TrackInfo{
      .id = track.id,
      .title = std::move(track.title),
      .artist = std::move(track.artist),
      .durationMs = track.duration_ms,
      .artworkUrl = std::move(track.artwork_url),
      .permalinkUrl = std::move(track.permalink_url),
      .durationHuman = duration_human(track.duration_ms),
      .drmProtected = drm,
      .blocked = blocked,
      .preview = preview,
      .fullDurationMs = std::max(track.full_duration_ms, track.duration_ms),
      .artistId = track.artist_id,
  };
}

TrackInfo info_from_track(const Track& track) {
  return TrackInfo{
      .id = track.id,
      .title = track.title,
      .artist = track.artist,
      .durationMs = track.duration_ms,
      .artworkUrl = track.artwork_url,
      .permalinkUrl = track.permalink_url,
      .durationHuman = duration_human(track.duration_ms),
      .drmProtected = track.is_drm_protected(),
      .blocked = track.is_blocked(),
      .preview = track.is_preview(),
      .fullDurationMs = std::max(track.full_duration_ms, track.duration_ms),
      .artistId = track.artist_id,
  };
}

UserPlaylistInfo info_from_playlist(const UserPlaylist& playlist) {
  return UserPlaylistInfo{
      .id = playlist.id,
      .title = playlist.title,
      .artworkUrl = playlist.artwork_url,
      .trackCount = saturate_u32(playlist.track_count),
      .permalinkUrl = playlist.permalink_url,
      .ownerId = playlist.owner_id,
      .isPublic = playlist.is_public,
  };
}

SystemPlaylistInfo info_from_playlist(const SystemPlaylist& playlist) {
  return SystemPlaylistInfo{
      .urn = playlist.urn,
      .title = playlist.title,
      .description = playlist.description,
      .artworkUrl = playlist.artwork_url,
      .trackCount = saturate_u32(playlist.track_count),
  };
}

namespace {

std::uint64_t count_of(const std::optional<std::int64_t>& n) {
  return n && *n > 0 ? static_cast<std::uint64_t>(*n) : 0;
}

std::optional<std::string> address_of(const std::optional<std::string>& url) {
  if (!url || url->empty()) return std::nullopt;
  return url;
}

std::optional<std::string> address_of(const std::string& url) {
  if (url.empty()) return std::nullopt;
  return url;
}

}  // namespace

UserPlaylistInfo info_from_playlist(const trackwire::Playlist& playlist) {
  return UserPlaylistInfo{
      .id = playlist.id,
      .title = playlist.title,
      .artworkUrl = address_of(playlist.artwork_url),
      .trackCount = saturate_u32(count_of(playlist.track_count)),
      .permalinkUrl = address_of(playlist.permalink_url),
      .artist = playlist.user.username,
      .secretToken = playlist.secret_token && !playlist.secret_token->empty()
                         ? playlist.secret_token
                         : std::nullopt,
      .ownerId = playlist.user.id,
      .isPublic = playlist.sharing.value_or("public") != "private",
  };
}

UserInfo info_from_user(const trackwire::User& user) {
  return UserInfo{
      .id = user.id,
      .username = user.username,
      .fullName = user.full_name.value_or(""),
      .avatarUrl = address_of(user.avatar_url),
      .permalinkUrl = user.permalink_url,
      .verified = user.verified.value_or(false),
      .followersCount = count_of(user.followers_count),
      .city = user.city.value_or(""),
      .countryCode = user.country_code.value_or(""),
  };
}

UserInfo info_from_user(const trackwire::FullUser& user) {
  UserInfo info = info_from_user(static_cast<const trackwire::User&>(user));
  info.followingsCount = count_of(user.followings_count);
  info.trackCount = saturate_u32(count_of(user.track_count));
  info.playlistCount = saturate_u32(count_of(user.playlist_count));
  info.description = user.description.value_or("");
  return info;
}

}  // namespace tolvena
