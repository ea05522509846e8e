#include "tolvena/core/error_text.hpp"

#include <fmt/format.h>

namespace tolvena {
namespace {

std::string status_reason(long status) {
  switch (status) {
    case 401:
      return "you're signed out of SoundCloud; sign in again";
    case 403:
      return "SoundCloud doesn't allow it";
    case 404:
    case 410:
      return "SoundCloud doesn't have it any more";
    case 429:
      return "SoundCloud is getting too many requests; try again in a moment";
    case 502:
    case 503:
    case 504:
      return "SoundCloud is busy right now; try again in a moment";
    default:
      break;
  }
  if (status >= 500) return "SoundCloud ran into a problem; try again in a moment";
  if (status >= 400) return "SoundCloud refused the request";
  return "SoundCloud answered in a way Tolvena doesn't understand";
}

}  // namespace

std::string error_reason(const Error& error) {
  switch (error.kind()) {
    case ErrorKind::network:
      return "can't reach SoundCloud; check the internet connection";
    case ErrorKind::tls:
      return "can't reach SoundCloud: its certificate isn't trusted";
    case ErrorKind::timeout:
      return "SoundCloud took too long to answer";
    case ErrorKind::status:
      return status_reason(error.status());
    case ErrorKind::parse:
      return "SoundCloud sent an answer Tolvena can't read";
    case ErrorKind::signed_out:
      return "you're not signed in to SoundCloud";
    case ErrorKind::drm:
      return "SoundCloud offers it only with DRM, which Tolvena can't play";
    case ErrorKind::blocked:
      return "not available in your country";
    case ErrorKind::no_stream:
      return "SoundCloud offers it in no format Tolvena can play";
    case ErrorKind::other:
      break;
  }
  return "something went wrong (the log has the details)";
}

std::string error_sentence(const Error& error) {
  std::string text = error_reason(error);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

std::string couldnt(std::string_view what, const Error& error) {
  return fmt::format("Couldn't {}: {}", what, error_reason(error));
}

}  // namespace tolvena
