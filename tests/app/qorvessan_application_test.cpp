// The application object: its window's class and frame from the start flags, and the end of its run.
#include "app/qorvessan_application.h"

#include <gtest/gtest.h>

#include "app/native_host.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "support/toolkit_fixture.h"

namespace qor::app {
namespace {

TEST(QorvessanApplication, ItsWindowTakesTheStartupClassAndTheWindowedFrame) {
  test::ToolkitFixture fixture;
  NativeHost host;
  host.Initialize();
  QorvessanApplication* windowed = host.CreateApplication(nullptr, kStartWindowed | kStartAlways, "-w");
  EXPECT_EQ(windowed->ClassName(), "QorvessanApp");
  EXPECT_EQ(windowed->Style(), kWindowedStyle);
  EXPECT_EQ(windowed->Width(), 642);
  EXPECT_EQ(windowed->Height(), 501);
  EXPECT_EQ(windowed->Host(), &host);
  EXPECT_EQ(windowed->DirectDraw(), host.direct_draw_host());
  QorvessanApplication* full = host.CreateApplication(nullptr, kStartAlways, "");
  EXPECT_EQ(full->Style(), kFullScreenStyle);
  EXPECT_EQ(full->Width(), 640);
  EXPECT_EQ(full->Height(), 480);
}

TEST(QorvessanApplication, DestroyingItsWindowEndsTheRunWithCodeZero) {
  test::ToolkitFixture fixture;
  NativeHost host;
  host.Initialize();
  QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
  ASSERT_TRUE(application->Create(false));
  minwin::DestroyWindow(application->Handle());
  minwin::MSG message{};
  ASSERT_NE(minwin::PeekMessageA(&message, 0, 0, 0, 1), 0);
  EXPECT_EQ(message.message, static_cast<uint32_t>(minwin::WM_QUIT));
  EXPECT_EQ(message.wParam, 0u);
}

TEST(QorvessanApplication, TheRunAnswersTheQuitMessagesCode) {
  test::ToolkitFixture fixture;
  NativeHost host;
  host.Initialize();
  QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
  minwin::PostQuitMessage(3);
  EXPECT_EQ(application->Run(minwin::SW_SHOWDEFAULT), 3);
  EXPECT_TRUE(minwin::IsWindow(application->Handle()));
}

}  // namespace
}  // namespace qor::app
