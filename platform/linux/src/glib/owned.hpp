#pragma once
// Move-only ownership of a C library reference (GObject, GstObject, GVariant,
// GError, ...), released with the function given as the second argument.

#include <utility>

namespace tolvena::platform::glib {

template <class T, auto Release>
class Owned {
 public:
  Owned() = default;
  // Takes over one reference the caller owns.
  explicit Owned(T* ptr) : ptr_(ptr) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(std::exchange(other.ptr_, nullptr));
    return *this;
  }
  ~Owned() { reset(); }

  T* get() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For out-parameters such as `GError**`: releases what is held first.
  T** out() {
    reset();
    return &ptr_;
  }
  T* release() { return std::exchange(ptr_, nullptr); }
  void reset(T* ptr = nullptr) {
    if (ptr_ != nullptr) Release(ptr_);
    ptr_ = ptr;
  }

 private:
  T* ptr_ = nullptr;
};

}  // namespace tolvena::platform::glib
