// The mission object: its setters' ranges, its checksum and its saved form.
#include "missions/mission.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/object_registry.h"
#include "support/plain_mission.h"
#include "support/saved_form.h"
#include "support/world_builder.h"
#include "support/test_notify_context.h"

namespace qor {
namespace {

using ::qor::test::kCtx;

using test::PlainMission;

// The type fills the top byte and the instance the 24 bits below it, so RoleKey(0x30, 3) is
// 0x30000003. An instance of 0x1000000 or more would spill into the type. The keys need no object
// behind them, since the lists and the leader hold bare keys.
ObjectKey RoleKey(uint32_t type, uint32_t instance) { return ObjectKey((type << 24) | instance); }

ObjectKeyValueSet ListOf(std::initializer_list<ObjectKey> keys) {
  ObjectKeyValueSet list;
  for (ObjectKey key : keys) list.InsertValue(key, 0);
  return list;
}

// One fixture serves four suite names through the aliases below it, so setters, queries, checksums
// and saved forms can be run apart while sharing the same helpers.
class MissionTest : public ::testing::Test {
 protected:
  // A mission master of side 1 with its two views, under the world's game root.
  Mission* NewMission() {
    // The new mission is handed over to the world under the game root. Callers get a plain
    // pointer, null if placing failed, and must not delete it.
    GameObj* made = test::PlaceNewObject(std::make_unique<PlainMission>(), world_.world().GameRoot(), 1);
    return static_cast<Mission*>(made);
  }
  // A mission with every field away from its start.
  Mission* FilledMission() {
    // The setters' results are not looked at here, so the values must stay within the ranges the
    // setter test pins. The ready flag is left at 0, and the round trip test expects it so.
    Mission* mission = NewMission();
    if (mission == nullptr) return nullptr;
    mission->SetUserID(11, kCtx);
    mission->SetUserID2(12, kCtx);
    mission->SetTaskStatus(3, kCtx);
    mission->SetCompletionStatus(7, kCtx);
    mission->SetPhase(9, kCtx);
    mission->SetOriginLocationKey(ObjectKey(0x90000001u), kCtx);
    mission->SetTargetKey(ObjectKey(0x90000002u), kCtx);
    mission->SetTargetLocationKey(ObjectKey(0x90000003u), kCtx);
    mission->SetLeaderKey(RoleKey(0x30, 3), kCtx);
    mission->SetLeaderSeedKey(TypeKey(0x30000005u), kCtx);
    mission->SetTeamSelectList(ListOf({RoleKey(0x30, 3), RoleKey(0x3C, 8)}), kCtx);
    mission->SetDecoySelectList(ListOf({RoleKey(0x30, 4)}), kCtx);
    mission->SetCapturedSelectList(ListOf({RoleKey(0x31, 5)}), kCtx);
    mission->SetMissionMemberFinishedMissionSelectList(ListOf({RoleKey(0x30, 6)}), kCtx);
    mission->SetImpliedTeam(1, kCtx);
    mission->SetMandatory(1, kCtx);
    // The mission data is changed directly, without a notify context, unlike the fields set above.
    MissionData* data = mission->MutableMissionData();
    data->SetLastPhase(9);
    data->SetAllArrived(0);
    // The lower half, 0x4112, holds the encounter levels; the upper half, 0x1234, is the part the
    // checksum leaves out.
    data->GetLevels().SetWord(0x12344112);
    return mission;
  }

  test::WorldBuilder world_;
};
using MissionSetterTest = MissionTest;
using MissionQueryTest = MissionTest;
using MissionChecksumTest = MissionTest;
using MissionSaveTest = MissionTest;

TEST_F(MissionSetterTest, SettersRefuseOutOfRangeValuesAndAcceptTheLimits) {
  using Setter = std::function<int32_t(Mission&, int32_t)>;
  using Getter = std::function<int32_t(const Mission&)>;
  // Pairing a setter with its getter lets one loop drive five fields through the same steps.
  struct Case {
    const char* what;
    Setter set;
    Getter get;
    int32_t value;
    bool accepted;
  };
  const Setter task = [](Mission& m, int32_t v) { return m.SetTaskStatus(v, kCtx); };
  const Getter task_of = [](const Mission& m) { return m.GetTaskStatus(); };
  const Setter completion = [](Mission& m, int32_t v) { return m.SetCompletionStatus(v, kCtx); };
  const Getter completion_of = [](const Mission& m) { return m.GetCompletionStatus(); };
  const Setter phase = [](Mission& m, int32_t v) { return m.SetPhase(v, kCtx); };
  const Getter phase_of = [](const Mission& m) { return m.GetPhase(); };
  const Setter user = [](Mission& m, int32_t v) { return m.SetUserID(v, kCtx); };
  const Getter user_of = [](const Mission& m) { return m.GetUserID(); };
  const Setter user2 = [](Mission& m, int32_t v) { return m.SetUserID2(v, kCtx); };
  const Getter user2_of = [](const Mission& m) { return m.GetUserID2(); };
  // The rows stand on both sides of the limits: task status runs from 0 to 3, completion status
  // from -1 to 16, phase from 0 to 11, and the two user ids from 0 to INT32_MAX.
  const Case cases[] = {
      {"task status 4", task, task_of, 4, false},
      {"task status -1", task, task_of, -1, false},
      {"task status 3", task, task_of, 3, true},
      {"task status 1", task, task_of, 1, true},
      {"completion status -2", completion, completion_of, -2, false},
      {"completion status 17", completion, completion_of, 17, false},
      {"completion status -1", completion, completion_of, -1, true},
      {"completion status 16", completion, completion_of, 16, true},
      {"phase 12", phase, phase_of, 12, false},
      {"phase -1", phase, phase_of, -1, false},
      {"phase 11", phase, phase_of, 11, true},
      {"user id -1", user, user_of, -1, false},
      {"user id max", user, user_of, INT32_MAX, true},
      {"user id 2 -1", user2, user2_of, -1, false},
      {"user id 2 max", user2, user2_of, INT32_MAX, true},
  };
  for (const Case& c : cases) {
    // Each row gets a new mission, whose fields start at 0. That is why a refused value is
    // expected to leave 0 behind.
    Mission* mission = NewMission();
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(c.set(*mission, c.value), c.accepted ? 1 : 0) << c.what;
    // For phase 12 the setter returns 0 and the phase stays 0; for phase 11 it returns 1 and both
    // the master and the view read 11.
    const int32_t stored = c.accepted ? c.value : 0;
    EXPECT_EQ(c.get(*mission), stored) << c.what;
    // The side's own view follows the master.
    EXPECT_EQ(c.get(*static_cast<Mission*>(mission->GetView(kAllianceView))), stored) << c.what;
    // The lower limit 0 is accepted as well.
    EXPECT_EQ(c.set(*mission, 0), 1) << c.what;
    // In the refused rows the field was 0 before this step, so the success above also shows that
    // setting a value the field already has is not an error.
    EXPECT_EQ(c.get(*mission), 0) << c.what;
  }
}

// A view is a copy that follows its master: changes go in at the master and reach the view from
// there, as the list test shows. A setter called on the view returns 0.
TEST_F(MissionSetterTest, AViewRefusesEverySetter) {
  Mission* mission = NewMission();
  ASSERT_NE(mission, nullptr);
  auto* view = static_cast<Mission*>(mission->GetView(kAllianceView));
  EXPECT_EQ(view->SetPhase(3, kCtx), 0);
  EXPECT_EQ(view->SetLeaderKey(RoleKey(0x30, 1), kCtx), 0);
  EXPECT_EQ(view->SetTeamSelectList(ListOf({RoleKey(0x30, 1)}), kCtx), 0);
  EXPECT_EQ(view->SetMandatory(1, kCtx), 0);
  // The master is read as well, to catch a view that refuses with its return value but passes the
  // change on.
  EXPECT_EQ(mission->GetPhase(), 0);
  EXPECT_EQ(mission->Team().Size(), 0u);
}

TEST_F(MissionSetterTest, ListsAndFlagsReachTheViews) {
  Mission* mission = NewMission();
  ASSERT_NE(mission, nullptr);
  const ObjectKey a = RoleKey(0x30, 7);
  const ObjectKey b = RoleKey(0x3C, 2);
  ASSERT_EQ(mission->SetTeamSelectList(ListOf({a}), kCtx), 1);
  ASSERT_EQ(mission->SetDecoySelectList(ListOf({b}), kCtx), 1);
  ASSERT_EQ(mission->SetImpliedTeam(1, kCtx), 1);
  EXPECT_EQ(mission->IsInTeam(a), 1);
  EXPECT_EQ(mission->IsDecoy(b), 1);
  // Decoys are members too, so b counts as one although it is not in the team.
  EXPECT_EQ(mission->IsMember(b), 1);
  EXPECT_EQ(mission->IsCaptive(a), 0);
  // One from the team and one from the decoys make two; the count spans both lists.
  EXPECT_EQ(mission->CountPersonMembers(), 2);
  // An equal list is no change.
  EXPECT_EQ(mission->SetTeamSelectList(ListOf({a}), kCtx), 1);
  const auto* view = static_cast<const Mission*>(mission->GetView(kAllianceView));
  EXPECT_EQ(view->IsInTeam(a), 1);
  EXPECT_EQ(view->GetImpliedTeam(), 1);
}

TEST_F(MissionQueryTest, AMissionIsNowhereAndNamesItsLeader) {
  Mission* mission = NewMission();
  ASSERT_NE(mission, nullptr);
  // The key starts out valid, so the invalid key afterwards shows that the call wrote it. Being
  // nowhere is a successful answer, with a return of 1.
  ObjectKey where = RoleKey(0x30, 1);
  EXPECT_EQ(mission->GetLocationKey(&where), 1);
  EXPECT_FALSE(where.IsValid());
  ASSERT_EQ(mission->SetLeaderKey(RoleKey(0x30, 4), kCtx), 1);
  EXPECT_EQ(mission->GetMissionLeaderKey(), RoleKey(0x30, 4));
  EXPECT_EQ(mission->InheritsObservation(), 0);
}

TEST_F(MissionQueryTest, TheObjectiveIsLockedWhileItIsTheObjective) {
  Mission* mission = NewMission();
  ASSERT_NE(mission, nullptr);
  GameObj* first = world_.NewPlace(1);
  GameObj* second = world_.NewPlace(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const auto locks = [](const GameObj* object) {
    // The count starts at -1, which no expectation below accepts, so a call that wrote nothing
    // would fail the test.
    int32_t count = -1;
    object->GetLockCount(&count);
    return count;
  };
  ASSERT_EQ(mission->SetObjectiveKey(first->GetKey(), kCtx), 1);
  EXPECT_EQ(locks(first), 1);
  EXPECT_EQ(mission->IsObjective(first->GetKey()), 1);
  // Changing the objective moves the lock: the first place goes from 1 back to 0 and the second
  // from 0 to 1. A lock left behind would hold a place that no mission aims at.
  ASSERT_EQ(mission->SetObjectiveKey(second->GetKey(), kCtx), 1);
  EXPECT_EQ(locks(first), 0);
  EXPECT_EQ(locks(second), 1);
  // Destroyed, the mission clears its objective and the lock goes with it.
  ASSERT_EQ(mission->SetDestroyed(1, kCtx), 1);
  EXPECT_FALSE(mission->GetObjectiveKey().IsValid());
  EXPECT_EQ(locks(second), 0);
}

TEST_F(MissionQueryTest, TheEncounterLevelIsTheCurrentPhasesOnceAllHaveArrived) {
  Mission* mission = NewMission();
  ASSERT_NE(mission, nullptr);
  MissionData* data = mission->MutableMissionData();
  ASSERT_NE(data, nullptr);
  // A new mission starts with the arrived flag set. Without it the levels below would read 0 in
  // any phase.
  EXPECT_EQ(data->GetAllArrived(), 1);
  // Read from the lowest hex digit up, 0x4112 gives 2 for phase 2, 1 for phases 3 and 7, and 4 for
  // phase 9. Phases 4 and 8 have no level of their own and give 0.
  data->GetLevels().SetWord(0x4112);
  struct Case {
    int32_t phase;
    int32_t level;
  };
  for (const Case c : {Case{2, 2}, Case{3, 1}, Case{7, 1}, Case{9, 4}, Case{4, 0}, Case{8, 0}}) {
    ASSERT_EQ(mission->SetPhase(c.phase, kCtx), 1);
    EXPECT_EQ(mission->GetEncounterLevel(), c.level) << c.phase;
  }
  // The loop ended in phase 8, which gives 0 anyway. Going back to phase 2, whose level is 2,
  // leaves the cleared flag as the cause of the 0.
  ASSERT_EQ(mission->SetPhase(2, kCtx), 1);
  data->SetAllArrived(0);
  EXPECT_EQ(mission->GetEncounterLevel(), 0);
}

TEST_F(MissionChecksumTest, TheUpperHalfOfTheLevelWordIsLeftOut) {
  Mission* mission = NewMission();
  ASSERT_NE(mission, nullptr);
  MissionData* data = mission->MutableMissionData();
  ASSERT_NE(data, nullptr);
  data->GetLevels().SetWord(0x4112);
  const uint32_t before = test::ObjectCrc(*mission);
  // The lower half is still 0x4112, so the upper half is the one thing that changed. In the step
  // after it the lowest digit goes from 2 to 3, which must alter the sum.
  data->GetLevels().SetWord(0xBEEF4112);
  EXPECT_EQ(test::ObjectCrc(*mission), before);
  // A level itself counts.
  data->GetLevels().SetWord(0x4113);
  EXPECT_NE(test::ObjectCrc(*mission), before);
}

TEST_F(MissionChecksumTest, EveryPropertyCounts) {
  // Each entry makes one change to a value away from the field's start and returns the setter's
  // result, so a refused change is told apart from a property missing in the sum.
  const std::vector<std::function<int32_t(Mission&)>> changes = {
      [](Mission& m) { return m.SetUserID(5, kCtx); },
      [](Mission& m) { return m.SetUserID2(6, kCtx); },
      [](Mission& m) { return m.SetTaskStatus(2, kCtx); },
      [](Mission& m) { return m.SetCompletionStatus(-1, kCtx); },
      [](Mission& m) { return m.SetPhase(5, kCtx); },
      [](Mission& m) { return m.SetOriginLocationKey(ObjectKey(0x90000001u), kCtx); },
      [](Mission& m) { return m.SetTargetKey(ObjectKey(0x90000002u), kCtx); },
      [](Mission& m) { return m.SetTargetLocationKey(ObjectKey(0x90000003u), kCtx); },
      [](Mission& m) { return m.SetLeaderKey(RoleKey(0x30, 3), kCtx); },
      [](Mission& m) { return m.SetLeaderSeedKey(TypeKey(0x30000005u), kCtx); },
      [](Mission& m) { return m.SetTeamSelectList(ListOf({RoleKey(0x30, 3)}), kCtx); },
      [](Mission& m) { return m.SetDecoySelectList(ListOf({RoleKey(0x30, 4)}), kCtx); },
      [](Mission& m) { return m.SetCapturedSelectList(ListOf({RoleKey(0x30, 5)}), kCtx); },
      [](Mission& m) { return m.SetMissionMemberFinishedMissionSelectList(ListOf({RoleKey(0x30, 6)}), kCtx); },
      [](Mission& m) { return m.SetReadyForNextPhase(1, kCtx); },
      [](Mission& m) { return m.SetImpliedTeam(1, kCtx); },
      [](Mission& m) { return m.SetMandatory(1, kCtx); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    // Both sums are taken from the same new mission, so neither an earlier change nor another
    // mission's key can be behind the difference.
    Mission* mission = NewMission();
    ASSERT_NE(mission, nullptr);
    const uint32_t before = test::ObjectCrc(*mission);
    ASSERT_EQ(changes[i](*mission), 1) << i;
    EXPECT_NE(test::ObjectCrc(*mission), before) << i;
  }
}

TEST_F(MissionSaveTest, TheSavedFormRoundTripsOnEveryCopy) {
  // The view numbers serve as indexes into these arrays, so the loops rely on the master and the
  // two side views being numbered 0 to 2.
  std::vector<uint8_t> bytes[3];
  uint32_t crc[3] = {};
  Mission* mission = FilledMission();
  ASSERT_NE(mission, nullptr);
  GameObj* saved[3] = {};
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    saved[view] = mission->GetView(view);
    bytes[view] = test::SavedBytes(*saved[view]);
    crc[view] = test::ObjectCrc(*saved[view]);
  }
  // The copies read back take the saved mission's key: it steps aside for the while.
  for (GameObj* copy : saved) UnregisterObject(copy);
  std::unique_ptr<PlainMission> copies[3];
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    copies[view] = std::make_unique<PlainMission>();
    io::MemoryReader reader(bytes[view]);
    ASSERT_EQ(copies[view]->Read(reader), 1) << view;
    // Saving the copy again must give the same bytes, which covers fields that have no comparison
    // of their own below. The checksum is then compared for the same copy.
    EXPECT_EQ(test::SavedBytes(*copies[view]), bytes[view]) << view;
    EXPECT_EQ(test::ObjectCrc(*copies[view]), crc[view]) << view;
  }
  const PlainMission& read = *copies[kMasterView];
  EXPECT_EQ(read.GetUserID(), 11);
  EXPECT_EQ(read.GetCompletionStatus(), 7);
  EXPECT_EQ(read.GetPhase(), 9);
  EXPECT_EQ(read.GetLeaderSeedKey(), TypeKey(0x30000005u));
  EXPECT_EQ(read.IsInTeam(RoleKey(0x3C, 8)), 1);
  EXPECT_EQ(read.IsCaptive(RoleKey(0x31, 5)), 1);
  EXPECT_EQ(read.GetMandatory(), 1);
  EXPECT_EQ(read.GetReadyForNextPhase(), 0);
  // The copies leave the registry before the saved objects return to it, because both carry the
  // same keys. Afterwards the world's own objects can be found by key again.
  for (auto& copy : copies) UnregisterObject(copy.get());
  for (GameObj* copy : saved) RegisterObject(copy);
}

TEST_F(MissionSaveTest, ACutSavedFormFailsAtEveryLength) {
  Mission* mission = FilledMission();
  ASSERT_NE(mission, nullptr);
  const std::vector<uint8_t> bytes = test::SavedBytes(*mission);
  ASSERT_GT(bytes.size(), 4u);
  // The lengths run from 0 to one byte short of the full form, so a cut inside a field and a cut
  // between two fields are both tried, and each must be reported as a failed read.
  for (size_t length = 0; length < bytes.size(); ++length) {
    PlainMission cut;
    io::MemoryReader reader(std::span<const uint8_t>(bytes).first(length));
    EXPECT_EQ(cut.Read(reader), 0) << length;
    // A read that fails late may already have taken the saved key, so the object is taken out of
    // the registry before it is destroyed at the end of the round.
    UnregisterObject(&cut);
  }
}

}  // namespace
}  // namespace qor
