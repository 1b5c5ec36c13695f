// The planner, agent and battle tasks hand on the orders of the model's planners, agents and postures: an
// AI side that plays a hundred days against a passive side through the real step driver, within its daily
// order budget, the same for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_agent.h"
#include "ai/ai_character_record.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_player.h"
#include "ai/ai_posture.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_task.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/message_base.h"
#include "sim/orders/move_order.h"
#include "support/ai_model_game.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/recording_ai_player.h"
#include "support/synthetic_campaign.h"
#include "world/character.h"
#include "world/role.h"
#include "world/system.h"

namespace qor {
namespace {

using test::FiledOrder;
using test::RecordingAiPlayer;

// The order types the model's planners, agents and postures give, and the building tasks' scrap, move,
// manufacture, destination, Order242 and carrier orders (the naming task's renames too).
const std::set<int32_t> kMemberOrderTypes = {0x200, 0x201, 0x203, 0x210, 0x211, 0x212, 0x214, 0x220, 0x222, 0x223,
                                             0x234, 0x240, 0x242, 0x250, 0x260, 0x261, 0x262, 0x263, 0x270};

// One game of a hundred days: what the AI filed and the state checksum after each day.
struct HundredDaysMemberRunnerTask {
  std::vector<FiledOrder> filed;
  std::vector<uint32_t> checksums;
  std::map<int32_t, int32_t> orders_by_day;
  // The moves (0x201) of fleets and of persons.
  int32_t moved_fleets = 0;
  int32_t moved_persons = 0;
};

// The campaign data with the mission kinds the run's agents and planners order: the travel kind a
// character's move becomes, and the kinds of the three planners under the keys they order them by. Either
// side may order them, characters go, any objective side and state.
std::shared_ptr<const StaticData> HundredDaysData() {
  install::CampaignData data;
  const std::string words = ",1,1,15,65536,1,0,0,0,0,0,0,0,0,0,0,1,1,1,1,1,1,1\n";
  data.seed_list_lines[1711] = "Travel,1,0x41,3100" + words + "Diplomacy,16,0x51,3101" + words +
                               "Recruitment,22,0x55,3102" + words + "Research,32,0x53,3103" + words;
  return test::LoadSyntheticStaticData(data);
}

// The opportunity bit of a system where diplomacy may still win the people over.
constexpr uint32_t kDiplomacyOpen = 1u << 6;

// Whether side 1's people are not yet wholly loyal to it at the system.
bool DiplomacyOpen(ObjectKey key) {
  const System* view = FindSystemView<System>(1, key);
  return view != nullptr && view->GetLoyalty(1) < 100;
}

// The world model filled by hand for the run: the model's evaluations and records of side 1's galaxy,
// every person of side 1 in a system a candidate for any job it is fit for, two agents, three planners,
// and a system record whose posture works with side 1's fleets of one sector. The systems where the
// side's persons stand are held and open to the agents; those not yet wholly loyal, to diplomacy, in
// sectors diplomacy has not won over.
void FillModel(AiWorldModel& model) {
  auto run_build = [](auto step) {
    for (int32_t call = 0; call < 10000 && step() != 1; ++call) {
    }
  };
  run_build([&] { return model.SystemEvals().SetupStep(); });
  run_build([&] { return model.SectorEvals().SetupStep(model.SystemEvals(), &model); });
  run_build([&] { return model.ShipRecords().SetupStep(); });
  run_build([&] { return model.CharacterRecords().BuildStep(); });
  for (const auto& [key, node] : model.FleetEvals().GetItems()) static_cast<AiFleetEval&>(*node).Refresh();

  std::set<ObjectKey> own_places;
  for (const auto& [key, node] : model.CharacterRecords().GetItems()) {
    auto& record = static_cast<AiCharacterRecord&>(*node);
    const GameObj* view = FindGameObjView(1, key);
    if (!type_range::kCharacters.Contains(key) || view == nullptr || view->GetParent() == nullptr ||
        !type_range::kSystems.Contains(view->GetParent()->GetKey()) ||
        (record.GetFlags() & AiCharacterRecord::kOwnHands) == 0) {
      continue;
    }
    // The mission kinds stay those the record found open to the person.
    record.SetFlags(AiCharacterRecord::kCharacter | AiCharacterRecord::kAvailable | AiCharacterRecord::kOwnHands);
    for (int32_t rating = 0; rating < AiCharacterRecord::kVyreRating; ++rating) record.SetRating(rating, 80);
    record.SetLocation(view->GetParent()->GetKey());
    own_places.insert(view->GetParent()->GetKey());
  }
  constexpr uint32_t kSectorNotWonOver = (1u << 5) | (1u << 26);
  for (const auto& [key, node] : model.SectorEvals().GetItems()) {
    auto& sector = static_cast<AiSectorEval&>(*node);
    sector.SetFlagWord(uint64_t(kSectorNotWonOver) << 32 | (1u << 30));
    sector.SetRole((1u << 28) | (1u << 2));
    sector.SetColumn(7, 50);
    for (int32_t i = 0; i < sector.GetSystemCount(); ++i) {
      AiSystemEval* system = sector.GetSystem(i);
      // Jobs only where the side's own persons stand.
      if (own_places.count(system->GetKey()) == 0) continue;
      system->SetCondition(1u << 31);
      system->SetOpportunity(DiplomacyOpen(system->GetKey()) ? kDiplomacyOpen : 0);
      system->SetRole((1u << 28) | 1u);
      system->SetColumn(33, 5 + i);
    }
  }
  model.Agents().CreateAgent(1);
  model.Agents().CreateAgent(6);
  model.Planners().CreatePlanner(0x51, 0);
  model.Planners().CreatePlanner(0x55, 0);
  model.Planners().CreatePlanner(0x53, 1);

  for (const auto& [key, node] : model.FleetEvals().GetItems()) {
    auto& fleet = static_cast<AiFleetEval&>(*node);
    const AiSystemEval* at = model.FindSystemEval(fleet.GetLocation());
    if (fleet.ShipCount() == 0 || (fleet.GetFlags() & AiPosture::kFleetOwn) == 0 || at == nullptr ||
        at->GetSector() == nullptr) {
      continue;
    }
    const int32_t id = model.SystemRecords().CreateRecord();
    AiSystemRecord& record = *model.SystemRecords().Find(id);
    record.SetKey(at->GetSector()->GetKey());
    record.Fleets().InsertKey(fleet.GetKey());
    fleet.SetOwnerRecordId(id);
    record.CreatePosture(1);
    break;
  }
}

// What the model's refresh will keep current, kept by hand between steps: where each person of the side
// stands, whether it travels, is on a mission or holds a command, and where diplomacy has won the people
// over.
void FollowModel(AiWorldModel& model) {
  for (const auto& [key, node] : model.CharacterRecords().GetItems()) {
    auto& record = static_cast<AiCharacterRecord&>(*node);
    const Role* view = FindRoleView(1, key);
    if (view == nullptr || view->GetParent() == nullptr) continue;
    const auto follow = [&](bool set, uint32_t flag) { set ? record.AddFlags(flag) : record.ClearFlags(flag); };
    follow(view->GetEnroute() != 0, AiCharacterRecord::kEnRoute);
    follow(view->GetOnMission() != 0, AiCharacterRecord::kOnMission);
    if (type_range::kCharacters.Contains(key) && !type_range::kSpecialForces.Contains(key)) {
      const int32_t command = static_cast<const Character&>(*view).GetCommandKind();
      follow(command == 1, AiCharacterRecord::kCommandKind1);
      follow(command == 2, AiCharacterRecord::kCommandKind2);
      follow(command == 3, AiCharacterRecord::kCommandKind3);
    }
    if (type_range::kSystems.Contains(view->GetParent()->GetKey())) record.SetLocation(view->GetParent()->GetKey());
  }
  for (const auto& [key, node] : model.SystemEvals().GetItems()) {
    auto& system = static_cast<AiSystemEval&>(*node);
    if ((system.GetOpportunity() & kDiplomacyOpen) != 0 && !DiplomacyOpen(key)) {
      system.SetOpportunity(system.GetOpportunity() & ~kDiplomacyOpen);
    }
  }
}

HundredDaysMemberRunnerTask PlayHundredDaysMemberRunnerTask(const std::shared_ptr<const StaticData>& data, uint32_t seed) {
  HundredDaysMemberRunnerTask run;
  test::DriverGame game(data, std::make_unique<test::RecordingAiShell>(std::set<int32_t>{1}));
  EXPECT_EQ(game.NewGame(kLocalGameKind, 2, GameSettings(1, 0, 7, seed)), 1);
  auto& player = dynamic_cast<RecordingAiPlayer&>(*game.driver().GetSession()->GetController(1));
  {
    CampaignScope scope(game.campaign());
    FillModel(player.Model());
    EXPECT_GT(player.Model().Planners().Size(), 0u);
    EXPECT_GT(player.Model().Agents().Size(), 0u);
    EXPECT_GT(player.Model().SystemRecords().Size(), 0u);
  }
  const int32_t first_day = player.Days();
  for (int32_t step = 0; step < 100000 && player.Days() < first_day + 100; ++step) {
    const int32_t day = player.Days();
    if (game.RunStep() != 1) {
      ADD_FAILURE() << "a step did not finish on day " << day;
      break;
    }
    if (player.Days() != day) run.checksums.push_back(game.StateChecksum());
    CampaignScope scope(game.campaign());
    FollowModel(player.Model());
    // Never more counted orders in a day than the budget.
    EXPECT_LE(player.GetOrderCount(), player.GetOrderBudget());
  }
  EXPECT_EQ(player.Days(), first_day + 100);
  run.filed = player.FiledOrders();
  for (const FiledOrder& filed : run.filed) {
    ++run.orders_by_day[filed.day];
    if (filed.type_id == MoveOrder::kTypeId) ++(filed.persons ? run.moved_persons : run.moved_fleets);
  }
  return run;
}

class AiMemberRunnerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(data_, nullptr);
  }
  const std::shared_ptr<const StaticData> data_ = HundredDaysData();
};

TEST_F(AiMemberRunnerRunTest, AnAiSidePlaysAHundredDaysWithTheMembersOrdersWithinItsBudgetAndAlikeForOneSeed) {
  const HundredDaysMemberRunnerTask run = PlayHundredDaysMemberRunnerTask(data_, 4242);
  ASSERT_FALSE(run.filed.empty()) << "the AI side filed no order";
  std::set<int32_t> types;
  for (const FiledOrder& filed : run.filed) types.insert(filed.type_id);
  for (int32_t type : types) EXPECT_EQ(kMemberOrderTypes.count(type), 1u) << std::hex << type;
  for (const auto& [day, count] : run.orders_by_day) EXPECT_LE(count, AiPlayer::kOrderBudget) << day;
  // The posture's fleet moves and the agents' and planners' moves of persons, on more than one day.
  EXPECT_EQ(types.count(0x201), 1u);
  EXPECT_GT(run.orders_by_day.size(), 1u);
  EXPECT_GT(run.moved_fleets, 0);
  EXPECT_GT(run.moved_persons, 0);
  // An agent's person given its post, and a planner's team sent on its mission.
  const auto any_of = [&](std::initializer_list<int32_t> wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&](int32_t type) { return types.count(type) != 0; });
  };
  EXPECT_TRUE(any_of({0x260, 0x261, 0x262, 0x263})) << "no agent order got through";
  EXPECT_TRUE(any_of({0x240, 0x250})) << "no planner mission order got through";
  EXPECT_EQ(run.checksums.size(), 100u);

  const HundredDaysMemberRunnerTask again = PlayHundredDaysMemberRunnerTask(data_, 4242);
  EXPECT_EQ(again.filed, run.filed);
  EXPECT_EQ(again.checksums, run.checksums);
}

}  // namespace
}  // namespace qor
