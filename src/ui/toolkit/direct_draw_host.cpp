/*
 * Obtains a DirectDraw device for one window and uses it to switch between exclusive full-screen
 * and normal windowed operation. Initialize comes first: it lets the enumeration callback pick a
 * driver and falls back to the default one, and the mode and restore calls fail until the second
 * interface is held. The cooperative level last set successfully decides whether a display mode
 * request changes the screen or merely resizes the window. The host owns both interface pointers
 * and releases them when destroyed.
 */
#include "ui/toolkit/direct_draw_host.h"

#include <algorithm>

#include "minwin/process_services.h"
#include "minwin/user_services.h"
#include "minwin/window.h"
#include "minwin/window_position.h"

namespace qor::ui {

namespace {

constexpr minwin::HRESULT kEFail = static_cast<minwin::HRESULT>(0x80004005);
constexpr minwin::HRESULT kNoEnumeration = static_cast<minwin::HRESULT>(0x88760082);
constexpr uint32_t kExclusiveFlags = 0x51;  // full screen, exclusive, mode X allowed
constexpr uint32_t kNormalFlags = 0x8;
constexpr uint32_t kExistingSurfaces = 0x10;
// Sizes in bytes; the records are held as arrays of 32-bit words, 364 / 4 = 91 and 120 / 4 = 30.
constexpr uint32_t kCapsRecordSize = 364;
constexpr uint32_t kSurfaceDescSize = 120;
constexpr minwin::DWORD kWsPopup = 0x80000000u;
constexpr minwin::DWORD kWsMinimizeBox = 0x00020000u;

}  // namespace

DirectDrawHost::~DirectDrawHost() { ReleaseAll(); }

// The result is that of the last step taken, so skipping the enumeration reports kNoEnumeration
// only if the second interface was already held.
minwin::HRESULT DirectDrawHost::Initialize(minwin::HWND window, bool skip_enumeration) {
  window_ = window;
  minwin::HRESULT result =
      skip_enumeration ? kNoEnumeration : minwin::DirectDrawEnumerateA(&DirectDrawHost::EnumDriverCallback, this);
  if (direct_draw2_ == nullptr) {
    minwin::IDirectDraw* made = nullptr;
    result = minwin::DirectDrawCreate(nullptr, &made, nullptr);
    if (result == 0 && made != nullptr) {
      // The callback may have kept a driver that lacks the second interface; it is released before
      // its pointer is replaced.
      if (direct_draw_ != nullptr) direct_draw_->lpVtbl->Release(direct_draw_);
      direct_draw_ = made;
      void* second = nullptr;
      result = made->lpVtbl->QueryInterface(made, minwin::IID_IDirectDraw2, &second);
      direct_draw2_ = result == 0 ? static_cast<minwin::IDirectDraw2*>(second) : nullptr;
    }
  }
  return result;
}

minwin::BOOL DirectDrawHost::EnumDriverCallback(minwin::GUID* driver, char* description, char* name, void* context) {
  (void)description;
  (void)name;
  // A null identifier is the default display driver, which Initialize tries itself. Returning 1
  // continues the enumeration, 0 ends it.
  if (driver == nullptr) return 1;
  auto* host = static_cast<DirectDrawHost*>(context);
  minwin::IDirectDraw* made = nullptr;
  if (minwin::DirectDrawCreate(driver, &made, nullptr) != 0 || made == nullptr) return 1;
  uint32_t driver_caps[kCapsRecordSize / 4] = {};
  uint32_t emulation_caps[kCapsRecordSize / 4] = {};
  // The first word of each record must give its size before GetCaps is called.
  driver_caps[0] = kCapsRecordSize;
  emulation_caps[0] = kCapsRecordSize;
  const minwin::HRESULT caps = made->lpVtbl->GetCaps(made, reinterpret_cast<minwin::DDCAPS*>(driver_caps),
                                                     reinterpret_cast<minwin::DDCAPS*>(emulation_caps));
  if (caps == 0 && (driver_caps[1] & 1) != 0) {
    // The host takes over the reference, so this path does not release it. Enumeration ends here
    // even if the second interface is refused, and Initialize then falls back.
    host->direct_draw_ = made;
    void* second = nullptr;
    if (made->lpVtbl->QueryInterface(made, minwin::IID_IDirectDraw2, &second) == 0) {
      host->direct_draw2_ = static_cast<minwin::IDirectDraw2*>(second);
    }
    return 0;
  }
  made->lpVtbl->Release(made);
  return 1;
}

minwin::HRESULT DirectDrawHost::SetExclusiveMode(uint32_t extra_flags) {
  if (direct_draw2_ == nullptr || direct_draw_ == nullptr) return kEFail;
  const minwin::HRESULT result = direct_draw_->lpVtbl->SetCooperativeLevel(direct_draw_, window_, extra_flags | kExclusiveFlags);
  // The flag changes only on success, so it keeps matching the level in force.
  if (result == 0) exclusive_ = true;
  return result;
}

minwin::HRESULT DirectDrawHost::SetNormalMode(uint32_t extra_flags) {
  if (direct_draw2_ == nullptr) return kEFail;
  const minwin::HRESULT result = direct_draw2_->lpVtbl->SetCooperativeLevel(direct_draw2_, window_, extra_flags | kNormalFlags);
  if (result == 0) exclusive_ = false;
  return result;
}

// In exclusive mode this changes the screen, and a failure leaves the recorded size and depth
// alone. Otherwise the depth is ignored and the window is resized only if fit_window asks for it;
// the size is recorded either way.
minwin::HRESULT DirectDrawHost::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bits, bool fit_window) {
  if (exclusive_) {
    if (direct_draw2_ == nullptr) return kEFail;
    const minwin::HRESULT result = direct_draw2_->lpVtbl->SetDisplayMode(direct_draw2_, width, height, bits, 0, 0);
    if (result != 0) return result;
    display_bits_ = bits;
  } else if (fit_window) {
    FitWindowToClientSize(width, height);
  }
  display_width_ = width;
  display_height_ = height;
  return 0;
}

minwin::HRESULT DirectDrawHost::FitWindowToClientSize(uint32_t width, uint32_t height) {
  // The popup style gives way to a caption and minimize box before measuring, since the frame's
  // size depends on the style.
  const minwin::DWORD style =
      (static_cast<minwin::DWORD>(minwin::GetWindowLongA(window_, minwin::GWL_STYLE)) & ~kWsPopup) |
      minwin::WS_CAPTION | kWsMinimizeBox;
  minwin::SetWindowLongA(window_, minwin::GWL_STYLE, static_cast<minwin::LONG>(style));
  minwin::RECT rect{0, 0, static_cast<minwin::LONG>(width), static_cast<minwin::LONG>(height)};
  minwin::AdjustWindowRectEx(&rect, style, minwin::GetMenu(window_) != 0,
                             static_cast<minwin::DWORD>(minwin::GetWindowLongA(window_, minwin::GWL_EXSTYLE)));
  // The adjusted rectangle starts at negative coordinates, so its size is a difference: if 640
  // grows to run from -4 to 644, the window is 648 wide.
  minwin::SetWindowPos(window_, 0, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                       minwin::SWP_NOMOVE | minwin::SWP_NOZORDER | minwin::SWP_NOACTIVATE);
  // Takes the window out of the topmost group without moving or resizing it.
  minwin::SetWindowPos(window_, minwin::HWND_NOTOPMOST, 0, 0, 0, 0,
                       minwin::SWP_NOSIZE | minwin::SWP_NOMOVE | minwin::SWP_NOACTIVATE);
  minwin::RECT work{};
  minwin::SystemParametersInfoA(minwin::SPI_GETWORKAREA, 0, &work, 0);
  minwin::RECT placed{};
  minwin::GetWindowRect(window_, &placed);
  // Moves the window right or down if it starts outside the work area; one too large may still
  // extend past the far edges.
  const minwin::LONG left = std::max(placed.left, work.left);
  const minwin::LONG top = std::max(placed.top, work.top);
  minwin::SetWindowPos(window_, 0, left, top, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER | minwin::SWP_NOACTIVATE);
  // Read last, so that the stored rectangle includes both the new size and the move.
  minwin::GetWindowRect(window_, &window_rect_);
  return 0;
}

minwin::HRESULT DirectDrawHost::RestoreAllSurfaces() {
  if (direct_draw2_ == nullptr) return kEFail;
  // Zeroed apart from its size, which the first word has to give.
  uint32_t desc[kSurfaceDescSize / 4] = {};
  desc[0] = kSurfaceDescSize;
  return direct_draw2_->lpVtbl->EnumSurfaces(direct_draw2_, kExistingSurfaces,
                                             reinterpret_cast<minwin::DDSURFACEDESC*>(desc), nullptr,
                                             &DirectDrawHost::RestoreSurfaceCallback);
}

minwin::HRESULT DirectDrawHost::RestoreSurfaceCallback(minwin::IDirectDrawSurface* surface, minwin::DDSURFACEDESC* desc,
                                                       void* context) {
  (void)desc;
  (void)context;
  // The platform's DirectDraw makes no surfaces, so any that were enumerated would have nothing to
  // restore; a null one is the failure.
  return surface == nullptr ? kEFail : 0;
}

minwin::HRESULT DirectDrawHost::RestoreDisplayMode() {
  if (direct_draw2_ == nullptr) return kEFail;
  return direct_draw2_->lpVtbl->RestoreDisplayMode(direct_draw2_);
}

// Clearing the pointers makes a second call harmless, including the destructor's, and makes later
// mode calls return kEFail.
void DirectDrawHost::ReleaseAll() {
  if (direct_draw2_ != nullptr) direct_draw2_->lpVtbl->Release(direct_draw2_);
  direct_draw2_ = nullptr;
  if (direct_draw_ != nullptr) direct_draw_->lpVtbl->Release(direct_draw_);
  direct_draw_ = nullptr;
}

}  // namespace qor::ui
