// Task records over the AI galaxy: the cycle without a target, the adjusting stage's gathering and surplus,
// the saved form with its refusals, and the strategy's list of targets.
#include "ai/tasks/ai_task_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_pools.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "support/ai_galaxy_builder.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {
namespace {

// Drives task records one step at a time over an evaluated galaxy and checks the order, the stage
// and the marks each step leaves. The fixture supplies two fleets of side 1 and a target system. A
// test takes a record from the model's pool, puts it at the wanted stage and balance, and calls
// Step for the order and the completion figure. Records share the model's ship and fleet flags, so
// the looping tests release a record before the next case runs. The saved forms of the record and
// of the target list are checked by loading them back and by damaging single words.
constexpr uint32_t kUngrouped = 1u << 17;
// Stands on a ship record in place of kUngrouped while a task record has the ship. The checks mask
// both bits together, so a ship left with both or with neither fails too.
constexpr uint32_t kTaken = 1u << 28;
// The fleet's own pair works the same way: a held fleet carries kFleetHeld instead of kFleetFree,
// and the release swaps them back.
constexpr uint32_t kFleetFree = 1u << 2;
constexpr uint32_t kFleetHeld = 1u << 3;
// Kept in a system's role word, not in its flag word; it has to go when the record gives up that
// system.
constexpr uint32_t kTargeted = 1u << 19;

// A failed save gives an empty vector, so a caller has to rule that out before comparing bytes.
// The bytes are copied out because the writer ends with this function.
std::vector<uint8_t> SavedTaskRecord(const AiTaskRecord& record) {
  io::MemoryWriter writer(1 << 14);
  if (record.Save(writer.Stream()) != 1) return {};
  const auto span = writer.GetBytes();
  return std::vector<uint8_t>(span.begin(), span.end());
}

// Writes the low byte first, whatever the host's byte order: 0x7FFFFFFF becomes FF FF FF 7F. There
// is no bounds check, so the four bytes from the offset on must lie inside the vector.
void PutWordTaskRecord(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  for (std::size_t b = 0; b < 4; ++b) bytes[at + b] = uint8_t(value >> (8 * b));
}

// A copy of the keys in the set's own order. It stays valid when ships later join or leave the
// set, which the tests rely on when they compare against the earlier holders.
std::vector<ObjectKey> KeysOfTaskRecord(const ObjectKeySet& set) {
  std::vector<ObjectKey> keys;
  for (const auto& [key, node] : set.GetItems()) keys.push_back(key);
  return keys;
}

class AiTaskRecordTest : public test::AiGalaxyGame {
 protected:
  // The fleets are placed before the galaxy is evaluated, since the evals looked up afterwards are
  // those of these very fleets. Both fleets and the target stand in different systems of the same
  // sector.
  void SetUp() override {
    AiGalaxyGame::SetUp();
    Sector* home = galaxy_->SectorAt(1);
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(galaxy_->SetSectorControl(home, 1), 1);
    Fleet* own = galaxy_->AddFleet(galaxy_->SystemAt(1, 0), 1, 2);
    Fleet* donor = galaxy_->AddFleet(galaxy_->SystemAt(1, 1), 1, 2);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(donor, nullptr);
    EvaluateGalaxy();
    fleet_ = model_->FindFleetEval(own->GetKey());
    donor_ = model_->FindFleetEval(donor->GetKey());
    ASSERT_NE(fleet_, nullptr);
    ASSERT_NE(donor_, nullptr);
    ASSERT_EQ(fleet_->ShipCount(), 2u);
    ASSERT_EQ(donor_->ShipCount(), 2u);
    target_ = galaxy_->SystemAt(1, 2)->GetKey();
    ASSERT_NE(model_->FindSystemEval(target_), nullptr);
    // Every ship of the galaxy counts five towards a balance.
    for (const auto& [key, node] : model_->ShipRecords().GetItems()) static_cast<AiShipRecord&>(*node).SetCounter(0, 5);
  }

  // The record stays in the model's pool and the test gets only a reference. Records made earlier
  // in a test therefore live on beside the new one, together with the ships they took.
  AiTaskRecord& NewRecord() { return *model_->TaskRecords().Find(model_->TaskRecords().CreateRecord()); }
  // The lookup's result is used unchecked, so the key must belong to a ship that has a record.
  AiShipRecord& ShipRecord(ObjectKey key) { return *model_->FindShipRecord(key); }
  // The record holds the fleet and its ships, as its re-check would have made them.
  void HoldFleet(AiTaskRecord& record) {
    // Each ship taken adds its five to the balance, so a test that wants a certain balance sets it
    // after this call. A failed assertion here leaves only this helper, not the test that called
    // it.
    for (ObjectKey ship : KeysOfTaskRecord(fleet_->Ships())) ASSERT_EQ(record.TakeShip(ship), 1);
    record.SetFleet(fleet_->GetKey());
    // Swaps the free mark for the held one and leaves the fleet's other flags as they were.
    fleet_->SetFlags((fleet_->GetFlags() & ~kFleetFree) | kFleetHeld);
  }

  struct Stepped {
    std::unique_ptr<OrderBase> order;
    // Starts at a value that no step is expected to report, so a step that leaves it unwritten
    // fails the comparison with 0 or 1.
    int32_t complete = -1;
  };
  Stepped Step(AiTaskRecord& record) {
    Stepped out;
    out.order = record.NextOrder(&out.complete);
    return out;
  }

  AiFleetEval* fleet_ = nullptr;
  AiFleetEval* donor_ = nullptr;
  ObjectKey target_;
};

// Three steps make the whole cycle: start, choosing, release. Balancing, adjusting and landing are
// passed over once no target is found.
TEST_F(AiTaskRecordTest, WithoutATargetARecordGoesFromChoosingStraightToReleaseAndLetsGoOfEverything) {
  // No sector offers a target, and the record's old target is no longer fit to keep.
  for (const auto& [key, node] : model_->SectorEvals().GetItems()) {
    auto& sector = static_cast<AiSectorEval&>(*node);
    // Bit 30 alone is cleared. The mask is built in 64 bits to match the flag word, so the upper
    // half is kept.
    sector.SetFlagWord(sector.GetFlagWord() & ~uint64_t(0x40000000));
  }
  AiSystemEval& stale = *model_->FindSystemEval(target_);
  // The mark is put on by hand so that the choosing step has something to take off.
  stale.SetRole(stale.GetRole() | kTargeted);
  stale.SetCondition(stale.GetCondition() | 0x2u);
  AiTaskRecord& record = NewRecord();
  record.SetTargetSystem(target_);
  HoldFleet(record);
  // Two ships at five each.
  ASSERT_EQ(record.GetBalance(), 10);

  Stepped first = Step(record);
  EXPECT_EQ(first.order, nullptr);
  EXPECT_EQ(first.complete, 0);
  EXPECT_EQ(record.GetStage(), AiTaskRecord::kChooseTarget);
  EXPECT_EQ(record.GetRefreshFlag(), 1);

  Stepped choose = Step(record);
  EXPECT_EQ(choose.order, nullptr);
  EXPECT_EQ(choose.complete, 0);
  EXPECT_EQ(record.GetStage(), AiTaskRecord::kRelease);
  EXPECT_FALSE(record.GetTargetSystem().IsValid());
  EXPECT_EQ(stale.GetRole() & kTargeted, 0u);
  // The re-check kept the ships of the held fleet.
  EXPECT_EQ(record.Ships().Size(), 2u);

  // Only this last step reports completion. The record is back at its start with no ships, fleet
  // or balance, ready for another cycle.
  Stepped release = Step(record);
  EXPECT_EQ(release.order, nullptr);
  EXPECT_EQ(release.complete, 1);
  EXPECT_EQ(record.GetStage(), AiTaskRecord::kStart);
  EXPECT_TRUE(record.Ships().Empty());
  EXPECT_FALSE(record.GetFleet().IsValid());
  EXPECT_EQ(record.GetBalance(), 0);
  EXPECT_EQ(fleet_->GetFlags() & (kFleetFree | kFleetHeld), kFleetFree);
  // Walks the fleet's ships, because the record's own set is empty by now and would check nothing.
  for (ObjectKey ship : KeysOfTaskRecord(fleet_->Ships())) {
    EXPECT_EQ(ShipRecord(ship).GetFlags() & (kUngrouped | kTaken), kUngrouped);
  }
}

// The stage moves on whether or not an order came out, so a record that can neither gather nor
// drop is not stuck here. The refresh flag is set only along with an order.
TEST_F(AiTaskRecordTest, TheAdjustingStageAlwaysMovesOnToLandingTroops) {
  struct Case {
    const char* what;
    int32_t balance;
    bool hold_ships;
    uint32_t fleet_flags;
    bool order;
  };
  const Case cases[] = {
      {"ships wanted and a fleet to gather from", -1, false, 0, true},
      {"a surplus to drop", 1000, true, 0, true},
      {"nothing wanted nor to spare", 0, false, 0, false},
      {"the fleet en route", -1, false, 0x2u, false},
  };
  for (const Case& c : cases) {
    donor_->SetFlags(0x8005u);
    // Set afresh for every case, since the gathering case takes a ship of this fleet and changes
    // its marks.
    for (ObjectKey ship : KeysOfTaskRecord(donor_->Ships())) ShipRecord(ship).SetFlags((ShipRecord(ship).GetFlags() & ~kTaken) | kUngrouped | 0x1u);
    AiTaskRecord& record = NewRecord();
    record.SetTargetSystem(target_);
    if (c.hold_ships) HoldFleet(record);
    record.SetFleet(fleet_->GetKey());
    // Bit 1 is cleared first so that the en route case is the only one to have it.
    fleet_->SetFlags((fleet_->GetFlags() & ~0x2u) | c.fleet_flags);
    // Comes after HoldFleet, whose ships would otherwise add ten to the figure.
    record.SetBalance(c.balance);
    record.SetStage(AiTaskRecord::kAdjust);
    Stepped adjust = Step(record);
    EXPECT_EQ(adjust.order != nullptr, c.order) << c.what;
    EXPECT_EQ(adjust.complete, 0) << c.what;
    EXPECT_EQ(record.GetStage(), AiTaskRecord::kLandTroops) << c.what;
    EXPECT_EQ(record.GetRefreshFlag(), c.order ? 1 : 0) << c.what;
    // Gives back the ships and the fleet; otherwise the next case would start with them still
    // taken.
    record.Release();
  }
}

TEST_F(AiTaskRecordTest, GatheredShipsJoinTheRecordsFleetOrWithoutOneGoToTheTarget) {
  donor_->SetFlags(0x8005u);
  const std::vector<ObjectKey> donors = KeysOfTaskRecord(donor_->Ships());
  for (ObjectKey ship : donors) ShipRecord(ship).SetFlags(ShipRecord(ship).GetFlags() | 0x1u);

  // Without a fleet: an order 270 to the target. The first ship makes the balance whole, so the walk of
  // that fleet stops at the second.
  AiTaskRecord& loose = NewRecord();
  loose.SetTargetSystem(target_);
  // One ship is enough: -1 + 5 = 4, no longer negative, so the second ship stays with its fleet.
  loose.SetBalance(-1);
  loose.SetStage(AiTaskRecord::kAdjust);
  Stepped gathered = Step(loose);
  ASSERT_NE(gathered.order, nullptr);
  EXPECT_EQ(gathered.order->TypeId(), Order270::kTypeId);
  EXPECT_EQ(gathered.order->GetTarget(), target_);
  ASSERT_EQ(gathered.order->Objects().Size(), 1u);
  EXPECT_NE(gathered.order->Objects().Find(donors[0]), nullptr);
  EXPECT_EQ(loose.GetBalance(), 4);
  EXPECT_EQ(KeysOfTaskRecord(loose.Ships()), std::vector<ObjectKey>({donors[0]}));
  EXPECT_EQ(ShipRecord(donors[0]).GetFlags() & (kUngrouped | kTaken), kTaken);

  // With a fleet: a move of the rest into it.
  AiTaskRecord& grouped = NewRecord();
  grouped.SetTargetSystem(target_);
  grouped.SetFleet(fleet_->GetKey());
  // Two ships could not cover this, and the first is still taken by the other record. Only the
  // second is left to join, so the balance ends at -20 + 5 = -15 and the order is given all the
  // same.
  grouped.SetBalance(-20);
  grouped.SetStage(AiTaskRecord::kAdjust);
  Stepped moved = Step(grouped);
  ASSERT_NE(moved.order, nullptr);
  EXPECT_EQ(moved.order->TypeId(), MoveOrder::kTypeId);
  EXPECT_EQ(moved.order->GetTarget(), fleet_->GetKey());
  EXPECT_EQ(KeysOfTaskRecord(grouped.Ships()), std::vector<ObjectKey>({donors[1]}));
  EXPECT_EQ(grouped.GetBalance(), -15);
}

// Each step drops one ship even though 1000 would cover both.
TEST_F(AiTaskRecordTest, ASurplusDropsAtMostOneShipAStepTheFirstInKeyOrder) {
  AiTaskRecord& record = NewRecord();
  record.SetTargetSystem(target_);
  HoldFleet(record);
  const std::vector<ObjectKey> held = KeysOfTaskRecord(record.Ships());
  ASSERT_EQ(held.size(), 2u);
  for (std::size_t drop = 0; drop < held.size(); ++drop) {
    // Balance and stage are set again on each pass because the step changes both: the drop takes
    // five off, 1000 - 5 = 995, and the stage moves on.
    record.SetBalance(1000);
    record.SetStage(AiTaskRecord::kAdjust);
    Stepped step = Step(record);
    ASSERT_NE(step.order, nullptr) << drop;
    EXPECT_EQ(step.order->TypeId(), Order270::kTypeId);
    EXPECT_EQ(step.order->GetTarget(), target_);
    ASSERT_EQ(step.order->Objects().Size(), 1u);
    EXPECT_NE(step.order->Objects().Find(held[drop]), nullptr);
    EXPECT_EQ(record.Ships().Size(), held.size() - drop - 1);
    EXPECT_EQ(record.GetBalance(), 995);
    EXPECT_EQ(ShipRecord(held[drop]).GetFlags() & (kUngrouped | kTaken), kUngrouped);
  }
  // A ship stronger than the surplus stays.
  HoldFleet(record);
  // A ship counts five, so dropping one would turn a surplus of 4 into a shortage of 1.
  record.SetBalance(4);
  record.SetStage(AiTaskRecord::kAdjust);
  EXPECT_EQ(Step(record).order, nullptr);
  EXPECT_EQ(record.Ships().Size(), 2u);
}

// The balance is the fleet's strength less the strength wanted, and no fleet counts as strength 0.
// The wanted figure is the best armed ship's, doubled in victory mode.
TEST_F(AiTaskRecordTest, TheBalanceWeighsTheFleetsStrengthAgainstTheBestArmedShipAndNotTheFleetsOwnerId) {
  // Read from the catalogue, so the expected balances follow its figure instead of repeating it.
  const int32_t reference = model_->Catalogue().GetBestArmedShip();
  struct Case {
    const char* what;
    bool fleet;
    int32_t strength;
    int32_t level;
    bool victory_mode;
    int32_t balance;
  };
  // The fleet's level is the id of the system record that owns it: a high one must not pass for strength.
  const Case cases[] = {
      {"as strong as the best armed ship", true, reference, 0, false, 0},
      {"weaker, its owner's id high", true, 2, 1000, false, 2 - reference},
      {"stronger", true, reference + 7, 0, false, 7},
      {"in victory mode twice the best armed ship is wanted", true, reference, 0, true, -reference},
      {"without a fleet", false, 0, 0, false, -reference},
  };
  for (const Case& c : cases) {
    // Set or cleared on every pass, so the case after the victory one does not inherit the mode.
    if (c.victory_mode) {
      model_->SetFlagBits(AiWorldModel::kVictoryMode);
    } else {
      model_->ClearFlagBits(AiWorldModel::kVictoryMode);
    }
    fleet_->SetCounter(1, c.strength);
    fleet_->SetLevel(c.level);
    AiTaskRecord& record = NewRecord();
    record.SetTargetSystem(target_);
    if (c.fleet) record.SetFleet(fleet_->GetKey());
    record.SetStage(AiTaskRecord::kBalance);
    Stepped balance = Step(record);
    EXPECT_EQ(balance.order, nullptr) << c.what;
    EXPECT_EQ(record.GetStage(), AiTaskRecord::kAdjust) << c.what;
    EXPECT_EQ(record.GetBalance(), c.balance) << c.what;
    record.Release();
  }
  model_->ClearFlagBits(AiWorldModel::kVictoryMode);

  // A fleet as strong as it needs takes no more ships, though a fleet nearby has some to give.
  donor_->SetFlags(0x8005u);
  for (ObjectKey ship : KeysOfTaskRecord(donor_->Ships())) ShipRecord(ship).SetFlags(ShipRecord(ship).GetFlags() | 0x1u);
  fleet_->SetCounter(1, reference);
  AiTaskRecord& strong = NewRecord();
  strong.SetTargetSystem(target_);
  strong.SetFleet(fleet_->GetKey());
  strong.SetStage(AiTaskRecord::kBalance);
  // Two steps are needed: the first works out a balance of 0, the second is the adjusting stage
  // that must then leave the nearby ships alone.
  EXPECT_EQ(Step(strong).order, nullptr);
  EXPECT_EQ(Step(strong).order, nullptr);
  EXPECT_TRUE(strong.Ships().Empty());
  // One short of it, it gathers.
  fleet_->SetCounter(1, reference - 1);
  // The record has moved past this stage, so it is sent back to weigh the fleet again. The balance
  // is now -1, and one gathered ship lifts it to 4, which is why a single ship joins.
  strong.SetStage(AiTaskRecord::kBalance);
  EXPECT_EQ(Step(strong).order, nullptr);
  std::unique_ptr<OrderBase> gathered = Step(strong).order;
  ASSERT_NE(gathered, nullptr);
  EXPECT_EQ(gathered->TypeId(), MoveOrder::kTypeId);
  EXPECT_EQ(strong.Ships().Size(), 1u);
}

TEST_F(AiTaskRecordTest, TheSavedRecordLoadsAndSavesAgainIdenticallyAndDamageFailsTheLoad) {
  AiTaskRecord& record = NewRecord();
  record.SetTargetSystem(target_);
  HoldFleet(record);
  record.SetStage(AiTaskRecord::kBalance);
  record.SetBalance(-7);
  Step(record);  // the balance stage: stage 4 and the balance from the fleet
  record.SetStage(AiTaskRecord::kLandTroops);
  const std::vector<uint8_t> bytes = SavedTaskRecord(record);
  ASSERT_FALSE(bytes.empty());

  AiTaskRecord copy;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader.Stream()), 1);
  // The load must use up exactly the bytes that the save wrote.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy.GetId(), record.GetId());
  EXPECT_EQ(copy.GetSide(), 1);
  EXPECT_EQ(copy.GetStage(), AiTaskRecord::kLandTroops);
  EXPECT_EQ(copy.GetTargetSystem(), target_);
  EXPECT_EQ(copy.GetFleet(), fleet_->GetKey());
  EXPECT_EQ(copy.GetBalance(), record.GetBalance());
  EXPECT_EQ(KeysOfTaskRecord(copy.Ships()), KeysOfTaskRecord(record.Ships()));
  // Saving the copy again also covers stored words that the comparisons above do not read.
  EXPECT_EQ(SavedTaskRecord(copy), bytes);

  // id, stage, side, target, balance, refresh flag, then the ship set's count.
  struct Case {
    const char* what;
    std::size_t at;
    uint32_t value;
  };
  // Each field before the ship set is one four-byte word, which gives the offsets: the side is the
  // third word at 2 * 4 = 8, the refresh flag the sixth at 20, the ship count the seventh at 24.
  const Case cases[] = {
      {"an id of 0", 0, 0},
      {"a side beyond the two", 8, 3},
      {"a refresh flag neither 0 nor 1", 20, 2},
      {"a ship count beyond any set", 24, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    // Every case damages a fresh copy, so exactly one word is wrong at a time.
    std::vector<uint8_t> bad = bytes;
    PutWordTaskRecord(bad, c.at, c.value);
    AiTaskRecord blank;
    io::MemoryReader bad_reader(bad);
    EXPECT_EQ(blank.Load(bad_reader.Stream()), 0) << c.what;
    EXPECT_TRUE(bad_reader.Stream().fail()) << c.what;
  }
  // One missing byte at the very end is enough to refuse the record.
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
  AiTaskRecord blank;
  io::MemoryReader cut_reader(cut);
  EXPECT_EQ(blank.Load(cut_reader.Stream()), 0);
}

// ---- targets ----

TEST(AiTaskTargetsTest, ALookupByKeyFindsTheFirstInIdOrderAndTheListLoadsAsSaved) {
  const ObjectKey first = ObjectKey::Make(0x80, 1);
  const ObjectKey second = ObjectKey::Make(0x80, 2);
  AiTaskTargets targets;
  EXPECT_EQ(targets.Add(first, 3, 40), 1);
  EXPECT_EQ(targets.Add(second, 5, 60), 2);
  // The same key may be listed twice; each entry gets an id of its own, counting up from 1.
  EXPECT_EQ(targets.Add(first, 6, 70), 3);
  ASSERT_NE(targets.FindByKey(first), nullptr);
  EXPECT_EQ(targets.FindByKey(first)->GetId(), 1);
  EXPECT_EQ(targets.FindByKey(ObjectKey::Make(0x80, 9)), nullptr);
  // With id 1 gone, the lookup reaches the other entry for the key, id 3 with kind 6.
  targets.Remove(1);
  EXPECT_EQ(targets.FindByKey(first)->GetKind(), 6);

  io::MemoryWriter writer(1 << 12);
  ASSERT_EQ(targets.Save(writer.Stream()), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  // A four-byte count, then 16 bytes for each of the two targets left: 36 in all.
  ASSERT_EQ(bytes.size(), 4u + 2 * 16);
  AiTaskTargets copy;
  // An entry that must be gone after the load, which replaces the list instead of adding to it.
  copy.Add(second, 1, 1);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader.Stream()), 1);
  ASSERT_EQ(copy.Size(), 2u);
  EXPECT_EQ(copy.Find(2)->GetKey(), second);
  EXPECT_EQ(copy.Find(3)->GetValue(), 70);

  // A second target under the first's id stops the load, keeping the first; a count beyond the bound reads
  // nothing.
  std::vector<uint8_t> twice = bytes;
  // The second entry begins after the count and the first entry, at byte 20, with its id. The
  // saved ids are 2 and 3, so writing 2 there makes them clash.
  PutWordTaskRecord(twice, 4 + 16, 2);
  AiTaskTargets broken;
  io::MemoryReader twice_reader(twice);
  EXPECT_EQ(broken.Load(twice_reader.Stream()), 0);
  EXPECT_TRUE(twice_reader.Stream().fail());
  EXPECT_EQ(broken.Size(), 1u);
  std::vector<uint8_t> huge = bytes;
  PutWordTaskRecord(huge, 0, AiTaskTargets::kMaxLoadCount + 1);
  io::MemoryReader huge_reader(huge);
  // Loads into the list that still holds one target from the broken load, so the size of 0 shows
  // that a refused count also empties the list.
  EXPECT_EQ(broken.Load(huge_reader.Stream()), 0);
  EXPECT_EQ(broken.Size(), 0u);
}

}  // namespace
}  // namespace qor
