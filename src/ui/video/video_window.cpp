// The AVI window's MCI commands.
#include "ui/video/video_window.h"

#include "minwin/cursor_image.h"
#include "minwin/default_window_proc.h"
#include "minwin/direct_draw.h"
#include "minwin/gdi_object.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/video/video_manager.h"

namespace qor::ui {
namespace {

// Plays an AVI file by sending MCI commands to a device that draws into this child window.
// WM_CREATE checks that the AVI device type opens, opens the file, ties the device to the window
// and, with autoplay, starts it; a failure before the palette step undoes the opens and fails the
// creation. device_ is non-zero only while the file's device is held, and the message handlers
// test it before sending a command. The end of the movie comes back as a notification message and
// a click counts as a skip; both are passed to the parent.
constexpr uint32_t kVideoWindowStyle = 0x50000000;

constexpr minwin::UINT kMciOpen = 0x803;
constexpr minwin::UINT kMciClose = 0x804;
constexpr minwin::UINT kMciPlay = 0x806;
constexpr minwin::UINT kMciRealize = 0x840;
constexpr minwin::UINT kMciWindow = 0x841;
constexpr minwin::UINT kMciStatus = 0x814;
constexpr minwin::UINT kMmMciNotify = 0x3B9;
constexpr uint32_t kWsChild = 0x40000000;

// The parameter blocks the commands would read; the platform reads none of them.
struct MciOpenBlock {
  minwin::DWORD_PTR callback = 0;
  uint32_t device = 0;
  const char* device_type = nullptr;
  const char* element = nullptr;
  const char* alias = nullptr;
  uint32_t style = 0;
  minwin::HWND parent = 0;
};
struct MciWindowBlock {
  minwin::DWORD_PTR callback = 0;
  minwin::HWND window = 0;
  uint32_t show = 0;
  const char* text = nullptr;
};
struct MciStatusBlock {
  minwin::DWORD_PTR callback = 0;
  minwin::DWORD_PTR answer = 0;
  uint32_t item = 0;
  uint32_t track = 0;
};
struct MciGenericBlock {
  minwin::DWORD_PTR callback = 0;
};

// Each command takes the address of its own block as an integer, so the block has to outlive the
// call; OnCreate reads the device id back from the open block.
template <class Block>
minwin::DWORD Mci(uint32_t device, minwin::UINT command, minwin::DWORD_PTR flags, Block& block) {
  return minwin::mciSendCommandA(device, command, flags, reinterpret_cast<minwin::DWORD_PTR>(&block));
}

void CloseDeviceNamed(const char* name) {
  const minwin::UINT device = minwin::mciGetDeviceIDA(name);
  // 0 means that no device is open under that name, so there is nothing to close.
  if (device == 0) return;
  MciGenericBlock block;
  Mci(device, kMciClose, 0, block);
}

}  // namespace

VideoWindow::VideoWindow(const char* path, HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                         QorWindow* parent, int32_t autoplay)
    : QorWindow(module, "Video Window", kVideoWindowStyle, x, y, width, height, parent, nullptr,
                static_cast<minwin::HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)), nullptr,
                minwin::LoadCursorA(nullptr, minwin::IDC_ARROW), 0, kKeepCallerCursor),
      path_(path != nullptr ? path : ""),
      autoplay_(autoplay) {}

VideoWindow::~VideoWindow() {
  if (Handle() != 0 && minwin::IsWindow(Handle())) DestroyHandle();
}

// Two names may be open: the file's path from OnCreate and the bare device type from
// IsAviDeviceReady.
void VideoWindow::CloseDevicesByName() {
  CloseDeviceNamed(path_.c_str());
  CloseDeviceNamed(StartupText(StartupAssetId::kAviDeviceType));
}

// Opens the device by type alone, without a file, to learn whether AVI playback is there at all.
// Leftovers are closed first. The device opened here is not closed on success; CloseDevicesByName
// does that on WM_DESTROY or when OnCreate fails.
bool VideoWindow::IsAviDeviceReady() {
  CloseDevicesByName();
  MciOpenBlock open;
  open.device_type = StartupText(StartupAssetId::kAviDeviceType);
  return Mci(0, kMciOpen, 0x2000, open) == 0;
}

LRESULT VideoWindow::OnCreate() {
  if (!IsAviDeviceReady()) return -1;
  MciOpenBlock open;
  open.element = path_.c_str();
  open.style = kWsChild;
  open.parent = Handle();
  bool failed = Mci(0, kMciOpen, 0x30200, open) != 0;
  if (!failed) {
    // Stored before the next commands so that the failure branch can close the device if one of
    // them fails.
    device_ = open.device;
    MciWindowBlock window;
    window.window = Handle();
    window.show = 5;
    failed = Mci(device_, kMciWindow, 0x50000, window) != 0;
  }
  if (!failed) {
    MciStatusBlock status;
    status.item = 0x4001;
    // Only the success of the query counts; the answer it asks for is not read.
    failed = Mci(device_, kMciStatus, 0x100, status) != 0;
  }
  if (failed) {
    if (device_ != 0) {
      MciGenericBlock close;
      Mci(device_, kMciClose, 0, close);
    }
    // Cleared so that a later WM_DESTROY does not close the same device again.
    device_ = 0;
    CloseDevicesByName();
    return -1;
  }
  MciGenericBlock realize;
  Mci(device_, kMciRealize, 0x10002, realize);
  if (autoplay_ != 0) {
    MciGenericBlock play;
    // Names this window as the receiver of the notification that WindowProc handles as
    // kMmMciNotify.
    play.callback = Handle();
    Mci(device_, kMciPlay, 1, play);
  }
  return 0;
}

LRESULT VideoWindow::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  const minwin::HWND parent = Parent() != nullptr ? Parent()->Handle() : 0;
  switch (message) {
    case minwin::WM_CREATE:
      return OnCreate();
    case minwin::WM_DESTROY: {
      MciGenericBlock close;
      if (device_ != 0 && Mci(device_, kMciClose, 0, close) == 0) {
        // With the device gone, the window is erased and repainted at once, so the last picture
        // does not stay on it.
        minwin::InvalidateRect(Handle(), nullptr, 1);
        minwin::UpdateWindow(Handle());
      }
      device_ = 0;
      CloseDevicesByName();
      return 0;
    }
    case minwin::WM_ACTIVATE:
    case minwin::WM_PALETTECHANGED:
      // The handle test applies to WM_PALETTECHANGED alone, because wParam of WM_ACTIVATE holds an
      // activation state and not a window. Without the test the window would answer its own
      // palette change.
      if (message == minwin::WM_PALETTECHANGED && wParam == Handle()) return 0;
      [[fallthrough]];
    case minwin::WM_QUERYNEWPALETTE:
      if (device_ != 0) {
        MciGenericBlock realize;
        Mci(device_, kMciRealize, message == minwin::WM_PALETTECHANGED ? 0x20000 : 0x10000, realize);
      }
      return 0;
    case minwin::WM_LBUTTONDOWN:
      // Posted, so the parent acts after this handler has returned; stopping the video deletes
      // this window.
      minwin::PostMessageA(parent, kMovieSkippedMessage, 0, 0);
      return 0;
    case kMmMciNotify:
      // Only code 1 counts as the end; other codes, such as that of a playback cut short, are
      // dropped. The parent handles this send before it returns and may stop the video, so no
      // member may be used after it.
      if (wParam == 1) minwin::SendMessageA(parent, kMovieEndedMessage, 0, 0);
      return 0;
    default:
      return minwin::DefWindowProcA(Handle(), message, wParam, lParam);
  }
}

}  // namespace qor::ui
