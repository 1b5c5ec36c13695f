// The story arcs in whole games: the test puts the story characters where an arc begins, and the step
// driver does the rest: the change events run the mission manager's story checks, whose flags start the
// story missions and journeys, and those run their phases to the arc's end. The story kinds' own rules
// are tried on the same games' characters and places.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/refusal_reasons.h"
#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/posting/event_posting.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_param_ids.h"
#include "missions/mission.h"
#include "missions/mission_mgr.h"
#include "missions/story_missions.h"
#include "sim/game_session.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/synthetic_campaign.h"
#include "support/test_notify_context.h"
#include "world/character.h"
#include "world/story_character.h"
#include "world/system.h"

namespace qor {
namespace {

using test::DriverGame;
using ::qor::test::kCtx;

const GameSettings kStoryArcsDriverSettings(1, 0, 7, 4711);
constexpr int32_t kStoryArcsDriverMaxSteps = 400;
constexpr int32_t kReadyVyre = 30;
constexpr int32_t kBattleVyre = 40;
constexpr int32_t kTrainingPercent = 50;

// The kind words 20 to 41: either side, every member kind, one day's wait at the target, no encounters on
// the way, members travel when they leave, any objective.
constexpr const char* kStoryKindWords = "1,1,15,65536,1,0,0,0,0,0,2,0,0,0,0,1,1,1,1,1,1,1";
constexpr const char* kTrainingKindWords = "1,1,15,65536,100,0,0,0,0,0,2,0,0,0,0,1,1,1,1,1,1,1";

// The campaign data with the travel kind, the story kinds and the bounty hunters.
std::shared_ptr<const StaticData> LoadStoryData() {
  install::CampaignData data;
  std::string kinds = "Travel,1,0x41,3101,1,1,15,65536,1,0,0,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0\n"
                      "Return,2,0x42,3106,1,1,15,65536,1,0,0,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0\n";
  // The training lasts long enough for the palace to call Tarvo away from it.
  kinds += std::string("Zelvoth,67,0x71,3102,") + kTrainingKindWords + "\n";
  for (const char* kind : {"Palace,68,0x64,3103,", "Pickup,130,0x73,3104,", "Bounty,131,0x65,3105,"}) {
    kinds += std::string(kind) + kStoryKindWords + "\n";
  }
  data.seed_list_lines[1711] = kinds;
  // Tarvo is ready for the battle before he can win it.
  data.general_params[param::kFinalBattleReadyVyre] = kReadyVyre;
  data.general_params[param::kFinalBattleVyre] = kBattleVyre;
  // Every bounty timer firing sends hunters; a completed training adds half of Tarvo's Vyre.
  data.general_params[param::kBountyHuntPercent] = 100;
  // No one withstands a duel: the hunters always take Doskel.
  data.table_lines[13] = "-1000,0\n";
  data.general_params[param::kZelvothTrainingBoostPercent] = kTrainingPercent;
  data.seed_list_lines[1710] =
      "Commandos,1,0x3C,3001,1,1,6,1,1,10,20,10,20,10,20,10,20,10,20,10,20,10,20,10,20,10,0x0F\n"
      "Bounty hunters,9,0x3C,3002,0,1,6,1,1,10,20,10,20,10,20,10,20,10,20,10,20,10,20,10,20,10,0x0F\n";
  return test::LoadSyntheticStaticData(data);
}

// Loaded once for the process: the data does not change, and each case starts a game of its own from it.
std::shared_ptr<const StaticData> StoryData() {
  static const std::shared_ptr<const StaticData> data = LoadStoryData();
  return data;
}

class StoryArcsDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(data_, nullptr) << "the campaign data did not load";
    game_ = std::make_unique<DriverGame>(data_);
    ASSERT_EQ(game_->NewGame(kLocalGameKind, 1, kStoryArcsDriverSettings), 1);
    CampaignScope scope(game_->campaign());
    MissionMgr* manager = FindMissionMgr();
    ASSERT_NE(manager, nullptr);
    // The arcs begin where each test puts the story: the timers would start arcs of their own.
    ASSERT_EQ(manager->SetBountyHuntersActive(0, kCtx), 1);
    ASSERT_EQ(SetTimerActive(*manager->GetZelvothTimer(), CodeOf<MissionMgrStatATimer>(), 0, manager, kCtx), 1);
  }

  void TearDown() override { game_.reset(); }

  // Steps until the condition holds (checked in the campaign after each step); 1 when it came to hold.
  int32_t StepUntil(const std::function<bool()>& done, int32_t max_steps = kStoryArcsDriverMaxSteps) {
    for (int32_t step = 0; step < max_steps; ++step) {
      if (game_->RunStep() != 1) return 0;
      CampaignScope scope(game_->campaign());
      if (done()) return 1;
    }
    return 0;
  }

  // The running mission of the role, of the kind; null without one.
  static Mission* MissionOf(ObjectKey role_key, uint32_t kind) {
    const Role* role = FindRole(role_key);
    if (role == nullptr) return nullptr;
    Mission* mission = FindMission(role->GetMissionKey());
    return mission != nullptr && mission->GetTypeCode() == kind && !mission->GetDestroyed() ? mission : nullptr;
  }

  // The bounty hunters' mission; null without one.
  static Mission* BountyHunt() {
    for (Mission* mission : MissionIterator::AnyState(FindMissionMgr()).As<Mission>()) {
      if (mission->GetTypeCode() == type_code::kMissionBounty && !mission->GetDestroyed()) return mission;
    }
    return nullptr;
  }

  // The systems of the side, in key order.
  static std::vector<System*> SystemsOf(int32_t side) {
    std::vector<System*> found;
    for (System* system = FirstSystem(); system != nullptr;
         system = NextObjectInTypeRange<System>(system, lookup_range::kSystem, 1)) {
      if (system->GetControlKind() == side) found.push_back(system);
    }
    return found;
  }

  // The character put under the place as though it had always stood there: after the step that reacts to
  // the move, the journey the move began is taken back.
  void PlaceAt(ObjectKey key, ObjectKey place) {
    {
      CampaignScope scope(game_->campaign());
      GameObj* character = FindGameObj(key);
      ASSERT_NE(character, nullptr);
      ASSERT_EQ(character->MoveTo(place, kCtx), 1);
    }
    ASSERT_EQ(game_->RunStep(), 1);
    CampaignScope scope(game_->campaign());
    GameObj* character = FindGameObj(key);
    ASSERT_EQ(character->SetHyperdriveActive(0, kCtx), 1);
    ASSERT_EQ(character->SetDestinationLocationAtDepartureKey(GetObjectLocationKey(character), kCtx), 1);
    ASSERT_EQ(character->SetEnrouteActive(0, kCtx), 1);
    ASSERT_EQ(character->GetUsable(), 1);
    ASSERT_EQ(character->GetParent()->GetKey(), place);
  }

  // Doskel taken by the Empire and held at its palace.
  void HoldDoskelAtThePalace() {
    ASSERT_NO_FATAL_FAILURE(PlaceAt(kDoskelKey, mission_key::kPalaceContainer));
    CampaignScope scope(game_->campaign());
    ASSERT_EQ(FindDoskel()->Capture(ObjectKey::Null(), kCtx), 1);
    ASSERT_EQ(FindDoskel()->GetParent()->GetKey(), mission_key::kPalaceContainer);
  }

  const std::shared_ptr<const StaticData> data_ = StoryData();
  std::unique_ptr<DriverGame> game_;
};

TEST_F(StoryArcsDriverTest, DoskelHeldAtThePalaceSendsTheFreeHeroesThere) {
  ASSERT_NO_FATAL_FAILURE(HoldDoskelAtThePalace());
  ASSERT_EQ(StepUntil([] { return FindMissionMgr()->GetDoskelCapturedAtPalace() != 0; }), 1);
  ASSERT_EQ(StepUntil([] {
              return MissionOf(kTarvoKey, type_code::kMissionPalace) != nullptr &&
                     MissionOf(kImsaKey, type_code::kMissionPalace) != nullptr;
            }),
            1);
  CampaignScope scope(game_->campaign());
  const MissionMgr* manager = FindMissionMgr();
  EXPECT_EQ(manager->GetBountyHuntersActive(), 0);
  // The pulses are over by the time anyone looks.
  EXPECT_EQ(manager->GetTarvoPalace(), 0);
  EXPECT_EQ(manager->GetImsaPalace(), 0);
  for (ObjectKey hero : {kTarvoKey, kImsaKey, mission_key::kGrummal}) {
    SCOPED_TRACE(testing::Message() << std::hex << hero.Value());
    const Mission* rescue = MissionOf(hero, type_code::kMissionPalace);
    ASSERT_NE(rescue, nullptr);
    EXPECT_EQ(rescue->GetObjectiveKey(), kDoskelKey);
    EXPECT_EQ(rescue->GetTargetLocationKey(), mission_key::kPalaceContainer);
    EXPECT_EQ(rescue->GetMandatory(), 1);
  }
  // Side 1 has learnt where he is held.
  EXPECT_NE(FindGameObjView(1, kDoskelKey), nullptr);
}

TEST_F(StoryArcsDriverTest, TheZelvothTrainingIsBrokenOffForThePalace) {
  {
    CampaignScope scope(game_->campaign());
    ASSERT_EQ(FindMissionMgr()->SetTarvoZelvothRequired(1, kCtx), 1);
    ASSERT_NE(MissionOf(kTarvoKey, type_code::kZelvothMission), nullptr) << "the requirement sends him at once";
  }
  ObjectKey training = ObjectKey::Null();
  ASSERT_EQ(StepUntil([&] {
              const Mission* mission = MissionOf(kTarvoKey, type_code::kZelvothMission);
              if (mission != nullptr) training = mission->GetKey();
              return mission != nullptr && mission->GetPhase() == 8;
            }),
            1);
  {
    CampaignScope scope(game_->campaign());
    // While he trains, nothing else is asked of him.
    EXPECT_EQ(FindMissionMgr()->GetTarvoZelvoth(), 0);
  }
  ASSERT_NO_FATAL_FAILURE(HoldDoskelAtThePalace());
  ASSERT_EQ(StepUntil([] { return MissionOf(kTarvoKey, type_code::kMissionPalace) != nullptr; }), 1);
  CampaignScope scope(game_->campaign());
  const Mission* broken_off = FindMission(training);
  if (broken_off != nullptr && !broken_off->GetDestroyed()) {
    EXPECT_EQ(broken_off->GetCompletionStatus(), 2);
  }
  const Tarvo* tarvo = FindTarvo();
  // He had begun: the days he trained count, and he has finished with Zelvoth.
  EXPECT_EQ(tarvo->GetZelvothCompleted(), 1);
  EXPECT_EQ(FindMissionMgr()->GetTarvoZelvothRequired(), 0);
}

TEST_F(StoryArcsDriverTest, VantorCollectsThePrisonersOnceTheHeroesAreAllTaken) {
  {
    CampaignScope scope(game_->campaign());
    for (ObjectKey hero : {kTarvoKey, kImsaKey}) {
      Character* character = FindCharacter(hero);
      ASSERT_NE(character, nullptr);
      ASSERT_EQ(character->Capture(ObjectKey::Null(), kCtx), 1);
    }
    Character* grummal = FindCharacter(mission_key::kGrummal);
    ASSERT_NE(grummal, nullptr);
    ASSERT_EQ(grummal->Destroy(kDestroyedScrapped, kCtx), 1);
  }
  ASSERT_NO_FATAL_FAILURE(HoldDoskelAtThePalace());
  ASSERT_EQ(StepUntil([] { return MissionOf(kMajorChar35Key, type_code::kMissionPickup) != nullptr; }), 1);
  {
    CampaignScope scope(game_->campaign());
    const Mission* pickup = MissionOf(kMajorChar35Key, type_code::kMissionPickup);
    EXPECT_EQ(pickup->GetObjectiveKey(), mission_key::kPalaceContainer);
    EXPECT_EQ(pickup->GetControlKind(), 2);
  }
  // At the palace he takes the prisoners his side holds there along on his way home.
  ASSERT_EQ(StepUntil([] {
              const Mission* home = MissionOf(kMajorChar35Key, type_code::kMission42);
              return home != nullptr && home->IsCaptive(kDoskelKey);
            }),
            1);
}

// Tarvo, held by the Empire away from the palace and ready, is brought before the Emperor by Vantor.
class FinalBattleDriverTest : public StoryArcsDriverTest {
 protected:
  // Tarvo a prisoner in an Empire system where neither Vantor nor the Emperor stands, ready for the battle,
  // with the Vyre of the battle's parameter plus `margin`.
  void SetTheStage(int32_t margin) {
    {
      CampaignScope scope(game_->campaign());
      const ObjectKey vantor_at = ParentKey(kMajorChar35Key);
      const ObjectKey emperor_at = ParentKey(kMajorChar34Key);
      ASSERT_NE(vantor_at, emperor_at);
      System* prison = nullptr;
      for (System* system : SystemsOf(2)) {
        if (prison == nullptr && system->GetKey() != vantor_at && system->GetKey() != emperor_at) prison = system;
      }
      ASSERT_NE(prison, nullptr);
      prison_ = prison->GetKey();
    }
    ASSERT_NO_FATAL_FAILURE(PlaceAt(kTarvoKey, prison_));
    CampaignScope scope(game_->campaign());
    Tarvo* tarvo = FindTarvo();
    ASSERT_EQ(tarvo->Capture(kMajorChar34Key, kCtx), 1);
    ASSERT_EQ(GetGeneralParamSlot(param::kFinalBattleVyre), kBattleVyre);
    const int32_t vyre = kBattleVyre + margin;
    ASSERT_EQ(tarvo->SetVyreTraining(0, kCtx), 1);
    ASSERT_EQ(tarvo->SetVyreExperience(vyre, kCtx), 1);
    ASSERT_EQ(tarvo->GetVyre(), vyre);
    ASSERT_EQ(tarvo->SetKnowsHeritage(1, kCtx), 1);
    ASSERT_EQ(tarvo->GetFinalBattleReady(), 1);
  }

  ObjectKey prison_ = ObjectKey::Null();

  static ObjectKey ParentKey(ObjectKey key) {
    ObjectKey parent = ObjectKey::Null();
    if (const GameObj* object = FindGameObj(key)) object->GetParentKey(&parent);
    return parent;
  }
};

TEST_F(FinalBattleDriverTest, TarvoWithExactlyTheNeededVyreWinsAndStaysDoneWithIt) {
  ASSERT_NO_FATAL_FAILURE(SetTheStage(0));
  ASSERT_EQ(StepUntil([] { return FindMissionMgr()->GetFinalBattle() != 0; }), 1);
  {
    CampaignScope scope(game_->campaign());
    const MissionMgr* manager = FindMissionMgr();
    EXPECT_EQ(manager->GetFinalBattleReady(), 0);
    const Tarvo* tarvo = FindTarvo();
    EXPECT_EQ(tarvo->GetCaptured(), 0);
    EXPECT_EQ(tarvo->GetState(), kStateReleased);
    // Vantor brought him from his prison before the Emperor, and the victor takes both away with him.
    EXPECT_NE(ParentKey(kTarvoKey), prison_);
    EXPECT_EQ(ParentKey(kMajorChar35Key), ParentKey(kTarvoKey));
    EXPECT_EQ(ParentKey(kMajorChar34Key), ParentKey(kTarvoKey));
    const Mission* home = MissionOf(kTarvoKey, type_code::kMission41);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->GetControlKind(), 1);
    EXPECT_EQ(home->IsMember(kMajorChar35Key), 1);
    EXPECT_EQ(home->IsMember(kMajorChar34Key), 1);
    for (ObjectKey overcome : {kMajorChar35Key, kMajorChar34Key}) {
      const Character* character = FindCharacter(overcome);
      EXPECT_EQ(character->GetCaptured(), 1);
      EXPECT_EQ(character->GetCanEscape(), 0);
      EXPECT_EQ(character->GetControlKind(), 1);
    }
  }
  // Whatever follows, the battle is behind the campaign.
  StepUntil([] { return FindMissionMgr()->GetFinalBattleReady() != 0; }, 40);
  CampaignScope scope(game_->campaign());
  EXPECT_EQ(FindMissionMgr()->GetFinalBattleReady(), 0);
  EXPECT_EQ(FindMissionMgr()->GetFinalBattle(), 1);
}

TEST_F(FinalBattleDriverTest, TarvoOneShortOfTheNeededVyreLosesAndIsWounded) {
  ASSERT_NO_FATAL_FAILURE(SetTheStage(-1));
  int32_t injury_before = 0;
  {
    CampaignScope scope(game_->campaign());
    injury_before = FindTarvo()->GetInjury();
  }
  ASSERT_EQ(StepUntil([] { return FindMissionMgr()->GetFinalBattle() != 0; }), 1);
  CampaignScope scope(game_->campaign());
  const Tarvo* tarvo = FindTarvo();
  EXPECT_EQ(tarvo->GetCaptured(), 1);
  EXPECT_EQ(tarvo->GetCanEscape(), 0);
  EXPECT_GE(tarvo->GetInjury(), injury_before + GetGeneralParamSlot(param::kLostBattleInjuryBase));
  EXPECT_EQ(FindCharacter(kMajorChar35Key)->GetCaptured(), 0);
  EXPECT_EQ(FindMissionMgr()->GetFinalBattleReady(), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The story kinds on their own

TEST_F(StoryArcsDriverTest, ATrainingThatRunsItsCourseAddsTheFixedShareOfTarvosVyre) {
  int32_t vyre = 0;
  int32_t experience = 0;
  {
    CampaignScope scope(game_->campaign());
    Tarvo* tarvo = FindTarvo();
    ASSERT_EQ(tarvo->SetVyreTraining(0, kCtx), 1);
    ASSERT_EQ(tarvo->SetVyreExperience(24, kCtx), 1);
    vyre = tarvo->GetVyre();
    experience = tarvo->GetVyreExperience();
    ASSERT_EQ(vyre, 24);
    ASSERT_EQ(FindMissionMgr()->SetTarvoZelvothRequired(1, kCtx), 1);
  }
  ASSERT_EQ(StepUntil([] { return FindTarvo()->GetZelvothCompleted() != 0; }, 2000), 1);
  CampaignScope scope(game_->campaign());
  EXPECT_EQ(FindTarvo()->GetVyreExperience(), experience + vyre * kTrainingPercent / 100);
  EXPECT_EQ(FindMissionMgr()->GetTarvoZelvothRequired(), 0);
}

TEST_F(StoryArcsDriverTest, BountyHuntersSetOutOnlyAfterAFreeDoskel) {
  CampaignScope scope(game_->campaign());
  MissionMgr* manager = FindMissionMgr();
  Doskel* doskel = FindDoskel();
  ASSERT_EQ(doskel->Capture(ObjectKey::Null(), kCtx), 1);
  ASSERT_EQ(manager->AttemptBountyHunt(kCtx), 1);
  EXPECT_FALSE(SpecialForceIterator::AnyState(FindGameObj(mission_key::kPalaceContainer)).Any());

  ASSERT_EQ(doskel->Release(kCtx), 1);
  ASSERT_EQ(manager->AttemptBountyHunt(kCtx), 1);
  const Mission* hunt = BountyHunt();
  ASSERT_NE(hunt, nullptr);
  EXPECT_EQ(hunt->GetObjectiveKey(), kDoskelKey);
  EXPECT_EQ(hunt->GetControlKind(), 2);
  ASSERT_EQ(hunt->Team().Size(), 1u);
  const Role* hunter = FindRole(hunt->Team().GetItems().begin()->first);
  ASSERT_NE(hunter, nullptr);
  EXPECT_EQ(hunter->GetTypeKey(), mission_key::kBountyHunters);
}

TEST_F(StoryArcsDriverTest, TheHuntersBringDoskelToThePalace) {
  {
    CampaignScope scope(game_->campaign());
    ASSERT_EQ(FindMissionMgr()->AttemptBountyHunt(kCtx), 1);
  }
  ASSERT_EQ(StepUntil([] { return FindDoskel()->GetCaptured() != 0; }), 1);
  {
    CampaignScope scope(game_->campaign());
    const Doskel* doskel = FindDoskel();
    EXPECT_EQ(doskel->GetCapturedByBountyHunters(), 1);
    EXPECT_EQ(doskel->GetCanEscape(), 0);
    EXPECT_EQ(doskel->GetBountyAttack(), 0) << "the attack is over";
  }
  ASSERT_EQ(StepUntil([] { return FindMissionMgr()->GetDoskelCapturedAtPalace() != 0; }), 1);
  CampaignScope scope(game_->campaign());
  EXPECT_EQ(FindDoskel()->GetParent()->GetKey(), mission_key::kPalaceContainer);
  EXPECT_EQ(FindMissionMgr()->GetBountyHuntersActive(), 0);
}

TEST_F(StoryArcsDriverTest, HuntersSentAfterAnyoneButDoskelFailAndChangeNothing) {
  CampaignScope scope(game_->campaign());
  MissionMgr* manager = FindMissionMgr();
  GameObj* palace = FindGameObj(mission_key::kPalaceContainer);
  GameObj* hunters = palace->CreateChild(mission_key::kBountyHunters, palace->GetControlKind(), kCtx, 1, 1);
  ASSERT_NE(hunters, nullptr);
  ASSERT_EQ(manager->StartStoryMission(kImsaKey, mission_key::kBounty, hunters->GetKey(), kCtx), 1);
  auto* hunt = dynamic_cast<MissionBounty*>(BountyHunt());
  ASSERT_NE(hunt, nullptr);
  const Character* imsa = FindCharacter(kImsaKey);
  const int32_t state = imsa->GetState();
  int32_t success = 0;
  EXPECT_EQ(hunt->ApplyMemberOutcome(*dynamic_cast<Role*>(hunters), 100, &success, kCtx), 0);
  EXPECT_EQ(imsa->GetState(), state);
  EXPECT_EQ(imsa->GetCaptured(), 0);
  EXPECT_EQ(hunt->GetTaskStatus(), 0);
}

TEST_F(StoryArcsDriverTest, APalaceRescueThatNobodyCarriesOffLeavesTheRescuersPrisoners) {
  ASSERT_NO_FATAL_FAILURE(HoldDoskelAtThePalace());
  ASSERT_EQ(StepUntil([] { return MissionOf(kImsaKey, type_code::kMissionPalace) != nullptr; }), 1);
  CampaignScope scope(game_->campaign());
  auto* rescue = dynamic_cast<MissionPalace*>(MissionOf(kImsaKey, type_code::kMissionPalace));
  ASSERT_NE(rescue, nullptr);
  ASSERT_EQ(rescue->GetTaskStatus(), 0);
  ASSERT_EQ(rescue->ApplyEffects(kCtx), 1);
  EXPECT_EQ(rescue->GetTaskStatus(), 2);
  const Character* imsa = FindCharacter(kImsaKey);
  EXPECT_EQ(imsa->GetCaptured(), 1);
  EXPECT_EQ(imsa->GetCanEscape(), 0);
}

TEST_F(FinalBattleDriverTest, VantorWinningOnTheAlliancesGroundTakesTheThreeHomeForTheEmpire) {
  ASSERT_NO_FATAL_FAILURE(SetTheStage(-1));
  {
    CampaignScope scope(game_->campaign());
    const std::vector<System*> alliance = SystemsOf(1);
    ASSERT_FALSE(alliance.empty());
    for (ObjectKey key : {kTarvoKey, kMajorChar35Key, kMajorChar34Key}) {
      ASSERT_EQ(FindGameObj(key)->MoveTo(alliance.front()->GetKey(), kCtx), 1);
    }
  }
  ASSERT_EQ(StepUntil([] { return FindMissionMgr()->GetFinalBattle() != 0; }), 1);
  CampaignScope scope(game_->campaign());
  EXPECT_EQ(FindTarvo()->GetCaptured(), 1);
  const Mission* home = MissionOf(kMajorChar35Key, type_code::kMission41);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->GetControlKind(), 2);
  EXPECT_EQ(home->IsMember(kMajorChar34Key), 1);
  EXPECT_EQ(home->IsMember(kTarvoKey), 1);
}

// What an order of a story kind is told: one thing wrong, or none. A null objective or target is the
// member's own place.
struct StoryOrderCase {
  const char* name;
  TypeKey kind;
  ObjectKey member;
  bool member_captured;
  ObjectKey objective;
  ObjectKey target;
  int32_t reason;
  ObjectKey held_at_palace = ObjectKey::Null();  // a prisoner at the palace besides Doskel
};

class StoryOrderCheck : public StoryArcsDriverTest, public ::testing::WithParamInterface<StoryOrderCase> {};

TEST_P(StoryOrderCheck, TakesOnlyWhatTheKindTakes) {
  const StoryOrderCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(HoldDoskelAtThePalace());
  if (c.held_at_palace.IsValid()) {
    ASSERT_NO_FATAL_FAILURE(PlaceAt(c.held_at_palace, mission_key::kPalaceContainer));
    CampaignScope scope(game_->campaign());
    ASSERT_EQ(FindCharacter(c.held_at_palace)->Capture(ObjectKey::Null(), kCtx), 1);
  }
  CampaignScope scope(game_->campaign());
  Character* member = FindCharacter(c.member);
  ASSERT_NE(member, nullptr);
  if (c.member_captured) {
    ASSERT_EQ(member->Capture(ObjectKey::Null(), kCtx), 1);
  }
  ObjectKeyValueSet team;
  team.InsertValue(c.member, 0);
  const ObjectKeyValueSet none;
  MissionTeamSummary summary;
  CheckResult verdict;
  ASSERT_EQ(SummariseMissionTeam(team, none, none, &summary, &verdict), 1);
  const GameObj* objective = c.objective.IsValid() ? FindGameObj(c.objective) : member->GetParent();
  const GameObj* target = c.target.IsValid() ? FindGameObj(c.target) : member->GetParent();
  ASSERT_TRUE(objective && target);
  std::unique_ptr<GameObj> kind = CreateObjectFromKey(c.kind);
  auto* mission = dynamic_cast<Mission*>(kind.get());
  ASSERT_NE(mission, nullptr);
  MissionKindFunctions functions;
  ASSERT_EQ(mission->GetKindFunctions(&functions), 1);
  MissionCheckArgs args;
  args.for_order = 1;
  args.has_target = 1;
  args.side = member->GetControlKind();
  args.type_record = FindTypeRecord(c.kind);
  args.team = &team;
  args.decoys = &none;
  args.captives = &none;
  args.summary = &summary;
  args.target = target;
  args.objective = objective;
  CheckResult out;
  int32_t code = 0;
  ASSERT_EQ(functions.check(args, &out, &code), 1);
  if (c.reason == CheckResult::kNoObjection) {
    EXPECT_EQ(out, CheckResult::Accepted());
    return;
  }
  EXPECT_EQ(out.domain, kMissionDomain);
  EXPECT_EQ(out.reason, c.reason);
  EXPECT_EQ(code, -1) << "an order's refusal never ends a running mission";
}

constexpr ObjectKey kHere = ObjectKey::Null();

INSTANTIATE_TEST_SUITE_P(
    StoryKinds, StoryOrderCheck,
    ::testing::Values(
        StoryOrderCase{"PalaceAimedAtDoskel", mission_key::kPalace, kTarvoKey, false, kDoskelKey,
                       mission_key::kPalaceContainer, kMissionStoryObjectiveDoskel},
        StoryOrderCase{"PalaceTargetElsewhere", mission_key::kPalace, kTarvoKey, false, kImsaKey, kHere,
                       kMissionPalaceTargetElsewhere},
        StoryOrderCase{"PalaceTakesTarvo", mission_key::kPalace, kTarvoKey, false, kImsaKey,
                       mission_key::kPalaceContainer, CheckResult::kNoObjection, kImsaKey},
        StoryOrderCase{"PalaceTakesGrummal", mission_key::kPalace, mission_key::kGrummal, false, kImsaKey,
                       mission_key::kPalaceContainer, CheckResult::kNoObjection, kImsaKey},
        StoryOrderCase{"PalaceTakesImsa", mission_key::kPalace, kImsaKey, false, kTarvoKey,
                       mission_key::kPalaceContainer, CheckResult::kNoObjection, kTarvoKey},
        StoryOrderCase{"PalaceTakesOnlyItsRescuers", mission_key::kPalace, kMajorChar35Key, false, kImsaKey,
                       mission_key::kPalaceContainer, kMissionStoryMemberNotRescuer, kImsaKey},
        StoryOrderCase{"ZelvothElsewhere", mission_key::kZelvoth, kTarvoKey, false, mission_key::kVacationContainer,
                       mission_key::kVacationContainer, kMissionZelvothObjectiveElsewhere},
        StoryOrderCase{"ZelvothTakesOnlyTarvo", mission_key::kZelvoth, kImsaKey, false,
                       mission_key::kZelvothContainer, mission_key::kZelvothContainer, kMissionStoryMemberNotTarvo},
        StoryOrderCase{"ZelvothTakesNoPrisoner", mission_key::kZelvoth, kTarvoKey, true,
                       mission_key::kZelvothContainer, mission_key::kZelvothContainer, kMissionStoryMemberCaptured},
        StoryOrderCase{"PickupElsewhere", mission_key::kPickup, kMajorChar35Key, false,
                       mission_key::kVacationContainer, mission_key::kVacationContainer,
                       kMissionPickupObjectiveElsewhere},
        StoryOrderCase{"PickupTakesOnlyVantor", mission_key::kPickup, kMajorChar34Key, false,
                       mission_key::kPalaceContainer, mission_key::kPalaceContainer, kMissionStoryMemberNotVantor}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qor
