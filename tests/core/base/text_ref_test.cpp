// Loading resource texts through the platform.
#include "core/base/text_ref.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/test_platform.h"

namespace qor {
namespace {

int g_calls = 0;
TextRef g_last_ref = 0;
int g_last_size = 0;

int CopyGreeting(TextRef ref, int size, char* buffer) {
  ++g_calls;
  g_last_ref = ref;
  g_last_size = size;
  std::strcpy(buffer, "an Admiral");
  return 1;
}

// Writes text before refusing, so a loader result of 0 has to win over whatever the buffer holds.
int Refuse(TextRef, int, char* buffer) {
  ++g_calls;
  std::strcpy(buffer, "left over");
  return 0;
}

// Fills the whole buffer and leaves no terminating 0, the worst case for a reader that expects a C
// string.
int FillEveryByte(TextRef, int size, char* buffer) {
  std::memset(buffer, 'x', size_t(size));
  return 1;
}

class TextRefTest : public ::testing::Test {
 protected:
  // The counter is global and outlives each test. g_last_ref and g_last_size are not reset, so
  // they mean something only after CopyGreeting has run.
  void SetUp() override { g_calls = 0; }

  test::TestPlatform platform_;
};

TEST_F(TextRefTest, ZeroNeverAsksTheLoader) {
  platform_.load_text = &CopyGreeting;
  EXPECT_EQ(LoadTextRef(0), "");
  EXPECT_EQ(g_calls, 0);
}

TEST_F(TextRefTest, LoaderGetsTheReferenceAndA256ByteBuffer) {
  platform_.load_text = &CopyGreeting;
  const TextRef ref = (2u << 16) | 19873u;
  EXPECT_EQ(LoadTextRef(ref), "an Admiral");
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_last_ref, ref);
  EXPECT_EQ(g_last_size, 256);
}

TEST_F(TextRefTest, RefusalGivesEmptyAndTheHeadlessPlatformGivesTheZeroedBuffer) {
  platform_.load_text = &Refuse;
  EXPECT_EQ(LoadTextRef(5), "");
  EXPECT_EQ(g_calls, 1);
  platform_.load_text = nullptr;
  EXPECT_EQ(LoadTextRef(5), "");
}

// The loader writes 256 bytes, yet 255 characters come back: the last byte is given up for the
// terminator.
TEST_F(TextRefTest, TextIsCutAt255Characters) {
  platform_.load_text = &FillEveryByte;
  EXPECT_EQ(LoadTextRef(7), std::string(255, 'x'));
}

}  // namespace
}  // namespace qor
