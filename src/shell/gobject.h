#pragma once

#include <glib-object.h>

#include <utility>

namespace ovela::shell {

// Owns one reference to a GObject. Move-only; the reference is dropped when
// the owner goes away.
template <typename T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" return).
  static GRef adopt(T* object) {
    GRef r;
    r.ptr_ = object;
    return r;
  }
  // Adds a reference of our own to a borrowed object.
  static GRef retain(T* object) {
    GRef r;
    r.ptr_ = object ? static_cast<T*>(g_object_ref(object)) : nullptr;
    return r;
  }

  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  GRef(GRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GRef& operator=(GRef&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  ~GRef() { reset(); }

  void reset() {
    if (ptr_) g_object_unref(std::exchange(ptr_, nullptr));
  }
  [[nodiscard]] T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  T* ptr_ = nullptr;
};

// Owns a GError and frees it.
class GErrorPtr {
 public:
  GErrorPtr() = default;
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  ~GErrorPtr() {
    if (err_) g_error_free(err_);
  }
  GError** out() { return &err_; }
  [[nodiscard]] GError* get() const { return err_; }
  explicit operator bool() const { return err_ != nullptr; }
  [[nodiscard]] const char* message() const { return err_ ? err_->message : ""; }

 private:
  GError* err_ = nullptr;
};

}  // namespace ovela::shell
