#pragma once
// Reads an object in one pass over its members: each record declares a table
// of the members it knows, and every member of the object is looked up in
// that table by a cheap hash, instead of the object being searched once per
// known member. Unknown members are skipped; required members that did not
// appear are reported afterwards, the first in table order. Optional members
// follow the reader's mode: in lenient mode one that does not read is absent.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

#include "trackwire/json/reader.hpp"

namespace trackwire::json {

template <class Out>
struct Field {
  std::string_view key;
  bool required;
  bool (*read)(Reader&, const boost::json::value&, Out&);
  // Empties a kept optional member that failed to read; null when nothing is kept.
  void (*clear)(Out&) = nullptr;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// Field builders for a record type `Out`.
template <class Out>
struct Fields {
  // A member kept in `out.*M`; std::optional members are optional.
  template <auto M>
  static constexpr Field<Out> member(std::string_view key) {
    using T = std::remove_cvref_t<decltype(std::declval<Out&>().*M)>;
    if constexpr (is_optional<T>::value)
      return {key, false, &read_member<M>, &clear_member<M>};
    else
      return {key, true, &read_member<M>};
  }
  // A member checked for type `T` and not kept.
  template <class T>
  static constexpr Field<Out> check(std::string_view key) {
    return {key, true, &check_only<T>};
  }
  template <class T>
  static constexpr Field<Out> check_optional(std::string_view key) {
    return {key, false, &check_only<T>};
  }

 private:
  // The table skips null optional members and forgives failures itself, so
  // that these stay tail calls on the hot path.
  template <auto M>
  static bool read_member(Reader& r, const boost::json::value& v, Out& out) {
    auto& target = out.*M;
    if constexpr (is_optional<std::remove_cvref_t<decltype(target)>>::value)
      return read_value(r, v, target.emplace());
    else
      return read_value(r, v, target);
  }
  template <auto M>
  static void clear_member(Out& out) {
    (out.*M).reset();
  }
  template <class T>
  static bool check_only(Reader& r, const boost::json::value& v, Out&) {
    T sink{};
    return read_value(r, v, sink);
  }
};

template <class Out>
class FieldTable {
 public:
  FieldTable(std::initializer_list<Field<Out>> fields)
      : FieldTable(std::vector<Field<Out>>(fields)) {}

  explicit FieldTable(std::vector<Field<Out>> fields) : fields_(std::move(fields)) {
    if (fields_.size() > 64) throw std::logic_error("a field table holds at most 64 members");
    slots_.fill(0);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].required) required_ |= std::uint64_t{1} << i;
      std::size_t slot = hash(fields_[i].key);
      while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
      slots_[slot] = static_cast<std::uint8_t>(i + 1);
    }
  }

  bool read(Reader& r, const boost::json::object& o, Out& out) const {
    std::uint64_t seen = 0;
    for (const auto& member : o) {
      const int i = find(member.key());
      if (i < 0) continue;
      const Field<Out>& field = fields_[static_cast<std::size_t>(i)];
      seen |= std::uint64_t{1} << i;
      // An optional member given as null is as good as absent.
      if (!field.required && member.value().is_null()) continue;
      Reader::Scope scope(r, field.key);
      if (!field.read(r, member.value(), out)) {
        // A lenient reader takes an optional member that does not read as absent.
        if (field.required || !r.forgive()) return false;
        if (field.clear != nullptr) field.clear(out);
      }
    }
    if ((seen & required_) == required_) return true;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if ((required_ & ~seen) & (std::uint64_t{1} << i)) return r.missing(fields_[i].key);
    }
    return false;
  }

 private:
  static constexpr std::size_t kSlots = 256;  // a quarter full at most

  static std::size_t hash(std::string_view k) {
    if (k.empty()) return 0;
    const auto c = [&](std::size_t i) {
      return static_cast<unsigned char>(k[i]);
    };
    return (k.size() * 31 + c(0) * 7 + c(k.size() / 2) * 3 + c(k.size() - 1)) % kSlots;
  }

  int find(std::string_view key) const {
    for (std::size_t slot = hash(key); slots_[slot] != 0; slot = (slot + 1) % kSlots) {
      const std::size_t i = slots_[slot] - 1u;
      if (fields_[i].key == key) return static_cast<int>(i);
    }
    return -1;
  }

  std::vector<Field<Out>> fields_;
  std::array<std::uint8_t, kSlots> slots_;
  std::uint64_t required_ = 0;
};

}  // namespace trackwire::json
