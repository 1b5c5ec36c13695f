// Group 20: the three windows repaint inside each move, with no message pumped, at every point the checks
// read; a window laid over one of those points fails that point's check; the windows go and the render
// scale comes back on both paths; the group passes in a run after the galaxy screen has closed, over the
// application's topmost window.
#include "smoke/ui/window_move_smoke.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "minwin/default_window_proc.h"
#include "minwin/gdi_object.h"
#include "minwin/screen_surface.h"
#include "minwin/window.h"
#include "minwin/window_class.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/game_window_fixture.h"
#include "support/ui_smoke_fixture.h"

namespace qor::smoke {
namespace {

using test::ThrownText;

constexpr const char* kPrefix = "Native UI smoke: live window move regression: ";

int32_t CountOfClass(const minwin::Window* first) {
  int32_t count = 0;
  for (const minwin::Window* window = first; window != nullptr; window = window->next_sibling) {
    char name[64] = {};
    minwin::GetClassNameA(window->handle, name, sizeof(name));
    if (std::string(name) == kWindowMoveClass) ++count;
    count += CountOfClass(window->first_child);
  }
  return count;
}

int32_t MoveWindowsLeft() { return CountOfClass(minwin::GetFirstTopLevel()); }

// A black 2 x 2 window kept above every other, its top-left at the screen point; gone with the holder.
class Cover {
 public:
  Cover(int32_t x, int32_t y) {
    minwin::WNDCLASSA cover_class{};
    // The default procedure erases it with the class's brush as it paints.
    cover_class.lpfnWndProc = &minwin::DefWindowProcA;
    cover_class.hbrBackground = minwin::GetStockObject(minwin::BLACK_BRUSH);
    cover_class.lpszClassName = "WindowMoveTestCover";
    minwin::RegisterClassA(&cover_class);
    window_ = minwin::CreateWindowExA(minwin::WS_EX_TOPMOST, "WindowMoveTestCover", "", 0x80000000u | minwin::WS_VISIBLE,
                                      x, y, 2, 2, 0, 0, nullptr, nullptr);
    minwin::UpdateWindow(window_);
  }
  ~Cover() { minwin::DestroyWindow(window_); }
  Cover(const Cover&) = delete;
  Cover& operator=(const Cover&) = delete;
  minwin::HWND window() const { return window_; }

 private:
  minwin::HWND window_ = 0;
};

TEST(WindowMoveSmoke, EveryMoveRepaintsRootChildAndGrandchildAtOnceAndLeavesNoWindowAndTheScaleAsItWas) {
  for (const int32_t scale : {1, 2}) {
    SCOPED_TRACE(scale);
    test::GameWindowFixture fixture;
    minwin::mwgdi::SetScreenScale(scale);
    EXPECT_EQ(ThrownText([] { RunWindowMoveSmoke(nullptr); }), "");
    EXPECT_EQ(MoveWindowsLeft(), 0);
    EXPECT_EQ(minwin::mwgdi::GetScreenScale(), scale);
    // The class stays registered, and a second pass takes it as its own.
    EXPECT_EQ(ThrownText([] { RunWindowMoveSmoke(nullptr); }), "");
  }
}

TEST(WindowMoveSmoke, AWindowOverAPointTheChecksReadFailsThatPointsCheckAndTheWindowsStillGo) {
  struct Case {
    int32_t x, y;
    const char* label;
  };
  const std::vector<Case> cases = {
      {321, 101, "root painted"},
      {365, 140, "child painted"},
      {338, 118, "grandchild painted"},
      {331, 140, "uncovered root repainted immediately"},  // the strip the first move uncovers
      {405, 140, "moved child repainted immediately"},     // the child after the second move
      {398, 118, "moved grandchild repainted immediately"},  // the grandchild after the third
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::GameWindowFixture fixture;
    // The group's steps with the cover laid over the scene once its windows are up.
    bool covered = false;
    EXPECT_EQ(ThrownText([&] {
                const WindowMoveScene scene(nullptr);
                const Cover cover(c.x, c.y);
                covered = cover.window() != 0;
                scene.CheckPainted();
                for (const int32_t x : kWindowMoveLefts) scene.MoveChild(x);
              }),
              std::string(kPrefix) + c.label);
    EXPECT_TRUE(covered);
    EXPECT_EQ(MoveWindowsLeft(), 0);
    EXPECT_EQ(minwin::mwgdi::GetScreenScale(), 1);
  }
}

TEST(WindowMoveSmoke, AClassOfItsNameWithAnotherProcedureFailsTheRegistration) {
  test::GameWindowFixture fixture;
  minwin::WNDCLASSA other{};
  other.lpfnWndProc = &minwin::DefWindowProcA;
  other.lpszClassName = kWindowMoveClass;
  ASSERT_NE(minwin::RegisterClassA(&other), 0);
  EXPECT_EQ(ThrownText([] { RunWindowMoveSmoke(nullptr); }), std::string(kPrefix) + "window class registered");
  EXPECT_EQ(MoveWindowsLeft(), 0);
}

class WindowMoveGroupTest : public test::UiSmokeGroupTest {};

TEST_F(WindowMoveGroupTest, PassesAfterTheGalaxyScreenClosedWithTheApplicationsInstance) {
  const int32_t scale = minwin::mwgdi::GetScreenScale();
  EXPECT_EQ(RunGroups({UiSmokeGroup{kWindowMoveGroup, "window move", RunWindowMoveGroup}}), "");
  EXPECT_EQ(MoveWindowsLeft(), 0);
  EXPECT_EQ(minwin::mwgdi::GetScreenScale(), scale);
}

}  // namespace
}  // namespace qor::smoke
