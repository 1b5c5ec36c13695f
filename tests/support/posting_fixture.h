// What a posting test posts from: a place of side 1 with a unit in it, of the plain test classes (posting
// needs no more), a context naming cause 17 of code 0x201, and nothing posted yet.
#pragma once

#include <gtest/gtest.h>

#include "core/base/notify_context.h"
#include "support/test_game_obj.h"

namespace qor::test {

class PostingFixture : public ::testing::Test {
 protected:
  PostingFixture() {
    place_ = world_.NewTestObject(kTestPlaceCode, 1);
    place_->SetCreated(1, ctx_);
    unit_ = world_.NewPlacedTestObject(kTestUnitCode, place_, 1);
    ctx_.causeSerial = 17;
    ctx_.causeCode = 0x201;
    world_.ClearEvents();
  }

  TestWorld world_;
  NotifyContext ctx_;
  TestGameObj* place_ = nullptr;
  TestGameObj* unit_ = nullptr;
};

}  // namespace qor::test
