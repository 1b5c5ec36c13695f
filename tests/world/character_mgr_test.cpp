// Tests of the character manager: its saved form, the command and reveal orders, the seat of power, the
// loyalty shifts and its reactions to object changes.
#include "world/character_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "world/story_character.h"
#include "support/saved_form.h"
#include "support/synthetic_character_mgr.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {
namespace {

// Only the manager's own seat-of-power update writes SeatOfPower; anyone may read it.
template <class Manager>
concept SetsSeatOfPower = requires(Manager& manager, const NotifyContext& ctx) { manager.SetSeatOfPower(1, ctx); };
// The const reference matters: the getter has to be callable on a manager that the caller may not
// change.
template <class Manager>
concept ReadsSeatOfPower = requires(const Manager& manager) { manager.GetSeatOfPower(); };
// A requires expression that names an inaccessible or absent member is simply false, so the build
// stops here if SetSeatOfPower becomes callable from outside the manager.
static_assert(!SetsSeatOfPower<CharacterMgr> && ReadsSeatOfPower<CharacterMgr>);

using test::CharacterMgrWorld;
namespace cast = test::mgr_cast;
namespace param = test::mgr_param;

using ::qor::test::kCtx;

// Builds the object key straight from the value of a cast record's type key, so a test can name a
// character whether or not it has been added to the world.
ObjectKey KeyOfCharacterMgr(TypeKey record) { return ObjectKey(record.Value()); }

// Side 1 is the default because the commander, who gives most of the orders here, belongs to side
// 1. A reveal order passes its target as the third argument.
OrderOrigin Order(int32_t id, int32_t side = 1, ObjectKey target = ObjectKey::Null()) {
  OrderOrigin order;
  order.side = side;
  order.orderTypeId = id;
  order.targetKey = target;
  return order;
}

constexpr CheckResult kAccepted = CheckResult::Accepted();
// A refusal is compared as a whole, so a test passes only when both the domain and the reason
// match.
constexpr CheckResult Refused(int32_t domain, int32_t reason) { return CheckResult{domain, reason}; }

// ---------------------------------------------------------------------------------------------------------
// The object part

struct SavedManager {
  // Bytes and checksums are copies, so they stay valid after the world they were taken from is
  // gone. The view fields come from the Alliance view.
  std::vector<uint8_t> master;
  std::vector<uint8_t> view;
  uint32_t master_crc = 0;
  uint32_t view_crc = 0;
};

// A manager with galaxy size 2 and PickupInProgress set, saved from its own campaign.
SavedManager SaveManager(int32_t galaxy_size) {
  // The world is local to this function, so each call starts a new campaign and two calls differ
  // in nothing but the galaxy size passed in.
  CharacterMgrWorld w;
  CharacterMgr& manager = w.manager();
  manager.SetGalaxySize(galaxy_size);
  // The flag is set before the view is fetched and saved, so both saved forms must carry it.
  EXPECT_EQ(manager.SetPickupInProgress(1, kCtx), 1);
  const GameObj& view = *manager.GetView(kAllianceView);
  return {test::SavedBytes(manager), test::SavedBytes(view), test::ObjectCrc(manager), test::ObjectCrc(view)};
}

TEST(CharacterMgrObject, SavedFormRoundTripsAndOnlyTheMasterKeepsTheGalaxySize) {
  const SavedManager saved = SaveManager(2);
  {
    // Each half reads into a fresh manager in its own world, and the braces end the first world
    // before the second begins.
    test::TestWorld world;
    CharacterMgr copy;
    io::MemoryReader reader(saved.master.data(), saved.master.size());
    ASSERT_EQ(copy.Read(reader), 1);
    // Reaching the end shows that Read consumed exactly what was written. Bytes left over would
    // mean that the reading and the writing side disagree about the form.
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(copy.GetGalaxySize(), 2);
    EXPECT_EQ(copy.GetPickupInProgress(), 1);
    EXPECT_EQ(copy.GetKey(), ObjectKey::Make(type_code::kCharacterMgr, 8));
    // Saving the copy again must give the same bytes, which also covers fields that have no getter
    // checked here.
    EXPECT_EQ(test::SavedBytes(copy), saved.master);
    EXPECT_EQ(test::ObjectCrc(copy), saved.master_crc);
  }
  {
    test::TestWorld world;
    CharacterMgr copy;
    io::MemoryReader reader(saved.view.data(), saved.view.size());
    ASSERT_EQ(copy.Read(reader), 1);
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(copy.IsView(), 1);
    EXPECT_EQ(copy.GetPickupInProgress(), 1);
    // The master was saved with 2, but the view's form does not carry the size, so the copy
    // reports 0.
    EXPECT_EQ(copy.GetGalaxySize(), 0);
    EXPECT_EQ(test::SavedBytes(copy), saved.view);
  }
  // The galaxy size counts on the master only.
  const SavedManager other = SaveManager(3);
  // Sizes 3 and 2 must give different master checksums, while the view's checksum and bytes stay
  // equal. A size that leaked into the view would break the last two checks.
  EXPECT_NE(other.master_crc, saved.master_crc);
  EXPECT_EQ(other.view_crc, saved.view_crc);
  EXPECT_EQ(other.view, saved.view);
}

TEST(CharacterMgrObject, ASavedFormCutShortIsRefused) {
  const SavedManager saved = SaveManager(2);
  // Each cut is the number of bytes dropped from the end. The first three remove part of the tail,
  // and the last leaves just the first 3 bytes.
  for (size_t cut : {size_t{1}, size_t{4}, size_t{5}, saved.master.size() - 3}) {
    SCOPED_TRACE(cut);
    test::TestWorld world;
    CharacterMgr copy;
    io::MemoryReader reader(saved.master.data(), saved.master.size() - cut);
    // Read has to report 0 for a form that ends too early, wherever the end falls.
    EXPECT_EQ(copy.Read(reader), 0);
  }
}

// The hook is a plain function with no state of its own, so it records into this global. A test
// must clear it before it starts to listen.
std::vector<std::pair<int32_t, int32_t>> g_posted;  // (view index, code)

// Takes ownership of the payload, which is destroyed on return, so the view index and the code are
// copied out first. A payload without a key is recorded with view index -1, which no expected
// entry uses.
int32_t TakeNotification(std::unique_ptr<NotifPayload> payload) {
  const auto* keyed = dynamic_cast<const KeyedNotifPayload*>(payload.get());
  g_posted.emplace_back(keyed != nullptr ? keyed->GetViewIndex() : -1, payload->GetCode());
  return 1;
}

TEST(CharacterMgrObject, TheFlagsReachBothViewsWithTheirNotifications) {
  CharacterMgrWorld w;
  System* seat = w.AddSystem(cast::kSeat, 2);
  // The regent stands at a capital held by side 2, so the update below turns the seat from 0 to 1
  // and has a change to announce.
  ASSERT_NE(w.AddCharacter(cast::kRegent, seat), nullptr);
  CharacterMgr& manager = w.manager();
  // Both sides need their view of the manager before the flags change, since the test counts one
  // notification per view.
  test::SyntheticGalaxy::ShowToBothSides(&manager);
  w.world().FinishSetup();
  // Drops whatever was recorded earlier, so the list holds just the posts of the two calls below.
  g_posted.clear();
  {
    // The hook is installed through a host that lives for this block only, so the checks after it
    // run without the hook.
    test::TestHost host;
    host.post_notification = &TakeNotification;
    manager.SetPickupInProgress(1, kCtx);
    manager.UpdateSeatOfPower(kCtx);
  }
  // The order is part of the check: the pickup flag is set first, so its code 0x231 reaches views
  // 1 and 2 before the seat's 0x230 does.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 0x231}, {2, 0x231}, {1, 0x230}, {2, 0x230}};
  EXPECT_EQ(g_posted, expected);
  // A notification alone is not enough; the copy held by each view must carry the new values too.
  for (int32_t view : {kAllianceView, kEmpireView}) {
    const auto* copy = static_cast<const CharacterMgr*>(manager.GetView(view));
    EXPECT_EQ(copy->GetSeatOfPower(), 1);
    EXPECT_EQ(copy->GetPickupInProgress(), 1);
  }
}

TEST(CharacterMgrObject, IsObservedByBothSidesAndRefusesEveryOrder) {
  CharacterMgrWorld w;
  CharacterMgr& manager = w.manager();
  EXPECT_EQ(manager.RecomputeObservedByAlliance(kCtx), 1);
  EXPECT_EQ(manager.RecomputeObservedByEmpire(kCtx), 1);
  EXPECT_EQ(manager.GetObservedByAlliance(), 1);
  EXPECT_EQ(manager.GetObservedByEmpire(), 1);
  // Every order code, from either selection, the characters' own orders among them: each is refused.
  constexpr int32_t kLastCode = 0x3FF;
  // Guards the scan below. If a character command ever gets a code above 0x3FF, the test stops
  // here instead of quietly leaving that code out.
  for (const auto& [code, allowed] : CharacterCommands().GetCodes()) ASSERT_LE(code, kLastCode);
  // Codes that are not refused are collected rather than asserted one by one, so a failure prints
  // the whole list.
  std::vector<int32_t> accepted;
  for (int32_t selection : {0, 1}) {
    for (int32_t code = 0; code <= kLastCode; ++code) {
      // The result starts as accepted for every code, so a call that answers 1 without writing a
      // refusal is still caught.
      CheckResult result = CheckResult::Accepted();
      if (manager.CheckCommandAllowed(selection, code, &result) != 1 || result != CheckResult::General(0x17)) {
        accepted.push_back(code);
      }
    }
  }
  EXPECT_EQ(accepted, std::vector<int32_t>{});
}

// ---------------------------------------------------------------------------------------------------------
// Command orders

// Where the commander stands when an order is checked.
enum class Place { kSystem, kFleetShip, kLooseShip, kContainer };

// The return value and the result are separate: answer 1 means that the order was dealt with, even
// when the result refuses it, while answer 0 means that the manager did not take it as a command
// order.
struct CommandCheckCase {
  const char* name;
  Place place;
  int32_t order;
  int32_t side;
  int32_t answer;
  CheckResult result;
};

class CommandCheck : public ::testing::TestWithParam<CommandCheckCase> {};

TEST_P(CommandCheck, RefusesWhatTheCharacterCannotCommandFromWhereItIs) {
  const CommandCheckCase& c = GetParam();
  CharacterMgrWorld w;
  System* system = w.AddSystem(cast::kSystem100, 1);
  Fleet* fleet = w.AddFleet(system, 1);
  // The entries stand in the order of the Place enumerators, because the case's place is used as
  // the index. A new place has to be added to both at the same position.
  GameObj* places[] = {system, w.AddShip(fleet, 1), w.AddShip(system, 1),
                       w.AddPlain(0x98, w.world().GameRoot(), 1)};
  Character* commander = w.AddCharacter(cast::kCommander, places[static_cast<int>(c.place)]);
  ASSERT_NE(commander, nullptr);
  CheckResult result;
  EXPECT_EQ(w.manager().CheckCommandOrder(commander->GetKey(), Order(c.order, c.side), &result), c.answer);
  EXPECT_EQ(result, c.result);
}

// Order 609 asks for kind 1, 610 for kind 2, and 608 gives a command up. Standing at a system
// refuses 610 with the reason for not being aboard a fleet, while a loose ship or a container
// refuses with the general reason. Order 612 gets answer 0.
INSTANTIATE_TEST_SUITE_P(
    CharacterMgr, CommandCheck,
    ::testing::Values(
        CommandCheckCase{"FleetCommandAtASystem", Place::kSystem, 610, 1, 1, Refused(0x30, kNotAboardFleetReason)},
        CommandCheckCase{"FleetCommandAboardAFleet", Place::kFleetShip, 610, 1, 1, kAccepted},
        CommandCheckCase{"TroopCommandAtASystem", Place::kSystem, 609, 1, 1, kAccepted},
        CommandCheckCase{"TroopCommandAboardAFleet", Place::kFleetShip, 609, 1, 1, kAccepted},
        CommandCheckCase{"AShipOutsideAFleetHasNoSystem", Place::kLooseShip, 609, 1, 1,
                         Refused(0x30, kCommandNotPossibleReason)},
        CommandCheckCase{"AContainerHasNoSystem", Place::kContainer, 610, 1, 1,
                         Refused(0x30, kCommandNotPossibleReason)},
        CommandCheckCase{"AKindWithoutItsTrait", Place::kSystem, 611, 1, 1, Refused(0x30, kCommandNotPossibleReason)},
        CommandCheckCase{"RelievingWithoutACommand", Place::kSystem, 608, 1, 1,
                         Refused(0x30, kCommandNotPossibleReason)},
        CommandCheckCase{"TheOtherSidesOrder", Place::kSystem, 609, 2, 1, CheckResult::General(0x14)},
        CommandCheckCase{"NotACommandOrder", Place::kSystem, 612, 1, 0, kAccepted}),
    [](const auto& info) { return info.param.name; });

TEST(CharacterMgrCommand, KeysThatNameNoCharacter) {
  CharacterMgrWorld w;
  System* system = w.AddSystem(cast::kSystem100, 1);
  // The commander is not added to this world, so the key is well formed but has no object behind
  // it.
  const ObjectKey missing = KeyOfCharacterMgr(cast::kCommander);
  CheckResult result;
  // Starts at a value that is neither 0 nor 1, so the later check for 0 proves that the call wrote
  // the flag.
  int32_t flag = 7;
  // Nothing under the key: no objection, nothing done.
  EXPECT_EQ(w.manager().CheckCommandOrder(missing, Order(609), &result), 1);
  EXPECT_EQ(result, kAccepted);
  // The plain check lets a missing character pass, but the check made for execution reports
  // General(1) for the same key and order.
  EXPECT_EQ(w.manager().CheckCommandOrderForExecution(missing, Order(609), &result), 1);
  EXPECT_EQ(result, CheckResult::General(1));
  EXPECT_EQ(w.manager().IsCommandOrderSatisfied(missing, Order(609), &flag), 1);
  EXPECT_EQ(flag, 0);
  // Answer 1 here means that there was nothing to act on. An order that was carried out answers 0,
  // as the CommandExecution cases show, and so does a key that names a system, so 0 must not be
  // read as failure.
  EXPECT_EQ(w.manager().ExecuteCommandOrder(missing, Order(609), kCtx), 1);
  // An object that is not a character.
  EXPECT_EQ(w.manager().CheckCommandOrder(system->GetKey(), Order(609), &result), 0);
  EXPECT_EQ(w.manager().CheckRevealOrder(system->GetKey(), Order(616), &result), 0);
  EXPECT_EQ(w.manager().ExecuteCommandOrder(system->GetKey(), Order(609), kCtx), 0);
}

struct CommandRun {
  const char* name;
  // The veteran's order first (0: none), then the commander's orders.
  int32_t veteran_order;
  // Run one after the other by the same commander, so a case can show how a later order acts on
  // the command that an earlier one gave.
  std::vector<int32_t> commander_orders;
  bool aboard;  // both aboard ships of one fleet, else both at the system
  // The kind each character holds after the last order, with 0 for no command.
  int32_t commander_kind;
  int32_t veteran_kind;
};

class CommandExecution : public ::testing::TestWithParam<CommandRun> {};

TEST_P(CommandExecution, TakesTheKindFromItsHolderAndAnOrderForTheKindHeldRelievesIt) {
  const CommandRun& c = GetParam();
  CharacterMgrWorld w;
  System* system = w.AddSystem(cast::kSystem100, 1);
  Fleet* fleet = w.AddFleet(system, 1);
  // Aboard, the two get separate ships of one fleet, so a case in which the command passes between
  // them shows that it belongs to the fleet and not to a ship.
  GameObj* commander_place = c.aboard ? static_cast<GameObj*>(w.AddShip(fleet, 1)) : system;
  GameObj* veteran_place = c.aboard ? static_cast<GameObj*>(w.AddShip(fleet, 1)) : system;
  Character* commander = w.AddCharacter(cast::kCommander, commander_place);
  Character* veteran = w.AddCharacter(cast::kVeteran, veteran_place);
  ASSERT_NE(commander, nullptr);
  ASSERT_NE(veteran, nullptr);
  // The veteran goes first and so already holds a command when the commander's orders arrive.
  if (c.veteran_order != 0) {
    EXPECT_EQ(w.manager().ExecuteCommandOrder(veteran->GetKey(), Order(c.veteran_order), kCtx), 0);
  }
  for (int32_t order : c.commander_orders) {
    EXPECT_EQ(w.manager().ExecuteCommandOrder(commander->GetKey(), Order(order), kCtx), 0);
  }
  EXPECT_EQ(commander->GetCommandKind(), c.commander_kind);
  EXPECT_EQ(veteran->GetCommandKind(), c.veteran_kind);
  // Aboard a ship the commanding key names the fleet, not the ship. At a system it names the
  // system.
  const ObjectKey place = c.aboard ? fleet->GetKey() : system->GetKey();
  EXPECT_EQ(commander->GetCommandingKey(), c.commander_kind != 0 ? place : ObjectKey::Null());
  int32_t satisfied = 0;
  // The order that matches a kind is 608 plus that kind, so a commander with kind 2 is asked about
  // order 610. With no command the question is about 608 itself, which must not count as
  // satisfied.
  EXPECT_EQ(
      w.manager().IsCommandOrderSatisfied(commander->GetKey(), Order(608 + c.commander_kind), &satisfied), 1);
  EXPECT_EQ(satisfied, c.commander_kind != 0 ? 1 : 0);
}

// In the last case the veteran takes kind 1, the commander's first 609 takes it away, and the
// second 609 relieves the commander. The command does not go back to the veteran, so both end at
// 0. In the case before it the kinds differ, so the veteran keeps kind 1 beside the commander's 2.
INSTANTIATE_TEST_SUITE_P(
    CharacterMgr, CommandExecution,
    ::testing::Values(CommandRun{"TakesTroopCommandAtTheSystem", 0, {609}, false, 1, 0},
                      CommandRun{"TheSameOrderAgainRelieves", 0, {609, 609}, false, 0, 0},
                      CommandRun{"TakesFleetCommandAboard", 0, {610}, true, 2, 0},
                      CommandRun{"ChangesKind", 0, {609, 610}, true, 2, 0},
                      CommandRun{"RelieveOrder", 0, {610, 608}, true, 0, 0},
                      CommandRun{"TakesTheFleetCommandFromAnotherShip", 610, {610}, true, 2, 0},
                      CommandRun{"TakesTheTroopCommandAtTheSystem", 609, {609}, false, 1, 0},
                      CommandRun{"LeavesAnotherKindAlone", 609, {610}, true, 2, 1},
                      CommandRun{"RelievingItselfLeavesTheHolderAlone", 609, {609, 609}, true, 0, 0}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------------------
// Reveal orders

TEST(CharacterMgrReveal, ChecksTheMysticRatingAndTheTargetsSide) {
  CharacterMgrWorld w;
  System* home = w.AddSystem(cast::kHome, 1);
  Character* tarvo = w.AddCharacter(cast::kTarvo, home);          // Vyre 40: may order a reveal
  Character* commander = w.AddCharacter(cast::kCommander, home);  // Vyre 20: may not
  Character* doskel = w.AddCharacter(cast::kDoskel, home);
  Character* regent = w.AddCharacter(cast::kRegent, home);
  ASSERT_TRUE(tarvo && commander && doskel && regent);
  CheckResult result;

  // The order has no target, so this check rests on the character who gives it.
  EXPECT_EQ(w.manager().CheckRevealOrder(commander->GetKey(), Order(616), &result), 1);
  EXPECT_EQ(result, Refused(0x30, kVyreTooLowReason));
  // The same result variable still holds the refusal from the call before, so the check must write
  // accepted itself.
  EXPECT_EQ(w.manager().CheckRevealOrder(tarvo->GetKey(), Order(616), &result), 1);
  EXPECT_EQ(result, kAccepted);

  struct Target {
    ObjectKey key;
    // The expected return value: 1 when the target is a character that could be judged, 0 when the
    // key names a system or nothing at all. In the second case the result stays accepted, so a
    // caller has to look at both.
    int32_t answer;
    CheckResult result;
  };
  const Target targets[] = {{regent->GetKey(), 1, CheckResult::General(0x24)},
                            {doskel->GetKey(), 1, kAccepted},
                            {home->GetKey(), 0, kAccepted},
                            {KeyOfCharacterMgr(cast::kWarlord), 0, kAccepted}};
  // The regent comes first and leaves General(0x24) in the shared result. The accepted entries
  // after it pass only if the check clears the result on each call.
  for (const Target& target : targets) {
    EXPECT_EQ(w.manager().CheckRevealOrderForExecution(tarvo->GetKey(), Order(616, 1, target.key), &result),
              target.answer)
        << target.key.Value();
    EXPECT_EQ(result, target.result) << target.key.Value();
  }
  // The character's own refusal stands before the target is looked at.
  EXPECT_EQ(
      w.manager().CheckRevealOrderForExecution(commander->GetKey(), Order(616, 1, regent->GetKey()), &result),
      1);
  // The regent as target would give General(0x24), so the rating reason proves which check comes
  // first.
  EXPECT_EQ(result, Refused(0x30, kVyreTooLowReason));
  // Nothing can be revealed without a rules manager.
  EXPECT_EQ(w.manager().ExecuteRevealOrder(tarvo->GetKey(), Order(616, 1, regent->GetKey()), kCtx), 0);
  // The warlord was not added to this world. A missing character gives 1, as it does for command
  // orders.
  EXPECT_EQ(w.manager().ExecuteRevealOrder(KeyOfCharacterMgr(cast::kWarlord), Order(616, 1, regent->GetKey()), kCtx), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Seat of power

struct SeatCase {
  const char* name;
  // Anything other than the capital puts the regent at system 100.
  ObjectKey regent_place;
  // The side that holds the capital. The regent's presence counts only when it is side 2.
  int32_t seat_side;
  bool captured;
  int32_t seated;
};

class SeatOfPower : public ::testing::TestWithParam<SeatCase> {};

TEST_P(SeatOfPower, FollowsTheRegentAtTheCapitalAndAdjustsTheEmpiresLeadership) {
  const SeatCase& c = GetParam();
  CharacterMgrWorld w;
  GameObj* places[] = {w.AddSystem(cast::kSeat, c.seat_side), w.AddSystem(cast::kSystem100, 2)};
  Character* regent = w.AddCharacter(cast::kRegent, c.regent_place == cast::kSeat ? places[0] : places[1]);
  // The warlord stands away from the capital, so the bonus must reach him wherever he is.
  Character* warlord = w.AddCharacter(cast::kWarlord, places[1]);
  Character* commander = w.AddCharacter(cast::kCommander, places[1]);
  ASSERT_TRUE(regent && warlord && commander);
  // The state is set before the update, which works out the seat from how things stand at the time
  // of the call.
  if (c.captured) {
    ASSERT_EQ(regent->SetState(kStateCaptured, kCtx), 1);
  }

  // The answer is 1 in all four cases, seated or not: it tells that the update could be made, not
  // how it came out.
  EXPECT_EQ(w.manager().UpdateSeatOfPower(kCtx), 1);
  EXPECT_EQ(w.manager().GetSeatOfPower(), c.seated);
  const int32_t bonus = c.seated ? param::kSeatLeadership : 0;
  EXPECT_EQ(warlord->GetLeadershipAdjustment(), bonus);
  // The adjustment is a percentage on top of a base of 60. A bonus of 10 would give 60 + 600 / 100
  // = 66. The product comes before the division, since bonus / 100 would round down to 0 for any
  // bonus below 100.
  EXPECT_EQ(warlord->GetEnhancedLeadership(), 60 + 60 * bonus / 100);
  // The commander belongs to the other side and gets nothing, even while the seat is held.
  EXPECT_EQ(commander->GetLeadershipAdjustment(), 0);
}

// The first case meets all three conditions. Each of the others breaks one: the regent's freedom,
// his place, or the side that holds the capital.
INSTANTIATE_TEST_SUITE_P(CharacterMgr, SeatOfPower,
                         ::testing::Values(SeatCase{"AtTheCapital", cast::kSeat, 2, false, 1},
                                           SeatCase{"Captured", cast::kSeat, 2, true, 0},
                                           SeatCase{"Elsewhere", cast::kSystem100, 2, false, 0},
                                           SeatCase{"CapitalLost", cast::kSeat, 1, false, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(CharacterMgrSeatOfPower, IsReevaluatedWhenTheRegentChangesAndNeedsHim) {
  CharacterMgrWorld w;
  System* seat = w.AddSystem(cast::kSeat, 2);
  EXPECT_EQ(w.manager().UpdateSeatOfPower(kCtx), 0);  // no regent yet
  // Setup's end runs into the same need for a regent and gives the same answer 0.
  EXPECT_EQ(w.manager().InitAtSetupEnd(kCtx), 0);
  Character* regent = w.AddCharacter(cast::kRegent, seat);
  ASSERT_NE(regent, nullptr);
  EXPECT_EQ(w.manager().InitAtSetupEnd(kCtx), 1);
  EXPECT_EQ(w.manager().GetSeatOfPower(), 1);

  // A character that comes to exist later takes the adjustment as it arrives.
  Character* warlord = w.AddCharacter(cast::kWarlord, seat);
  ASSERT_NE(warlord, nullptr);
  // Adding a character does not by itself hand out the bonus, though the seat is already held. The
  // handler call below does.
  EXPECT_EQ(warlord->GetLeadershipAdjustment(), 0);
  EXPECT_EQ(w.manager().HandleExistingChanged(warlord->GetKey(), seat->GetKey(), seat->GetKey(), 1, kCtx), 1);
  EXPECT_EQ(warlord->GetLeadershipAdjustment(), param::kSeatLeadership);

  regent->SetState(kStateCaptured, kCtx);
  // The object is changed first and the handler is told afterwards, because the seat is worked out
  // from the regent's present state.
  EXPECT_EQ(
      w.manager().HandleCharacterStateChanged(regent->GetKey(), kStateNeverCaptured, kStateCaptured, kCtx),
      1);
  EXPECT_EQ(w.manager().GetSeatOfPower(), 0);
  // Losing the seat takes the bonus back from characters who already had it.
  EXPECT_EQ(warlord->GetLeadershipAdjustment(), 0);
  regent->SetState(kStateEscaped, kCtx);
  EXPECT_EQ(w.manager().HandleUsableChanged(regent->GetKey(), seat->GetKey(), seat->GetKey(), 1, kCtx), 1);
  EXPECT_EQ(w.manager().GetSeatOfPower(), 1);
  // Other objects leave it alone; a state change needs a character.
  EXPECT_EQ(w.manager().HandleUsableChanged(seat->GetKey(), seat->GetKey(), seat->GetKey(), 0, kCtx), 1);
  // The key names a system, so the state handler answers 0, while the usable handler above accepts
  // the same key with 1.
  EXPECT_EQ(w.manager().HandleCharacterStateChanged(seat->GetKey(), 0, 1, kCtx), 0);
  EXPECT_EQ(w.manager().GetSeatOfPower(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Loyalty shifts

// A side-1 commander, a side-2 regent and an exempt veteran, all with BaseLoyalty 70, and an uncreated
// recruit under the SideRoot, which no shift reaches.
struct LoyaltyWorld {
  // Members are built in the order they are declared, so the world must stay first and the two
  // systems must stand before the characters placed in them.
  CharacterMgrWorld w;
  System* system = w.AddSystem(cast::kSystem100, 1);
  System* seat = w.AddSystem(cast::kSeat, 2);
  Character* commander = w.AddCharacter(cast::kCommander, system);
  Character* regent = w.AddCharacter(cast::kRegent, seat);
  Character* veteran = w.AddCharacter(cast::kVeteran, system);
  Character* recruit = w.AddUncreated(cast::kRecruit1a);

  // The commander's and the regent's loyalty after a shift of `amount` toward `side`.
  void ExpectShift(int32_t amount, int32_t side) const {
    // Turns every shift into one toward side 1, which the commander gains and the regent loses.
    // For example, -2 toward side 2 becomes +2 here: the commander ends at 72 and the regent at
    // 68.
    const int32_t toward_1 = side == 1 ? amount : -amount;
    EXPECT_EQ(commander->GetBaseLoyalty(), 70 + toward_1);
    EXPECT_EQ(regent->GetBaseLoyalty(), 70 - toward_1);
    EXPECT_EQ(veteran->GetBaseLoyalty(), 70);
    EXPECT_EQ(recruit->GetBaseLoyalty(), 0);
  }
};

struct BattleShiftCase {
  const char* name;
  int32_t side;
  // Tells whether the side was acceptable, not whether loyalty moved: side 0 answers 1 and sides 3
  // and 4 answer 0, yet none of the three shifts anything.
  int32_t answer;
  int32_t shift;  // toward `side`
};

class BattleLoyaltyShift : public ::testing::TestWithParam<BattleShiftCase> {};

TEST_P(BattleLoyaltyShift, MovesEveryCharacterByTheBattleLosses) {
  const BattleShiftCase& c = GetParam();
  LoyaltyWorld l;
  ASSERT_TRUE(l.commander && l.regent && l.veteran && l.recruit);
  // The losses are unequal, so a formula that mixed up the two sides would give a different shift.
  l.system->SetBattleLosses(1, 10);
  l.system->SetBattleLosses(2, 30);
  EXPECT_EQ(l.w.manager().ApplySystemLoyaltyShift(l.system, c.side, kCtx), c.answer);
  l.ExpectShift(c.shift, c.side);
}

// Side 1: (30 - 10) / 10 + 30 / 10 = 5. Side 2: (10 - 30) / 5 + 10 / 5 = -2.
INSTANTIATE_TEST_SUITE_P(CharacterMgr, BattleLoyaltyShift,
                         ::testing::Values(BattleShiftCase{"Side1", 1, 1, 5},
                                           BattleShiftCase{"Side2", 2, 1, -2},
                                           BattleShiftCase{"NoSoleSide", 0, 1, 0},
                                           BattleShiftCase{"Neutral", 3, 0, 0},
                                           BattleShiftCase{"NoSuchSide", 4, 0, 0}),
                         [](const auto& info) { return info.param.name; });

struct BlockadeCase {
  const char* name;
  int32_t allegiance;
  int32_t blockader;
  bool destroyed;
  // The value passed to the handler: 0 for a blockade that has ended, 1 for one that has begun.
  int32_t flag;
  int32_t side;  // whose loyalty moves
  int32_t shift;
};

class BlockadeLoyaltyShift : public ::testing::TestWithParam<BlockadeCase> {};

TEST_P(BlockadeLoyaltyShift, AnEndedBlockadeMovesLoyaltyTowardTheSideThatHeldOut) {
  const BlockadeCase& c = GetParam();
  LoyaltyWorld l;
  // A third system is used because its allegiance changes from case to case, while the world's own
  // two have fixed sides.
  System* system = l.w.AddSystem(cast::kSystem101, c.allegiance);
  ASSERT_NE(system, nullptr);
  system->SetBlockadingSide(c.blockader);
  // These totals are kept apart from the battle losses but have the same values, so they lead to
  // the same shifts of 5 and -2.
  system->SetBlockadeLosses(1, 10);
  system->SetBlockadeLosses(2, 30);
  // Must come before the handler, which picks the side differently for a destroyed system: the
  // blockader's side instead of the system's own. With allegiance 1 and blockader 2, the shift
  // therefore goes toward side 2.
  if (c.destroyed) system->SetDestroyed(1, kCtx);
  EXPECT_EQ(l.w.manager().HandleSystemBlockadeChanged(system->GetKey(), c.flag, kCtx), 1);
  l.ExpectShift(c.shift, c.side);
}

// Totals 10 (side 1) and 30 (side 2): toward side 1 a shift of 5, toward side 2 one of -2.
INSTANTIATE_TEST_SUITE_P(
    CharacterMgr, BlockadeLoyaltyShift,
    ::testing::Values(BlockadeCase{"BrokenBySide2", 1, 2, false, 0, 1, 5},
                      BlockadeCase{"HeldBySide1", 1, 1, false, 0, 1, 5},
                      BlockadeCase{"BrokenBySide1", 2, 1, false, 0, 2, -2},
                      BlockadeCase{"DestroyedSystemKeepsTheBlockader", 1, 2, true, 0, 2, -2},
                      BlockadeCase{"ABlockadeThatStartsShiftsNothing", 1, 2, false, 1, 1, 0}),
    [](const auto& info) { return info.param.name; });

TEST(CharacterMgrLoyalty, ABlockadeChangeNeedsASystem) {
  LoyaltyWorld l;
  // The commander does exist in this world, so the 0 comes from the kind of object. The next key
  // names nothing and gets the same answer.
  EXPECT_EQ(l.w.manager().HandleSystemBlockadeChanged(KeyOfCharacterMgr(cast::kCommander), 0, kCtx), 0);
  EXPECT_EQ(l.w.manager().HandleSystemBlockadeChanged(ObjectKey::Make(0x90, 101), 0, kCtx), 0);
  l.ExpectShift(0, 1);
}

// Wraps a bare side as control data, so the cases can list plain numbers.
ControlData Controlled(int32_t side) {
  ControlData data;
  data.SetFirst(side);
  return data;
}

struct ControlCase {
  const char* name;
  ObjectKey system;
  int32_t old_side;
  int32_t new_side;
  // Answer 0 does not mean that nothing happened: a change from nobody to side 2 answers 0 and
  // still shifts loyalty by the full amount.
  int32_t answer;
  int32_t shift;  // toward the new side
};

class ControlChangeLoyalty : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlChangeLoyalty, TheCapitalsNewControllerWinsLoyalty) {
  const ControlCase& c = GetParam();
  LoyaltyWorld l;
  ASSERT_TRUE(l.commander && l.regent);
  // The system in the world is left as it was, and the handler goes by the old and new data passed
  // to it.
  EXPECT_EQ(l.w.manager().HandleSystemControlDataChanged(c.system, Controlled(c.old_side),
                                                         Controlled(c.new_side), kCtx),
            c.answer);
  // For a new side of 0 or 3 the expected shift is 0, so it makes no difference that side 1 stands
  // in for them.
  l.ExpectShift(c.shift, c.new_side == 2 ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    CharacterMgr, ControlChangeLoyalty,
    ::testing::Values(ControlCase{"ToSide1", cast::kSeat, 2, 1, 1, param::kControlShift1},
                      ControlCase{"ToSide2", cast::kSeat, 1, 2, 1, param::kControlShift2},
                      ControlCase{"ToNeutral", cast::kSeat, 2, 3, 1, 0},
                      ControlCase{"Unchanged", cast::kSeat, 2, 2, 1, 0},
                      ControlCase{"FromNobody", cast::kSeat, 0, 2, 0, param::kControlShift2},
                      ControlCase{"ToNobody", cast::kSeat, 2, 0, 0, 0},
                      ControlCase{"AnotherSystem", cast::kSystem100, 2, 1, 1, 0}),
    [](const auto& info) { return info.param.name; });

TEST(CharacterMgrLoyalty, TheLossOfAHeadquartersShiftsLoyaltyTowardSide1) {
  LoyaltyWorld l;
  GameObj* headquarters = l.w.AddPlain(type_code::kAllFacility, l.system, 1);
  ASSERT_NE(headquarters, nullptr);
  CharacterMgr& manager = l.w.manager();
  // The flag 1 reports that the object has come to exist, which moves no loyalty.
  EXPECT_EQ(
      manager.HandleExistingChanged(headquarters->GetKey(), l.system->GetKey(), l.system->GetKey(), 1, kCtx),
      1);
  l.ExpectShift(0, 1);
  // A loss reported with a system key that names nothing fails with 0 and must leave loyalty
  // untouched.
  EXPECT_EQ(manager.HandleExistingChanged(headquarters->GetKey(), ObjectKey::Make(0x90, 101),
                                          l.system->GetKey(), 0, kCtx),
            0);
  l.ExpectShift(0, 1);
  // The same loss with a valid system goes through. The object is still in the world, so it is the
  // flag 0 that marks the loss.
  EXPECT_EQ(
      manager.HandleExistingChanged(headquarters->GetKey(), l.system->GetKey(), l.system->GetKey(), 0, kCtx),
      1);
  l.ExpectShift(param::kHeadquartersShift, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Commands on moves

struct MoveCase {
  const char* name;
  int32_t to;  // 0 the other ship of the fleet, 1 a ship of another fleet, 2 the system itself
  int32_t kind_after;
  int32_t answer;
};

class CommandOnMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(CommandOnMove, ACommanderKeepsTheCommandOnlyWithinItsFleet) {
  const MoveCase& c = GetParam();
  CharacterMgrWorld w;
  System* system = w.AddSystem(cast::kSystem100, 1);
  Fleet* fleet = w.AddFleet(system, 1);
  CapShip* ship = w.AddShip(fleet, 1);
  // The index is the case's `to` value, so the order here must match the meanings listed in
  // MoveCase.
  GameObj* destinations[] = {w.AddShip(fleet, 1), w.AddShip(w.AddFleet(system, 1), 1), system};
  Character* commander = w.AddCharacter(cast::kCommander, ship);
  ASSERT_NE(commander, nullptr);
  // Answer 0 is the normal outcome of an order that was carried out. The next line confirms that
  // the command is really held, since the rest of the test would prove nothing without it.
  ASSERT_EQ(w.manager().ExecuteCommandOrder(commander->GetKey(), Order(610), kCtx), 0);
  ASSERT_EQ(commander->GetCommandKind(), 2);
  GameObj* destination = destinations[c.to];
  // The move is made first and reported second, so the handler has to be given the old parent: the
  // commander itself already points to the new one.
  commander->MoveTo(destination->GetKey(), kCtx);
  EXPECT_EQ(w.manager().HandleParentChanged(commander->GetKey(), ship->GetKey(), destination->GetKey(), kCtx),
            c.answer);
  EXPECT_EQ(commander->GetCommandKind(), c.kind_after);
}

// Stepping off the ship ends the command even though the system is the same one the fleet lies in.
INSTANTIATE_TEST_SUITE_P(CharacterMgr, CommandOnMove,
                         ::testing::Values(MoveCase{"WithinTheFleet", 0, 2, 1},
                                           MoveCase{"ToAnotherFleet", 1, 0, 1},
                                           MoveCase{"OffTheShip", 2, 0, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(CharacterMgrCommandOnMove, AShipThatMovesTakesEveryCommandAboard) {
  CharacterMgrWorld w;
  System* system = w.AddSystem(cast::kSystem100, 1);
  Fleet* fleet = w.AddFleet(system, 1);
  CapShip* ship = w.AddShip(fleet, 1);
  Character* commander = w.AddCharacter(cast::kCommander, ship);
  Character* veteran = w.AddCharacter(cast::kVeteran, ship);
  ASSERT_TRUE(commander && veteran);
  w.manager().ExecuteCommandOrder(commander->GetKey(), Order(610), kCtx);
  // The two kinds differ, so both characters can hold a command aboard one ship and the move has
  // two to clear.
  w.manager().ExecuteCommandOrder(veteran->GetKey(), Order(609), kCtx);
  ASSERT_EQ(commander->GetCommandKind(), 2);
  ASSERT_EQ(veteran->GetCommandKind(), 1);
  // The new fleet lies in the same system, so the change of fleet alone must end the commands.
  Fleet* other = w.AddFleet(system, 1);
  ship->MoveTo(other->GetKey(), kCtx);
  // The handler is told about the ship, not about the characters, and has to find the commanders
  // aboard by itself.
  EXPECT_EQ(w.manager().HandleParentChanged(ship->GetKey(), fleet->GetKey(), other->GetKey(), kCtx), 1);
  EXPECT_EQ(commander->GetCommandKind(), 0);
  EXPECT_EQ(veteran->GetCommandKind(), 0);
  // Keys that name nothing fail; other kinds of object are no concern.
  EXPECT_EQ(
      w.manager().HandleParentChanged(ObjectKey::Make(0x14, 99), fleet->GetKey(), other->GetKey(), kCtx), 0);
  EXPECT_EQ(w.manager().HandleParentChanged(KeyOfCharacterMgr(cast::kWarlord), fleet->GetKey(), other->GetKey(), kCtx),
            0);
  // A fleet that is reported as moved is accepted with 1, unlike the two keys above that name
  // nothing.
  EXPECT_EQ(w.manager().HandleParentChanged(fleet->GetKey(), system->GetKey(), system->GetKey(), kCtx), 1);
}

}  // namespace
}  // namespace qor
