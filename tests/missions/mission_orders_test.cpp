// Mission orders and their commands against the mission manager: the checks of the team, the kind and the
// target, the kind lists, the team's travel days, the command's saved form and its execution, and the
// mission activity order.
#include "missions/mission_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/refusal_reasons.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/rule_param_ids.h"
#include "data/rules/rules_mgr.h"
#include "missions/mission_mgr.h"
#include "missions/travel_missions.h"
#include "sim/event_queue.h"
#include "sim/message_factory.h"
#include "sim/orders/mission_order.h"
#include "sim/orders/object_orders.h"
#include "support/event_pump.h"
#include "support/factory_table_scope.h"
#include "support/plain_mission.h"
#include "support/rules_world.h"
#include "support/saved_form.h"
#include "support/synthetic_forces.h"
#include "world/character.h"
#include "world/system.h"

namespace qor {
namespace {

namespace forces = test::forces;
using test::PlainMission;

// The travel factors of a team without Doskel (or with special forces), and of one Doskel leads alone.
constexpr int32_t kTeamFactor = 100;
// It differs from kTeamFactor so that the days of a trip show which of the two factors was used;
// the pace test asserts that difference before it relies on it.
constexpr int32_t kDoskelFactor = 50;

// Make puts the family code in the top byte and the serial below it, so Make(0x38, 801) is
// 0x38000321. The task kind and the hidden kind share PlainMission's code and differ in their
// serial alone.
constexpr TypeKey kTravelKind = TypeKey::Make(Mission41::kTypeCode, 1);
constexpr TypeKey kTaskKind = TypeKey::Make(PlainMission::kTypeCode, 2);
constexpr TypeKey kHiddenKind = TypeKey::Make(PlainMission::kTypeCode, 3);
constexpr TypeKey kDoskelRecord = TypeKey::Make(0x33, 0x243);  // Doskel's fixed key, 0x33000243
constexpr TypeKey kCommandos = TypeKey::Make(0x3C, 1);
constexpr TypeKey kMinor[] = {TypeKey::Make(0x38, 801), TypeKey::Make(0x38, 802), TypeKey::Make(0x38, 803)};
constexpr TypeKey kEnemyMinor = TypeKey::Make(0x38, 810);

// Side 1 or 2 may order it, characters and commandos take part, any objective side is allowed.
test::RecordWords KindWords(int32_t hidden = 0) {
  // Each pair is a word number and its value. The hidden argument goes into word 27, and that word
  // is all that separates kHiddenKind's record from those of the kinds that are offered.
  return {{20, 1}, {21, 1}, {22, 0x0F}, {23, MissionTeamSummary::kCharacterBit}, {27, hidden},
          {35, 1}, {36, 1}, {37, 1}};
}

// Puts both travel factors into the general rules. The fixture hands these tables to the galaxy
// when it is constructed, before SetUp makes the first object.
test::RulesTablesBuilder Rules() {
  test::RulesTablesBuilder tables;
  tables.SetGeneral(param::kDefaultTravelFactor, kTeamFactor);
  tables.SetGeneral(param::kDoskelTravelFactor, kDoskelFactor);
  return tables;
}

// Builds the message through the player message factory, so a type the factory does not know, or
// makes as another class, comes back as null.
template <class T>
std::unique_ptr<T> NewMessage() {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(T::kTypeId);
  auto* made = dynamic_cast<T*>(message.get());
  // Ownership moves to the returned pointer only once the cast has worked. After a failed cast the
  // base pointer still holds the message and frees it on return.
  if (made != nullptr) message.release();
  return std::unique_ptr<T>(made);
}

// Builds the key set that orders and the manager take, with the value 0 beside each key. The
// pointers are read at once, so none may be null; a key without an object has to be inserted by
// hand.
ObjectKeyValueSet Keys(const std::vector<const GameObj*>& objects) {
  ObjectKeyValueSet set;
  for (const GameObj* object : objects) set.InsertValue(object->GetKey(), 0);
  return set;
}

// The two-sector galaxy with the real mission manager, whose kind table holds the first travel kind, a task
// kind and a kind never offered; side 1's characters and commandos at 100, Doskel among them, and a side-2
// character with them; one more side-1 character at 102.
class MissionOrderTest : public ::testing::Test {
 protected:
  MissionOrderTest() : galaxy_(Rules()) {}

  // The steps depend on each other: the factory scope comes before the registration it undoes, the
  // records before the units made from them, and the pump last, on a world whose setup is
  // finished.
  void SetUp() override {
    // The test kinds go with the test: other tests find the codes free.
    kinds_scope_ = std::make_unique<test::FactoryTableScope<GameObjFactoryTable>>(GameObjFactories());
    RegisterGameObjFactory(PlainMission::kTypeCode, &MakeGameObj<PlainMission>);
    // Each family starts with its range of type codes, the upper end excluded: 0x38 closes the
    // first range and opens the second. Doskel's code 0x33 therefore falls in the first family and
    // the minor characters' 0x38 in the second. The mission kinds need codes from 0x40 up to 0x7F.
    world().galaxy().builder().AddFamilies(
        {{0x30, 0x38, {{kDoskelRecord, {{20, 1}}}}},
         {0x38, 0x3C,
          {{kMinor[0], {{20, 1}}}, {kMinor[1], {{20, 1}}}, {kMinor[2], {{20, 1}}}, {kEnemyMinor, {{21, 1}}}}},
         {0x3C, 0x40, {{kCommandos, {{20, 1}, {21, 1}, {42, 1}}}}},
         {0x40, 0x80, {{kTravelKind, KindWords()}, {kTaskKind, KindWords()}, {kHiddenKind, KindWords(1)}}}});
    // The manager is a fixed object, so commands can address it by FixedObjectKey without holding
    // a pointer to it.
    manager_ = world().galaxy().builder().AddFixed<MissionMgr>(FixedObject::kMissionMgr);
    ASSERT_NE(manager_, nullptr);
    // The places matter to the cases below: agent_, mate_, doskel_, enemy_ and commandos_ share
    // s100, and away_ alone is at s102, so adding away_ to a team splits it.
    agent_ = NewCharacter(kMinor[0], galaxy_.s100);
    mate_ = NewCharacter(kMinor[1], galaxy_.s100);
    away_ = NewCharacter(kMinor[2], galaxy_.s102);
    doskel_ = NewCharacter(kDoskelRecord, galaxy_.s100);
    enemy_ = NewCharacter(kEnemyMinor, galaxy_.s100, 2);
    commandos_ = world().NewUnit(kCommandos, galaxy_.s100, 1);
    ASSERT_NE(commandos_, nullptr);
    // kDoskelRecord is the key of a record; this makes sure that the object built from it carries
    // Doskel's fixed object key as well.
    ASSERT_EQ(doskel_->GetKey(), kDoskelKey);
    ASSERT_EQ(world().rules()->BuildNeighbourTable(), 1);
    world().world().FinishSetup();
    // From here on a command that an order issues waits in the pump's queue until RunDay. Tests
    // use that gap to count the commands, or to change the world before they run.
    pump_.Adopt(world().world().Events());
    // The counter is raised before it is returned, so the first serial is 1 and no number comes
    // twice within a test.
    pump_.next_cause_serial = [this] { return ++serial_; };
  }

  test::RulesWorld& world() { return galaxy_.world; }

  // The cast is unchecked, so the record must belong to one of the two character families. A
  // failed creation is reported here but does not stop the caller, which then gets null.
  Character* NewCharacter(TypeKey record, GameObj* place, int32_t side = 1) {
    auto* made = static_cast<Character*>(world().NewUnit(record, place, side));
    EXPECT_NE(made, nullptr);
    return made;
  }

  // Fills in an order without checking it, so a test can build a bad one and see what the order
  // itself says. The team goes into the order's object set; followers are added afterwards through
  // CoLocated().
  template <class T>
  std::unique_ptr<T> Order(const std::vector<const GameObj*>& team, ObjectKey target, TypeKey kind,
                           int32_t side = 1) {
    std::unique_ptr<T> order = NewMessage<T>();
    EXPECT_NE(order, nullptr);
    if (order == nullptr) return nullptr;
    order->SetSide(side);
    order->SetTarget(target);
    order->SetMissionTypeKey(kind);
    order->CopyObjects(Keys(team));
    return order;
  }

  // Stands in for the origin an order would give its command, for tests that call the manager or
  // fill a command without an order.
  static OrderOrigin Origin(int32_t order_type, ObjectKey target, int32_t side = 1) {
    OrderOrigin origin;
    origin.side = side;
    origin.serial = 0;
    origin.targetKey = target;
    origin.orderTypeId = order_type;
    return origin;
  }

  // The command the order built, once its checks ran.
  static MissionOrderCommand* BuiltCommand(const MissionOrder& order) {
    // Null when the order has no command list or when its first command is of another class. The
    // command stays in the order's list, so the order must outlive the pointer, and a test that
    // wants to alter it clones it first.
    return order.Commands() != nullptr ? dynamic_cast<MissionOrderCommand*>(order.Commands()->First()) : nullptr;
  }

  // The missions under the manager, in key order.
  std::vector<Mission*> Missions() const {
    // The result is a snapshot: a mission created later is not in it, so tests call this again
    // after running a day.
    std::vector<Mission*> missions;
    for (Mission* mission = FirstMission(); mission != nullptr;
         mission = NextObjectInTypeRange<Mission>(mission, lookup_range::kMission, 1)) {
      missions.push_back(mission);
    }
    return missions;
  }

  test::TwoSectorGalaxy galaxy_;
  // Held by pointer so that SetUp decides when the scope begins. Members are destroyed in reverse
  // order, so the scope and the pump both go before the galaxy whose world they work with.
  std::unique_ptr<test::FactoryTableScope<GameObjFactoryTable>> kinds_scope_;
  // These are plain pointers to objects living in the galaxy's world. Tests must not delete them.
  MissionMgr* manager_ = nullptr;
  Character* agent_ = nullptr;
  Character* mate_ = nullptr;
  Character* away_ = nullptr;
  Character* doskel_ = nullptr;
  Character* enemy_ = nullptr;
  GameObj* commandos_ = nullptr;
  test::EventPump pump_;
  int32_t serial_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// The manager's checks

TEST_F(MissionOrderTest, TheCommandCheckJudgesKindFamilyTeamPlaceAndTarget) {
  // A captive does not count as a team member, so a team of mate_ alone is answered with
  // kMissionNoTeam rather than with a reason about the captive.
  ASSERT_EQ(mate_->SetCaptured(1, NotifyContext()), 1);
  const ObjectKey target = galaxy_.s102->GetKey();
  // The order type and the kind must match: kMissionTeamOrder goes with the travel kind and
  // kMissionOrder with the task kind, and the first three rows break that pairing. The later
  // refusals pair them properly, so that the team or the target is what is judged.
  const struct {
    const char* what;
    int32_t order_type;
    TypeKey kind;
    std::vector<const GameObj*> team;
    ObjectKey target;
    CheckResult expected;
  } cases[] = {
      {"a travel order with a task kind", kMissionTeamOrder, kTaskKind, {agent_}, target, CheckResult::General(1)},
      {"a task order with a travel kind", kMissionOrder, kTravelKind, {agent_}, target, CheckResult::General(1)},
      {"another order type", kObjectMoveOrder, kTravelKind, {agent_}, target, CheckResult::General(1)},
      {"members at two systems", kMissionTeamOrder, kTravelKind, {agent_, away_}, target,
       CheckResult{kMissionDomain, kMissionTeamApart}},
      {"nothing but a captive", kMissionTeamOrder, kTravelKind, {mate_}, target,
       CheckResult{kMissionDomain, kMissionNoTeam}},
      {"a target the side cannot see", kMissionTeamOrder, kTravelKind, {agent_}, ObjectKey(0x90000FFFu),
       CheckResult{kMissionDomain, kMissionObjectiveDestroyed}},
      {"a team at one place", kMissionTeamOrder, kTravelKind, {agent_, commandos_}, target, CheckResult::Accepted()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CheckResult result;
    // The return value says that the check ran, not how it came out: it is 1 for the refused rows
    // too, and the verdict is in result. The order's own ValidateForExecution differs, returning 0
    // on a refusal.
    EXPECT_EQ(manager_->ValidateMissionCommand(Origin(c.order_type, c.target), 0, 0, c.kind, c.target, Keys(c.team),
                                               ObjectKeyValueSet(), &result),
              1);
    EXPECT_EQ(result, c.expected);
  }
  // The place found is the first member's even when the team is refused.
  ObjectKey location;
  CheckResult result;
  manager_->FindTeamLocation(Keys({agent_, away_}), &location, &result);
  EXPECT_EQ(result, (CheckResult{kMissionDomain, kMissionTeamApart}));
  EXPECT_EQ(location, galaxy_.s100->GetKey());
}

TEST_F(MissionOrderTest, DoskelLeadingAloneSetsTheTeamsPaceAndSpecialForcesKeepTheUsualOne) {
  // An order of the travel kind to s101 is refused as the other side's system, as a later test
  // shows, but the estimate does not apply that rule and can use the distance.
  const ObjectKey far = galaxy_.s101->GetKey();
  // The expected days come from the same distance function the rules use, so the test pins which
  // factor is chosen and not a number of days.
  const auto days_at = [&](int32_t factor) {
    int32_t days = 0;
    EXPECT_EQ(TravelDaysBetween(factor, 0, galaxy_.s100->GetKey(), far, &days), 1);
    return days;
  };
  // Without this difference the rows below would pass whichever factor the manager picked.
  ASSERT_NE(days_at(kTeamFactor), days_at(kDoskelFactor));
  // Team and decoys are judged together. Doskel in either set brings the factor down to 50, and
  // commandos in either set bring it back to 100, as in the fourth row, where Doskel leads and the
  // commandos follow.
  const struct {
    const char* what;
    std::vector<const GameObj*> team;
    std::vector<const GameObj*> decoys;
    int32_t factor;
  } cases[] = {
      {"Doskel and a character", {doskel_, agent_}, {}, kDoskelFactor},
      {"Doskel following a character", {agent_}, {doskel_}, kDoskelFactor},
      {"Doskel with commandos", {doskel_, commandos_}, {}, kTeamFactor},
      {"Doskel with commandos following", {doskel_}, {commandos_}, kTeamFactor},
      {"a team without Doskel", {agent_, mate_}, {}, kTeamFactor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectKeyValueSet arrivals;
    CheckResult result;
    EXPECT_EQ(manager_->EstimateOrderArrivals(Origin(kMissionTeamOrder, far), far, Keys(c.team), Keys(c.decoys),
                                              &arrivals, &result),
              1);
    EXPECT_EQ(result, CheckResult::Accepted());
    // Every row names two members in total, so two arrivals are expected. Asserting the size first
    // also keeps an empty set from passing the loop without a single comparison.
    ASSERT_EQ(arrivals.Size(), c.team.size() + c.decoys.size());
    // The whole group moves at one pace, so each member must show the same number of days,
    // followers included.
    for (const auto& [key, node] : arrivals.GetItems()) {
      EXPECT_EQ(static_cast<const ObjectKeyValueNode&>(*node).GetValue(), days_at(c.factor)) << key.Value();
    }
  }
  int32_t value = 0;
  // The flags are Doskel's presence and that of special forces: 1 and 0 give 50, while 1 and 1
  // give 100, the same rule as in the rows above.
  EXPECT_EQ(manager_->TeamHyperdriveModifier(1, 0, &value), 1);
  EXPECT_EQ(value, kDoskelFactor);
  EXPECT_EQ(manager_->TeamHyperdriveModifier(1, 1, &value), 1);
  EXPECT_EQ(value, kTeamFactor);
}

TEST_F(MissionOrderTest, TheListsOfferTheKindsTheTeamMayTakeAndNeverTheHiddenOne) {
  // The order already carries the task kind, yet the lists below still offer the travel kind: they
  // go by the team and the target, not by the kind chosen so far.
  std::unique_ptr<MissionOrder240> order = Order<MissionOrder240>({agent_}, galaxy_.s102->GetKey(), kTaskKind);
  StatusIdMap types;
  ASSERT_EQ(order->ListMissionTypes(&types), 1);
  std::vector<uint32_t> keys;
  // The two lists hold different node classes, ObjectRefNode here and ObjectNameNode for the
  // targets, and the static casts rely on that.
  for (const auto& [id, node] : types.GetItems()) keys.push_back(static_cast<const ObjectRefNode&>(*node).GetKey().Value());
  // Comparing whole vectors pins the order as well as the content, and leaves no room for
  // kHiddenKind, whose record differs from the task kind's in the hidden word alone.
  EXPECT_EQ(keys, (std::vector<uint32_t>{kTravelKind.Value(), kTaskKind.Value()}));

  StatusIdMap targets;
  ASSERT_EQ(order->ListTargets(&targets), 1);
  keys.clear();
  for (const auto& [id, node] : targets.GetItems()) {
    keys.push_back(static_cast<const ObjectNameNode&>(*node).GetTypeKey().Value());
  }
  EXPECT_EQ(keys, (std::vector<uint32_t>{kTravelKind.Value(), kTaskKind.Value()}));

  // A team of both sides is offered nothing, and says why.
  StatusIdMap none;
  CheckResult result;
  // An empty offer is not a failed call: the return is still 1, and the reason travels in result.
  EXPECT_EQ(manager_->ListOrderTargets(Origin(kMissionOrder, galaxy_.s102->GetKey()), Keys({agent_, enemy_}),
                                       ObjectKeyValueSet(), &none, &result),
            1);
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(result, CheckResult::General(kReasonMixedAllegiance));
}

// ---------------------------------------------------------------------------------------------------------
// The order's own checks

TEST_F(MissionOrderTest, AnAcceptedOrderHandsItsCommandTheSideTheKindAndTheCarrier) {
  std::unique_ptr<MissionOrder241> order = Order<MissionOrder241>({agent_}, galaxy_.s102->GetKey(), kTravelKind);
  // The two parameters get different values so that a swap on the way to the command would show.
  order->SetMissionParam1(4);
  order->SetMissionParam2(9);
  ASSERT_EQ(order->CoLocated().InsertValue(mate_->GetKey(), 0), 1);
  CheckResult result;
  // The check is also what builds the command, so BuiltCommand has to come after it. Nothing is
  // queued by this step.
  ASSERT_EQ(order->ValidateForExecution(&result), 1) << result.domain << " " << result.reason;
  const MissionOrderCommand* command = BuiltCommand(*order);
  ASSERT_NE(command, nullptr);
  // The command is addressed to the manager, which carries it out. The system the order aimed at
  // travels along as the carrier key and in the origin.
  EXPECT_EQ(command->GetTarget(), FixedObjectKey(FixedObject::kMissionMgr));
  EXPECT_EQ(command->GetSide(), 1);
  EXPECT_EQ(command->GetMissionTypeKey(), kTravelKind);
  EXPECT_EQ(command->GetMissionParam1(), 4);
  EXPECT_EQ(command->GetMissionParam2(), 9);
  EXPECT_EQ(command->GetCarrierKey(), galaxy_.s102->GetKey());
  // The carrier is the gathering place itself: the origin names the order's target.
  EXPECT_EQ(command->GetOrigin().targetKey, galaxy_.s102->GetKey());
  EXPECT_TRUE(command->Team().Equals(Keys({agent_})));
  EXPECT_TRUE(command->CoLocated().Equals(Keys({mate_})));

  ObjectKeyValueSet arrivals;
  EXPECT_EQ(order->EstimateArrivals(&result, &arrivals), 1);
  // One team member and one follower make two arrivals: the estimate covers both sets.
  EXPECT_EQ(arrivals.Size(), 2u);
}

TEST_F(MissionOrderTest, TheOrderRefusesAMissingKindAnUnknownKindAndAForeignAgent) {
  const ObjectKey target = galaxy_.s102->GetKey();
  // The unseen target 0x90000FFF is kMissionObjectiveAway here but kMissionObjectiveDestroyed when
  // the manager's check is called directly, so the order gives its own answer to a target its side
  // cannot see.
  const struct {
    const char* what;
    std::vector<const GameObj*> team;
    TypeKey kind;
    ObjectKey target;
    int32_t side;
    CheckResult expected;
  } cases[] = {
      {"no kind", {agent_}, TypeKey(), target, 1, CheckResult{kMissionDomain, kMissionNoKind}},
      {"a kind without a record", {agent_}, TypeKey::Make(0x7F, 99), target, 1,
       CheckResult{kMissionDomain, kMissionKindUnknown}},
      {"another side's agent", {enemy_}, kTravelKind, target, 1, CheckResult::General(kReasonMixedAllegiance)},
      {"an agent for the other side", {agent_}, kTravelKind, target, 2, CheckResult::General(kReasonMixedAllegiance)},
      {"a target the side cannot see", {agent_}, kTravelKind, ObjectKey(0x90000FFFu), 1,
       CheckResult{kMissionDomain, kMissionObjectiveAway}},
      {"a travel kind to the other side's system", {agent_}, kTravelKind, galaxy_.s101->GetKey(), 1,
       CheckResult::General(kReasonNotMovingSide)},
      // The command's own check of the team comes first.
      {"no one", {}, kTravelKind, target, 1, CheckResult{kMissionDomain, kMissionNoTeam}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MissionOrder241> order = Order<MissionOrder241>(c.team, c.target, c.kind, c.side);
    CheckResult result;
    EXPECT_EQ(order->ValidateForExecution(&result), 0);
    EXPECT_EQ(result, c.expected);
  }
}

// An order from the link is outside input: every key and side it names is checked before anything runs.
TEST_F(MissionOrderTest, AnOrderNamingOthersOrNothingIsRefusedBeforeItActs) {
  const ObjectKey target = galaxy_.s102->GetKey();
  // The key has a character's type code, so the refusal can only come from there being no such
  // object and not from its family.
  const ObjectKey missing = ObjectKey::Make(0x38, 0x7FF0);
  const struct {
    const char* what;
    std::vector<ObjectKey> co_located;
    CheckResult expected;
  } cases[] = {
      {"a follower of the other side", {enemy_->GetKey()}, CheckResult::General(kReasonMixedAllegiance)},
      {"a follower that does not exist", {missing}, CheckResult::General(kReasonObjectGone)},
      {"a follower that is no role", {galaxy_.s100->GetKey()}, CheckResult::General(kReasonCheckFailed)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MissionOrder241> order = Order<MissionOrder241>({agent_}, target, kTravelKind);
    // Followers are inserted by key because one of them has no object to take a key from.
    for (ObjectKey key : c.co_located) ASSERT_EQ(order->CoLocated().InsertValue(key, 0), 1);
    CheckResult result;
    // Execute is called without a check beforehand: it has to run the checks itself and leave the
    // queue empty when they refuse.
    order->Execute(&result);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(pump_.CommandQueueSize(), 0u);
  }
  // A command whose side is not its order's, as a saved game or the link may carry, does nothing.
  std::unique_ptr<MissionOrder241> order = Order<MissionOrder241>({agent_}, target, kTravelKind);
  CheckResult result;
  ASSERT_EQ(order->ValidateForExecution(&result), 1);
  // The clone is altered instead of the order's own command. Its origin still names side 1, and
  // SetSide(2) makes the two disagree.
  std::unique_ptr<EventBase> forged = BuiltCommand(*order)->Clone();
  static_cast<MissionOrderCommand&>(*forged).SetSide(2);
  EXPECT_EQ(forged->ValidateForExecution(&result), 1);
  EXPECT_EQ(result, CheckResult::General(kReasonMixedAllegiance));
  // The 0 alone proves little, since the abort command in the last test also returns 0 and does
  // its work. The empty mission list is what shows that nothing happened.
  EXPECT_EQ(forged->Execute(), 0);
  EXPECT_TRUE(Missions().empty());
}

TEST_F(MissionOrderTest, EveryOrderAimedAtTheManagerIsRefused) {
  const ObjectKey manager = manager_->GetKey();
  // Both orders come from side 1 and name an object that exists, so what remains to refuse is the
  // manager itself, which accepts neither command.
  std::unique_ptr<ScrapOrder> scrap = NewMessage<ScrapOrder>();
  scrap->SetSide(1);
  ASSERT_EQ(scrap->Objects().InsertValue(manager, 0), 1);
  std::unique_ptr<RenameOrder> rename = NewMessage<RenameOrder>();
  rename->SetSide(1);
  rename->SetText("Mine");
  ASSERT_EQ(rename->Objects().InsertValue(manager, 0), 1);
  for (OrderBase* order : std::vector<OrderBase*>{scrap.get(), rename.get()}) {
    CheckResult result;
    EXPECT_EQ(order->ValidateForExecution(&result), 0) << order->TypeId();
    EXPECT_EQ(result, CheckResult::General(kReasonCommandNotAccepted)) << order->TypeId();
  }
}

// ---------------------------------------------------------------------------------------------------------
// The mission command

TEST_F(MissionOrderTest, AQueuedMissionCommandIsSavedWithBothSetsAndSummedOverThem) {
  // The command is filled by hand and never checked or run, because saving and summing need no
  // valid target or team.
  MissionOrderCommand command;
  command.SetOrigin(Origin(kMissionOrder, galaxy_.s102->GetKey()));
  command.SetTarget(manager_->GetKey());
  command.SetMissionParam1(3);
  command.SetMissionParam2(-1);
  command.SetSide(1);
  command.SetMissionTypeKey(kTaskKind);
  command.SetCarrierKey(galaxy_.s102->GetKey());
  command.Team() = Keys({agent_, commandos_});
  command.CoLocated() = Keys({mate_});
  // A second command of another class follows the first in the queue, so a loader that read too
  // much or too little of the first would go wrong on the second.
  MissionActivityCommand activity;
  activity.SetTarget(ObjectKey(0x7F000123u));

  CommandQueue queue;
  for (const EventBase* event : std::vector<const EventBase*>{&command, &activity}) {
    // The queue is given copies, which leaves the originals here for comparison with what is
    // loaded.
    std::unique_ptr<EventBase> copy = event->Clone();
    ASSERT_EQ(queue.Insert(copy), 1);
  }
  io::MemoryWriter writer(1 << 16);
  ASSERT_EQ(queue.Save(writer.Stream()), 1);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  CommandQueue loaded;
  io::MemoryReader reader(bytes.data(), bytes.size());
  ASSERT_EQ(loaded.Load(reader.Stream()), 1);
  ASSERT_EQ(loaded.Size(), 2u);
  io::MemoryWriter again(1 << 16);
  ASSERT_EQ(loaded.Save(again.Stream()), 1);
  // Saving the loaded queue again and comparing bytes also covers fields that are not compared one
  // by one below, such as the parameter -1.
  EXPECT_EQ(std::vector<uint8_t>(again.GetBytes().begin(), again.GetBytes().end()), bytes);
  const MissionOrderCommand* back = nullptr;
  // The command is found by its class, so the test does not depend on the order in the loaded
  // queue. The pointer is good as long as loaded lives.
  loaded.ForEach([&](const EventBase& event) {
    if (const auto* found = dynamic_cast<const MissionOrderCommand*>(&event)) back = found;
  });
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Team().Equals(command.Team()));
  EXPECT_TRUE(back->CoLocated().Equals(command.CoLocated()));
  EXPECT_EQ(back->GetCarrierKey(), command.GetCarrierKey());
  EXPECT_EQ(back->GetMissionTypeKey(), kTaskKind);

  const auto sum = [](const EventBase& event) {
    Crc32 crc;
    event.Checksum(crc);
    return crc.Value();
  };
  const uint32_t before = sum(command);
  command.CoLocated().InsertValue(doskel_->GetKey(), 0);
  EXPECT_NE(sum(command), before);
  // The followers are put back first, so that the next difference can come from the team set
  // alone.
  command.CoLocated() = Keys({mate_});
  command.Team().Erase(commandos_->GetKey());
  EXPECT_NE(sum(command), before);

  // A cut form fails to load.
  for (std::size_t size : {std::size_t{60}, bytes.size() - 4}) {
    // One cut keeps just the first 60 bytes and the other drops the last four, so a missing tail
    // must be noticed as surely as a missing middle.
    CommandQueue cut;
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    io::MemoryReader short_reader(part.data(), part.size());
    EXPECT_EQ(cut.Load(short_reader.Stream()), 0) << size;
  }
}

TEST_F(MissionOrderTest, TheCommandCreatesTheMissionOrDropsItWhenItsTeamHasMoved) {
  const ObjectKey target = galaxy_.s102->GetKey();
  // Accepted, queued, then one member leaves for another system before the command runs.
  std::unique_ptr<MissionOrder240> moved = Order<MissionOrder240>({agent_, doskel_}, target, kTaskKind);
  CheckResult result;
  ASSERT_EQ(moved->ValidateForExecution(&result), 1) << result.domain << " " << result.reason;
  // Execute queues the command and creates no mission yet. That gap is what lets Doskel leave
  // after the order was accepted.
  moved->Execute(&result);
  ASSERT_EQ(pump_.CommandQueueSize(), 1u);
  // Doskel goes to s102 while agent_ stays at s100. The command checks its team again when it
  // runs, finds it apart and drops the mission.
  ASSERT_EQ(doskel_->MoveTo(galaxy_.s102->GetKey(), NotifyContext()), 1);
  pump_.RunDay();
  EXPECT_TRUE(Missions().empty());
  // The dropped command must leave agent_ unassigned, and the next order in this test takes him
  // again.
  EXPECT_FALSE(agent_->GetMissionKey().IsValid());

  // The same order with the team together makes the mission: phase 1, the parameters, the members, the
  // objective from the origin and the target from the carrier.
  std::unique_ptr<MissionOrder240> order = Order<MissionOrder240>({agent_, mate_}, target, kTaskKind);
  order->SetMissionParam1(5);
  ASSERT_EQ(order->ValidateForExecution(&result), 1) << result.domain << " " << result.reason;
  order->Execute(&result);
  ASSERT_EQ(pump_.CommandQueueSize(), 1u);
  pump_.RunDay();
  const std::vector<Mission*> missions = Missions();
  ASSERT_EQ(missions.size(), 1u);
  Mission* mission = missions.front();
  EXPECT_EQ(mission->GetTypeKey(), kTaskKind);
  EXPECT_EQ(mission->GetParent(), manager_);
  // The order's first parameter becomes the mission's user id, and the 5 set above arrives here.
  EXPECT_EQ(mission->GetUserID(), 5);
  EXPECT_EQ(mission->GetObjectiveKey(), target);
  EXPECT_EQ(mission->GetTargetKey(), target);
  // The origin location is where the team stood when the command ran, s100, and not the system it
  // is sent to.
  EXPECT_EQ(mission->GetOriginLocationKey(), galaxy_.s100->GetKey());
  EXPECT_EQ(agent_->GetMissionKey(), mission->GetKey());
  EXPECT_EQ(mate_->GetMissionKey(), mission->GetKey());

  // The team is on its way with the mission now: no second order takes it.
  std::unique_ptr<MissionOrder240> again = Order<MissionOrder240>({agent_}, target, kTaskKind);
  EXPECT_EQ(again->ValidateForExecution(&result), 0);
  EXPECT_EQ(result, CheckResult::General(kReasonEnroute));
}

TEST_F(MissionOrderTest, TheActivityOrderAbortsAMissionOnlyWhileItWaitsAtItsTarget) {
  const NotifyContext ctx;
  const ObjectKey target = galaxy_.s102->GetKey();
  // The mission is created through the manager directly, without an order or a command, so the
  // queue is still empty for the count further down.
  ASSERT_EQ(manager_->CreateMission(0, 0, 1, target, kTaskKind, target, galaxy_.s100->GetKey(), Keys({agent_}),
                                    ObjectKeyValueSet(), nullptr, 0, 0, ctx),
            1);
  ASSERT_EQ(Missions().size(), 1u);
  // The vector is a temporary, but the pointer copied from it leads to the manager's own mission
  // and stays good.
  Mission* mission = Missions().front();
  const auto order = [&] {
    std::unique_ptr<Order250> made_order = NewMessage<Order250>();
    made_order->SetSide(1);
    EXPECT_EQ(made_order->Objects().InsertValue(mission->GetKey(), 0), 1);
    return made_order;
  };
  // Phase 8 is the one in which the mission waits at its target. It comes last on purpose: the
  // mission is left in it, and the Execute after the loop needs a mission that can be aborted.
  const struct {
    int32_t phase;
    CheckResult expected;
  } cases[] = {
      {4, CheckResult{kMissionDomain, kMissionActivityInTransit}},
      {9, CheckResult{kMissionDomain, kMissionActivityNotWaiting}},
      {8, CheckResult::Accepted()},
  };
  // The phases are set by hand and their events left unrun, so that the mission stays where it is put.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    ASSERT_EQ(mission->SetPhase(c.phase, ctx), 1);
    CheckResult result;
    std::unique_ptr<Order250> abort = order();
    EXPECT_EQ(abort->ValidateForExecution(&result), c.expected.IsAccepted() ? 1 : 0);
    EXPECT_EQ(result, c.expected);
    // Checking must not act: the completion status stays 0 even in the row where the abort is
    // accepted.
    EXPECT_EQ(mission->GetCompletionStatus(), 0);
  }
  std::unique_ptr<Order250> abort = order();
  CheckResult result;
  abort->Execute(&result);
  ASSERT_EQ(pump_.CommandQueueSize(), 1u);
  // The command is taken from the queue and run by hand. RunDay would also run the phase events
  // left waiting, and they could move the mission on.
  EventBase* command = pump_.manager().GetCommandQueue()->First();
  EXPECT_EQ(command->TypeId(), MissionActivityCommand::kTypeId);
  EXPECT_EQ(command->Execute(), 0);
  // The command records the abort as completion status 2.
  EXPECT_EQ(mission->GetCompletionStatus(), 2);
}

}  // namespace
}  // namespace qor
