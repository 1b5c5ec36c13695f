// A window that one group of the interface self-test makes for itself: letting the holder go destroys the
// window's handle, then the window, on the normal path and while a failed check's error leaves the group.
#pragma once

#include <memory>
#include <utility>

#include "minwin/window_lifetime.h"

namespace qor::smoke {

template <class Window>
class OwnedWindow {
 public:
  OwnedWindow() = default;
  explicit OwnedWindow(std::unique_ptr<Window> window) : window_(std::move(window)) {}
  ~OwnedWindow() { Destroy(); }
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;

  void Reset(std::unique_ptr<Window> window) {
    Destroy();
    window_ = std::move(window);
  }
  void Destroy() {
    if (window_ == nullptr) return;
    if (window_->Handle() != 0) minwin::DestroyWindow(window_->Handle());
    window_.reset();
  }
  Window* get() const { return window_.get(); }
  Window& operator*() const { return *window_; }
  Window* operator->() const { return window_.get(); }

 private:
  std::unique_ptr<Window> window_;
};

}  // namespace qor::smoke
