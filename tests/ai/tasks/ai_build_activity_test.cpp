// The acquire-and-build stage machine: which step runs at which stage, what each answer of a build
// routine leads to, the build turn through the model's focus, and the restart of a stage outside the row.
#include "ai/tasks/ai_build_activity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_world_model.h"
#include "sim/orders/manufacture_orders.h"
#include "sim/orders/object_orders.h"

namespace qor {
namespace {

// A building kind over the machine: its routines answer as the case sets them and note each call.
class BuildingKind : public AiStagedTask, public AiBuildSteps {
 public:
  // The row is kept by reference, so it has to outlive the task; the cases pass the static rows of
  // AiBuildActivity.
  BuildingKind(int32_t kind, const AiBuildStages& stages) : AiStagedTask(kind, 1, 10), stages_(stages) {}

  // Readiness is asked first, then a task in another activity spends the call on entering the
  // build activity; otherwise Step gets the task twice, once as the staged task whose stage and
  // activity it moves and once as the routines it calls.
  std::unique_ptr<OrderBase> NextOrder() override {
    if (StopUnlessReady()) return nullptr;
    if (GetActivity() != AiBuildActivity::kCode) return Leave(AiBuildActivity::kCode);
    return AiBuildActivity::Step(stages_, *this, *this);
  }

  int32_t ChooseSite() override { return Note("site", site_found); }
  int32_t ChooseBuilder() override { return Note("builder", builder_found); }
  // The noted answer is dropped here because the order itself is the answer: null means nothing
  // stood in the way, and the stage still moves on to the quota.
  std::unique_ptr<OrderBase> MakeRoomAtSite() override {
    Note("room", 0);
    return room ? std::make_unique<ScrapOrder>() : nullptr;
  }
  int32_t CheckQuota() override { return Note("quota", quota); }
  // The family goes into the note, so a case can check which family the row asks for and not only
  // that a scrap was tried.
  std::unique_ptr<OrderBase> ScrapAtPlannedSite(int32_t family) override {
    Note("scrap " + std::to_string(family), 0);
    return planned_scrap ? std::make_unique<ScrapOrder>() : nullptr;
  }
  // The arguments are stored before the answer is decided, so they can be read even when the case
  // withholds the order.
  std::unique_ptr<OrderBase> MakeDestinationOrder(int32_t builder_low, int32_t low, int32_t end) override {
    Note("destination", 0);
    destination_args = {builder_low, low, end};
    return destination ? std::make_unique<DestinationOrder>() : nullptr;
  }
  std::unique_ptr<OrderBase> MakeManufactureOrder(int32_t order_type, int32_t builder_low) override {
    Note("manufacture", 0);
    manufacture_args = {order_type, builder_low};
    return std::make_unique<ManufactureOrder210>();
  }
  void PlanNextSite() override { Note("plan", 0); }
  void MarkCurrentSite() override { Note("mark", 0); }

  // One call of the player's: priority cleared, the order asked for.
  int32_t Serve() {
    // Starting from 0 makes the priority read after the call belong to this call alone: 1 when an
    // order was counted, 0 when none was.
    SetPriority(0);
    // The order is destroyed at once, since only whether one came matters here; a case that needs
    // the order itself calls NextOrder directly.
    return NextOrder() != nullptr ? 1 : 0;
  }

  // By default a site and a builder are found and nothing has to make room, while the quota
  // answers 0, which ends the activity; a case that wants to go past the quota must set the stage
  // it answers.
  int32_t site_found = 1;
  int32_t builder_found = 1;
  bool room = false;
  int32_t quota = 0;
  bool planned_scrap = true;
  bool destination = true;
  std::vector<std::string> calls;
  std::vector<int32_t> destination_args;
  std::vector<int32_t> manufacture_args;

 private:
  // Hands the answer back unchanged so that an override can log and answer in one expression; the
  // order of the entries is the order in which Step called the routines.
  int32_t Note(const std::string& what, int32_t answer) {
    calls.push_back(what);
    return answer;
  }

  const AiBuildStages& stages_;
};

class AiBuildActivityTest : public ::testing::Test {
 protected:
  // A kind in the activity at the stage, ready, attached to the model.
  std::unique_ptr<BuildingKind> KindAt(const AiBuildStages& stages, int32_t stage, int32_t kind = 11) {
    // Setting the activity here lets the first Serve reach Step at the given stage; left out, that
    // call would go to the Leave branch of NextOrder instead.
    auto task = std::make_unique<BuildingKind>(kind, stages);
    task->AttachModel(&model_);
    task->Refresh();
    task->SetActivity(AiBuildActivity::kCode);
    task->SetStage(stage);
    return task;
  }

  // Tasks hold a pointer to this model. They are locals of the test body and so are gone before
  // the fixture destroys it, and tasks of one test share its focus.
  AiWorldModel model_;
};

TEST_F(AiBuildActivityTest, EveryBuildingKindHasItsRowAndNoOtherKindHasOne) {
  // The two lists together cover each kind from 0 to 14 once, so a row added or lost in that range
  // fails here.
  for (int32_t kind : {2, 3, 5, 6, 7, 10, 11}) EXPECT_NE(AiBuildActivity::StagesOf(kind), nullptr) << kind;
  for (int32_t kind : {0, 1, 4, 8, 9, 12, 13, 14}) EXPECT_EQ(AiBuildActivity::StagesOf(kind), nullptr) << kind;
  EXPECT_EQ(AiBuildActivity::StagesOf(11)->build_turn_bit, 0x02u);
  EXPECT_EQ(AiBuildActivity::StagesOf(5)->site_failed, 7);
}

TEST_F(AiBuildActivityTest, AStageOutsideTheRowRestartsAtTheEntryStage) {
  const AiBuildStages& fleet = AiBuildActivity::kTask11;
  // The values lie below, between and far above the row's stages, with a negative one, so a plain
  // upper bound check would not be enough to pass.
  for (int32_t stage : {0, 1, 6, 17, -3, 1000}) {
    auto task = KindAt(fleet, stage);
    EXPECT_EQ(task->Serve(), 0) << stage;
    EXPECT_EQ(task->GetStage(), fleet.entry) << stage;
    EXPECT_EQ(task->GetActivity(), AiBuildActivity::kCode) << stage;
    // The restart uses up the call but not the turn: the task is not done, no routine has run, and
    // the next call starts at the entry stage.
    EXPECT_EQ(task->IsDone(), 0) << stage;
    EXPECT_TRUE(task->calls.empty()) << stage;
  }
  // Kind 3 enters at its site choice.
  auto facility = KindAt(AiBuildActivity::kTask3, 7, 3);
  facility->Serve();
  EXPECT_EQ(facility->GetStage(), 1);
  facility->Serve();
  // Two calls left a single note, which shows that the first one only moved stage 7 to stage 1 and
  // the second ran the site choice.
  EXPECT_EQ(facility->calls, std::vector<std::string>{"site"});
  EXPECT_EQ(facility->GetStage(), AiBuildActivity::kTask3.build_turn);
}

TEST_F(AiBuildActivityTest, AFailedSiteChoiceLeavesForTheExitActivityUnlessTheKindGoesOn) {
  auto fleet = KindAt(AiBuildActivity::kTask11, AiBuildActivity::kTask11.choose_site);
  fleet->site_found = 0;
  EXPECT_EQ(fleet->Serve(), 0);
  // The exit activity belongs to the row: kind 11 leaves for 1016, kind 6 for 1007 and kind 2 for
  // 0 in the cases below.
  EXPECT_EQ(fleet->GetActivity(), 1016);
  EXPECT_EQ(fleet->GetStage(), 0);
  EXPECT_EQ(fleet->IsDone(), 1);
  EXPECT_EQ(fleet->GetPriority(), 0u);
  // Kind 5 goes to its allowance stage instead, keeping its turn.
  auto forces = KindAt(AiBuildActivity::kTask5, AiBuildActivity::kTask5.choose_site, 5);
  forces->site_found = 0;
  forces->Serve();
  // This is the site_failed stage of kind 5's row; such a stage replaces leaving, so the activity
  // stays and the turn is not given up.
  EXPECT_EQ(forces->GetStage(), 7);
  EXPECT_EQ(forces->GetActivity(), AiBuildActivity::kCode);
  EXPECT_EQ(forces->IsDone(), 0);
}

TEST_F(AiBuildActivityTest, RoomQuotaDestinationAndManufactureFollowEachOther) {
  const AiBuildStages& fleet = AiBuildActivity::kTask11;
  auto task = KindAt(fleet, fleet.make_room);
  // Nothing in the way: the turn goes on with the quota at the next call.
  EXPECT_EQ(task->Serve(), 0);
  EXPECT_EQ(task->GetStage(), fleet.quota);
  EXPECT_EQ(task->IsDone(), 0);
  // Affordable: the quota answers the destination stage (the profile's word), then the destination
  // order is counted and the manufacture order comes on the next turn.
  task->quota = fleet.destination;
  // The quota's answer is itself the next stage, so the call that checks the quota gives no order
  // and the destination order waits for the call after it.
  EXPECT_EQ(task->Serve(), 0);
  EXPECT_EQ(task->GetStage(), fleet.destination);
  EXPECT_EQ(task->Serve(), 1);
  EXPECT_EQ(task->destination_args, (std::vector<int32_t>{0xa0, 0x90, 0x98}));
  EXPECT_EQ(task->GetStage(), fleet.manufacture);
  EXPECT_EQ(task->IsDone(), 1);
  EXPECT_EQ(task->GetPriority(), 1u);
  // The destination order ended the turn, so the task has to be made ready again before NextOrder
  // will run another step; the stages before it kept the turn and needed no refresh.
  task->Refresh();
  EXPECT_EQ(task->Serve(), 1);
  // 528 is 0x210, the type of the manufacture order made here, and 0xa0 is the same builder range
  // start that the destination order was given.
  EXPECT_EQ(task->manufacture_args, (std::vector<int32_t>{528, 0xa0}));
  EXPECT_EQ(task->GetActivity(), 1016);
  EXPECT_EQ(task->GetStage(), 0);
  EXPECT_EQ(task->IsDone(), 1);
  EXPECT_EQ(task->GetPriority(), 1u);
  // Four calls gave four notes: a call runs one stage's routine and does not fall through into the
  // next stage.
  EXPECT_EQ(task->calls, (std::vector<std::string>{"room", "quota", "destination", "manufacture"}));
}

TEST_F(AiBuildActivityTest, EachQuotaAnswerAndEachMissingOrderHasItsWay) {
  const AiBuildStages& troops = AiBuildActivity::kTask6;
  struct Case {
    const char* what;
    int32_t stage;
    int32_t quota;
    bool room;
    bool planned_scrap;
    bool destination;
    int32_t order;
    int32_t next_stage;
    int32_t activity;
    int32_t done;
  };
  // Two outcomes stay in the activity. An overspent quota gives no order and keeps the turn (done
  // 0), while room made at the site gives an order and ends it (done 1) with the quota as the next
  // stage. The others leave for 1007 at stage 0.
  const Case cases[] = {
      {"a quota of 0 ends the turn without an order", troops.quota, 0, false, true, true, 0, 0, 1007, 1},
      {"overspent: the scrap at a planned site", troops.quota, troops.scrap_at_planned_site, false, true, true,
       0, troops.scrap_at_planned_site, AiBuildActivity::kCode, 0},
      {"a scrap at a planned site leaves, counted", troops.scrap_at_planned_site, 0, false, true, true, 1, 0,
       1007, 1},
      {"no facility to scrap: leave without an order", troops.scrap_at_planned_site, 0, false, false, true, 0, 0,
       1007, 1},
      {"room made at the site is counted", troops.make_room, 0, true, true, true, 1, troops.quota,
       AiBuildActivity::kCode, 1},
      {"no destination order: leave", troops.destination, 0, false, true, false, 0, 0, 1007, 1},
  };
  for (const Case& c : cases) {
    auto task = KindAt(troops, c.stage, 6);
    task->quota = c.quota;
    task->room = c.room;
    task->planned_scrap = c.planned_scrap;
    task->destination = c.destination;
    EXPECT_EQ(task->Serve(), c.order) << c.what;
    EXPECT_EQ(task->GetStage(), c.next_stage) << c.what;
    EXPECT_EQ(task->GetActivity(), c.activity) << c.what;
    EXPECT_EQ(task->IsDone(), c.done) << c.what;
    // The expected order count doubles as the expected priority: a given order raises it from 0 to
    // 1, and a call without one leaves it at 0.
    EXPECT_EQ(task->GetPriority(), uint32_t(c.order)) << c.what;
  }
  auto scrap = KindAt(troops, troops.scrap_at_planned_site, 6);
  scrap->Serve();
  EXPECT_EQ(scrap->calls, std::vector<std::string>{"scrap 1"});
}

TEST_F(AiBuildActivityTest, PlanningPlansAndMarksThenLeaves) {
  const AiBuildStages& yards = AiBuildActivity::kTask2;
  auto task = KindAt(yards, yards.planning, 2);
  EXPECT_EQ(task->Serve(), 0);
  // Both routines run within one call, planning before marking, and the task then leaves without
  // an order.
  EXPECT_EQ(task->calls, (std::vector<std::string>{"plan", "mark"}));
  EXPECT_EQ(task->GetActivity(), 0);
  EXPECT_EQ(task->IsDone(), 1);
}

TEST_F(AiBuildActivityTest, AKindOffTheFocusGoesToPlanningAndItsBitStaysClearedUntilAskedAgain) {
  const AiBuildStages& fleet = AiBuildActivity::kTask11;
  ASSERT_NE(model_.GetCurrentFocus(), int32_t(fleet.build_turn_bit));
  // Pending becomes 0x02 | 0x10 = 0x12. The failed build turn must clear only this kind's bit,
  // leaving 0x10, and must not rotate the current focus.
  model_.AddPendingFocus(int32_t(fleet.build_turn_bit) | 0x10);
  auto task = KindAt(fleet, fleet.build_turn);
  const int32_t focus = model_.GetCurrentFocus();
  EXPECT_EQ(task->Serve(), 0);
  EXPECT_EQ(task->GetStage(), fleet.planning);
  EXPECT_TRUE(task->calls.empty()) << "no builder is chosen off the focus";
  EXPECT_EQ(model_.GetPendingFocus(), 0x10);
  EXPECT_EQ(model_.GetCurrentFocus(), focus);
  // The planning stage kept the turn, so this second call runs it and only then leaves for the
  // exit activity.
  task->Serve();
  EXPECT_EQ(task->IsDone(), 1);
  EXPECT_EQ(task->GetActivity(), 1016);
}

TEST_F(AiBuildActivityTest, TwoKindsNeverBothPassTheBuildTurnInOneFocusTurn) {
  const AiBuildStages& carrier_row = AiBuildActivity::kTask10;
  const AiBuildStages& squadron_row = AiBuildActivity::kTask7;
  // The focus is kind 10's.
  model_.AddPendingFocus(0x10);
  model_.RotateFocus();
  ASSERT_EQ(model_.GetCurrentFocus(), 0x10);
  auto at_turn = [&](const AiBuildStages& row, int32_t kind) { return KindAt(row, row.build_turn, kind); };
  auto squadrons = at_turn(squadron_row, 7);
  squadrons->Serve();
  EXPECT_EQ(squadrons->GetStage(), squadron_row.planning);
  // Without a builder the focus is not taken.
  auto carriers = at_turn(carrier_row, 10);
  carriers->builder_found = 0;
  carriers->Serve();
  EXPECT_EQ(carriers->GetStage(), carrier_row.planning);
  // Because the focus stays at 0x10 after a missing builder, the next carrier task can still pass
  // in the same focus turn.
  EXPECT_EQ(model_.GetCurrentFocus(), 0x10);
  // The first that passes moves the focus on, so a second at its build turn in the same focus turn does
  // not pass, whichever kind it is.
  carriers = at_turn(carrier_row, 10);
  carriers->Serve();
  EXPECT_EQ(carriers->GetStage(), carrier_row.make_room);
  EXPECT_EQ(carriers->calls, std::vector<std::string>{"builder"});
  EXPECT_NE(model_.GetCurrentFocus(), 0x10);
  EXPECT_NE(model_.GetCurrentFocus(), 0x08);
  // It has the same kind and bit as the task that just passed, so only the moved focus can turn it
  // away.
  auto second_carriers = at_turn(carrier_row, 10);
  second_carriers->Serve();
  EXPECT_EQ(second_carriers->GetStage(), carrier_row.planning);
  squadrons = at_turn(squadron_row, 7);
  squadrons->Serve();
  EXPECT_EQ(squadrons->GetStage(), squadron_row.planning);
}

TEST_F(AiBuildActivityTest, ARefusedOrderEndsTheActivityAndTheKindChoosesAgain) {
  const AiBuildStages& fleet = AiBuildActivity::kTask11;
  auto task = KindAt(fleet, fleet.destination);
  // NextOrder is called directly because the order has to be handed back in the refusal, which
  // takes over its ownership.
  std::unique_ptr<OrderBase> order = task->NextOrder();
  ASSERT_NE(order, nullptr);
  int32_t code = 0;
  task->OnOrderRefused(&code, std::move(order));
  // A refusal goes to activity 0, not to the row's exit activity 1016, and leaves no counted order
  // in the priority.
  EXPECT_EQ(task->GetActivity(), 0);
  EXPECT_EQ(task->GetStage(), 0);
  EXPECT_EQ(task->GetPriority(), 0u);
  EXPECT_EQ(task->IsDone(), 1);
}

}  // namespace
}  // namespace qor
