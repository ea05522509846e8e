#pragma once
// Strict readers of each wire record from a parsed value, in the records' namespace
// so that the JSON reader's templates find them.

#include "trackwire/json/reader.hpp"
#include "trackwire/models/items.hpp"
#include "trackwire/models/playlist.hpp"
#include "trackwire/models/track.hpp"
#include "trackwire/models/transcoding.hpp"
#include "trackwire/models/user.hpp"

namespace trackwire {

bool read_value(json::Reader& r, const boost::json::value& v, User& out);
bool read_value(json::Reader& r, const boost::json::value& v, FullUser& out);
bool read_value(json::Reader& r, const boost::json::value& v, TranscodingFormat& out);
bool read_value(json::Reader& r, const boost::json::value& v, Transcoding& out);
bool read_value(json::Reader& r, const boost::json::value& v, Media& out);
bool read_value(json::Reader& r, const boost::json::value& v, RawTrack& out);
bool read_value(json::Reader& r, const boost::json::value& v, TrackStub& out);
bool read_value(json::Reader& r, const boost::json::value& v, PlaylistTrack& out);
bool read_value(json::Reader& r, const boost::json::value& v, Playlist& out);
bool read_value(json::Reader& r, const boost::json::value& v, TrackLike& out);
bool read_value(json::Reader& r, const boost::json::value& v, PlaylistLike& out);

}  // namespace trackwire
