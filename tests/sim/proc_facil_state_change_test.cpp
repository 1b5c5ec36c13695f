// Tests of the routing of processing facility state changes to the sides' material flow.
#include <gtest/gtest.h>

#include <memory>

#include "sim/proc_facil_state_change.h"
#include "support/synthetic_facilities.h"
#include "support/test_game_obj.h"
#include "world/proc_facility.h"
#include "world/side.h"

namespace qor {
namespace {

using test::FacilitiesFixture;
namespace facilities = test::facilities;

const NotifyContext kCtx;

class ProcFacilStateChangeTest : public ::testing::Test {
 protected:
  ProcFacilStateChangeTest() : system_(fixture_.NewSystem(1)) {}

  void NewSides(bool both = true) {
    side1_ = fixture_.world().InitializeNewOf(std::make_unique<Side>(), 1);
    if (both) fixture_.world().InitializeNewOf(std::make_unique<Side>(), 2);
    fixture_.FinishSetup();
  }
  ProcFacil* NewWaiting(TypeKey type) {
    auto* facility = static_cast<ProcFacil*>(fixture_.NewFacility(type, system_, 1));
    EXPECT_EQ(facility->Wake(kCtx), 1);
    return facility;
  }

  FacilitiesFixture fixture_;
  GameObj* system_;
  Side* side1_ = nullptr;
};

TEST_F(ProcFacilStateChangeTest, RoutesWaitingAndDoneByFacilityKind) {
  NewSides();
  ProcFacil* refinery = NewWaiting(facilities::kRefinery);
  EXPECT_EQ(HandleProcFacilStateChange(refinery->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
  EXPECT_EQ(side1_->GetRefineryQueueCount(), 1);

  ProcFacil* yard = NewWaiting(facilities::kShipyard);
  EXPECT_EQ(HandleProcFacilStateChange(yard->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
  EXPECT_EQ(side1_->GetManufacturerQueueCount(), 1);

  ProcFacil* mine = NewWaiting(facilities::kMine);
  EXPECT_EQ(HandleProcFacilStateChange(mine->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
  EXPECT_EQ(mine->GetPointPresent(), 1);
  ASSERT_EQ(mine->OnTimerFired(kCtx), 1);
  ASSERT_EQ(mine->GetProcFacilState(), kProcFacilDone);
  // A place that is not a system smuggles nothing: the own side receives the point.
  EXPECT_EQ(HandleProcFacilStateChange(mine->GetKey(), kProcFacilProcessing, kProcFacilDone, kCtx), 1);
  EXPECT_EQ(side1_->GetRawMaterial(), 1);
  EXPECT_EQ(mine->GetPointPresent(), 0);
}

TEST_F(ProcFacilStateChangeTest, RefusesBadInputAndIgnoresOtherStates) {
  NewSides();
  ProcFacil* refinery = NewWaiting(facilities::kRefinery);
  struct Case {
    ObjectKey key;
    int32_t new_state;
    int32_t result;
  };
  const Case cases[] = {
      {system_->GetKey(), kProcFacilWaiting, 0},  // not a processing facility
      {refinery->GetKey(), 0, 0},
      {refinery->GetKey(), 5, 0},
      {refinery->GetKey(), kProcFacilProcessing, 1},
      {refinery->GetKey(), kProcFacilIdle, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HandleProcFacilStateChange(c.key, kProcFacilIdle, c.new_state, kCtx), c.result) << c.new_state;
  }
  EXPECT_EQ(side1_->GetRefineryQueueCount(), 0);
}

TEST_F(ProcFacilStateChangeTest, NeedsBothSides) {
  NewSides(false);
  ProcFacil* refinery = NewWaiting(facilities::kRefinery);
  EXPECT_EQ(HandleProcFacilStateChange(refinery->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
  EXPECT_EQ(side1_->GetRefineryQueueCount(), 0);
}

}  // namespace
}  // namespace qor
