// Tests of the side with real systems and their build queues: the research timer counts the queues'
// facilities, and a manufacturing facility's finished point goes to the queue of its kind.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/objects/object_factory.h"
#include "core/objects/object_type_db.h"
#include "data/rules/rules_mgr.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "sim/proc_facil_state_change.h"
#include "support/synthetic_galaxy.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using ::qor::test::kCtx;

constexpr uint32_t kSideBuildQueuesSystem100 = 0x90000064;  // 0x90, sector 11
constexpr uint32_t kSystem101 = 0x92000065;  // 0x92, sector 12
constexpr uint32_t kSystem289 = 0x92000121;  // 0x92, sector 12

// Manufacturing kinds: 0 shipyard (0x28), 1 construction yard (0x2A), 2 training facility (0x29).
int32_t KindOf(uint32_t code) { return code == 0x28 ? 0 : code == 0x2A ? 1 : 2; }

// The real classes are registered before the galaxy registers its own, so the factory table (first
// entry wins) makes real managers and facilities whatever the galaxy's defaults are.
struct RealClasses {
  RealClasses() { test::RegisterTestClasses(); }
};

// A galaxy with both sides, the rules manager, and a manufacturing type for each of 0x28, 0x29, 0x2A.
class BuildQueueWorld {
 public:
  explicit BuildQueueWorld(bool with_rules_mgr = true) {
    galaxy_.LoadRules(test::RulesTablesBuilder(), 4321);
    AddManufacturingTypes();
    side1 = galaxy_.world().InitializeNewOf(std::make_unique<Side>(), 1);
    side2 = galaxy_.world().InitializeNewOf(std::make_unique<Side>(), 2);
    if (with_rules_mgr) {
      EXPECT_NE(galaxy_.world().InitializeNew(std::make_unique<RulesMgr>()), nullptr);
    }
  }

  System* AddSystem(uint32_t key, int32_t side) {
    System* system = galaxy_.AddSystem(key, side);
    EXPECT_NE(system, nullptr) << key;
    return system;
  }
  // A Usable manufacturing facility of the code (0x28, 0x29 or 0x2A) at the system.
  ProcFacil* AddFacility(System* system, uint32_t code, int32_t side) {
    auto* facility = static_cast<ProcFacil*>(system->CreateChild(TypeOf(code), side, kCtx, 1, 1));
    EXPECT_NE(facility, nullptr) << code;
    return facility;
  }
  // Moves a queue out of its system, as if it never had one.
  void RemoveQueue(System* system, int32_t kind) {
    ManuMgr* manager = system->FindManuMgr(kind);
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->MoveTo(galaxy_.world().SideRoot()->GetKey(), kCtx), 1);
    ASSERT_EQ(system->FindManuMgr(kind), nullptr);
  }
  static int32_t PointsOf(const ManuMgr* manager) {
    return manager->GetCompletedPointCount() + manager->GetOverflowPointCount();
  }

  Side* side1 = nullptr;
  Side* side2 = nullptr;

 private:
  // The galaxy's own manufacturing records when it has them, else a list of ours.
  void AddManufacturingTypes() {
    if (GetObjectTypeDb()->FindSeedList(0x28) != nullptr) return;
    test::TypeRecords records;
    for (uint32_t code : {0x28u, 0x29u, 0x2Au}) {
      records.emplace_back(TypeKey::Make(code, code - 0x27),
                           test::RecordWords{{20, 1}, {21, 1}, {26, 1}, {28, 5}});
    }
    test::AddTypeFamily(*GetObjectTypeDb(), 0x28, 0x2C, records);
  }
  static TypeKey TypeOf(uint32_t code) {
    for (const DatRecord* record : ListTypeRecords(code)) {
      if (record->GetTypeCode() == static_cast<int32_t>(code)) return record->GetTypeKey();
    }
    ADD_FAILURE() << "no record of type " << code;
    return TypeKey();
  }

  RealClasses classes_;
  test::SyntheticGalaxy galaxy_;
};

// Every system of the side adds its queues' Usable, not Suspended facilities to the line of their kind;
// the other side's systems count for the other side.
TEST(SideResearchTimerTest, SystemsOfTheSideFeedTheirLines) {
  BuildQueueWorld world;
  System* a = world.AddSystem(kSideBuildQueuesSystem100, 1);
  System* b = world.AddSystem(kSystem289, 1);
  System* c = world.AddSystem(kSystem101, 2);
  for (int i = 0; i < 2; ++i) world.AddFacility(a, 0x28, 1);
  world.AddFacility(a, 0x29, 1);
  ASSERT_EQ(world.AddFacility(a, 0x28, 1)->SetSuspended(1, kCtx), 1);
  world.AddFacility(b, 0x28, 1);
  world.AddFacility(b, 0x2A, 1);
  for (int i = 0; i < 3; ++i) world.AddFacility(c, 0x28, 2);

  Side& side = *world.side1;
  ASSERT_EQ(side.RunResearchTimer(kCtx), 1);
  EXPECT_EQ(side.GetShipyardRdPoints(), 3);
  EXPECT_EQ(side.GetTrainingFacilRdPoints(), 1);
  EXPECT_EQ(side.GetConstructionYardRdPoints(), 1);
  ASSERT_EQ(side.RunResearchTimer(kCtx), 1);  // points add up run by run
  EXPECT_EQ(side.GetShipyardRdPoints(), 6);
  EXPECT_EQ(side.GetTrainingFacilRdPoints(), 2);
  EXPECT_EQ(side.GetConstructionYardRdPoints(), 2);

  ASSERT_EQ(world.side2->RunResearchTimer(kCtx), 1);
  EXPECT_EQ(world.side2->GetShipyardRdPoints(), 3);
  EXPECT_EQ(world.side2->GetTrainingFacilRdPoints(), 0);
  EXPECT_EQ(static_cast<Side*>(side.GetView(kAllianceView))->RunResearchTimer(kCtx), 0);
}

// A system of the side without one of its three queues ends the pass before any point is added.
TEST(SideResearchTimerTest, SystemMissingAQueueEndsThePassWithoutPoints) {
  for (int32_t kind : {0, 1, 2}) {
    BuildQueueWorld world;
    System* a = world.AddSystem(kSideBuildQueuesSystem100, 1);
    System* b = world.AddSystem(kSystem289, 1);
    world.AddFacility(a, 0x28, 1);
    world.AddFacility(b, 0x29, 1);
    world.RemoveQueue(b, kind);
    EXPECT_EQ(world.side1->RunResearchTimer(kCtx), 0) << kind;
    EXPECT_EQ(world.side1->GetShipyardRdPoints(), 0) << kind;
    EXPECT_EQ(world.side1->GetTrainingFacilRdPoints(), 0) << kind;
    EXPECT_EQ(world.side1->GetConstructionYardRdPoints(), 0) << kind;
    // The other side's systems are not looked at.
    EXPECT_EQ(world.side2->RunResearchTimer(kCtx), 1) << kind;
  }
}

// A manufacturing facility that finishes its point hands it to the queue of its kind at its system.
TEST(SideFinishManufacturingTest, FinishedPointGoesToTheQueueOfItsKind) {
  struct Case {
    const char* what;
    uint32_t code;
    bool rules_mgr;
    bool processed;
    int32_t missing_queue;  // -1: none missing
    int32_t answer;
    int32_t points;
  };
  const Case cases[] = {
      {"shipyard", 0x28, true, true, -1, 1, 1},
      {"training facility", 0x29, true, true, -1, 1, 1},
      {"construction yard", 0x2A, true, true, -1, 1, 1},
      {"point still in process", 0x28, true, false, -1, 1, 0},
      {"no rules manager", 0x28, false, true, -1, 0, 0},
      {"no queue of its kind", 0x29, true, true, 2, 0, 0},
      {"another kind's queue missing", 0x29, true, true, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildQueueWorld world(c.rules_mgr);
    System* system = world.AddSystem(kSideBuildQueuesSystem100, 1);
    ProcFacil* facility = world.AddFacility(system, c.code, 1);
    if (facility->GetProcFacilState() != kProcFacilWaiting) {
      ASSERT_EQ(facility->Wake(kCtx), 1);
    }
    ASSERT_EQ(world.side1->SetRefinedMaterial(1, kCtx), 1);
    ASSERT_EQ(HandleProcFacilStateChange(facility->GetKey(), kProcFacilIdle, kProcFacilWaiting, kCtx), 1);
    ASSERT_EQ(facility->GetProcFacilState(), kProcFacilProcessing);
    EXPECT_EQ(world.side1->GetRefinedMaterial(), 0);
    if (c.processed) {
      ASSERT_EQ(facility->OnTimerFired(kCtx), 1);
    }
    if (c.missing_queue >= 0) world.RemoveQueue(system, c.missing_queue);
    ManuMgr* queue = system->FindManuMgr(KindOf(c.code));
    const int32_t before = queue != nullptr ? BuildQueueWorld::PointsOf(queue) : 0;

    EXPECT_EQ(HandleProcFacilStateChange(facility->GetKey(), kProcFacilProcessing, kProcFacilDone, kCtx),
              c.answer);
    EXPECT_EQ(facility->GetPointPresent(), c.processed ? 0 : 1);
    if (queue != nullptr) {
      EXPECT_EQ(BuildQueueWorld::PointsOf(queue) - before, c.points);
    }
    // No other queue of the system got anything.
    for (int32_t kind : {0, 1, 2}) {
      const ManuMgr* other = system->FindManuMgr(kind);
      if (other != nullptr && other != queue) {
        EXPECT_EQ(BuildQueueWorld::PointsOf(other), 0) << kind;
      }
    }
  }
}

}  // namespace
}  // namespace qor
