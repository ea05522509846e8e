/*
 * Locates positions in JSON text by scanning characters instead of parsing, for use in error
 * messages. Scanner holds a view of the text and works in character offsets: the end of a string,
 * the end of any value, and the start of an object member or an array element, assuming the text
 * is well-formed. value_end follows a Path down from the root to the last character of a value.
 * path_at goes the other way: it replays the text up to an offset with a stack of open containers
 * to tell which value that offset lies in. repeated_member scans the whole text for the first
 * member name that repeats within one object.
 */
#include "trackwire/json/locate.hpp"

#include <boost/json/parse.hpp>
#include <unordered_set>
#include <vector>

namespace trackwire::json {
namespace {

bool is_ws(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Walks well-formed JSON text; offsets point at characters of `text`.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : t_(text) {}

  std::size_t skip_ws(std::size_t p) const {
    while (p < t_.size() && is_ws(t_[p])) ++p;
    return p;
  }

  // Past the end this returns '\0', so callers can test the next character without a bounds check;
  // '\0' never matches a JSON delimiter.
  char at(std::size_t p) const { return p < t_.size() ? t_[p] : '\0'; }

  // `p` at an opening quote; the offset of the closing quote.
  std::size_t string_end(std::size_t p) const {
    // A backslash skips the character after it, so an escaped quote does not end the string; with
    // no closing quote the text's size is returned.
    for (++p; p < t_.size(); ++p) {
      if (t_[p] == '\\')
        ++p;
      else if (t_[p] == '"')
        return p;
    }
    return t_.size();
  }

  // `p` at the first character of a value; the offset of its last character.
  std::size_t value_end(std::size_t p) const {
    const char c = at(p);
    if (c == '"') return string_end(p);
    if (c == '{' || c == '[') {
      // Quotes are passed with string_end so brackets inside strings don't count; for
      // `[1,{"a":"]"}]` the ']' in the string is skipped and the outer ']' is returned. Any opener
      // raises the depth and any closer lowers it, without matching kinds.
      std::size_t depth = 0;
      for (; p < t_.size(); ++p) {
        const char d = t_[p];
        if (d == '"') {
          p = string_end(p);
        } else if (d == '{' || d == '[') {
          ++depth;
        } else if (d == '}' || d == ']') {
          if (--depth == 0) return p;
        }
      }
      return t_.size();
    }
    // A number or literal runs until the next whitespace, ',', '}' or ']', and the result is its
    // last character: in `12, 3`, starting at '1', it is the '2'.
    while (p + 1 < t_.size() && !is_ws(t_[p + 1]) && t_[p + 1] != ',' && t_[p + 1] != '}' &&
           t_[p + 1] != ']')
      ++p;
    return p;
  }

  // The member name of the string at [open, close], unescaped.
  std::string key_at(std::size_t open, std::size_t close) const {
    // A name without a backslash is used as it stands; otherwise the quoted text, quotes included,
    // is parsed as a JSON string to undo the escapes, falling back to the raw text if that fails.
    const std::string_view raw = t_.substr(open + 1, close - open - 1);
    if (raw.find('\\') == std::string_view::npos) return std::string(raw);
    boost::json::error_code ec;
    const auto v = boost::json::parse(t_.substr(open, close - open + 1), ec);
    if (ec || !v.is_string()) return std::string(raw);
    return std::string(v.get_string());
  }

  // Calls `f(key_open, key_close, value_start)` for each member of the object
  // at `p`; stops early when `f` returns false.
  template <class F>
  void each_member(std::size_t p, F&& f) const {
    if (at(p) != '{') return;
    p = skip_ws(p + 1);
    while (at(p) == '"') {
      const std::size_t key_close = string_end(p);
      // This skips whitespace after the name, one character for the ':', then whitespace again;
      // the ':' itself is not checked.
      const std::size_t value = skip_ws(skip_ws(key_close + 1) + 1);  // past the ':'
      if (!f(p, key_close, value)) return;
      // The walk moves to the character after the value; anything but a comma there ends it, which
      // covers the closing '}'.
      p = skip_ws(value_end(value) + 1);
      if (at(p) != ',') return;
      p = skip_ws(p + 1);
    }
  }

  // Every member is visited rather than stopping at the first match, so a repeated name yields the
  // offset of its last value.
  std::optional<std::size_t> member(std::size_t p, std::string_view name) const {
    std::optional<std::size_t> found;
    each_member(p, [&](std::size_t open, std::size_t close, std::size_t value) {
      if (key_at(open, close) == name) found = value;  // the last one wins
      return true;
    });
    return found;
  }

  // Returns the first character of element `index` of the array at `p`, or nothing for an empty or
  // shorter array. For `[10, 20]` and index 1, the first element ends at '0', the comma is passed,
  // and the '2' is returned.
  std::optional<std::size_t> element(std::size_t p, std::size_t index) const {
    if (at(p) != '[') return std::nullopt;
    p = skip_ws(p + 1);
    if (at(p) == ']') return std::nullopt;
    for (std::size_t i = 0;; ++i) {
      if (i == index) return p;
      p = skip_ws(value_end(p) + 1);
      if (at(p) != ',') return std::nullopt;
      p = skip_ws(p + 1);
    }
  }

 private:
  std::string_view t_;
};

}  // namespace

// The walk starts at the root value after leading whitespace and takes each segment, as a member
// name or an array index, from where the previous one landed; an empty path gives the end of the
// root value.
std::optional<std::size_t> value_end(std::string_view text, const Path& path) {
  const Scanner s(text);
  std::size_t p = s.skip_ws(0);
  for (const auto& segment : path) {
    std::optional<std::size_t> next;
    if (const auto* key = std::get_if<std::string>(&segment))
      next = s.member(p, *key);
    else
      next = s.element(p, std::get<std::size_t>(segment));
    if (!next) return std::nullopt;
    p = *next;
  }
  // Empty or all-whitespace text leaves `p` at the end of the text.
  if (p >= text.size()) return std::nullopt;
  return s.value_end(p);
}

// Keeps one frame per open container, holding what it expects next and its current key or index,
// then reads the path off the frames. For `{"a": [1, x` with the offset at 'x', the object is
// inside the value of "a" and the array, past its comma, is before element 1, so the path is a, 1.
Path path_at(std::string_view text, std::size_t offset) {
  // Where each open container is: between members, before a value, inside
  // one, or just past one. Only the first two name a value.
  enum class At { key, value_next, value, value_done };
  struct Frame {
    bool object;
    At at;
    std::string key;
    std::size_t index = 0;
  };
  std::vector<Frame> frames;
  // start_value marks the enclosing container as inside its current value and end_value marks it
  // as past it; at the root there is no frame to mark.
  const auto start_value = [&] {
    if (!frames.empty()) frames.back().at = At::value;
  };
  const auto end_value = [&] {
    if (!frames.empty()) frames.back().at = At::value_done;
  };
  const Scanner s(text);
  // The offset is clamped so the loop never reads past the text.
  if (offset > text.size()) offset = text.size();
  bool in_scalar = false;
  for (std::size_t p = 0; p < offset; ++p) {
    const char c = text[p];
    // A number or literal has no closing character, so it ends at the first delimiter, before that
    // delimiter is handled below.
    if (in_scalar && (is_ws(c) || c == ',' || c == '}' || c == ']')) {
      in_scalar = false;
      end_value();
    }
    if (is_ws(c)) continue;
    if (c == '{' || c == '[') {
      start_value();
      // Objects start out expecting a member name and arrays a value, at index 0.
      frames.push_back({c == '{', c == '{' ? At::key : At::value_next, {}, 0});
    } else if (c == '}' || c == ']') {
      if (!frames.empty()) frames.pop_back();
      end_value();
    } else if (c == ',' && !frames.empty()) {
      Frame& top = frames.back();
      if (top.object) {
        top.at = At::key;
        // After a comma an object waits for the next name and drops the old one, while an array
        // moves to the next index.
        top.key.clear();
      } else {
        top.at = At::value_next;
        ++top.index;
      }
    } else if (c == ':' && !frames.empty()) {
      frames.back().at = At::value_next;
    } else if (c == '"') {
      const std::size_t close = s.string_end(p);
      const bool is_key = !frames.empty() && frames.back().object && frames.back().at == At::key;
      // A value string marks its container as inside the value. A key leaves the object in the key
      // state, so the path stops there.
      if (close >= offset) {  // the parser stopped inside this string
        if (!is_key) start_value();
        break;
      }
      if (is_key)
        frames.back().key = s.key_at(p, close);
      else
        end_value();
      // The loop jumps to the closing quote so nothing inside the string is read as structure.
      p = close;
    } else if (!in_scalar) {
      in_scalar = true;
      start_value();
    }
  }
  Path path;
  for (const Frame& f : frames) {
    // Outer frames come first, and the path stops at the first frame that is between members or
    // past its value.
    if (f.at != At::value_next && f.at != At::value) break;
    if (f.object)
      path.emplace_back(f.key);
    else
      path.emplace_back(f.index);
  }
  return path;
}

// Scans the whole text once, keeping for each open object the set of member names seen. It returns
// the first name that repeats, in text order, with the closing quote of its second occurrence and
// the path of the object that holds it. When `filter.name` is set, only that name is tracked.
std::optional<RepeatedMember> repeated_member(std::string_view text, const RepeatFilter& filter) {
  struct Frame {
    bool object;
    bool at_key;                            // objects: the next string is a member name
    std::size_t index = 0;                  // arrays: the element being read
    std::string key;                        // objects: the member being read
    std::unordered_set<std::string> names;  // objects: the names seen that count
  };
  std::vector<Frame> frames;
  const Scanner s(text);
  for (std::size_t p = 0; p < text.size(); ++p) {
    const char c = text[p];
    if (c == '{' || c == '[') {
      // With root_only each nested container is jumped to its closing character, which the loop's
      // ++p then passes, so only root members are seen.
      if (filter.root_only && !frames.empty()) {
        p = s.value_end(p);  // nothing below the root counts
        continue;
      }
      // Objects start expecting a name; arrays never do.
      frames.push_back(Frame{c == '{', c == '{'});
    } else if (c == '}' || c == ']') {
      if (!frames.empty()) frames.pop_back();
    } else if (c == ',' && !frames.empty()) {
      Frame& top = frames.back();
      // A comma in an object means a name comes next; in an array it moves to the next element.
      if (top.object)
        top.at_key = true;
      else
        ++top.index;
    } else if (c == '"') {
      const std::size_t close = s.string_end(p);
      if (!frames.empty() && frames.back().at_key) {
        Frame& top = frames.back();
        top.at_key = false;
        top.key = s.key_at(p, close);
        const bool counts = !filter.name || top.key == *filter.name;
        // insert returns false for a name already in this object's own set, so the same name in
        // sibling objects is not a repeat.
        if (counts && !top.names.insert(top.key).second) {
          Path path;
          path.reserve(frames.size() - 1);
          // The path holds the current key or index of each enclosing frame, leaving out the
          // object with the repeat; a repeat in the root object gives an empty path.
          for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            if (frames[i].object)
              path.emplace_back(frames[i].key);
            else
              path.emplace_back(frames[i].index);
          }
          return RepeatedMember{top.key, close, std::move(path)};
        }
      }
      // Names and string values are both jumped over, so brackets and commas inside them are
      // ignored.
      p = close;
    }
    // Whitespace, ':' and the characters of numbers and literals change nothing.
  }
  return std::nullopt;
}

}  // namespace trackwire::json
