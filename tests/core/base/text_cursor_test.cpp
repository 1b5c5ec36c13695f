// The character cursor of the text-editing controls.
#include "core/base/text_cursor.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// The walk ends on the terminating 0, at text + 2 for "ab". There Current reads 0 and a further
// Advance changes nothing, so a loop can overshoot without leaving the text.
TEST(TextCursorTest, WalksForwardAndStopsAtTheEnd) {
  const char text[] = "ab";
  TextCursor cursor(text);
  EXPECT_EQ(cursor.Current(), 'a');
  // PostAdvance returns a copy from before the step: the copy reads 'a' while the cursor already
  // stands on 'b'.
  EXPECT_EQ(cursor.PostAdvance().Current(), 'a');
  EXPECT_EQ(cursor.Current(), 'b');
  EXPECT_EQ(cursor.HasMore(), 1);
  EXPECT_EQ(cursor.Advance().Current(), 0);
  EXPECT_EQ(cursor.HasMore(), 0);
  cursor.Advance();
  EXPECT_EQ(cursor.Position(), text + 2);
  cursor.Reset();
  EXPECT_EQ(cursor.Position(), text);
}

TEST(TextCursorTest, PostRetreatStaysAtTheStart) {
  const char text[] = "xyz";
  TextCursor cursor(text);
  TextCursor before = cursor.PostRetreat();
  EXPECT_EQ(before.Position(), text);
  EXPECT_EQ(cursor.Position(), text);

  cursor.Advance().Advance();
  // Two advances reach 'z' at index 2. The copy keeps that place while the cursor drops to 'y'.
  before = cursor.PostRetreat();
  EXPECT_EQ(before.Current(), 'z');
  EXPECT_EQ(cursor.Current(), 'y');
}

TEST(TextCursorTest, HighCharactersReadAsUnsignedAndNullIsEmpty) {
  const char text[] = "\xFF";
  // Where char is signed, 0xFF would otherwise widen to -1 instead of 255.
  EXPECT_EQ(TextCursor(text).Current(), 255);
  TextCursor empty;
  EXPECT_EQ(empty.Current(), 0);
  EXPECT_EQ(empty.HasMore(), 0);
  empty.Advance();
  empty.PostRetreat();
  EXPECT_EQ(empty.Position(), nullptr);
}

}  // namespace
}  // namespace qor
