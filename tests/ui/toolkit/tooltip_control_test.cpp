// The shared tooltip control: one control for the application, tools by child handle and by rectangle, and
// their removal with the window.
#include <gtest/gtest.h>

#include <memory>

#include "minwin/tooltip.h"
#include "minwin/window_manager.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {
namespace {

// Takes the shared tooltip control through its whole life and reads the emulated control's tool
// list after each step. The application window is created first, then the control, then a child
// with a handle of its own, because tools hang on these windows. A child's tool is reached through
// the child, a rectangle's through the number given with it.
TEST(TooltipControl, ToolsAreAddedUpdatedAndRemovedWithTheirWindows) {
  test::ToolkitFixture fixture;
  AppResources resources("Arial");
  QorApp app(nullptr, "tipapp", 0, 0, 0, 640, 480, nullptr, 0, nullptr, nullptr, 0, 0, &resources);
  ASSERT_TRUE(app.Create(false));
  CreateTooltipControl(&app, 500);
  const HWND control = fixture.toolkit().tooltip_control;
  ASSERT_NE(control, 0u);
  CreateTooltipControl(&app, 500);  // one control only
  EXPECT_EQ(fixture.toolkit().tooltip_control, control);
  // This pointer is read up to the control's destruction and not after it.
  const minwin::Tooltip* tooltip = fixture.manager().tooltips.Find(control);
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(tooltip->initial_delay, 500);

  auto* child = new QorWindow(nullptr, "tipchild", minwin::WS_CHILD, 0, 0, 20, 20, &app, nullptr, 0, nullptr, nullptr, 0, 0);
  // The same id is what CloseChild is given below.
  child->SetId(3);
  ASSERT_TRUE(app.Children().Insert(child));
  ASSERT_TRUE(child->Create(false));
  app.AddTooltip(child, "Fleets");
  ASSERT_EQ(tooltip->tools.size(), 1u);
  EXPECT_EQ(tooltip->tools[0].text, "Fleets");
  EXPECT_STREQ(child->TooltipText(), "Fleets");
  app.UpdateTooltip(child, "Systems");
  // Still one tool: the update changed the text in place.
  ASSERT_EQ(tooltip->tools.size(), 1u);
  EXPECT_EQ(tooltip->tools[0].text, "Systems");
  app.AddTooltipRect(RECT{0, 0, 10, 10}, 77, "Corner");
  EXPECT_EQ(tooltip->tools.size(), 2u);
  // Number 77 names the rectangle's tool, so the child's tool stays.
  app.RemoveTooltipRect(77);
  EXPECT_EQ(tooltip->tools.size(), 1u);

  app.CloseChild(3);  // the child's tool goes with it
  EXPECT_TRUE(tooltip->tools.empty());
  DestroyTooltipControl();
  EXPECT_EQ(fixture.toolkit().tooltip_control, 0u);
  // The message hook goes together with the control.
  EXPECT_EQ(fixture.toolkit().tooltip_message_hook, 0u);
  app.DestroyHandle();
}

}  // namespace
}  // namespace qor::ui
