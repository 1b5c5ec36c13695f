// The planner, agent and battle tasks hand on the orders of the model's planners, agents and postures:
// the walk over the members within a step, and an AI side that plays a hundred days against a passive
// side through the real step driver, within its daily order budget, the same for the same seed.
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
#include "ai/ai_task.h"
#include "ai/ai_world_model.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "world/character.h"
#include "world/role.h"
#include "world/system.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/message_base.h"
#include "sim/orders/move_order.h"
#include "support/ai_model_game.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/recording_ai_player.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

using test::FiledOrder;
using test::RecordingAiPlayer;

// The order types the model's planners, agents and postures give, and the building tasks' scrap, move,
// manufacture, destination, Order242 and carrier orders (the naming task's renames too).
const std::set<int32_t> kMemberOrderTypes = {0x200, 0x201, 0x203, 0x210, 0x211, 0x212, 0x214, 0x220, 0x222, 0x223,
                                             0x234, 0x240, 0x242, 0x250, 0x260, 0x261, 0x262, 0x263, 0x270};

// One game of a hundred days: what the AI filed and the state checksum after each day.
struct HundredDays {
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
  test::CampaignData data;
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

// The stand-in world model filled for the run: the model's evaluations and records of side 1's galaxy,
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

HundredDays PlayHundredDays(const std::shared_ptr<const StaticData>& data, uint32_t seed) {
  HundredDays run;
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

// The planner task over the fixture's model and three planners of its pool.
class AiMemberRunnerTaskTest : public test::AiModelGame {
 protected:
  void SetUp() override {
    AiModelGame::SetUp();
    if (HasFatalFailure()) return;
    for (int32_t i = 0; i < 3; ++i) ids_.push_back(model_->Planners().CreatePlanner(0x51, 0));
    task_.AttachModel(model_.get());
    task_.Refresh();
  }
  // The id of the member each call served until the task was done, and whether that ended the walk.
  std::vector<int32_t> Activation() {
    std::vector<int32_t> served;
    for (int32_t call = 0; call < AiMemberRunnerTask::kMaxMemberCalls + 1; ++call) {
      const int32_t before = task_.GetMemberId();
      std::unique_ptr<OrderBase> order = task_.NextOrder();
      served.push_back(task_.GetMemberId() != 0 ? task_.GetMemberId() : before);
      if (task_.IsDone() == 1) return served;
    }
    ADD_FAILURE() << "the activation never ended";
    return served;
  }
  AiMissionPlanner& Planner(int32_t index) { return *model_->Planners().FindPlanner(ids_[size_t(index)]); }

  std::vector<int32_t> ids_;
  AiTask4 task_;
};

TEST_F(AiMemberRunnerTaskTest, EachActivationServesTheNextIdleMemberUntilItsPassEndsAndAWalkEndsEmpty) {
  // A planner with a mission in progress is passed over and never stepped.
  Planner(1).SetFlags(Planner(1).GetFlags() | AiMissionPlanner::kMissionInProgress);
  const int32_t busy_step = Planner(1).GetStep();
  std::vector<int32_t> first_members;
  for (int32_t activation = 0; activation < 4; ++activation) {
    const std::vector<int32_t> served = Activation();
    ASSERT_FALSE(served.empty());
    // One member per activation, asked again and again within it.
    for (int32_t id : served) EXPECT_EQ(id, served.front()) << activation;
    first_members.push_back(served.front());
    EXPECT_EQ(task_.GetMemberId(), 0);
    task_.Refresh();
  }
  // First, third, and round again from the first.
  EXPECT_EQ(first_members, (std::vector<int32_t>{ids_[0], ids_[2], ids_[0], ids_[2]}));
  EXPECT_EQ(Planner(1).GetStep(), busy_step);

  // With no idle member after the one last served, the walk ends at once, without a member, and the next
  // walk starts at the first again.
  Planner(2).SetFlags(Planner(2).GetFlags() | AiMissionPlanner::kMissionInProgress);
  EXPECT_EQ(Activation().front(), ids_[0]);
  task_.Refresh();
  EXPECT_EQ(Activation(), std::vector<int32_t>{0});
  EXPECT_EQ(task_.GetNextMemberId(), 0);
  task_.Refresh();
  EXPECT_EQ(Activation().front(), ids_[0]);
}

TEST_F(AiMemberRunnerTaskTest, TheModelsRequestsAreCarriedOutBeforeTheWalk) {
  AiPoolRequests& asked = model_->PoolRequests();
  // A free diplomacy planner made raises the counter of its kind, one released lowers it.
  const int32_t kind_index = Planner(0).KindIndex();
  ASSERT_GE(kind_index, 0);
  const int32_t counter = model_->GetPlannerCounter(kind_index);
  asked.planner_type = 0x51;
  Activation();
  EXPECT_EQ(model_->GetPlannerCounter(kind_index), counter + 1);
  EXPECT_EQ(model_->Planners().Size(), 4u);
  EXPECT_EQ(asked.planner_type, 0);
  task_.Refresh();
  asked.planner_to_release = ids_[2];
  Activation();
  EXPECT_EQ(model_->GetPlannerCounter(kind_index), counter);
  EXPECT_EQ(asked.planner_to_release, 0);
  // The released one goes at its own next step.
  const AiMissionPlanner* released_planner = model_->Planners().FindPlanner(ids_[2]);
  EXPECT_TRUE(released_planner == nullptr ||
              (released_planner->GetFlags() & AiMissionPlanner::kReleaseRequested) != 0);
  // A type that names no kind makes nothing and raises nothing.
  task_.Refresh();
  asked.planner_type = 0x7F;
  Activation();
  EXPECT_EQ(model_->GetPlannerCounter(kind_index), counter);
  EXPECT_EQ(asked.planner_type, 0);

  // The agent task likewise for agents.
  AiTask12 agents;
  agents.AttachModel(model_.get());
  agents.Refresh();
  asked.agent_kind = 6;
  agents.NextOrder();
  ASSERT_EQ(model_->Agents().Size(), 1u);
  const int32_t agent = int32_t(model_->Agents().Members().GetItems().begin()->first);
  EXPECT_EQ(asked.agent_kind, 0);
  for (int32_t call = 0; call < AiMemberRunnerTask::kMaxMemberCalls && agents.IsDone() == 0; ++call) agents.NextOrder();
  agents.Refresh();
  asked.agent_to_release = agent;
  agents.NextOrder();
  EXPECT_EQ(asked.agent_to_release, 0);
  const AiAgentBase* released = model_->Agents().FindAgent(agent);
  EXPECT_TRUE(released == nullptr || (released->GetFlags() & AiAgentBase::kReleaseRequested) != 0);
}

TEST_F(AiMemberRunnerTaskTest, TheTaskReadsBackWhereItStoodAndRefusesADamagedForm) {
  task_.NextOrder();
  ASSERT_EQ(task_.IsDone(), 0) << "the first member's pass is under way";
  io::MemoryWriter writer(1 << 10);
  ASSERT_EQ(task_.Save(writer), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  AiTask4 copy;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader), 1);
  EXPECT_EQ(copy.GetMemberId(), task_.GetMemberId());
  EXPECT_EQ(copy.GetNextMemberId(), task_.GetNextMemberId());

  struct Case {
    const char* what;
    std::size_t word;  // counted from the end
    int32_t value;
  };
  const Case cases[] = {{"a negative member", 3, -1}, {"a negative next member", 2, -4},
                        {"calls beyond the bound", 1, AiMemberRunnerTask::kMaxMemberCalls}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bytes;
    const std::size_t at = bad.size() - 4 * c.word;
    const uint32_t value = uint32_t(c.value);
    for (int32_t b = 0; b < 4; ++b) bad[at + size_t(b)] = uint8_t(value >> (8 * b));
    AiTask4 damaged;
    io::MemoryReader bad_reader(bad);
    EXPECT_EQ(damaged.Load(bad_reader), 0) << c.what;
  }
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
  AiTask4 short_one;
  io::MemoryReader cut_reader(cut);
  EXPECT_EQ(short_one.Load(cut_reader), 0);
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
  const HundredDays run = PlayHundredDays(data_, 4242);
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

  const HundredDays again = PlayHundredDays(data_, 4242);
  EXPECT_EQ(again.filed, run.filed);
  EXPECT_EQ(again.checksums, run.checksums);
}

}  // namespace
}  // namespace qor
