// Tests of the routing of processing facility state changes to the sides' material flow.
#include <gtest/gtest.h>

#include <memory>

#include "core/objects/object_factory.h"
#include "sim/proc_facil_state_change.h"
#include "support/synthetic_facilities.h"
#include "support/synthetic_galaxy.h"
#include "support/test_game_obj.h"
#include "support/test_notify_context.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::FacilitiesFixture;
namespace facilities = test::facilities;

using ::qor::test::kCtx;

// The tests call HandleProcFacilStateChange themselves with the old and new state, then look at
// the sides' queues and material to see where the change was routed.
class ProcFacilStateChangeTest : public ::testing::Test {
 protected:
  // The system is made by the fixture, so fixture_ has to be declared before system_: members are
  // initialised in the order of their declaration.
  ProcFacilStateChangeTest() : system_(fixture_.NewSystem(1)) {}

  // The sides must exist before FinishSetup closes the setup. Passing false leaves side 2 out.
  void NewSides(bool both = true) {
    side1_ = fixture_.world().InitializeNewOf(std::make_unique<Side>(), 1);
    if (both) fixture_.world().InitializeNewOf(std::make_unique<Side>(), 2);
    fixture_.FinishSetup();
  }
  // The cast is unchecked, so the type must be one of the processing facility kinds.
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
  // A waiting refinery or shipyard is only counted in its side's queue; each kind has its own
  // count.
  EXPECT_EQ(HandleProcFacilStateChange(refinery->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
  EXPECT_EQ(side1_->GetRefineryQueueCount(), 1);

  ProcFacil* yard = NewWaiting(facilities::kShipyard);
  EXPECT_EQ(HandleProcFacilStateChange(yard->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
  EXPECT_EQ(side1_->GetManufacturerQueueCount(), 1);

  ProcFacil* mine = NewWaiting(facilities::kMine);
  // A mine needs no material from its side, so waiting gives it its point at once instead of a
  // place in a queue.
  EXPECT_EQ(HandleProcFacilStateChange(mine->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
  EXPECT_EQ(mine->GetPointPresent(), 1);
  // The timer ends the mine's cycle and leaves it done, but the point is not credited until the
  // handler is told of the change. It then moves from the mine to the side's raw material.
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
  // Two kinds of input are refused with 0: a key that is no processing facility, and the numbers 0
  // and 5, which are no states. Processing and idle are valid states that need no routing, so they
  // answer 1 and change nothing.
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
  // With one side missing the call still answers 1, but the refinery is not queued. The answer
  // alone therefore does not show that anything was routed.
  EXPECT_EQ(HandleProcFacilStateChange(refinery->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
  EXPECT_EQ(side1_->GetRefineryQueueCount(), 0);
}

// Deliveries from a mine or refinery at a real system go to the other side with the probability of the
// system's SmugglingPercent, whatever its sign.
class SmugglingWorld {
 public:
  // The seed fixes the random draws, so two worlds built with the same seed and used alike give
  // the same deliveries.
  explicit SmugglingWorld(int32_t seed = 2024) {
    galaxy_.LoadRules(test::RulesTablesBuilder(), seed);
    side1_ = galaxy_.world().InitializeNewOf(std::make_unique<Side>(), 1);
    side2_ = galaxy_.world().InitializeNewOf(std::make_unique<Side>(), 2);
    system_ = galaxy_.AddSystem(0x90000064, 1);
  }

  // Runs `count` cycles of a side-1 facility at the system and answers the units each side received.
  std::pair<int32_t, int32_t> Deliveries(TypeKey type, int32_t percent, int32_t count) {
    EXPECT_EQ(system_->SetSmugglingPercent(percent, kCtx), 1);
    auto* facility = static_cast<ProcFacil*>(system_->CreateChild(type, 1, kCtx, 1, 1));
    EXPECT_NE(facility, nullptr);
    if (facility == nullptr) return {-1, -1};
    // A mine delivers raw material and a refinery refined material, so this flag chooses which of
    // the two stocks is counted.
    const bool mine = type.GetTypeCode() == type_code::kProductionFacilityType2C;
    auto received = [&](Side* side) { return mine ? side->GetRawMaterial() : side->GetRefinedMaterial(); };
    // Takes the stocks before the cycles, so that the result is a difference and one world can
    // serve several calls in a row.
    const int32_t before1 = received(side1_);
    const int32_t before2 = received(side2_);
    for (int32_t i = 0; i < count; ++i) {
      // Each refinery cycle uses up a unit of raw material, so one is supplied per cycle. A mine
      // needs none.
      if (!mine) side1_->SetRawMaterial(side1_->GetRawMaterial() + 1, kCtx);
      // Holds on later passes only because handling the done state puts the facility back to
      // waiting.
      EXPECT_EQ(facility->GetProcFacilState(), kProcFacilWaiting);
      EXPECT_EQ(HandleProcFacilStateChange(facility->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
      EXPECT_EQ(facility->OnTimerFired(kCtx), 1);
      EXPECT_EQ(facility->GetProcFacilState(), kProcFacilDone);
      EXPECT_EQ(HandleProcFacilStateChange(facility->GetKey(), kProcFacilProcessing, kProcFacilDone, kCtx), 1);
    }
    return {received(side1_) - before1, received(side2_) - before2};
  }

 private:
  // A member's constructor does the registration, so declaring classes_ ahead of galaxy_ is enough
  // to run it first.
  struct RealClasses {
    RealClasses() { test::RegisterTestClasses(); }  // before the galaxy's own registrations
  };

  RealClasses classes_;
  test::SyntheticGalaxy galaxy_;
  Side* side1_ = nullptr;
  Side* side2_ = nullptr;
  System* system_ = nullptr;
};

constexpr TypeKey kGalaxyMine = TypeKey::Make(type_code::kProductionFacilityType2C, 1);
constexpr TypeKey kGalaxyRefinery = TypeKey::Make(type_code::kProductionFacilityType2D, 2);

// At 0 percent all six units stay with the owner, and at 100 or -100 all six go to the other side.
// No case depends on the luck of a draw.
TEST(SmugglingTest, CertainPercentagesDecideTheReceiver) {
  SmugglingWorld world;
  struct Case {
    TypeKey type;
    int32_t percent;
    int32_t own;
    int32_t other;
  };
  const Case cases[] = {
      {kGalaxyMine, 0, 6, 0},     {kGalaxyMine, 100, 0, 6},     {kGalaxyMine, -100, 0, 6},
      {kGalaxyRefinery, 0, 6, 0}, {kGalaxyRefinery, 100, 0, 6}, {kGalaxyRefinery, -100, 0, 6},
  };
  for (const Case& c : cases) {
    const auto [own, other] = world.Deliveries(c.type, c.percent, 6);
    EXPECT_EQ(own, c.own) << c.type.Value() << " at " << c.percent;
    EXPECT_EQ(other, c.other) << c.type.Value() << " at " << c.percent;
  }
}

// A partial percentage splits the deliveries, the same way for the same seed.
TEST(SmugglingTest, PartialPercentageSplitsDeliveriesReproducibly) {
  for (const int32_t percent : {40, -40}) {
    SmugglingWorld world;
    const auto first = world.Deliveries(kGalaxyMine, percent, 30);
    EXPECT_GT(first.first, 0) << percent;
    EXPECT_GT(first.second, 0) << percent;
    // Each of the 30 cycles delivers exactly one unit to one side, so none is lost or counted
    // twice.
    EXPECT_EQ(first.first + first.second, 30) << percent;
  }
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (int run = 0; run < 2; ++run) {
    // Each run needs a fresh world, because a second call on the same one would go on with later
    // draws and could split differently.
    SmugglingWorld world(77);
    runs.push_back(world.Deliveries(kGalaxyRefinery, 50, 20));
  }
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
}  // namespace qor
