#pragma once
// An immutable value held by shared storage. Copying a `Shared<T>` copies a
// pointer, so state records holding thousands of tracks are cheap to deliver and
// snapshot, while nobody can change a delivered value in place. `same()` tells in
// O(1) that two copies hold the very same value.

#include <cstddef>
#include <memory>
#include <utility>

namespace tolvena {

template <class T>
class Shared {
 public:
  Shared() : ptr_(empty_value()) {}
  Shared(T value)
      : ptr_(std::make_shared<const T>(std::move(value))) {}  // NOLINT: implicit by design

  const T& get() const { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  const T* operator->() const { return ptr_.get(); }

  // Container conveniences, for the common case of a list or a set.
  auto begin() const { return ptr_->begin(); }
  auto end() const { return ptr_->end(); }
  std::size_t size() const { return ptr_->size(); }
  bool empty() const { return ptr_->empty(); }
  decltype(auto) operator[](std::size_t i) const { return (*ptr_)[i]; }

  // True when both copies share storage: the value cannot have changed.
  bool same(const Shared& other) const { return ptr_ == other.ptr_; }

  friend bool operator==(const Shared& a, const Shared& b) {
    return a.same(b) || *a.ptr_ == *b.ptr_;
  }

 private:
  // One empty value per type, so default-constructed copies allocate nothing.
  static const std::shared_ptr<const T>& empty_value() {
    static const auto value = std::make_shared<const T>();
    return value;
  }

  std::shared_ptr<const T> ptr_;
};

}  // namespace tolvena
