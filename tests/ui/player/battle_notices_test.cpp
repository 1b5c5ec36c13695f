// The battle question and result, the order confirmation and the bombardment report over a real galaxy:
// their texts by who holds the system and who won, the forces and losses they list, what they hand back
// when deleted, and the orders they describe.
#include "ui/player/battle_notices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/check_result.h"
#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_session.h"
#include "sim/message_base.h"
#include "sim/message_factory.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "sim/player_controller.h"
#include "support/notice_fixture.h"
#include "ui/player/notice_map.h"
#include "ui/toolkit/startup_asset_store.h"
#include "world/fight_squad.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor::player {
namespace {

using test::GroupBuilder;
using test::TemplateText;

// Gives each test two named systems held by side 1, the Alliance in the texts; side 2 is the
// Empire. Tests change the master objects, copy the change into the sides' views and then build
// notices, which take their texts from the views.
class BattleNoticesTest : public test::NoticeGame {
 protected:
  void SetUp() override {
    NoticeGame::SetUp();
    // A failed ASSERT in the base SetUp only leaves that function. Without this check the lines
    // below would use a galaxy that may not exist.
    if (HasFatalFailure()) return;
    system_ = galaxy_->SystemAt(2, 1);
    other_ = galaxy_->SystemAt(2, 2);
    ASSERT_EQ(galaxy_->SetControl(system_, 1), 1);
    ASSERT_EQ(galaxy_->SetControl(other_, 1), 1);
    Name(system_, "Kell");
    Name(other_, "Orbis");
  }

  // Both views see the master's change.
  static void Shown(GameObj* object) { test::AiGalaxyBuilder::Show(object); }
  // Writes the three battle fields on the master system and then refreshes the views, because a
  // notice built before the refresh would still read the old values. The last check proves that
  // side 1's view has caught up.
  void SetBattleFields(int32_t ready, int32_t won, int32_t withdrew) {
    const NotifyContext ctx;
    system_->SetControlKindBattleReady(ready, ctx);
    system_->SetControlKindBattleWon(won, ctx);
    system_->SetControlKindBattleWithdrew(withdrew, ctx);
    Shown(system_);
    ASSERT_EQ(SystemViewOf(1, system_->GetKey())->GetControlKindBattleReady(), ready);
  }
  // Sets one state flag and confirms that side 1's view shows it. The set call must report 1, so a
  // helper call that changes nothing fails here and not later in a notice.
  static void SetState(GameObj* object, uint32_t mask) {
    ASSERT_EQ(object->SetStateFlag(mask, 1, NotifyContext()), 1);
    Shown(object);
    ASSERT_TRUE(HasState(ViewOf(1, object->GetKey()), mask));
  }

  System* system_ = nullptr;
  System* other_ = nullptr;
};

// The ready side is named first in all five cases. Who holds the system picks the template: with
// the system under control 1, ready side 2 gives 28705 and ready side 1 gives 28706, while control
// 3 belongs to neither side.
TEST_F(BattleNoticesTest, TheQuestionsTextFollowsWhoHoldsTheSystemAndWhoIsReady) {
  struct Case {
    int32_t control;
    int32_t ready;
    int32_t text;
    std::vector<std::string> objects;
  };
  const Case cases[] = {
      {1, 2, 28705, {"Empire", "Kell", "Alliance"}}, {1, 1, 28706, {"Alliance", "Kell", "Empire"}},
      {2, 1, 28707, {"Alliance", "Kell", "Empire"}}, {2, 2, 28708, {"Empire", "Alliance", "Kell"}},
      {3, 1, 28709, {"Alliance", "Empire", "Kell"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(galaxy_->SetControl(system_, c.control), 1);
    SetBattleFields(c.ready, 0, 0);
    // A new question is built for each case, because its texts are settled when it is constructed.
    const Notice2 question(system_->GetKey(), 1);
    EXPECT_EQ(question.Title(), TemplateText(28704, {"Kell"})) << c.text;
    EXPECT_EQ(question.Text(), TemplateText(c.text, c.objects)) << c.text;
    EXPECT_EQ(question.GetReadySide(), c.ready);
    EXPECT_EQ(question.GetReadyWord(), 1);
    EXPECT_EQ(question.SubjectKind(), 2);
  }
  // Without the system's view: no texts, no forces, still ready.
  const Notice2 lost(ObjectKey::Make(0x90, 0xFFF), 1);
  EXPECT_EQ(lost.Title(), "");
  EXPECT_TRUE(lost.Side1Forces().Empty());
  EXPECT_EQ(lost.GetReadyWord(), 1);
}

// Puts forces at three depths, a fleet, a ship in it and a squadron aboard the ship, plus a
// squadron directly at the system. All of them must land in the set of their own side.
TEST_F(BattleNoticesTest, TheQuestionListsTheForcesOfEachSideAndLeavesOutTheRest) {
  Fleet* ours = galaxy_->AddFleet(system_, 1, 1);
  Fleet* theirs = galaxy_->AddFleet(system_, 2, 1);
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(theirs, nullptr);
  GameObj* our_ship = FirstUsableChild(ours, type_range::kShipsAndStations);
  GameObj* their_ship = FirstUsableChild(theirs, type_range::kShipsAndStations);
  ASSERT_NE(our_ship, nullptr);
  // The squadron goes into the ship, so finding it later proves that the search goes below the
  // fleet level.
  GameObj* aboard = galaxy_->AddSquadron(our_ship, 1);
  GameObj* at_system = galaxy_->AddSquadron(system_, 2);
  ASSERT_NE(aboard, nullptr);
  ASSERT_NE(at_system, nullptr);
  // The forces are collected at construction, so everything has to be in place before this line.
  const Notice2 question(system_->GetKey(), 1);
  std::vector<ObjectKey> side1;
  std::vector<ObjectKey> side2;
  for (const auto& [key, node] : question.Side1Forces().GetItems()) side1.push_back(key);
  for (const auto& [key, node] : question.Side2Forces().GetItems()) side2.push_back(key);
  for (ObjectKey key : {ours->GetKey(), our_ship->GetKey(), aboard->GetKey()}) {
    EXPECT_NE(std::find(side1.begin(), side1.end(), key), side1.end());
  }
  for (ObjectKey key : {theirs->GetKey(), their_ship->GetKey(), at_system->GetKey()}) {
    EXPECT_NE(std::find(side2.begin(), side2.end(), key), side2.end());
  }
  // Every listed object is of its set's side; the system's own regiments are not forces.
  for (ObjectKey key : side1) EXPECT_EQ(ControlSide(ViewOf(1, key)), 1);
  for (ObjectKey key : side2) EXPECT_EQ(ControlSide(ViewOf(1, key)), 2);
  // Regiments carried by a ship may be listed. Only those whose parent is the system itself must
  // stay out.
  for (ObjectKey key : side1) EXPECT_FALSE(type_range::kRegiments.Contains(key) && ViewOf(1, key)->GetParent() == ViewOf(1, system_->GetKey()));
  // The stream keeps the sets and the texts.
  io::MemoryWriter writer(1u << 20);
  ASSERT_EQ(question.Save(writer), 1);
  Notice2 loaded;
  io::MemoryReader reader(writer.GetBytes());
  ASSERT_EQ(loaded.Load(reader), 1);
  // Being at the end shows that Load read exactly as much as Save wrote. A field missing on one
  // side would leave bytes over or run short.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.Side1Forces().Size(), question.Side1Forces().Size());
  EXPECT_EQ(loaded.Side2Forces().Size(), question.Side2Forces().Size());
  EXPECT_EQ(loaded.Text(), question.Text());
}

// A loss is found by comparison: the question records the forces before the battle, the ship is
// destroyed afterwards, and the result reports what changed since.
TEST_F(BattleNoticesTest, AWonBattleNamesTheLoserAndCountsTheLosses) {
  Fleet* ours = galaxy_->AddFleet(system_, 1, 1);
  Fleet* theirs = galaxy_->AddFleet(system_, 2, 1);
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(theirs, nullptr);
  GameObj* their_ship = FirstUsableChild(theirs, type_range::kShipsAndStations);
  // Side 2 was ready, side 1 won and nobody withdrew.
  SetBattleFields(2, 1, 0);
  // Must come before the ship is marked destroyed, because the result works from the forces listed
  // here.
  const Notice2 question(system_->GetKey(), 1);
  SetState(their_ship, GameObjStateFlags::Destroyed);
  const Notice1 result(GroupBuilder().Value(0x14d, system_->GetKey(), 1).Close(), 1, question);
  EXPECT_EQ(result.GetWinner(), 1);
  EXPECT_EQ(result.GetWithdrawer(), 0);
  EXPECT_EQ(result.Title(), TemplateText(28673, {"Kell"}));
  // The headline names the viewer's own side: 28674 when it won, and 28675 when it lost.
  EXPECT_EQ(result.Headline(), TemplateText(28674, {"Alliance"}));
  // The body is two templates joined. The second, 28683, names the loser, here the Empire.
  EXPECT_EQ(result.Text(), TemplateText(28677, {"Kell", "Empire"}) + TemplateText(28683, {"Empire"}));
  EXPECT_EQ(result.Summary(), TemplateText(28690, {"Alliance", "Kell"}));
  EXPECT_EQ(result.Closing(), TemplateText(28691));
  EXPECT_EQ(result.GetReadyWord(), 1);
  EXPECT_EQ(result.GetFirstOwnFleetKey(), ours->GetKey());
  // Only the ship counts as lost; its fleet carries no destroyed flag and is left out.
  ASSERT_EQ(result.Side2Losses().Size(), 1u);
  EXPECT_NE(result.Side2Losses().Find(their_ship->GetKey()), nullptr);
  EXPECT_TRUE(result.Side1Losses().Empty());
}

// One lost battle told three ways. The winner stays side 2 while the ready side and the viewer
// change, and the first body template changes with them: 28680, 28693 and 28678. The part that
// names the loser stays the same.
TEST_F(BattleNoticesTest, ALostBattleNamesTheWinnerInTheBody) {
  galaxy_->AddFleet(system_, 1, 1);
  galaxy_->AddFleet(system_, 2, 1);
  SetBattleFields(2, 2, 0);
  const Notice2 question(system_->GetKey(), 1);
  const Notice1 result(GroupBuilder().Value(0x14d, system_->GetKey(), 1).Close(), 1, question);
  EXPECT_EQ(result.Headline(), TemplateText(28675, {"Alliance"}));
  EXPECT_EQ(result.Text(), TemplateText(28680, {"Kell", "Empire"}) + TemplateText(28683, {"Alliance"}));
  EXPECT_EQ(result.Summary(), TemplateText(28688, {"Alliance", "Kell"}));
  EXPECT_EQ(result.Closing(), TemplateText(28692));
  // Lost where the ready side holds the system.
  SetBattleFields(1, 2, 0);
  const Notice2 ready_question(system_->GetKey(), 1);
  const Notice1 ready_result(GroupBuilder().Value(0x14d, system_->GetKey(), 1).Close(), 1, ready_question);
  EXPECT_EQ(ready_result.Text(), TemplateText(28693, {"Kell", "Empire"}) + TemplateText(28683, {"Alliance"}));
  // Makes side 2 the ready side again, so the next result differs from the first only in who is
  // looking.
  SetBattleFields(2, 2, 0);
  // Seen by the winner, whose ready side is not the holder: 28681 names the winner.
  const Notice2 their_question(system_->GetKey(), 2);
  const Notice1 their_result(GroupBuilder().Value(0x14d, system_->GetKey(), 1).Close(), 2, their_question);
  EXPECT_EQ(their_result.Headline(), TemplateText(28674, {"Empire"}));
  EXPECT_EQ(their_result.Text(), TemplateText(28678, {"Kell", "Empire"}) + TemplateText(28683, {"Alliance"}));
  // The stream keeps the texts and the sets.
  io::MemoryWriter writer(1u << 20);
  // This is the first result. The battle fields have been rewritten twice since it was built, and
  // its saved texts still match, because it keeps them and does not work them out again.
  ASSERT_EQ(result.Save(writer), 1);
  Notice1 loaded;
  io::MemoryReader reader(writer.GetBytes());
  ASSERT_EQ(loaded.Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.GetWinner(), 2);
  EXPECT_EQ(loaded.Text(), result.Text());
  EXPECT_EQ(loaded.Closing(), result.Closing());
}

// No one won and side 1 withdrew. The retreat place is taken from where a withdrawn squadron is,
// and the later texts need that place to be a system.
TEST_F(BattleNoticesTest, AWithdrawalToAPlaceThatIsNoSystemStopsAfterTheBodysFirstTemplate) {
  Fleet* ours = galaxy_->AddFleet(system_, 1, 1);
  ASSERT_NE(ours, nullptr);
  GameObj* ship = FirstUsableChild(ours, type_range::kShipsAndStations);
  GameObj* squadron = galaxy_->AddSquadron(ship, 1);
  ASSERT_NE(squadron, nullptr);
  galaxy_->AddFleet(system_, 2, 1);
  // Ready side 2, no winner, withdrawing side 1.
  SetBattleFields(2, 0, 1);
  const Notice2 question(system_->GetKey(), 1);
  // The squadron withdrew aboard its ship: the retreat place is the ship, which no system view answers.
  SetState(squadron, GameObjStateFlags::EnrouteActive);
  const Notice1 result(GroupBuilder().Value(0x14d, system_->GetKey(), 1).Close(), 1, question);
  EXPECT_EQ(result.GetRetreatSystemKey(), ship->GetKey());
  EXPECT_NE(result.WithdrawnSquadrons().Find(squadron->GetKey()), nullptr);
  EXPECT_EQ(result.Title(), TemplateText(28673, {"Kell"}));
  EXPECT_EQ(result.Headline(), TemplateText(28676, {"Kell"}));
  // The withdrawing side comes first. No second template follows, unlike in a won or lost battle,
  // and the summary and closing stay empty as well.
  EXPECT_EQ(result.Text(), TemplateText(28686, {"Alliance", "Empire"}));
  EXPECT_EQ(result.Summary(), "");
  EXPECT_EQ(result.Closing(), "");
}

// Compares two ways for a notice to leave the map: Clear just drops it, while DeleteInPlay makes
// it release the destroyed objects it lists.
TEST_F(BattleNoticesTest, DeletingAResultInPlaySendsOneReadyForDeleteOrderPerLossSideOnesFirst) {
  Fleet* ours = galaxy_->AddFleet(system_, 1, 1);
  Fleet* theirs = galaxy_->AddFleet(system_, 2, 1);
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(theirs, nullptr);
  GameObj* our_ship = FirstUsableChild(ours, type_range::kShipsAndStations);
  GameObj* their_ship = FirstUsableChild(theirs, type_range::kShipsAndStations);
  SetBattleFields(2, 1, 0);
  const Notice2 question(system_->GetKey(), 1);
  // The enemy ship is destroyed first on purpose. The orders still come out with side 1's loss in
  // front, so their order follows the sides and not the time of loss.
  SetState(their_ship, GameObjStateFlags::Destroyed);
  SetState(our_ship, GameObjStateFlags::Destroyed);
  // Through the game's own services: the session's controller of the side sends the orders.
  services_->ready_for_delete = nullptr;
  PlayerController* controller = galaxy_->game().driver().GetSession()->GetController(1);
  ASSERT_NE(controller, nullptr);
  // The controller may already hold messages, so the test counts from here and looks only at those
  // added later.
  const std::size_t before = controller->Messages().Size();
  NoticeMap map;
  const uint32_t id = map.Insert(new Notice1(GroupBuilder().Value(0x14d, system_->GetKey(), 1).Close(), 1, question));
  ASSERT_NE(id, 0u);
  map.Clear();
  EXPECT_EQ(controller->Messages().Size(), before) << "a cleared map hands nothing back";
  // Clear deleted the first notice, so an identical one is needed for the second half.
  map.Insert(new Notice1(GroupBuilder().Value(0x14d, system_->GetKey(), 1).Close(), 1, question));
  ASSERT_EQ(map.DeleteInPlay(map.GetItems().begin()->first), 1);
  const std::vector<uint32_t> ids = controller->Messages().Ids();
  // Two losses give two orders. They are not gathered into one order with two objects, as the size
  // check in the loop confirms.
  ASSERT_EQ(ids.size(), before + 2);
  std::vector<ObjectKey> released;
  for (std::size_t i = before; i < ids.size(); ++i) {
    const auto* order = dynamic_cast<const OrderBase*>(controller->Messages().Find(ids[i]));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->TypeId(), 517);
    EXPECT_EQ(order->GetSide(), 1);
    ASSERT_EQ(order->Objects().Size(), 1u);
    released.push_back(order->Objects().GetItems().begin()->first);
  }
  EXPECT_EQ(released, (std::vector<ObjectKey>{our_ship->GetKey(), their_ship->GetKey()}));
}

// Goes through the order types one by one. The type decides the heading, the picture and sound,
// and how the objects are listed: expanded, filtered to existing ones, one line each, or not at
// all.
TEST_F(BattleNoticesTest, AnOrderConfirmationDescribesItsOrderByType) {
  Fleet* fleet = galaxy_->AddFleet(system_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  Name(fleet, "Vanguard");
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(512);
  auto* scrap = dynamic_cast<OrderBase*>(message.get());
  ASSERT_NE(scrap, nullptr);
  scrap->SetSide(1);
  scrap->Objects().InsertValue(fleet->GetKey(), 0);
  ObjectKeySet expanded;
  CheckResult result;
  // The expected text is built from the order's own expansion, so the test holds whatever objects
  // a fleet expands to. The lines follow the key order of that set.
  scrap->ExpandObjects(&expanded, &result);
  ASSERT_FALSE(expanded.Empty());
  std::string listed = TemplateText(28752);
  for (const auto& [key, node] : expanded.GetItems()) listed += TemplateText(28756, {ViewOf(1, key)->GetName()});
  // The notice keeps a plain pointer to the order. Each order in this test is declared before its
  // notice and therefore outlives it.
  const Notice8 confirm(1, scrap);
  EXPECT_EQ(confirm.Text(), listed);
  EXPECT_EQ(confirm.Title(), "");
  EXPECT_EQ(confirm.GetMedia().sound, 1121);
  EXPECT_EQ(confirm.GetMedia().main_picture, 1032);
  EXPECT_EQ(confirm.GetOrder(), scrap);
  EXPECT_EQ(confirm.SubjectKind(), 5);
  // The viewer's side picks the picture: 1032 for side 1 and 1033 for side 2.
  EXPECT_EQ(Notice8(2, scrap).GetMedia().main_picture, 1033);
  // A disband (578) lists the existing objects of its set; a production order (531) each manager.
  std::unique_ptr<MessageBase> disband = CreatePlayerMessage(578);
  ASSERT_NE(disband, nullptr);
  auto* disband_order = static_cast<OrderBase*>(disband.get());
  disband_order->Objects().InsertValue(fleet->GetKey(), 0);
  // No object has this key. The disband text passes over it, so only the Vanguard line follows the
  // heading.
  disband_order->Objects().InsertValue(ObjectKey::Make(0x08, 0xFFFF), 0);
  const Notice8 disbanding(1, disband_order);
  EXPECT_EQ(disbanding.Text(), TemplateText(28753) + TemplateText(28756, {"Vanguard"}));
  EXPECT_EQ(disbanding.GetMedia().main_picture, 1034);
  GameObj* manager = FirstUsableChild(system_, type_range::kManuMgrs);
  ASSERT_NE(manager, nullptr);
  std::string manager_name;
  ViewOf(1, manager->GetKey())->FormatName(manager_name, 1, '~');
  std::unique_ptr<MessageBase> build = CreatePlayerMessage(531);
  ASSERT_NE(build, nullptr);
  auto* build_order = static_cast<OrderBase*>(build.get());
  build_order->Objects().InsertValue(manager->GetKey(), 0);
  // Here the key without an object is not passed over: it adds a 28757 line with no name filled
  // in, which is why the expected text ends with a bare template.
  build_order->Objects().InsertValue(ObjectKey::Make(0xA0, 0xFFFF), 0);
  const Notice8 building(2, build_order);
  EXPECT_EQ(building.Text(), TemplateText(28755) + TemplateText(28757, {manager_name}) + TemplateText(28757));
  EXPECT_EQ(building.GetMedia().main_picture, 1039);
  EXPECT_EQ(building.GetMedia().sound, 1125);
  // A mission's repeat (type 592) names only itself.
  std::unique_ptr<MessageBase> repeat = CreatePlayerMessage(592);
  ASSERT_NE(repeat, nullptr);
  // This order has no objects, and its text is the heading alone.
  const Notice8 again(2, static_cast<OrderBase*>(repeat.get()));
  EXPECT_EQ(again.Text(), TemplateText(28754));
  EXPECT_EQ(again.GetMedia().main_picture, 1037);
  EXPECT_EQ(again.GetMedia().sound, 1124);
  // A type outside the table: nothing to show.
  std::unique_ptr<MessageBase> other = CreatePlayerMessage(517);
  ASSERT_NE(other, nullptr);
  const Notice8 plain(1, static_cast<OrderBase*>(other.get()));
  EXPECT_EQ(plain.Text(), "");
  EXPECT_EQ(plain.GetMedia().main_picture, 0);
  EXPECT_EQ(plain.GetMedia().sound, 0);
  // The notice never deletes its order: it is still ours (the sanitizer sees a double delete otherwise).
  scrap->Objects().Clear();
}

// The blockade decides which text a move gets: the list with days while it stands, and another
// heading with another picture once it is lifted.
TEST_F(BattleNoticesTest, AMoveOutOfABlockadedSystemListsTheDaysOfEachObject) {
  GameObj* regiment = galaxy_->AddRegiment(system_, 1);
  ASSERT_NE(regiment, nullptr);
  Name(regiment, "Guard");
  // The blockade must be set before the arrivals are estimated and before the notice is built, as
  // both are to describe the blockaded system.
  ASSERT_EQ(galaxy_->SetBlockade(system_, 1), 1);
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(513);
  auto* move = dynamic_cast<MoveOrderBase*>(message.get());
  ASSERT_NE(move, nullptr);
  move->SetSide(1);
  move->Objects().InsertValue(regiment->GetKey(), 0);
  move->SetTarget(other_->GetKey());
  ObjectKeyValueSet arrivals;
  CheckResult result;
  // The days come from the same order that the notice describes, so the test checks how they are
  // shown and fixes no travel time of its own.
  move->EstimateArrivals(&result, &arrivals);
  ASSERT_EQ(arrivals.Size(), 1u);
  const int32_t days = static_cast<const ObjectKeyValueNode&>(*arrivals.GetItems().begin()->second).GetValue();
  const Notice8 confirm(1, move);
  EXPECT_EQ(confirm.GetMedia().main_picture, 1031);
  EXPECT_EQ(confirm.GetMedia().sound, 0);
  // A heading, then a line for each object with its name, the separator from the startup texts and
  // the days.
  EXPECT_EQ(confirm.Text(), TemplateText(28758) + "\nGuard" +
                                std::string(ui::StartupText(ui::StartupAssetId::kTransitDaysSeparator)) +
                                std::to_string(days));
  ASSERT_EQ(galaxy_->SetBlockade(system_, 0), 1);
  const Notice8 open(2, move);
  EXPECT_EQ(open.GetMedia().main_picture, 1019);
  // Searching backwards from position 0 can match only at the start, so this checks the heading
  // and leaves the rest of the text open.
  EXPECT_EQ(open.Text().rfind(TemplateText(28759), 0), 0u);
}

// The report is built from an event group and then sorts what is at the system by side: the
// defender's regiment is remaining, and the attacker's landed one is listed apart.
TEST_F(BattleNoticesTest, AnAssaultListsTheDefendersRegimentsApartAndNamesBothSides) {
  Fleet* attacker = galaxy_->AddFleet(system_, 2, 1);
  ASSERT_NE(attacker, nullptr);
  GameObj* defender = galaxy_->AddRegiment(system_, 1);
  GameObj* landed = galaxy_->AddRegiment(system_, 2);
  ASSERT_NE(defender, nullptr);
  ASSERT_NE(landed, nullptr);
  const ObjectKey kell = system_->GetKey();
  GroupBuilder group;
  // The two 0x150 entries frame the group, the first with value 1 and the last with 0. The entry
  // between them names the attacking fleet, from which the report gets its attacking side.
  group.Value(0x150, kell, 1, 1).Value(0x183, attacker->GetKey(), 1).Value(0x150, kell, 0, 1).Close();
  const Notice15 report(group, 1);
  EXPECT_EQ(report.IsValid(), 1);
  EXPECT_EQ(report.GetAssaultFlag(), 1);
  EXPECT_EQ(report.GetSideValue(), 1);
  EXPECT_EQ(report.GetAttackingSide(), 2);
  EXPECT_NE(report.Remaining().Find(defender->GetKey()), nullptr);
  EXPECT_NE(report.ListedTroopsAndShips().Find(landed->GetKey()), nullptr);
  EXPECT_EQ(report.Remaining().Find(landed->GetKey()), nullptr);
  EXPECT_EQ(report.Title(), TemplateText(28816, {"Kell"}));
  // The names go attacker, defender, system. The order stays the same below, after the system has
  // changed hands.
  EXPECT_EQ(report.Text(), TemplateText(28818, {"Empire", "Alliance", "Kell"}));
  EXPECT_EQ(report.GetMedia().main_picture, 11161);
  // Only the defending side gets an advisor event; the same group seen by the attacker gives 0.
  EXPECT_EQ(report.GetAdvisorEvent(), 47);
  EXPECT_TRUE(report.CapturedOfSideValue().Empty());
  // Once the attacker holds the system the text says so.
  ASSERT_EQ(galaxy_->SetControl(system_, 2), 1);
  const Notice15 taken(group, 2);
  EXPECT_EQ(taken.Text(), TemplateText(28817, {"Empire", "Alliance", "Kell"}));
  EXPECT_EQ(taken.GetAdvisorEvent(), 0);
  // The save keeps the flags and the four saved sets.
  io::MemoryWriter writer(1u << 20);
  ASSERT_EQ(report.Save(writer), 1);
  Notice15 loaded;
  io::MemoryReader reader(writer.GetBytes());
  ASSERT_EQ(loaded.Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.GetAssaultFlag(), 1);
  EXPECT_EQ(loaded.GetSideValue(), 1);
  EXPECT_EQ(loaded.GetAttackingSide(), 2);
  EXPECT_EQ(loaded.Remaining().Size(), report.Remaining().Size());
  EXPECT_EQ(loaded.ListedTroopsAndShips().Size(), report.ListedTroopsAndShips().Size());
}

// The texts are the same in all three cases. Only the picture changes, and the place given with
// the loss decides it: 11163 for the system, 11164 for a fleet and 11162 when there is no loss.
TEST_F(BattleNoticesTest, ABombardmentReportsWhereItsLossesLay) {
  Fleet* attacker = galaxy_->AddFleet(system_, 2, 1);
  ASSERT_NE(attacker, nullptr);
  const ObjectKey kell = system_->GetKey();
  GameObj* regiment = galaxy_->AddRegiment(system_, 1);
  ASSERT_NE(regiment, nullptr);
  struct Case {
    const char* name;
    ObjectKey lost;
    ObjectKey place;
    int32_t picture;
  };
  // The object lost aboard the fleet need not exist, as the report only looks at its place. The
  // empty keys of the last case are not valid, so no loss entry is added for it.
  const Case cases[] = {
      {"lost at the system", regiment->GetKey(), kell, 11163},
      {"lost aboard a fleet", ObjectKey::Make(0x14, 0xFFFF), attacker->GetKey(), 11164},
      {"nothing lost", ObjectKey(), ObjectKey(), 11162},
  };
  for (const Case& c : cases) {
    GroupBuilder group;
    // Built like the assault group, but with 0x14f as the frame and 0x182 for the attacking fleet.
    group.Value(0x14f, kell, 1, 1).Value(0x182, attacker->GetKey(), 1);
    if (c.lost.IsValid()) group.Keys(0x302, c.lost, c.place);
    group.Value(0x14f, kell, 0, 1).Close();
    const Notice15 report(group, 1);
    EXPECT_EQ(report.IsValid(), 1) << c.name;
    EXPECT_EQ(report.GetMedia().main_picture, c.picture) << c.name;
    EXPECT_EQ(report.Title(), TemplateText(28824, {"Kell"})) << c.name;
    EXPECT_EQ(report.Text(), TemplateText(28825, {"Empire", "Alliance", "Kell"})) << c.name;
    EXPECT_EQ(report.GetAttackingSide(), 2);
    EXPECT_EQ(report.GetAdvisorEvent(), 46) << c.name;
    EXPECT_EQ(report.SubjectKind(), 3);
    // The first case names this regiment as lost, but nothing has removed it from the galaxy, so
    // it is still found among the remaining in all three.
    EXPECT_NE(report.Remaining().Find(regiment->GetKey()), nullptr);
    // The same group seen from the other side: the subject kind is 7 where the defender has 3, and
    // there is no advisor event.
    const Notice15 seen_by_attacker(group, 2);
    EXPECT_EQ(seen_by_attacker.SubjectKind(), 7) << c.name;
    EXPECT_EQ(seen_by_attacker.GetAdvisorEvent(), 0) << c.name;
  }
  // By now six reports have been built and destroyed, two in each case, and none of them released
  // an object.
  EXPECT_TRUE(released_.empty()) << "a report takes the destroyed objects it lists";
}

}  // namespace
}  // namespace qor::player
