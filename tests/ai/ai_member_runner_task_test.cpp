// The planner, agent and battle tasks hand on the orders of the model's planners, agents and postures:
// the walk over the members within a step, and an AI side that plays a hundred days against a passive
// side through the real step driver, within its daily order budget, the same for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <set>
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
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/message_base.h"
#include "support/driver_game.h"
#include "support/rank_classes.h"
#include "support/synthetic_campaign.h"

namespace qor {
namespace {

// What the AI side filed: the day, the order's type id and its saved form.
struct Filed {
  int32_t day = 0;
  int32_t type_id = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const Filed&) const = default;
};

// The classic AI player, noting every order its steps file into its controller queue.
class RecordingAiPlayer : public AiPlayer {
 public:
  explicit RecordingAiPlayer(int32_t side) : AiPlayer(side) {}

  // Only what the step files: the game's own acknowledgements of destroyed objects go into the queue
  // between steps.
  int32_t Step() override {
    for (uint32_t id : Messages().Ids()) last_id_ = std::max(last_id_, id);
    const int32_t answer = AiPlayer::Step();
    for (uint32_t id : Messages().Ids()) {
      if (id <= last_id_) continue;
      last_id_ = id;
      const SidedMessage* message = Messages().Find(id);
      io::MemoryWriter writer(1 << 12);
      message->Save(writer);
      const auto span = writer.GetBytes();
      filed_.push_back({days_, message->TypeId(), std::vector<uint8_t>(span.begin(), span.end())});
    }
    return answer;
  }
  void OnNewDay() override {
    ++days_;
    AiPlayer::OnNewDay();
  }

  const std::vector<Filed>& FiledOrders() const { return filed_; }
  int32_t Days() const { return days_; }

 private:
  uint32_t last_id_ = 0;
  int32_t days_ = 0;
  std::vector<Filed> filed_;
};

// Side 1 is the recording AI; side 2, the local side, is a test human that gives no orders.
class RecordingAiShell : public test::TestShell {
 public:
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (kind == PlayerController::kAiKind && side == 1) return std::make_unique<RecordingAiPlayer>(side);
    return TestShell::CreateController(kind, side);
  }
};

// The order types the model's planners, agents and postures give.
const std::set<int32_t> kMemberOrderTypes = {0x201, 0x220, 0x222, 0x223, 0x234, 0x240,
                                             0x250, 0x260, 0x261, 0x262, 0x263};

// One game of a hundred days: what the AI filed and the state checksum after each day.
struct HundredDays {
  std::vector<Filed> filed;
  std::vector<uint32_t> checksums;
  std::map<int32_t, int32_t> orders_by_day;
};

// The stand-in world model filled for the run: the model's evaluations and records of side 1's galaxy,
// every person of side 1 in a system a candidate for any job, two agents, three planners, and a system
// record whose posture works with side 1's fleets of one sector.
void FillModel(AiWorldModel& model) {
  auto run_build = [](auto step) {
    for (int32_t call = 0; call < 10000 && step() != 1; ++call) {
    }
  };
  run_build([&] { return model.SystemEvals().BuildStep(); });
  run_build([&] { return model.SectorEvals().BuildStep(model.SystemEvals(), &model); });
  run_build([&] { return model.ShipRecords().BuildStep(); });
  run_build([&] { return model.CharacterRecords().BuildStep(); });
  for (const auto& [key, node] : model.FleetEvals().GetItems()) static_cast<AiFleetEval&>(*node).Refresh();

  for (const auto& [key, node] : model.CharacterRecords().GetItems()) {
    auto& record = static_cast<AiCharacterRecord&>(*node);
    const GameObj* view = FindGameObjView(1, key);
    if (!type_range::kCharacters.Contains(key) || view == nullptr || view->GetParent() == nullptr ||
        !type_range::kSystems.Contains(view->GetParent()->GetKey())) {
      continue;
    }
    record.SetFlags(AiCharacterRecord::kCharacter | AiCharacterRecord::kAvailable | AiCharacterRecord::kOwnHands);
    record.SetMissionKinds(0xFFFFFFFFu);
    record.SetRating(AiAgentBase::kRatingColumn, 80);
    record.SetLocation(view->GetParent()->GetKey());
  }
  for (const auto& [key, node] : model.SectorEvals().GetItems()) {
    auto& sector = static_cast<AiSectorEval&>(*node);
    sector.SetFlagWord(1u << 30);
    sector.SetClassMask(1u << 28);
    for (int32_t i = 0; i < sector.GetSystemCount(); ++i) {
      AiSystemEval* system = sector.GetSystem(i);
      system->SetCondition(1u << 31);
      system->SetClassMask(system->GetClassMask() | 1u << 28);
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

HundredDays PlayHundredDays(const std::shared_ptr<const StaticData>& data, uint32_t seed) {
  HundredDays run;
  test::DriverGame game(data, std::make_unique<RecordingAiShell>());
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
    // Never more counted orders in a day than the budget.
    EXPECT_LE(player.GetOrderCount(), player.GetOrderBudget());
  }
  EXPECT_EQ(player.Days(), first_day + 100);
  run.filed = player.FiledOrders();
  for (const Filed& filed : run.filed) ++run.orders_by_day[filed.day];
  return run;
}

class AiMemberRunnerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(data_, nullptr);
  }
  const std::shared_ptr<const StaticData> data_ = test::SharedSyntheticStaticData();
};

TEST_F(AiMemberRunnerRunTest, AnAiSidePlaysAHundredDaysWithTheMembersOrdersWithinItsBudgetAndAlikeForOneSeed) {
  const HundredDays run = PlayHundredDays(data_, 4242);
  ASSERT_FALSE(run.filed.empty()) << "the AI side filed no order";
  std::set<int32_t> types;
  for (const Filed& filed : run.filed) types.insert(filed.type_id);
  for (int32_t type : types) EXPECT_EQ(kMemberOrderTypes.count(type), 1u) << std::hex << type;
  for (const auto& [day, count] : run.orders_by_day) EXPECT_LE(count, AiPlayer::kOrderBudget) << day;
  std::cout << "types:";
  for (int32_t type : types) std::cout << ' ' << std::hex << type;
  std::cout << std::dec << " orders " << run.filed.size() << " days " << run.orders_by_day.size() << '\n';

  const HundredDays again = PlayHundredDays(data_, 4242);
  EXPECT_EQ(again.filed, run.filed);
  EXPECT_EQ(again.checksums, run.checksums);
}

}  // namespace
}  // namespace qor
