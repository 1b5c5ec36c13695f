// The phase machine in a game run by the real game manager: the road from phase 1 to 11 with its two
// waits, the repeating kinds, a mission concluded on the way, and the mission timers day by day, across a
// save and a load too.
#include "missions/mission_phases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/posting/event_posting.h"
#include "core/tables/dat_record.h"
#include "missions/mission.h"
#include "missions/mission_events.h"
#include "support/plain_mission.h"
#include "sim/event_queue.h"
#include "sim/game_manager.h"
#include "support/managed_game.h"
#include "support/type_record_builder.h"
#include "support/world_builder.h"
#include "world/role.h"

namespace qor {
namespace {

using test::PlainMission;

constexpr int32_t kPhaseDelay = 5;

struct Visit {
  int32_t day;
  int32_t phase;
  friend bool operator==(const Visit&, const Visit&) = default;
};

std::ostream& operator<<(std::ostream& out, const Visit& visit) {
  return out << "{day " << visit.day << ", phase " << visit.phase << "}";
}

// A new game run by the real game manager and mission manager, with the test kind filed so that a saved
// mission loads again.
class MissionPhaseGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    game_ = test::NewSetUpGame(&why);
    ASSERT_NE(game_, nullptr) << why;
    RegisterGameObjFactory(PlainMission::kTypeCode, &MakeGameObj<PlainMission>);
    scope_ = std::make_unique<CampaignScope>(game_->campaign());
    PickPlaces();
  }

  int32_t Today() const { return game_->manager().Counters().day; }

  // Two side-1 characters that stand at one system, and another system for them to travel to.
  void PickPlaces() {
    std::map<ObjectKey, std::vector<Role*>> by_place;
    for (Role* role = FirstCharacter<Role>(); role != nullptr;
         role = NextObjectInTypeRange<Role>(role, lookup_range::kCharacter, 1)) {
      const GameObj* place = role->GetParent();
      if (role->GetControlKind() != 1 || !role->GetCompleted() || role->GetHyperdriveActive() ||
          place == nullptr || !lookup_range::kSystem.Contains(place->GetKey())) {
        continue;
      }
      by_place[place->GetKey()].push_back(role);
    }
    for (const auto& [place, roles] : by_place) {
      if (roles.size() < 2) continue;
      origin_ = place;
      members_ = {roles[0]->GetKey(), roles[1]->GetKey()};
      break;
    }
    ASSERT_TRUE(origin_.IsValid()) << "no two side-1 characters share a system";
    for (GameObj* system = FirstSystem<GameObj>(); system != nullptr;
         system = NextObjectInTypeRange<GameObj>(system, lookup_range::kSystem, 1)) {
      if (system->GetKey() != origin_) {
        target_ = system->GetKey();
        break;
      }
    }
    ASSERT_TRUE(target_.IsValid());
  }

  // A side-1 mission of the test kind under the manager, aimed at `target` from the characters' system,
  // with a phase timer of base `kPhaseDelay` and no spread; `record` gives its kind's record.
  Mission* NewMission(ObjectKey target, const DatRecord* record = nullptr) {
    auto made = std::make_unique<PlainMission>();
    if (record != nullptr && !made->SetTypeRecord(record)) return nullptr;
    auto* mission = static_cast<Mission*>(test::PlaceNewObject(std::move(made), GetMissionMgr(), 1));
    if (mission == nullptr) return nullptr;
    mission->SetOriginLocationKey(origin_, ctx_);
    mission->SetTargetKey(target, ctx_);
    mission->SetTargetLocationKey(target, ctx_);
    mission->MutablePhaseTimer()->SetBase(kPhaseDelay);
    mission_ = mission->GetKey();
    return mission;
  }

  // What the member operations will do: the role names the mission and the team lists the role.
  void Join(Mission* mission, ObjectKey role_key) {
    Role* role = FindRole(role_key);
    ASSERT_NE(role, nullptr);
    ASSERT_EQ(role->SetMissionKey(mission->GetKey(), ctx_), 1);
    ObjectKeyValueSet team = mission->Team();
    team.InsertValue(role_key, 0);
    ASSERT_EQ(mission->SetTeamSelectList(team, ctx_), 1);
  }

  // What creating the mission does: the first `members` characters join it and it enters phase 1, today.
  void Launch(Mission* mission, size_t members) {
    ASSERT_NE(mission, nullptr);
    ASSERT_LE(members, members_.size());
    for (size_t i = 0; i < members; ++i) Join(mission, members_[i]);
    start_ = Today();
    ASSERT_EQ(mission->SetPhase(1, ctx_), 1);
  }

  // One step of the cycle as the game's own, noting the phase of the mission whenever it has changed.
  void Step() {
    game_->manager().AdvanceTick();
    FinishStep();
  }
  // The rest of a step begun.
  void FinishStep() {
    GameManager& manager = game_->manager();
    while (manager.Step() == 0) Note();
    Note();
    manager.StorePeerChecksum(manager.OwnChecksum(), 1);
    manager.StorePeerChecksum(manager.OwnChecksum(), 2);
    manager.CompareChecksums();
    manager.RecomputeChecksum();
  }
  void StepUntilDay(int32_t day) {
    for (int32_t i = 0; i < 1000 && Today() < day; ++i) Step();
  }
  // Begins a step and runs its units one at a time until the mission is in the phase or the step is done.
  void StepUntilPhase(int32_t phase) {
    GameManager& manager = game_->manager();
    manager.AdvanceTick();
    while (Current()->GetPhase() != phase && manager.Step() == 0) Note();
  }
  Mission* Current() const { return FindMission(mission_); }
  void Note() {
    const Mission* mission = Current();
    if (mission == nullptr) return;
    if (visits_.empty() || visits_.back().phase != mission->GetPhase()) visits_.push_back({Today(), mission->GetPhase()});
  }

  // The timers of the kind in the queue that belong to the mission, in queue order.
  template <class Kind>
  std::vector<const Kind*> QueuedTimers() const {
    std::vector<const Kind*> found;
    game_->manager().GetTimerQueue()->ForEach([&](const EventBase& event) {
      const auto* timer = dynamic_cast<const Kind*>(&event);
      if (timer != nullptr && timer->GetTarget() == mission_) found.push_back(timer);
    });
    return found;
  }

  // The days on which the removal timer of the mission fired over `days` days: a firing files it again,
  // due later.
  std::vector<int32_t> RemovalFirings(int32_t days) {
    std::vector<int32_t> fired;
    const int32_t last = Today() + days;
    while (Today() < last) {
      std::vector<const MissionStatBTimer*> before = QueuedTimers<MissionStatBTimer>();
      const int32_t due = before.size() == 1 ? before[0]->GetDueDay() : -1;
      Step();
      const int32_t day = Today();
      std::vector<const MissionStatBTimer*> after = QueuedTimers<MissionStatBTimer>();
      if (due == day && after.size() == 1 && after[0]->GetDueDay() > day) fired.push_back(day);
    }
    return fired;
  }

  const NotifyContext ctx_{};
  std::unique_ptr<DatRecord> repeating_record_;
  std::unique_ptr<test::ManagedGame> game_;
  std::unique_ptr<CampaignScope> scope_;
  ObjectKey origin_;
  ObjectKey target_;
  std::vector<ObjectKey> members_;
  ObjectKey mission_;
  int32_t start_ = 0;
  std::vector<Visit> visits_;
};

using MissionPhaseRoadTest = MissionPhaseGameTest;
using MissionTimerTest = MissionPhaseGameTest;

TEST_F(MissionPhaseRoadTest, AMissionClimbsToElevenWaitingForItsTeamInFourAndForItsTimerInEight) {
  Mission* mission = NewMission(target_);
  ASSERT_NO_FATAL_FAILURE(Launch(mission, 2));
  const int32_t start = start_;
  Step();
  // The team set off in phase 4, both members on the same journey.
  const Role* first = FindRole(members_[0]);
  const Role* second = FindRole(members_[1]);
  ASSERT_EQ(first->GetHyperdriveActive(), 1);
  ASSERT_EQ(second->GetHyperdriveActive(), 1);
  EXPECT_EQ(first->GetParent()->GetKey(), target_);
  const int32_t arrival = first->GetETA();
  ASSERT_GT(arrival, start + 1) << "the target must lie more than a day away";
  ASSERT_EQ(Current()->GetMissionData()->GetAllArrived(), 0);

  StepUntilDay(arrival + kPhaseDelay + 1);
  const int32_t waited = arrival;
  EXPECT_EQ(visits_, (std::vector<Visit>{{start, 1}, {start, 2}, {start, 3}, {start, 4}, {waited, 5}, {waited, 6},
                                         {waited, 7}, {waited, 8}, {waited + kPhaseDelay, 9},
                                         {waited + kPhaseDelay, 10}, {waited + kPhaseDelay, 11}}));
  mission = Current();
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->GetMissionData()->GetAllArrived(), 1);
  EXPECT_EQ(mission->GetLastPhase(), 10);
  // Phase 11's check ended the mission without a failing code, and the members left it there.
  EXPECT_EQ(mission->GetCompletionStatus(), 1);
  EXPECT_EQ(mission->CountPersonMembers(), 0);
  // Phase 6 ended the members' journey at the target.
  for (ObjectKey member : members_) {
    const Role* role = FindRole(member);
    EXPECT_FALSE(role->GetMissionKey().IsValid());
    EXPECT_EQ(role->GetEnrouteActive(), 0);
    EXPECT_EQ(role->GetHyperdriveActive(), 0);
    EXPECT_EQ(role->GetParent()->GetKey(), target_);
  }
  // Leaving phase 8 switched the phase timer off: the event it filed again is dropped on its due day.
  ASSERT_EQ(QueuedTimers<MissionStatATimer>().size(), 1u);
  StepUntilDay(arrival + 2 * kPhaseDelay + 1);
  EXPECT_TRUE(QueuedTimers<MissionStatATimer>().empty());
  // Concluded and empty, it was destroyed a day after its members left.
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(Current()->GetDestroyed(), 1);
}

// At a distant target the members are still on their way in phase 5; entering phase 6 ends their journey.
TEST_F(MissionPhaseRoadTest, PhaseSixEndsTheMembersJourneyAtADistantTarget) {
  Mission* mission = NewMission(target_);
  ASSERT_NO_FATAL_FAILURE(Launch(mission, 2));
  const auto enroute = [this] {
    std::vector<int32_t> flags;
    for (ObjectKey member : members_) flags.push_back(FindRole(member)->GetEnrouteActive());
    return flags;
  };
  // Runs the game one unit at a time, across steps, until the mission has entered the phase.
  bool in_step = false;
  const auto reach = [&](int32_t phase) {
    GameManager& manager = game_->manager();
    for (int32_t i = 0; i < 100000 && Current()->GetPhase() < phase; ++i) {
      if (!in_step) manager.AdvanceTick();
      in_step = true;
      if (manager.Step() != 0) {
        FinishStep();
        in_step = false;
      }
    }
    ASSERT_EQ(Current()->GetPhase(), phase);
  };
  ASSERT_NO_FATAL_FAILURE(reach(5));
  EXPECT_EQ(enroute(), (std::vector<int32_t>{1, 1}));
  ASSERT_NO_FATAL_FAILURE(reach(6));
  EXPECT_EQ(enroute(), (std::vector<int32_t>{0, 0}));
}

TEST_F(MissionPhaseRoadTest, ATeamAlreadyAtItsTargetPassesPhaseFourAtOnce) {
  Mission* mission = NewMission(origin_);
  ASSERT_NO_FATAL_FAILURE(Launch(mission, 2));
  const int32_t start = start_;
  StepUntilDay(start + kPhaseDelay + 1);
  std::vector<Visit> expected;
  for (int32_t phase = 1; phase <= 8; ++phase) expected.push_back({start, phase});
  for (int32_t phase = 9; phase <= 11; ++phase) expected.push_back({start + kPhaseDelay, phase});
  EXPECT_EQ(visits_, expected);
  for (ObjectKey member : members_) EXPECT_EQ(FindRole(member)->GetParent()->GetKey(), origin_);
}

TEST_F(MissionPhaseRoadTest, ARepeatingKindLoopsThroughEightNineAndTenAndResetsItsTaskStatus) {
  repeating_record_ = test::MakeTypeRecord(0x40, 0x80, TypeKey::Make(PlainMission::kTypeCode, 1), {{26, 1}});
  ASSERT_NE(repeating_record_, nullptr);
  Mission* mission = NewMission(origin_, repeating_record_.get());
  ASSERT_NO_FATAL_FAILURE(Launch(mission, 1));
  ASSERT_EQ(RepeatsAttempt(*mission), 1);
  const int32_t start = start_;
  Step();
  ASSERT_EQ(Current()->GetPhase(), 8);
  ASSERT_EQ(Current()->SetTaskStatus(3, ctx_), 1);
  StepUntilDay(start + 3 * kPhaseDelay + 1);
  std::vector<Visit> expected;
  for (int32_t phase = 1; phase <= 8; ++phase) expected.push_back({start, phase});
  for (int32_t pass = 1; pass <= 3; ++pass) {
    for (int32_t phase : {9, 10, 8}) expected.push_back({start + pass * kPhaseDelay, phase});
  }
  EXPECT_EQ(visits_, expected);
  EXPECT_EQ(Current()->GetTaskStatus(), 0);
  // Each pass switched the timer on anew; only the last pass's event is live.
  std::vector<const MissionStatATimer*> live;
  for (const MissionStatATimer* timer : QueuedTimers<MissionStatATimer>()) {
    if (timer->GetSpecCopy() == *Current()->GetPhaseTimer()) live.push_back(timer);
  }
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]->GetDueDay(), start + 4 * kPhaseDelay);
}

TEST_F(MissionPhaseRoadTest, AMissionConcludedInPhaseThreeJumpsToElevenAtItsNextStep) {
  Mission* mission = NewMission(target_);
  ASSERT_NO_FATAL_FAILURE(Launch(mission, 2));
  const int32_t start = start_;
  StepUntilPhase(3);
  ASSERT_EQ(Current()->GetPhase(), 3);
  ASSERT_EQ(Current()->SetCompletionStatus(6, ctx_), 1);
  FinishStep();
  StepUntilDay(start + 2 * kPhaseDelay);
  EXPECT_EQ(visits_, (std::vector<Visit>{{start, 1}, {start, 2}, {start, 3}, {start, 11}}));
  mission = Current();
  EXPECT_EQ(mission->GetLastPhase(), 3);
  // No member set off and no timer was started.
  for (ObjectKey member : members_) EXPECT_EQ(FindRole(member)->GetParent()->GetKey(), origin_);
  EXPECT_TRUE(QueuedTimers<MissionStatATimer>().empty());
}

// The removal timer does nothing outside phase 11, so a mission that never gets there keeps its
// setting active and shows the timer's own rhythm.
TEST_F(MissionTimerTest, AnActiveSettingFiresEveryBaseDelayPlusADrawOverItsSpread) {
  const struct {
    int32_t spread;
  } settings[] = {{0}, {3}};
  for (const auto& setting : settings) {
    SCOPED_TRACE(testing::Message() << "spread " << setting.spread);
    Mission* mission = NewMission(origin_);
    ASSERT_NE(mission, nullptr);
    TimerSpec* removal = mission->MutableRemovalTimer();
    removal->SetBase(kPhaseDelay);
    removal->SetSpread(setting.spread);
    const int32_t start = Today();
    ASSERT_EQ(SetTimerActive(*removal, CodeOf<MissionStatBTimer>(), 1, mission, ctx_), 1);
    const std::vector<int32_t> fired = RemovalFirings(4 * (kPhaseDelay + setting.spread) + 1);
    ASSERT_GE(fired.size(), 4u);
    if (setting.spread == 0) {
      EXPECT_EQ(std::vector<int32_t>(fired.begin(), fired.begin() + 4),
                (std::vector<int32_t>{start + 5, start + 10, start + 15, start + 20}));
    }
    int32_t previous = start;
    for (int32_t day : fired) {
      EXPECT_GE(day - previous, kPhaseDelay) << day;
      EXPECT_LE(day - previous, kPhaseDelay + setting.spread) << day;
      previous = day;
    }
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->GetDestroyed(), 0);
  }
}

TEST_F(MissionTimerTest, SwitchingOffAndOnWithinADayLeavesOneLiveTimer) {
  Mission* mission = NewMission(origin_);
  ASSERT_NE(mission, nullptr);
  TimerSpec* removal = mission->MutableRemovalTimer();
  removal->SetBase(kPhaseDelay);
  const int32_t start = Today();
  ASSERT_EQ(SetTimerActive(*removal, CodeOf<MissionStatBTimer>(), 1, mission, ctx_), 1);
  ASSERT_EQ(SetTimerActive(*removal, CodeOf<MissionStatBTimer>(), 0, mission, ctx_), 1);
  ASSERT_EQ(SetTimerActive(*removal, CodeOf<MissionStatBTimer>(), 1, mission, ctx_), 1);
  ASSERT_EQ(QueuedTimers<MissionStatBTimer>().size(), 2u);
  StepUntilDay(start + kPhaseDelay + 1);
  std::vector<const MissionStatBTimer*> left = QueuedTimers<MissionStatBTimer>();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->GetSpecCopy(), *Current()->GetRemovalTimer());
  EXPECT_EQ(left[0]->GetDueDay(), start + 2 * kPhaseDelay);
}

TEST_F(MissionTimerTest, TheRemovalTimerDestroysAFinishedMissionAndIsThenDroppedWithItsOwner) {
  Mission* mission = NewMission(origin_);
  ASSERT_NE(mission, nullptr);
  ASSERT_EQ(mission->SetCompletionStatus(1, ctx_), 1);
  ASSERT_EQ(mission->SetPhase(11, ctx_), 1);
  Step();
  TimerSpec* removal = Current()->MutableRemovalTimer();
  removal->SetBase(1);
  const int32_t start = Today();
  ASSERT_EQ(SetTimerActive(*removal, CodeOf<MissionStatBTimer>(), 1, Current(), ctx_), 1);
  StepUntilDay(start + 2);
  mission = Current();
  ASSERT_NE(mission, nullptr);
  EXPECT_EQ(mission->GetDestroyed(), 1);
  EXPECT_EQ(mission->GetDestroyedReason(), kDestroyedScrapped);
  // Filed again after firing, the timer finds its owner destroyed on its next due day.
  StepUntilDay(start + 3);
  EXPECT_TRUE(QueuedTimers<MissionStatBTimer>().empty());
}

TEST_F(MissionTimerTest, APhaseTimerQueuedAtASaveFiresAfterTheLoadAndAStaleOneIsStillDropped) {
  ASSERT_NO_FATAL_FAILURE(Launch(NewMission(origin_), 1));
  const int32_t start = start_;
  Step();
  ASSERT_EQ(Current()->GetPhase(), 8);
  // A removal timer switched off and on: one stale event and one live one.
  TimerSpec* removal = Current()->MutableRemovalTimer();
  removal->SetBase(2 * kPhaseDelay);
  ASSERT_EQ(SetTimerActive(*removal, CodeOf<MissionStatBTimer>(), 1, Current(), ctx_), 1);
  ASSERT_EQ(SetTimerActive(*removal, CodeOf<MissionStatBTimer>(), 0, Current(), ctx_), 1);
  ASSERT_EQ(SetTimerActive(*removal, CodeOf<MissionStatBTimer>(), 1, Current(), ctx_), 1);
  Step();
  const std::vector<uint8_t> saved = game_->Save();
  ASSERT_FALSE(saved.empty());

  std::string why;
  ASSERT_EQ(game_->Load(saved, &why), 1) << why;
  ASSERT_NE(Current(), nullptr);
  ASSERT_EQ(Current()->GetPhase(), 8);
  std::vector<const MissionStatATimer*> phase_timers = QueuedTimers<MissionStatATimer>();
  ASSERT_EQ(phase_timers.size(), 1u);
  EXPECT_EQ(phase_timers[0]->GetDueDay(), start + kPhaseDelay);
  EXPECT_EQ(phase_timers[0]->GetSpecCopy(), *Current()->GetPhaseTimer());
  EXPECT_EQ(QueuedTimers<MissionStatBTimer>().size(), 2u);

  visits_.clear();
  StepUntilDay(start + 2 * kPhaseDelay + 1);
  EXPECT_EQ(visits_, (std::vector<Visit>{{start + 1, 8}, {start + kPhaseDelay, 9}, {start + kPhaseDelay, 10},
                                         {start + kPhaseDelay, 11}}));
  std::vector<const MissionStatBTimer*> removals = QueuedTimers<MissionStatBTimer>();
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0]->GetSpecCopy(), *Current()->GetRemovalTimer());
}

}  // namespace
}  // namespace qor
