// The DirectDraw host's sequence over the emulated DirectDraw.
#include "ui/toolkit/direct_draw_host.h"

#include <gtest/gtest.h>

#include "minwin/user_services.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_position.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {
namespace {

// Drives a DirectDrawHost without Initialize, then on a window through the normal and exclusive
// levels, and last on a window it must fit. Each test keeps a ToolkitFixture alive for its whole
// body and, where a window is used, creates it before handing its handle to Initialize. Mode calls
// answer an HRESULT: 0 for success, kEFail while the second DirectDraw interface is missing,
// either never obtained or given up by ReleaseAll.
constexpr minwin::HRESULT kEFail = static_cast<minwin::HRESULT>(0x80004005);

TEST(DirectDrawHost, EveryModeCallFailsWithoutTheSecondInterface) {
  test::ToolkitFixture fixture;
  DirectDrawHost host;
  EXPECT_EQ(host.SetExclusiveMode(0), kEFail);
  EXPECT_EQ(host.SetNormalMode(0), kEFail);
  EXPECT_EQ(host.RestoreAllSurfaces(), kEFail);
  EXPECT_EQ(host.RestoreDisplayMode(), kEFail);
  EXPECT_FALSE(host.exclusive());
}

TEST(DirectDrawHost, ExclusiveAndNormalLevelsSwitchTheDisplayModeSequence) {
  test::ToolkitFixture fixture;
  QorWindow window(nullptr, "display", 0, 0, 0, 640, 480, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
  ASSERT_TRUE(window.Create(false));
  DirectDrawHost host;
  EXPECT_EQ(host.Initialize(window.Handle(), true), 0);
  // Without this interface SetNormalMode and SetExclusiveMode below would fail, so the test stops
  // here.
  ASSERT_NE(host.direct_draw2(), nullptr);
  EXPECT_EQ(host.SetNormalMode(0), 0);
  EXPECT_FALSE(host.exclusive());
  // Outside exclusive mode without fitting only the stored size changes.
  RECT before{};
  minwin::GetWindowRect(window.Handle(), &before);
  EXPECT_EQ(host.SetDisplayMode(800, 600, 8, false), 0);
  EXPECT_EQ(host.display_width(), 800u);
  EXPECT_EQ(host.display_height(), 600u);
  // The depth stays 0 although 8 was asked for; it is stored once the host is exclusive.
  EXPECT_EQ(host.display_bits(), 0u);
  RECT after{};
  minwin::GetWindowRect(window.Handle(), &after);
  EXPECT_EQ(before, after);

  EXPECT_EQ(host.SetExclusiveMode(0), 0);
  EXPECT_TRUE(host.exclusive());
  EXPECT_EQ(host.SetDisplayMode(640, 480, 8, false), 0);
  EXPECT_EQ(host.display_bits(), 8u);
  EXPECT_EQ(host.RestoreAllSurfaces(), 0);
  EXPECT_EQ(host.RestoreDisplayMode(), 0);
  host.ReleaseAll();
  EXPECT_EQ(host.direct_draw(), nullptr);
  EXPECT_EQ(host.SetNormalMode(0), kEFail);
  window.DestroyHandle();
}

TEST(DirectDrawHost, FittingTheWindowGivesItACaptionAndKeepsItInTheWorkArea) {
  test::ToolkitFixture fixture;
  // A popup style without a caption at a negative position gives the fit both a style to change
  // and a window to move.
  QorWindow window(nullptr, "fitted", 0x80000000u, -50, -30, 320, 200, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
  ASSERT_TRUE(window.Create(false));
  DirectDrawHost host;
  ASSERT_EQ(host.Initialize(window.Handle(), true), 0);
  EXPECT_EQ(host.SetDisplayMode(640, 480, 8, true), 0);
  const uint32_t style = static_cast<uint32_t>(minwin::GetWindowLongA(window.Handle(), minwin::GWL_STYLE));
  EXPECT_EQ(style & 0x80000000u, 0u);
  // WS_CAPTION is made of two bits, so the whole mask is compared.
  EXPECT_EQ(style & minwin::WS_CAPTION, minwin::WS_CAPTION);
  RECT work{};
  minwin::SystemParametersInfoA(minwin::SPI_GETWORKAREA, 0, &work, 0);
  RECT client{0, 0, 640, 480};
  // Grows the 640 by 480 client area by the frame of the new style. Left and top may turn
  // negative, so widths and heights are compared.
  minwin::AdjustWindowRect(&client, style, 0);
  const RECT& placed = host.window_rect();
  EXPECT_EQ(placed.left, work.left);
  EXPECT_EQ(placed.top, work.top);
  EXPECT_EQ(placed.right - placed.left, client.right - client.left);
  EXPECT_EQ(placed.bottom - placed.top, client.bottom - client.top);
  window.DestroyHandle();
}

}  // namespace
}  // namespace qor::ui
