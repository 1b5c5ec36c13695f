// The saved placement record of a strategic-screen child window: built from a real window, written as six
// words and read back.
#include "ui/toolkit/child_window_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "minwin/window_lifetime.h"
#include "support/game_window_fixture.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
namespace {

// Builds placement records from a live window and from a null one, and compares the bytes they
// write. The window needs the fixture's app, so the fixture comes first and outlives it.
TEST(ChildWindowStateTest, ARecordKeepsTheKindAndRoundTripsAsSixWords) {
  test::GameWindowFixture fixture;
  QorGameWindow window(nullptr, 12, 34, 235, 360, &fixture.app(), 2, 7, 0, 0x45, 0, 0, 0, 0);
  ASSERT_TRUE(window.Create(false));
  window.Show(minwin::SW_SHOW);
  const ChildWindowState state = ChildWindowState::ConstructFromWindow(&window);
  // The window was made with 0x45; the 0x40 bit is dropped and 5 remains.
  EXPECT_EQ(state.id, 5) << "only the kind bits are kept";
  EXPECT_EQ(state.valid, 1);

  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  state.Write(writer);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  // Six words of four bytes. Byte 4 therefore starts x and byte 12 the width; the height, 360,
  // does not fit in one byte and is checked after reading back.
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(bytes[4], 12);
  EXPECT_EQ(bytes[12], 235);

  io::MemoryReader reader(bytes);
  ChildWindowState back;
  back.Read(reader);
  EXPECT_EQ(back.valid, 0) << "reading does not make a record valid";
  const std::vector<int32_t> want = {state.id, state.x, state.y, state.width, state.height, state.shown};
  EXPECT_EQ((std::vector<int32_t>{back.id, back.x, back.y, back.width, back.height, back.shown}), want);
  EXPECT_EQ(back.x, 12);
  EXPECT_EQ(back.y, 34);
  EXPECT_EQ(back.height, 360);
  EXPECT_EQ(back.shown, window.Shown());
  window.DestroyHandle();
}

TEST(ChildWindowStateTest, ANullWindowGivesARecordThatWritesNothing) {
  const ChildWindowState state = ChildWindowState::ConstructFromWindow(nullptr);
  EXPECT_EQ(state.valid, 0);
  EXPECT_EQ(state.id, 0);
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  state.Write(writer);
  // No bytes at all, not six zero words, so a reader must not expect a record here.
  EXPECT_TRUE(writer.GetBytes().empty());
}

}  // namespace
}  // namespace qor::ui
