// Group 20 of the interface self-test: moving a child window must repaint inside the move call, before
// any message is pumped: the strip of the parent it uncovers, the child at its new place and the child's
// own child, in the logical screen and in the companion buffer at scale 4. Three plain windows of a class
// of the group's own, painted white, red and blue by depth, on the Win32 surface alone. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "minwin/screen_surface.h"
#include "minwin/win32_types.h"

namespace qor::smoke {

class UiSmokeRun;

inline constexpr int32_t kWindowMoveGroup = 20;
inline constexpr char kWindowMoveClass[] = "NativeWindowMoveSmoke";

// The class's procedure: no erasing; a paint fills the client area white for a top-level window, red for a
// child of one and blue for any deeper window.
minwin::LRESULT WindowMoveSmokeProc(minwin::HWND window, minwin::UINT message, minwin::WPARAM wParam,
                                    minwin::LPARAM lParam);

// The child's left edges of the three moves, in the root's client coordinates.
inline constexpr int32_t kWindowMoveLefts[] = {30, 50, 70};

// The group's windows, step by step: made and painted, checked as first painted, and the child moved.
// Each step throws "Native UI smoke: live window move regression: " + its failed check's label. Letting it
// go destroys the windows and puts the render scale back, on either path.
class WindowMoveScene {
 public:
  // Registers the class (see RunWindowMoveSmoke), makes the root, child and grandchild, sets the render scale to 4,
  // updates the three windows and copies the screen palette.
  explicit WindowMoveScene(minwin::HINSTANCE instance);
  WindowMoveScene(const WindowMoveScene&) = delete;
  WindowMoveScene& operator=(const WindowMoveScene&) = delete;

  // White, red and blue inside the root, the child and the grandchild.
  void CheckPainted() const;
  // Moves the child's left edge to x with nothing pumped after, and checks the strip it uncovered, the
  // child, the grandchild and the child's device pixel at scale 4.
  void MoveChild(int32_t x) const;

 private:
  uint32_t Colour(const minwin::mwgdi::Surface& view, int32_t x, int32_t y) const;

  // Destroys the root, which takes the other two along, and puts the scale back; also when a check of
  // the constructor fails.
  struct Teardown {
    Teardown();
    ~Teardown();
    Teardown(const Teardown&) = delete;
    Teardown& operator=(const Teardown&) = delete;
    int32_t saved_scale;
    minwin::HWND root = 0;
  };

  Teardown teardown_;
  minwin::HWND child_ = 0;
  minwin::HWND grandchild_ = 0;
  std::array<uint32_t, 256> palette_{};
};

// The whole group: the scene for the instance (a class of its name already registered must have the
// group's procedure), its first paint and the three moves. The windows are gone and the render scale is
// as before however it ends; the class stays registered.
void RunWindowMoveSmoke(minwin::HINSTANCE instance);

// The group: the checks for the application's instance.
void RunWindowMoveGroup(UiSmokeRun& run);

}  // namespace qor::smoke
