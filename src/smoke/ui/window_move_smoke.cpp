/*
 * Moves a real child window and reads screen pixels straight afterwards, to show that the move
 * itself repaints. The scene's constructor builds a root, a child and a grandchild, and the window
 * procedure fills each with a colour chosen by its depth, so one pixel tells which window drew it.
 * The constructor also copies the palette that turns pixel indices into colours. CheckPainted must
 * run before the moves, as it expects the starting layout, and the moves must follow in steps of
 * 20. A teardown member undoes the windows and the scale even when a step throws.
 */
#include "smoke/ui/window_move_smoke.h"

#include <string_view>

#include "app/qorvessan_application.h"
#include "minwin/default_window_proc.h"
#include "minwin/draw_primitives.h"
#include "minwin/gdi_object.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_class.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/screen_pixels.h"
#include "smoke/ui/smoke_check.h"

namespace qor::smoke {

namespace {

constexpr std::string_view kWindowMovePrefix = "Native UI smoke: live window move regression: ";
// WS_POPUP, which the platform itself never reads.
constexpr minwin::DWORD kPopupStyle = 0x80000000;
constexpr int32_t kDeviceScale = 4;
constexpr int32_t kChildTop = 10;
// Screen palette words.
constexpr uint32_t kMoveWhite = 0xFFFFFF;
// These words have red in the high byte, the reverse of a COLORREF: the 0x0000FF that the
// procedure paints with is read back as 0xFF0000.
constexpr uint32_t kMoveRed = 0xFF0000;
constexpr uint32_t kMoveBlue = 0x0000FF;

void RequireMove(bool condition, std::string_view label) { RequireCheck(condition, kWindowMovePrefix, label); }

minwin::HWND CreatePlainWindow(minwin::HINSTANCE instance, minwin::DWORD style, int32_t x, int32_t y, int32_t size_x,
                               int32_t size_y, minwin::HWND parent) {
  return minwin::CreateWindowExA(0, kWindowMoveClass, "", style, x, y, size_x, size_y, parent, 0, instance, nullptr);
}

// The class stays registered after the group: a later run in the same process finds it, and it counts
// when it has the group's procedure.
bool RegisterMoveClass(minwin::HINSTANCE instance) {
  minwin::WNDCLASSA window_class{};
  window_class.lpfnWndProc = &WindowMoveSmokeProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kWindowMoveClass;
  if (minwin::RegisterClassA(&window_class) != 0) return true;
  minwin::WNDCLASSA existing{};
  // Registration also fails when the class already exists, so the existing class is accepted if it
  // uses this procedure.
  return minwin::GetClassInfoA(instance, kWindowMoveClass, &existing) != 0 &&
         existing.lpfnWndProc == &WindowMoveSmokeProc;
}

}  // namespace

minwin::LRESULT WindowMoveSmokeProc(minwin::HWND window, minwin::UINT message, minwin::WPARAM wParam,
                                    minwin::LPARAM lParam) {
  switch (message) {
    case minwin::WM_ERASEBKGND:
      // Nonzero reports the erase as done, so the colours the checks read come from the paint case
      // below.
      return 1;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const minwin::HDC dc = minwin::BeginPaint(window, &paint);
      const minwin::HWND parent = minwin::GetParent(window);
      // COLORREF words: red in the low byte.
      const minwin::COLORREF colour = parent == 0 ? 0xFFFFFF : minwin::GetParent(parent) == 0 ? 0x0000FF : 0xFF0000;
      const minwin::HBRUSH brush = minwin::CreateSolidBrush(colour);
      minwin::RECT client{};
      minwin::GetClientRect(window, &client);
      minwin::FillRect(dc, &client, brush);
      minwin::DeleteObject(brush);
      minwin::EndPaint(window, &paint);
      return 0;
    }
    default:
      return minwin::DefWindowProcA(window, message, wParam, lParam);
  }
}

// Saves the scale before the scene's constructor body changes it, because members are built first.
// If that body throws, this finished member is still destroyed, while the scene's own destructor
// would not run.
WindowMoveScene::Teardown::Teardown() : saved_scale(minwin::mwgdi::GetScreenScale()) {}

WindowMoveScene::Teardown::~Teardown() {
  // The root stays 0 when its creation failed or was never reached, and then only the scale needs
  // restoring.
  if (root != 0) minwin::DestroyWindow(root);
  minwin::mwgdi::SetScreenScale(saved_scale);
}

WindowMoveScene::WindowMoveScene(minwin::HINSTANCE instance) {
  RequireMove(RegisterMoveClass(instance), "window class registered");
  // Topmost: the application's window is, under exclusive DirectDraw, and would hide a plain popup whole.
  teardown_.root =
      minwin::CreateWindowExA(minwin::WS_EX_TOPMOST, kWindowMoveClass, "",
                              kPopupStyle | minwin::WS_VISIBLE | minwin::WS_CLIPCHILDREN, 320, 100, 120, 100, 0, 0,
                              instance, nullptr);
  RequireMove(teardown_.root != 0, "root created");
  // Clipping children on the root and the child keeps their fills off the windows inside them. The
  // child covers screen x 330 to 369 and y 110 to 149.
  child_ = CreatePlainWindow(instance, minwin::WS_CHILD | minwin::WS_VISIBLE | minwin::WS_CLIPCHILDREN, 10, kChildTop,
                             40, 40, teardown_.root);
  RequireMove(child_ != 0, "child created");
  grandchild_ = CreatePlainWindow(instance, minwin::WS_CHILD | minwin::WS_VISIBLE, 5, 5, 10, 10, child_);
  RequireMove(grandchild_ != 0, "grandchild created");
  // Set before the updates below, so those paints run at scale 4.
  minwin::mwgdi::SetScreenScale(kDeviceScale);
  for (const minwin::HWND window : {teardown_.root, child_, grandchild_}) minwin::UpdateWindow(window);
  minwin::mwgdi::GetSystemPalette(palette_.data(), nullptr);
}

// Surfaces hold palette indices. The top byte of the palette word is dropped so that the result
// can be compared with the colour constants.
uint32_t WindowMoveScene::Colour(const minwin::mwgdi::Surface& view, int32_t x, int32_t y) const {
  return palette_[SurfaceIndex(view, x, y)] & 0xFFFFFF;
}

// Probes the starting layout: (365, 140) lies in the child but outside the grandchild, which
// covers 335 to 344 by 115 to 124.
void WindowMoveScene::CheckPainted() const {
  const minwin::mwgdi::Surface logical = minwin::mwgdi::GetScreenSurface();
  RequireMove(Colour(logical, 321, 101) == kMoveWhite, "root painted");
  RequireMove(Colour(logical, 365, 140) == kMoveRed, "child painted");
  RequireMove(Colour(logical, 338, 118) == kMoveBlue, "grandchild painted");
}

// The child must stand at x - 20 beforehand, because the first probe looks for the strip left
// behind by a move of 20.
void WindowMoveScene::MoveChild(int32_t x) const {
  RequireMove(minwin::SetWindowPos(child_, 0, x, kChildTop, 0, 0, minwin::SWP_NOSIZE | minwin::SWP_NOZORDER) != 0,
              "child moved");
  // No paint message is delivered from here on: the move itself must have drawn.
  const minwin::mwgdi::Surface logical = minwin::mwgdi::GetScreenSurface();
  // With x = 30 the child moves from screen 330 to 350, uncovering 330 to 349. The probes are 331
  // for the root, 385 for the child and 358 for the grandchild.
  RequireMove(Colour(logical, x + 301, 140) == kMoveWhite, "uncovered root repainted immediately");
  RequireMove(Colour(logical, x + 355, 140) == kMoveRed, "moved child repainted immediately");
  RequireMove(Colour(logical, x + 328, 118) == kMoveBlue, "moved grandchild repainted immediately");
  // The scale is already 4; the call is made for the surface it returns. For x = 30 the probe is
  // (1540, 560), four times (385, 140).
  const minwin::mwgdi::Surface device = minwin::mwgdi::SetScreenScale(kDeviceScale);
  RequireMove(Colour(device, kDeviceScale * (x + 355), 560) == kMoveRed, "device pixels repainted immediately");
}

void RunWindowMoveSmoke(minwin::HINSTANCE instance) {
  const WindowMoveScene scene(instance);
  scene.CheckPainted();
  // The lefts 30, 50 and 70 follow the starting left of 10, so each move uncovers the 20 columns
  // MoveChild expects.
  for (const int32_t x : kWindowMoveLefts) scene.MoveChild(x);
}

void RunWindowMoveGroup(UiSmokeRun& run) { RunWindowMoveSmoke(run.Application().Module()); }

}  // namespace qor::smoke
