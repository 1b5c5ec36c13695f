// The mission planners by kind over evaluations built by hand: what the pool makes by mission type and
// variant, each kind's target choice, the claims some kinds keep, the TaskStatus forms, the side's choice
// of the abduction planner and the extra saved fields.
#include "ai/ai_planner_kinds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "sim/orders/mission_order.h"
#include "support/ai_model_game.h"
#include "support/saved_form.h"

namespace qor {
namespace {

// The shift is on an unsigned one, so every bit from 0 to 31 is usable; a count of 32 or more
// would be undefined.
constexpr uint32_t Bit(int32_t n) { return 1u << n; }
// Moves a 32-bit mask into the upper half of a sector's 64-bit flag word, so High(0x1) is
// 0x100000000. The cast has to come before the shift, since shifting a 32-bit value by 32 is
// undefined.
constexpr uint64_t High(uint32_t bits) { return uint64_t(bits) << 32; }
// Sectors and systems take different key prefixes, so the tables below can use the same small
// number for a sector and a system without the keys meeting.
ObjectKey SectorKey(uint32_t n) { return ObjectKey::Make(0x80, n); }
ObjectKey SystemKey(uint32_t n) { return ObjectKey::Make(0x90, n); }

// A sector of the hand-built galaxy: its number, flag word, class mask and one column.
struct SectorSpec {
  uint32_t n = 0;
  uint64_t flags = 0;
  uint32_t class_mask = 0;
  // Index of the one evaluation column that Build fills with value; the target choice compares
  // sectors by such a column, 57 in the research rows for instance.
  int32_t column = 0;
  int32_t value = 0;
};

// A system of it: its number, sector number, opportunity and control words, and two columns.
struct SystemSpec {
  uint32_t n = 0;
  uint32_t sector = 0;
  // Goes into SetOpportunity as a plain 32-bit word, unlike the sector flags, which the tests
  // place in the upper half with High.
  uint32_t opportunity = 0;
  uint32_t control = 0;
  int32_t column = 0;
  int32_t value = 0;
  // Written to column 29 whatever column names, and left at 0 there when a spec omits it.
  int32_t decoy_column = 0;
};

class AiPlannerKindsTest : public test::AiModelGame {
 protected:
  // Sectors go in first because each system is then attached to a sector looked up by key. An
  // ASSERT here leaves only this helper, not the calling test, which runs on with a half-built
  // galaxy.
  void Build(const std::vector<SectorSpec>& sectors, const std::vector<SystemSpec>& systems) {
    for (const SectorSpec& spec : sectors) {
      AiSectorEval* sector = model_->SectorEvals().AddEval(SectorKey(spec.n));
      ASSERT_NE(sector, nullptr);
      sector->SetFlagWord(spec.flags);
      sector->SetRole(spec.class_mask);
      sector->SetColumn(spec.column, spec.value);
    }
    for (const SystemSpec& spec : systems) {
      AiSystemEval* system = model_->SystemEvals().AddEval(SystemKey(spec.n));
      ASSERT_NE(system, nullptr);
      system->SetOpportunity(spec.opportunity);
      system->SetRole(spec.control);
      system->SetColumn(spec.column, spec.value);
      // Comes after the general column, so it wins when a spec names column 29 itself: the rescue
      // spec {1, 1, 0x4000, 0, 29, 0, 4} ends with 4 in that column, not 0.
      system->SetColumn(29, spec.decoy_column);
      // The lookup result is used unchecked, so every SystemSpec must name a sector present in the
      // same call.
      ASSERT_EQ(model_->FindSectorEval(SectorKey(spec.sector))->AddSystem(system), 1);
    }
  }

  // Gives the caller a planner it owns, outside the pool's numbered list that CreatePlanner fills.
  // It uses EXPECT because ASSERT needs a void function, so a null planner can come back and
  // callers that go on to use it have to allow for that.
  std::unique_ptr<AiMissionPlanner> Make(int32_t type, int32_t variant) {
    std::unique_ptr<AiMissionPlanner> planner = model_->Planners().MakePlanner(type, variant);
    EXPECT_NE(planner, nullptr) << type << "/" << variant;
    return planner;
  }

  // Null for a number that Build did not add; the tests dereference the result directly.
  AiSystemEval* System(uint32_t n) { return model_->FindSystemEval(SystemKey(n)); }
  AiSectorEval* Sector(uint32_t n) { return model_->FindSectorEval(SectorKey(n)); }
};

// Pins the mapping from a requested type and variant to the planner made. The two can differ: 0x52
// with variant 3 gives the same planner values as variant 0, and 0x63 with variant 0 gives those
// of 0x62 with variant 4.
TEST_F(AiPlannerKindsTest, ThePoolMakesEachKindByMissionTypeAndVariant) {
  struct Case {
    int32_t type, variant;
    uint32_t mission_type;
    // In the rows below, family 1 goes with kind index -1 and family 2 with an index of its own
    // for each kind.
    int32_t family, kind_variant, kind_index, retry_limit;
  };
  const std::vector<Case> cases = {
      {0x51, 0, 0x51000010, 2, 0, 11, 5},     {0x52, 6, 0x52000013, 2, 6, 10, 1000},
      {0x52, 0, 0x52000013, 1, 0, -1, 10},    {0x52, 3, 0x52000013, 1, 0, -1, 10},
      {0x53, 1, 0x53000020, 2, 1, 1, 1000},   {0x53, 2, 0x53000022, 2, 2, 2, 1000},
      {0x53, 3, 0x53000021, 2, 3, 3, 1000},   {0x54, 5, 0x54000015, 2, 5, 9, 1000},
      {0x54, 0, 0x54000015, 1, 0, -1, 1000},  {0x55, 0, 0x55000016, 2, 0, 0, 1000},
      {0x56, 0, 0x56000040, 2, 0, 12, 10},    {0x57, 0, 0x57000080, 2, 0, 4, 5},
      {0x61, 0, 0x61000011, 2, 0, 8, 10},     {0x62, 0, 0x62000017, 2, 0, 6, 10},
      {0x62, 4, 0x62000017, 1, 4, -1, 5},     {0x63, 0, 0x62000017, 1, 4, -1, 5},
      {0x69, 0, 0x69000012, 1, 0, -1, 10},    {0x6A, 0, 0x6A000041, 2, 0, 5, 10},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AiMissionPlanner> planner = Make(c.type, c.variant);
    // Make has already recorded the failure, so the loop skips this row and still checks the
    // others.
    if (planner == nullptr) continue;
    // The numbers print in decimal, so a failure for type 0x51 variant 0 is reported as 81/0.
    const std::string name = std::to_string(c.type) + "/" + std::to_string(c.variant);
    EXPECT_EQ(planner->GetMissionType().Value(), c.mission_type) << name;
    EXPECT_EQ(planner->Family(), c.family) << name;
    EXPECT_EQ(planner->Variant(), c.kind_variant) << name;
    EXPECT_EQ(planner->KindIndex(), c.kind_index) << name;
    EXPECT_EQ(planner->RetryLimit(), c.retry_limit) << name;
  }
}

TEST_F(AiPlannerKindsTest, FreeKindsChooseTheirTargetsFromTheEvaluations) {
  struct Case {
    const char* name;
    int32_t type, variant;
    std::vector<SectorSpec> sectors;
    std::vector<SystemSpec> systems;
    uint32_t target_before;  // 0: none
    // Set on the planner by hand, since no team is picked in this test; the row with false shows
    // that even a valid earlier target is then given up.
    bool team_complete;
    uint32_t expected;  // 0: none
  };
  // In the second row sector 3 has the highest column 57, 99, but lacks the flag. Of the flagged
  // sectors, 2 with 9 beats 1 with 5. Inside sector 2, system 4 has 99 but offers 0x8 instead of
  // 0x4, so system 3 with 7 beats system 2 with 1. System 1 with 50 does not count, because the
  // sector is settled first.
  const std::vector<Case> cases = {
      {"research keeps a target that still offers its line", 0x53, 1,
       {{1, High(0x1), 0, 57, 1}},
       {{2, 1, 0x4}, {3, 1, 0x4, 0, 9}},
       2, true, 2},
      {"research picks the best system of the best sector", 0x53, 1,
       {{1, High(0x1), 0, 57, 5}, {2, High(0x1), 0, 57, 9}, {3, 0, 0, 57, 99}},
       {{1, 1, 0x4, 0, 0, 50}, {2, 2, 0x4, 0, 0, 1}, {3, 2, 0x4, 0, 0, 7}, {4, 2, 0x8, 0, 0, 99}, {5, 3, 0x4}},
       0, true, 3},
      {"research with an incomplete team has no target", 0x53, 1,
       {{1, High(0x1), 0, 57, 1}},
       {{2, 1, 0x4}},
       2, false, 0},
      {"subdue drops a target no longer offering it", 0x57, 0,
       {{1, High(0x10), 0, 61, 1}},
       {{2, 1, 0x4}, {3, 1, 0x20}},
       2, true, 3},
      {"recruitment keeps a system with recruits", 0x55, 0,
       {{1, High(0x8), 0, 60, 1}},
       {{2, 1, 0x2}, {3, 1, 0x2, 0, 0, 9}},
       2, true, 2},
      {"recruitment looks in the sectors with recruits", 0x55, 0,
       {{1, High(0x8), 0, 60, 1}, {2, 0, 0, 60, 50}},
       {{2, 1, 0x2}, {3, 2, 0x2, 0, 0, 9}},
       0, true, 2},
      {"incitement keeps a target without hostile fleets", 0x56, 0,
       {{1, High(Bit(9)), 0x8, 4, 1}},
       {{2, 1, Bit(8), 0x4}, {3, 1, Bit(8), 0x4, 0, 9}},
       2, true, 2},
      {"incitement leaves a guarded target for an enemy system", 0x56, 0,
       {{1, High(Bit(9)), 0x8, 4, 1}},
       {{2, 1, Bit(8), 0x4 | Bit(9)}, {3, 1, Bit(8), 0x1, 0, 9}, {4, 1, Bit(8), 0x4, 0, 1}},
       2, true, 4},
      {"diplomacy passes over a system another planner claimed", 0x51, 0,
       {{1, High(Bit(5) | Bit(26)), 0x4, 7, 10}},
       {{2, 1, Bit(6) | Bit(29), 0x1}, {3, 1, Bit(6), 0x1}},
       0, true, 3},
      {"diplomacy without any open system has no target", 0x51, 0,
       {{1, High(Bit(5) | Bit(26)), 0x14, 7, 10}},
       {{2, 1, Bit(6) | Bit(29), 0x3}},
       0, true, 0},
      {"free recon takes an unclaimed sector's system", 0x54, 5,
       {{1, High(Bit(6) | Bit(28)), 0, 0, 0}, {2, High(Bit(6)), 0, 0, 0}},
       {{2, 1, Bit(7)}, {3, 2, Bit(7) | Bit(27)}, {4, 2, Bit(7)}},
       0, true, 4},
      {"free espionage looks for enemy systems", 0x52, 6,
       {{1, High(Bit(10)), 0x8, 0, 0}},
       {{2, 1, Bit(9), 0x1}, {3, 1, Bit(9), 0x4}},
       0, true, 3},
      {"rescue walks its candidates in key order, covered by the decoys there", 0x61, 0,
       {{1, High(0x4000), 0, 68, 1}, {2, High(0x4000), 0, 68, 9}},
       {{1, 1, 0x4000, 0, 29, 0, 4}, {5, 2, 0x8000, 0, 29, 0, 1}, {7, 2, 0x4000, 0, 29, 9, 0}},
       0, true, 5},
      {"story abduction finds no system its absent decoys cover", 0x62, 0,
       {{1, High(0x100), 0, 65, 1}},
       {{2, 1, 0x1000, 0, 47, 0, 2}, {3, 1, 0x2000, 0, 47, 0, 5}},
       0, true, 0},
  };
  for (const Case& c : cases) {
    // A new model for each row, because rows reuse the same keys and the claims set by one planner
    // would change the next row's choice. The planner of the previous row is gone by now, as it
    // lives only for one pass of the loop.
    model_ = std::make_unique<AiWorldModel>();
    model_->SetSide(1);
    Build(c.sectors, c.systems);
    std::unique_ptr<AiMissionPlanner> made = Make(c.type, c.variant);
    // Ends the whole test, not just the row, because the planner is dereferenced next.
    ASSERT_NE(made, nullptr) << c.name;
    // The cast is unchecked, so a row added here must be of a kind derived from AiFreePlanner; the
    // present ones are all family 2 in the table of the test above.
    auto& planner = static_cast<AiFreePlanner&>(*made);
    planner.SetFlag(AiMissionPlanner::kTeamComplete, c.team_complete);
    // Has to precede ChooseTarget, which first tries to keep the target already set and searches
    // only when that no longer holds.
    if (c.target_before != 0) planner.SetTargetSystem(SystemKey(c.target_before));
    // In the rescue row column 29 ends as 4 for system 1, 1 for system 5 and 0 for system 7. Half
    // of 4 is 2 decoys, more than the none standing there, so system 1 is passed over. Half of 1
    // rounds down to 0, so system 5 qualifies, and its key comes before that of system 7 although
    // both would do.
    planner.ChooseTarget();
    const ObjectKey expected = c.expected != 0 ? SystemKey(c.expected) : ObjectKey::Null();
    EXPECT_EQ(planner.GetTargetSystem(), expected) << c.name;
    // The character kinds name a person as their target; none stands at these hand-made systems.
    if (c.type != 0x61 && c.type != 0x62) {
      // For the remaining kinds the target is the chosen system itself, and the chosen flag must
      // agree with whether there is one.
      EXPECT_EQ(planner.GetTarget(), expected) << c.name;
      EXPECT_EQ(planner.HasFlag(AiMissionPlanner::kTargetChosen), c.expected != 0) << c.name;
    }
  }
}

TEST_F(AiPlannerKindsTest, ClaimsAreSetWithTheTargetAndClearedAtRelease) {
  // One sector carries the flags of all three kinds: bits 5 and 26 for diplomacy, 6 for recon and
  // 10 for espionage. Both systems have espionage's bit 9, so its choice of system 3 rests on the
  // control word, 0x4 against 0x1.
  Build({{1, High(Bit(5) | Bit(26) | Bit(6) | Bit(10)), 0x4 | 0x8, 7, 10}},
        {{2, 1, Bit(6) | Bit(7) | Bit(9), 0x1}, {3, 1, Bit(9), 0x4}});
  std::unique_ptr<AiMissionPlanner> diplomacy = Make(0x51, 0);
  std::unique_ptr<AiMissionPlanner> recon = Make(0x54, 5);
  std::unique_ptr<AiMissionPlanner> espionage = Make(0x52, 6);
  for (AiMissionPlanner* planner : {diplomacy.get(), recon.get(), espionage.get()}) {
    planner->SetFlag(AiMissionPlanner::kTeamComplete, true);
    // The order matters little here: recon still takes system 2 after diplomacy has claimed it,
    // because bit 29 of the system keeps out other diplomats, not other kinds.
    EXPECT_EQ(static_cast<AiFreePlanner*>(planner)->ChooseTarget(), 1) << planner->Variant();
  }
  EXPECT_EQ(diplomacy->GetTargetSystem(), SystemKey(2));
  EXPECT_NE(System(2)->GetOpportunity() & Bit(29), 0u);
  EXPECT_EQ(recon->GetTargetSystem(), SystemKey(2));
  EXPECT_EQ(espionage->GetTargetSystem(), SystemKey(3));
  // Comparing with the full mask demands both sector claims at once; a plain non-zero test would
  // pass with only one of them set.
  EXPECT_EQ(Sector(1)->GetFlagWord() & High(Bit(28) | Bit(29)), High(Bit(28) | Bit(29)));

  // The claim of a kept target is renewed at every pass; a second diplomat finds the system taken.
  System(2)->SetOpportunity(System(2)->GetOpportunity() & ~Bit(29));
  EXPECT_EQ(static_cast<AiFreePlanner&>(*diplomacy).ChooseTarget(), 1);
  EXPECT_NE(System(2)->GetOpportunity() & Bit(29), 0u);
  std::unique_ptr<AiMissionPlanner> second = Make(0x51, 0);
  second->SetFlag(AiMissionPlanner::kTeamComplete, true);
  // System 2 is the only one with diplomacy's bit 6, so once it is claimed nothing remains and the
  // call returns 0.
  EXPECT_EQ(static_cast<AiFreePlanner&>(*second).ChooseTarget(), 0);

  diplomacy->OnRelease();
  recon->OnRelease();
  espionage->OnRelease();
  EXPECT_EQ(System(2)->GetOpportunity() & Bit(29), 0u);
  // Checked after all three releases, since the two sector bits are not set by the same planner.
  EXPECT_EQ(Sector(1)->GetFlagWord() & High(Bit(28) | Bit(29)), 0u);
}

// Covers three ways to size decoys: from column 29 of the target system for 0x56, a fixed 4 for
// 0x61 and none for 0x53.
TEST_F(AiPlannerKindsTest, TheIncitePlannerSizesItsDecoysByItsLastTarget) {
  Build({{1, High(Bit(9)), 0x8, 4, 1}}, {{2, 1, Bit(8), 0x4, 0, 0, 5}});
  std::unique_ptr<AiMissionPlanner> made = Make(0x56, 0);
  auto& incite = static_cast<AiFreePlanner&>(*made);
  EXPECT_EQ(incite.DecoysWanted(), 0);
  incite.SetTargetSystem(SystemKey(2));
  // Build put 5 into column 29 of system 2, which gives 3, half of it rounded up. Before the
  // target was set the answer was 0.
  EXPECT_EQ(incite.DecoysWanted(), 3);
  // The temporary planner lives until the end of the full expression, so the reference stays valid
  // for the call.
  EXPECT_EQ(static_cast<AiFreePlanner&>(*Make(0x61, 0)).DecoysWanted(), 4);
  EXPECT_EQ(static_cast<AiFreePlanner&>(*Make(0x53, 1)).DecoysWanted(), 0);
}

// In the rows a status value of 3 is a success, 2 a failure and 0 the wait at the repeat decision;
// 4 stands for a value without effect.
TEST_F(AiPlannerKindsTest, TaskStatusFormsByKind) {
  Build({{1, 0}}, {{2, 1, 0, 0x1}});
  constexpr uint32_t kStop = AiMissionPlanner::kStopMission;
  constexpr uint32_t kRepeat = AiMissionPlanner::kMayRepeat;
  constexpr uint32_t kGiveUp = AiMissionPlanner::kGiveUp;
  constexpr uint32_t kBusy = AiMissionPlanner::kMissionInProgress;
  struct Case {
    const char* name;
    int32_t type, variant, failures_before, value;
    uint32_t flags;  // of 29, 30, 31, 7 after
    int32_t failures;
    bool target_system_kept;
  };
  // The limit for 0x51 is 5. A failure after 4 makes 5, still within it, so the mission may repeat
  // and the count stays 5. A failure after 5 would make 6, so the planner stops, gives up and
  // resets the count to 0. For 0x61 the limit is 10, so 10 earlier failures and one more give up
  // as well, but without the stop flag.
  const std::vector<Case> cases = {
      {"a repeatable success may repeat", 0x51, 0, 3, 3, kRepeat, 0, true},
      {"a repeatable failure within the limit may repeat", 0x51, 0, 4, 2, kRepeat, 5, true},
      {"a repeatable failure past the limit stops and gives up", 0x51, 0, 5, 2, kStop | kGiveUp, 0, true},
      {"waiting at the repeat decision is in progress again", 0x51, 0, 0, 0, kBusy, 0, true},
      {"a simple failure past the limit gives up but never stops", 0x61, 0, 10, 2, kGiveUp, 0, true},
      {"a simple success ends the mission", 0x6A, 0, 2, 3, 0, 0, true},
      {"free recon forgets its target system", 0x54, 5, 0, 2, 0, 0, false},
      {"a recruitment failure counts", 0x55, 0, 0, 2, 0, 1, true},
      {"a system espionage failure counts", 0x52, 0, 0, 2, 0, 1, true},
      {"other values change nothing", 0x51, 0, 1, 4, kBusy, 1, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<AiMissionPlanner> planner = Make(c.type, c.variant);
    // Gives the planner a mission under way, which sets the in-progress flag; the last row expects
    // exactly that flag because its value leaves everything as it was.
    planner->NoteMission(ObjectKey::Make(0x51, 9));
    planner->SetTargetSystem(SystemKey(2));
    planner->SetFailureCount(c.failures_before);
    planner->OnTaskStatus(c.value);
    // Only the four flags of the table are compared, so other bits of the word may change without
    // failing the row.
    EXPECT_EQ(planner->GetFlags() & (kStop | kRepeat | kBusy | kGiveUp), c.flags) << c.name;
    EXPECT_EQ(planner->GetFailureCount(), c.failures) << c.name;
    EXPECT_EQ(planner->GetTargetSystem() == SystemKey(2), c.target_system_kept) << c.name;
    // A mission that is over must be listed among the finished ones; for rows still in progress
    // the list is not checked.
    if ((c.flags & kBusy) == 0) {
      EXPECT_NE(planner->FinishedMissions().Find(ObjectKey::Make(0x51, 9)), nullptr) << c.name;
    }
  }
  // A free recon success stamps the target system.
  std::unique_ptr<AiMissionPlanner> recon = Make(0x54, 5);
  // A recognisable old value, so that any new day written by the success shows up without the test
  // having to know the current day.
  System(2)->SetMissionDay(-5);
  recon->SetTargetSystem(SystemKey(2));
  recon->OnTaskStatus(3);
  EXPECT_NE(System(2)->GetMissionDay(), -5);
}

// A special-forces person of the side with the ability bits, rated for combat.
void AddAgent(AiWorldModel& model, uint32_t n, uint32_t abilities) {
  // The record is handed to the model through Insert and not deleted here. Its key is set
  // beforehand because the tests look the records up by it.
  auto* record = new AiCharacterRecord();
  record->SetKey(ObjectKey::Make(0x3C, n));
  record->SetFlags(0x10800002u | AiCharacterRecord::kCharacter);
  // The bits that decide which planners can use this person; the tests tell the planners' choices
  // apart by them.
  record->SetMissionKinds(abilities);
  record->SetRating(5, 80);
  record->SetModel(&model);
  ASSERT_NE(model.CharacterRecords().Insert(record), 0u);
}

// The model's side, not the requested type, decides the mission: both 0x62 variant 4 and 0x63
// variant 0 give an abduction on side 1 and an assassination on side 2.
TEST_F(AiPlannerKindsTest, OnSide2TheAbductionPlannerOrdersAssassinations) {
  for (const int32_t side : {1, 2}) {
    AiWorldModel model;
    model.SetSide(side);
    // One agent for each ability, so the single team member shows which ability was asked for:
    // agent 1 with 16 on side 1, agent 2 with 64 on side 2.
    AddAgent(model, 1, 16);
    AddAgent(model, 2, 64);
    for (const auto& [type, variant] : std::vector<std::pair<int32_t, int32_t>>{{0x62, 4}, {0x63, 0}}) {
      // CreatePlanner keeps the planner in the pool and returns its number; FindPlanner then lends
      // a pointer that the test must not delete.
      const int32_t id = model.Planners().CreatePlanner(type, variant);
      auto* planner = static_cast<AiAbductionPlanner*>(model.Planners().FindPlanner(id));
      ASSERT_NE(planner, nullptr);
      EXPECT_EQ(planner->GetMissionType().Value(), side == 2 ? 0x63000081u : 0x62000017u);
      EXPECT_EQ(planner->GetAbility(), side == 2 ? 64u : 16u);
      planner->ChooseTeam();
      // Has to be an ASSERT, as the next line reads the first member and an empty team has none.
      ASSERT_EQ(planner->Team().Size(), 1u) << side;
      EXPECT_EQ(planner->Team().GetItems().begin()->first, ObjectKey::Make(0x3C, side == 2 ? 2 : 1));
      // Set by hand because ChooseTarget is not run here; the model holds no such person, and the
      // order is built from the key alone.
      planner->SetTarget(ObjectKey::Make(0x30, 0x240));
      std::unique_ptr<OrderBase> order = planner->BuildMissionOrder();
      auto* mission = dynamic_cast<MissionOrder*>(order.get());
      ASSERT_NE(mission, nullptr);
      EXPECT_EQ(mission->GetMissionTypeKey().Value(), side == 2 ? 0x63000081u : 0x62000017u);
      // The order carries the planner's pool number, which links the mission back to the planner
      // that ordered it.
      EXPECT_EQ(mission->GetMissionParam1(), id);
      // Returns the agent to the model. The second planner of this side expects the very same
      // agent, which would still be taken otherwise.
      planner->GiveBackAll();
    }
  }
}

TEST_F(AiPlannerKindsTest, SystemKindsSizeTheirDecoysByTheTargetSystem) {
  Build({{1, 0}}, {{2, 1, 0, 0, 0, 0, 3}});
  for (uint32_t n = 1; n <= 4; ++n) {
    // Agents 1 and 2 get ability 8, agents 3 and 4 ability 4, so the keys taken below reveal which
    // ability each kind wants in its decoys.
    AddAgent(*model_, n, n <= 2 ? 8 : 4);
    model_->CharacterRecords().FindRecord(ObjectKey::Make(0x3C, n))->SetRating(1, 60);
  }
  struct Case {
    int32_t type;
    std::vector<uint32_t> decoys;
  };
  for (const Case& c : std::vector<Case>{{0x52, {1, 2}}, {0x69, {3, 4}}, {0x54, {}}}) {
    const int32_t id = model_->Planners().CreatePlanner(c.type, 0);
    auto* planner = static_cast<AiSystemPlanner*>(model_->Planners().FindPlanner(id));
    ASSERT_NE(planner, nullptr);
    planner->SetTargetSystem(SystemKey(2));
    // Needs the target system set first, because the number of decoys comes from its column 29,
    // here 3.
    planner->ChooseDecoys();
    std::vector<uint32_t> taken;
    for (const auto& [key, node] : planner->Decoys().GetItems()) taken.push_back(key.GetInstance());
    EXPECT_EQ(taken, c.decoys) << c.type;
    // Holds for 0x54 too: a kind that wants no decoys counts as complete with an empty list.
    EXPECT_TRUE(planner->HasFlag(AiMissionPlanner::kDecoysComplete)) << c.type;
    // Frees the agents again, so one kind's decoys do not limit those of the next.
    planner->GiveBackAll();
  }
}

// Two planners with fields of their own go through save and load: the ability of the abduction
// planner and the claimed sector of the recon planner.
TEST_F(AiPlannerKindsTest, ExtraFieldsSurviveThePoolsSavedForm) {
  Build({{1, High(Bit(6)), 0, 0, 0}}, {{2, 1, Bit(7)}});
  AiWorldModel side2;
  side2.SetSide(2);
  const int32_t abduction = side2.Planners().CreatePlanner(0x63, 0);
  const int32_t recon = model_->Planners().CreatePlanner(0x54, 5);
  auto* recon_planner = static_cast<AiMission54State5Planner*>(model_->Planners().FindPlanner(recon));
  recon_planner->SetFlag(AiMissionPlanner::kTeamComplete, true);
  // This call fills in the claimed sector and the target system that are looked for after loading.
  ASSERT_EQ(recon_planner->ChooseTarget(), 1);

  // The test does not tell this model its side, so the side 2 ability and mission type checked
  // below have to come from the saved bytes.
  AiWorldModel loaded2;
  const std::vector<uint8_t> bytes2 = test::WrittenBytes([&](io::ostream& out) { return side2.Planners().Save(out); });
  io::MemoryReader reader2(bytes2);
  ASSERT_EQ(loaded2.Planners().Load(reader2.Stream()), 1);
  // Loading must use up exactly what saving wrote; a field written but not read back would leave
  // bytes over.
  EXPECT_EQ(reader2.AtEnd(), 1);
  auto* loaded_abduction = static_cast<AiAbductionPlanner*>(loaded2.Planners().FindPlanner(abduction));
  ASSERT_NE(loaded_abduction, nullptr);
  EXPECT_EQ(loaded_abduction->GetAbility(), 64u);
  EXPECT_EQ(loaded_abduction->GetMissionType().Value(), 0x63000081u);

  // Holds no evaluations, so the sector and system must come back as stored keys, not through a
  // new search.
  AiWorldModel loaded;
  const std::vector<uint8_t> bytes = test::WrittenBytes([&](io::ostream& out) { return model_->Planners().Save(out); });
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Planners().Load(reader.Stream()), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  auto* loaded_recon = static_cast<AiMission54State5Planner*>(loaded.Planners().FindPlanner(recon));
  ASSERT_NE(loaded_recon, nullptr);
  EXPECT_EQ(loaded_recon->GetClaimedSector(), SectorKey(1));
  EXPECT_EQ(loaded_recon->GetTargetSystem(), SystemKey(2));
}

// The kinds whose target is an object at the chosen system, over the real game's views and the model
// built from them, with the records' words set by hand.
class AiPlannerObjectTargetTest : public test::AiModelGame {
 protected:
  void SetUp() override {
    AiModelGame::SetUp();
    BuildEvaluations(true);
    // The persons' places are read at their first refresh.
    for (const auto& [key, node] : model_->CharacterRecords().GetItems()) {
      static_cast<AiCharacterRecord&>(*node).Refresh();
    }
  }
};

TEST_F(AiPlannerObjectTargetTest, BattleStationSabotageTakesTheFirstStationAboardAnArmedFleet) {
  AiFleetEval* fleet = nullptr;
  for (const auto& [key, node] : model_->FleetEvals().GetItems()) {
    auto& candidate = static_cast<AiFleetEval&>(*node);
    // Only a fleet with ships at an evaluated system will do, since the test goes on to mark one
    // of its ships and change that system's words.
    if (candidate.ShipCount() > 0 && model_->FindSystemEval(candidate.GetLocation()) != nullptr) {
      fleet = &candidate;
      break;
    }
  }
  ASSERT_NE(fleet, nullptr);
  fleet->SetFlags(0x10);
  // The last ship is the one marked, so in a fleet of several the planner must look past the
  // earlier ones.
  const ObjectKey ship = fleet->Ships().GetItems().rbegin()->first;
  model_->FindShipRecord(ship)->SetFlags(0x80);
  AiSystemEval* system = model_->FindSystemEval(fleet->GetLocation());
  std::unique_ptr<AiMissionPlanner> made = model_->Planners().MakePlanner(0x6A, 0);
  auto& planner = static_cast<AiFreePlanner&>(*made);

  // Without the opportunity the system is chosen but nothing there is a target.
  EXPECT_EQ(planner.ChooseTarget(), 0);
  EXPECT_EQ(planner.GetTargetSystem(), system->GetKey());
  // Half the system's column 29 is more decoys than stand at the staging system: no system at all.
  system->SetOpportunity(Bit(24));
  system->SetColumn(29, 2);
  EXPECT_EQ(planner.ChooseTarget(), 0);
  EXPECT_EQ(planner.GetTargetSystem(), ObjectKey::Null());
  // Half of 1 rounds down to 0, which the empty staging system can meet, while the 2 above asked
  // for one decoy.
  system->SetColumn(29, 1);
  EXPECT_EQ(planner.ChooseTarget(), 1);
  EXPECT_EQ(planner.GetTarget(), ship);
  // A fleet of the AI's own side is no target.
  fleet->SetFlags(0x11);
  EXPECT_EQ(planner.ChooseTarget(), 0);
}

TEST_F(AiPlannerObjectTargetTest, RescueTakesACapturedPersonAtTheSystemAndKeepsItWhileItStaysThere) {
  AiCharacterRecord* captive = nullptr;
  for (const auto& [key, node] : model_->CharacterRecords().GetItems()) {
    auto& record = static_cast<AiCharacterRecord&>(*node);
    // The place is tested for being a system before it is looked up, and the system must belong to
    // a sector, because the sector's flag word is written below.
    if (type_range::kSystems.Contains(record.GetLocation()) &&
        model_->FindSystemEval(record.GetLocation()) != nullptr &&
        model_->FindSystemEval(record.GetLocation())->GetSector() != nullptr) {
      captive = &record;
      break;
    }
  }
  ASSERT_NE(captive, nullptr);
  // Replaces the whole flag word, so any en-route flag from the real game is cleared as well.
  captive->SetFlags(AiCharacterRecord::kCharacter | AiCharacterRecord::kCaptured | AiCharacterRecord::kOwnHands);
  AiSystemEval* system = model_->FindSystemEval(captive->GetLocation());
  system->SetOpportunity(0x4000);
  AiSectorEval* sector = system->GetSector();
  // The same 0x4000 is needed on both levels, in the system's word and in the upper half of the
  // sector's, since the search goes through the sector first.
  sector->SetFlagWord(High(0x4000));

  std::unique_ptr<AiMissionPlanner> made = model_->Planners().MakePlanner(0x61, 0);
  auto& planner = static_cast<AiFreePlanner&>(*made);
  EXPECT_EQ(planner.ChooseTarget(), 1);
  EXPECT_EQ(planner.GetTargetSystem(), system->GetKey());
  EXPECT_EQ(planner.GetTarget(), captive->GetKey());
  // Kept while captured and there; once on its way the person is no longer kept, nor found again.
  EXPECT_EQ(planner.ChooseTarget(), 1);
  EXPECT_EQ(planner.GetTarget(), captive->GetKey());
  captive->AddFlags(AiCharacterRecord::kEnRoute);
  // Removes the system from the search as well. The en-route flag alone ends the keeping of the
  // old target, and this makes sure a new search does not come back to the same system.
  system->SetOpportunity(0);
  EXPECT_EQ(planner.ChooseTarget(), 0);
  EXPECT_EQ(planner.GetTarget(), ObjectKey::Null());
}

}  // namespace
}  // namespace qor
