// The setters' range check.
#include "core/base/range_check.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// Accepts a value from the lower through the upper limit, so limits given backwards, as 5 and 0,
// admit nothing.
TEST(IsInRangeTest, BothEndsIncluded) {
  EXPECT_EQ(IsInRange(0, 0, 5, "message"), 1);
  EXPECT_EQ(IsInRange(5, 0, 5, nullptr), 1);
  EXPECT_EQ(IsInRange(-1, 0, 5, "message"), 0);
  EXPECT_EQ(IsInRange(6, 0, 5, "message"), 0);
  EXPECT_EQ(IsInRange(3, 5, 0, "message"), 0);
}

}  // namespace
}  // namespace qor
