// Capital ships and the battle station: properties, saved form, damaged ratings, berths, hits, repair.
#include "world/cap_ship.h"

#include <algorithm>
#include <cstdint>

#include "core/base/crc32.h"
#include "core/base/order_type_ids.h"
#include "core/base/save_stream.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "world/character.h"

namespace qor {

namespace {

// The combat-unit orders, rename (515) and order 624.
const CommandCodeTable& CapShipCommands() {
  // The table is a function-local static, so it is built on the first call and shared by every
  // ship. GetAllowedCommands copies from it and CheckCommandAllowed tests against it, so the list
  // offered and the list accepted cannot drift apart.
  static const CommandCodeTable table{kScrapOrder,      kMoveOrder,   kConfirmedMoveOrder,
                                      kObjectMoveOrder, kRenameOrder, kCarrierMoveOrder};
  return table;
}

// The data table of system-hit effects.
constexpr int32_t kHitEffectTable = 5;
// The effects its entries name.
constexpr int32_t kHitNothing = 1;
// Effects 2 to 5 must stay contiguous: ApplySystemHits turns them into an index into kHitCounters
// by subtracting this value.
constexpr int32_t kHitShield = 2;
constexpr int32_t kHitSpeed = 5;
// Handled apart from the range above, because one effect covers two counters: the primary drive
// first, then the backup.
constexpr int32_t kHitHyperdrive = 6;
constexpr int32_t kHitDestroys = 7;

// The counters this bounds are 4 bits wide, so a setting above 15 could not be stored in them. It
// is also a divisor in the loss formulas, which test it for 0 first.
int32_t HitMaximum() { return GetGeneralParamSlot(param::kCapShipHitMaximum); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CapShipData

int32_t CapShipData::Read(io::istream& in) {
  // The combat-unit part comes first in the stream, then accumulators 0, 1 and 2. Write must keep
  // the same order, or saved records stop loading correctly.
  if (!CombatUnitData::Read(in)) return 0;
  for (int32_t& value : accumulators_) ReadInt32(in, &value);
  return in.good() ? 1 : 0;
}

int32_t CapShipData::Write(io::ostream& out) const {
  if (!CombatUnitData::Write(out)) return 0;
  for (const int32_t value : accumulators_) WriteInt32(out, value);
  return out.good() ? 1 : 0;
}

int32_t CapShipData::AddToCrc(Crc32& crc) const {
  CombatUnitData::AddToCrc(crc);
  // The cast keeps the bit pattern of a negative value, so -1 enters the checksum as 0xFFFFFFFF.
  for (const int32_t value : accumulators_) crc.AddUInt32(static_cast<uint32_t>(value));
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Properties

namespace {

// The six counters in the order repair walks them and the system hits name them.
struct HitCounter {
  // Going through the property accessors instead of the packed word keeps the bounds, the posts
  // and the change hooks in play.
  int32_t (CapShip::*get)() const;
  int32_t (CapShip::*set)(int32_t, const NotifyContext&);
};

// The order is load-bearing. System-hit effects 2 to 5 select entries 0 to 3, so effect 5 gives
// index 3, speed. The two hyperdrive entries come last and are reached by index from no effect;
// only the sum and the repair walk use them here.
constexpr HitCounter kHitCounters[] = {
    {&CapShip::GetShieldRechargeRateCHAllocated, &CapShip::SetShieldRechargeRateCHAllocated},
    {&CapShip::GetWeaponRechargeRateCHAllocated, &CapShip::SetWeaponRechargeRateCHAllocated},
    {&CapShip::GetTractorBeamPowerCHAllocated, &CapShip::SetTractorBeamPowerCHAllocated},
    {&CapShip::GetSpeedCHAllocated, &CapShip::SetSpeedCHAllocated},
    {&CapShip::GetPrimaryHyperdriveModifierCHAllocated, &CapShip::SetPrimaryHyperdriveModifierCHAllocated},
    {&CapShip::GetBackupHyperdriveModifierCHAllocated, &CapShip::SetBackupHyperdriveModifierCHAllocated},
};

// The counter bits of the word; bits 24-31 are never set.
constexpr uint32_t kCounterBits = 0x00FFFFFFu;

}  // namespace

// RecomputeDamaged reads the stored hull damage, not new_value, so this hook relies on the field
// having been written already. It runs before the bound is tested, so Damaged is refreshed even
// when the answer is 0.
int32_t CapShip::OnHullValueDamageChanged(int32_t, int32_t new_value, const NotifyContext& ctx) {
  const int32_t damaged = RecomputeDamaged(ctx);
  return new_value <= GetHullMaximum() && damaged ? 1 : 0;
}

// Damaged depends on the hull and all six counters together, so this hook and the five below
// ignore the old and new values and derive the flag afresh. Lowering one counter to 0 therefore
// does not clear Damaged while another is still set.
int32_t CapShip::OnShieldRechargeRateCHAllocatedChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeDamaged(ctx);
}
int32_t CapShip::OnWeaponRechargeRateCHAllocatedChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeDamaged(ctx);
}
int32_t CapShip::OnTractorBeamPowerCHAllocatedChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeDamaged(ctx);
}
int32_t CapShip::OnSpeedCHAllocatedChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeDamaged(ctx);
}
int32_t CapShip::OnPrimaryHyperdriveModifierCHAllocatedChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeDamaged(ctx);
}
int32_t CapShip::OnBackupHyperdriveModifierCHAllocatedChanged(int32_t, int32_t, const NotifyContext& ctx) {
  return RecomputeDamaged(ctx);
}

// A member wrapper round the file-local function, since the property bounds in the header take a
// pointer to a member.
int32_t CapShip::HitCounterMaximum() const { return HitMaximum(); }

int32_t CapShip::RecomputeDamaged(const NotifyContext& ctx) {
  // One test of the packed word covers all six counters: a single primary hyperdrive hit makes it
  // 0x00010000, which is enough to set Damaged.
  return SetDamaged(hull_value_damage_ > 0 || (ch_allocated_word_ & kCounterBits) != 0 ? 1 : 0, ctx);
}

// The total is the number of equally likely picks in RepairStep. Within the property bounds it is
// at most four times the hit maximum plus 2, as each hyperdrive counter stops at 1.
int32_t CapShip::HitCounterSum() const {
  int32_t sum = 0;
  for (const HitCounter& counter : kHitCounters) sum += (this->*counter.get)();
  return sum;
}

// ---------------------------------------------------------------------------------------------------------
// Saved form, checksum, validation, views

int32_t CapShip::Read(io::istream& in) { return PropertyTable<CapShip>::ReadAfter(CombatUnit::Read(in), in, *this); }

// The base call is an argument, so the combat-unit part is finished before the ship's own
// properties are handled. Read, AddToCrc and SyncView are built the same way.
int32_t CapShip::Write(io::ostream& out) const {
  return PropertyTable<CapShip>::WriteAfter(CombatUnit::Write(out), out, *this);
}

int32_t CapShip::AddToCrc(Crc32& crc) const {
  return PropertyTable<CapShip>::AddToCrcAfter(CombatUnit::AddToCrc(crc), crc, *this);
}

int32_t CapShip::SyncView(const NotifyContext& ctx) {
  return PropertyTable<CapShip>::SyncViewAfter(CombatUnit::SyncView(ctx), *this, ctx);
}

int32_t CapShip::Validate() const {
  if (!CombatUnit::Validate()) return 0;
  bool child_locked = false;
  for (const GameObj* child : GameObjIterator::AnyState(this)) {
    const uint32_t code = child->GetTypeCode();
    // Any child that is not a regiment, squadron or character, or that belongs to another side,
    // fails the whole ship.
    const bool carried = type_range::kRegiments.Contains(code) || type_range::kSquadrons.Contains(code) ||
                         type_range::kCharacters.Contains(code);
    if (!carried || child->GetControlKind() != GetControlKind()) return 0;
    // Remembered for the parent test below, where one locked child counts the same as the ship
    // itself being locked.
    if (child->GetLocked()) child_locked = true;
  }
  const int32_t hull = GetHullMaximum();
  if (hull_value_damage_ < 0 || hull_value_damage_ > hull) return 0;
  // Full hull damage and Destroyed go together: AddHullDamage destroys the ship as soon as the
  // damage reaches the hull value.
  if (hull_value_damage_ == hull && !GetDestroyed()) return 0;
  if (HitMaximum() == 0 || GetPrimaryHyperdriveRating() == 0 || hull == 0) return 0;
  if (!ParentAliveUnlessLocked(GetLocked() || child_locked)) return 0;
  return CountFightersAboard() <= GetFighterCapacity() && CountTroopsAboard() <= GetTroopCapacity() ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Orders, room and berths

int32_t CapShip::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return CapShipCommands().CopyTo(out);
}

int32_t CapShip::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return CapShipCommands().Check(command_code, out);
}

int32_t CapShip::CheckShipOrderRule(const OrderOrigin& request, CheckResult* out) const {
  return CheckOrderRule(request, out);
}

// The new name is not examined here; a rename is subject to the same rule as any other ship order.
int32_t CapShip::CheckRenameRule(const OrderOrigin& request, const std::string&, CheckResult* out) const {
  return CheckShipOrderRule(request, out);
}

int32_t CapShip::CheckRoomFor(int32_t side, int32_t second_side, int32_t, TypeCodeRange,
                              CheckResult* out) const {
  out->SetAccepted();
  // The verdict starts as accepted and the first failing test replaces it, so the order of the
  // tests decides which reason is reported. A ship both destroyed and en route answers
  // kReasonTargetGone. The return value 1 says nothing about the verdict.
  const int32_t control = GetControlKind();
  if (side != control) {
    out->SetGeneral(kReasonOtherAllegiance);
  } else if (second_side != control) {
    out->SetGeneral(kReasonNotMovingSide);
  } else if (!GetCompleted()) {
    out->SetGeneral(kReasonCarrierNotCompleted);
  } else if (GetDestroyed()) {
    out->SetGeneral(kReasonTargetGone);
  } else if (GetEnroute()) {
    out->SetGeneral(kReasonCarrierEnroute);
  }
  return 1;
}

int32_t CapShip::GetFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies,
                                 int32_t* unlimited, int32_t* free_count, CheckResult* out) const {
  out->SetGeneral(kReasonCommandNotAccepted);
  *applies = 1;
  *unlimited = 0;
  *free_count = 0;
  // The range must fit wholly into one group. 0x10 to 0x14 counts troop berths and 0x1C to 0x20
  // squadron berths, while 0x10 to 0x20 spans both and does not apply. The reason in out is filled
  // in even when berths are free, so the caller has to look at the free count.
  if (range.lo < 0x1C) {
    if (range.lo >= 0x10 && range.hi <= 0x14) {
      *free_count = GetTroopCapacity() - TroopRegIterator(this, state_filter).Count();
      out->Set(kCapShipBerthDomain, kNoTroopBerth);
    } else {
      *applies = 0;
    }
  } else if (range.hi <= 0x20) {
    *free_count = GetFighterCapacity() - FightSquadIterator(this, state_filter).Count();
    out->Set(kCapShipBerthDomain, kNoSquadronBerth);
  } else if (range.lo >= 0x30 && range.hi <= 0x40) {
    *unlimited = 1;
  } else {
    *applies = 0;
  }
  return 1;
}

int32_t CapShip::CountFightersAboard() const { return FightSquadIterator::Existing(this).Count(); }

int32_t CapShip::CountTroopsAboard() const { return TroopRegIterator::Existing(this).Count(); }

int32_t CapShip::CountCharactersAboard(int32_t* out) const {
  // No rule limits the characters a ship carries; the fleet's bound on this tally never binds.
  *out = 0;
  return 1;
}

// The record has to be a CapShipData, or the casts in GetShipData and MutableShipData give null
// and the accumulators are out of reach.
std::unique_ptr<GameObjData> CapShip::NewData() const { return std::make_unique<CapShipData>(); }

// ---------------------------------------------------------------------------------------------------------
// Travel and ratings

int32_t CapShip::GetTravelTimeFactor(int32_t flag) const {
  if (!GetExisting()) return 0;
  const int32_t primary = GetPrimaryHyperdriveRating();
  const int32_t primary_loss = GetPrimaryHyperdriveLoss();
  // A loss equal to the rating means the drive is unusable. With a primary rating of 80, no hit
  // gives 80 - 0 = 80, and a hit gives a loss of 80 and falls through to the backup.
  if (primary_loss != primary) return primary - primary_loss;
  const int32_t backup = GetBackupHyperdriveRating();
  const int32_t backup_loss = GetBackupHyperdriveLoss();
  if (backup_loss != backup) return backup - backup_loss;
  if (GetDeploymentCount() != 0) return 0;
  return CombatUnit::GetTravelTimeFactor(flag);
}

int32_t CapShip::GetRepairInterval() const {
  return GetGeneralParamSlot(GetFastRepair() ? param::kCapShipFastRepairDays : param::kCapShipRepairDays);
}

int32_t CapShip::BoundedHullDamage() const {
  // The inner max keeps the upper bound from dropping below 0, because std::clamp is undefined
  // when its bounds are reversed.
  return std::clamp(hull_value_damage_, 0, std::max(GetHullMaximum(), 0));
}

int32_t CapShip::HitLoss(int32_t base, int32_t hits) const {
  const int32_t hit_maximum = HitMaximum();
  const int32_t hull = GetHullMaximum();
  if (hit_maximum == 0 || hull == 0) return 0;
  // System hits scale the rating first, then the hull that is left scales the result. With base
  // 100, 3 hits of 10, hull 200 and damage 100, 100 * 7 / 10 = 70, then 70 * 100 / 200 = 35, so
  // the loss is 65. Either factor at its limit takes the whole base.
  const int32_t after_hits = CheckedMulDiv(base, hit_maximum - hits, hit_maximum);
  return base - CheckedMulDiv(after_hits, hull - BoundedHullDamage(), hull);
}

int32_t CapShip::GetShieldLoss() const {
  return HitLoss(GetTypeWord28(), GetShieldRechargeRateCHAllocated());
}

int32_t CapShip::GetSpeedLoss() const { return HitLoss(GetTypeWord29(), GetSpeedCHAllocated()); }

int32_t CapShip::GetWeaponLoss() const {
  return HitLoss(GetTypeWord51(), GetWeaponRechargeRateCHAllocated());
}

// A single weapon counter feeds this loss, the total, every grid value and the weapon recharge
// rate, so one weapon hit lowers them all.
int32_t CapShip::GetWeaponTripleLoss(int32_t index) const {
  return HitLoss(GetTripleBValue(index), GetWeaponRechargeRateCHAllocated());
}

int32_t CapShip::GetWeaponGridLoss(int32_t row, int32_t column) const {
  return HitLoss(GetGridValue(row, column), GetWeaponRechargeRateCHAllocated());
}

int32_t CapShip::GetTractorBeamLoss() const {
  return HitLoss(GetTypeWord53(), GetTractorBeamPowerCHAllocated());
}

int32_t CapShip::GetPrimaryHyperdriveLoss() const {
  // Hull damage plays no part in the hyperdrive losses, unlike those that go through HitLoss.
  return ScaleRating(GetPrimaryHyperdriveRating(), GetPrimaryHyperdriveModifierCHAllocated());
}

int32_t CapShip::GetBackupHyperdriveLoss() const {
  return ScaleRating(GetBackupHyperdriveRating(), GetBackupHyperdriveModifierCHAllocated());
}

int32_t CapShip::GetWeaponRechargeLoss() const {
  const int32_t hit_maximum = HitMaximum();
  if (hit_maximum == 0) return 0;
  // Proportional to the counter alone: a rate of 40 with 3 hits of 15 loses 8.
  return CheckedMulDiv(GetWeaponRechargeRate(), GetWeaponRechargeRateCHAllocated(), hit_maximum);
}

int32_t CapShip::GetShieldRechargeLoss() const {
  const int32_t hit_maximum = HitMaximum();
  if (hit_maximum == 0) return 0;
  return CheckedMulDiv(GetShieldRechargeRate(), GetShieldRechargeRateCHAllocated(), hit_maximum);
}

int32_t CapShip::GetHullDamageLoss() const {
  const int32_t base = GetBombardmentBase();
  // Defence fire still held in the first accumulator keeps the ship from bombarding at all.
  if (IsMaster() && GetBombardAccumulatorA() != 0) return base;
  const int32_t hull = GetHullMaximum();
  if (hull == 0) return 0;
  // With base 60, hull 300 and damage 100 the loss is 20, which leaves a bombardment rating of 40.
  return CheckedMulDiv(base, BoundedHullDamage(), hull);
}

int32_t CapShip::GetBombardmentRating() const { return GetBombardmentBase() - GetHullDamageLoss(); }

int32_t CapShip::GetRepairChancePenalty(int32_t, int32_t) const { return 0; }

// ---------------------------------------------------------------------------------------------------------
// Bombardment accumulators

const CapShipData* CapShip::GetShipData() const { return dynamic_cast<const CapShipData*>(GetData()); }
// Reads go through GetShipData instead, so that merely looking at an accumulator does not mark the
// record changed.
CapShipData* CapShip::MutableShipData() { return dynamic_cast<CapShipData*>(MutableData()); }

int32_t CapShip::GetBombardAccumulatorA() const {
  const CapShipData* data = GetShipData();
  return data != nullptr ? data->GetAccumulator(0) : 0;
}

int32_t CapShip::GetBombardAccumulatorB() const {
  const CapShipData* data = GetShipData();
  return data != nullptr ? data->GetAccumulator(1) : 0;
}

void CapShip::SetBombardAccumulatorA(int32_t value) {
  if (CapShipData* data = MutableShipData()) data->SetAccumulator(0, value);
}

void CapShip::SetBombardAccumulatorB(int32_t value) {
  if (CapShipData* data = MutableShipData()) data->SetAccumulator(1, value);
}

// This accumulator has no getter on the ship, but it is saved and enters the checksum with the
// other two.
void CapShip::SetBombardAccumulatorC(int32_t value) {
  if (CapShipData* data = MutableShipData()) data->SetAccumulator(2, value);
}

// ---------------------------------------------------------------------------------------------------------
// Damage and repair

int32_t CapShip::AddHullDamage(int32_t amount, int32_t destroyed_reason, const NotifyContext& ctx) {
  if (amount < 0) return 0;
  const int32_t hull = GetHullMaximum();
  // The sum is taken in 64 bits so that a huge amount cannot overflow before it is cut to the hull
  // value. Damage 90 plus 50 on a hull of 100 stores 100, and the ship is destroyed.
  const int64_t wanted = int64_t{hull_value_damage_} + amount;
  if (!SetHullValueDamage(static_cast<int32_t>(std::min<int64_t>(wanted, hull)), ctx)) return 0;
  if (hull_value_damage_ == hull) return Destroy(destroyed_reason, ctx);
  return 1;
}

int32_t CapShip::ReduceHullDamage(int32_t amount, const NotifyContext& ctx) {
  if (amount < 0) return 0;
  const int64_t wanted = int64_t{hull_value_damage_} - amount;
  return SetHullValueDamage(static_cast<int32_t>(std::max<int64_t>(wanted, 0)), ctx);
}

int32_t CapShip::ApplySystemHits(int32_t amount, int32_t destroyed_reason, const NotifyContext& ctx) {
  const int32_t hull = GetHullMaximum();
  const int32_t damage = BoundedHullDamage();
  // Tested before the amount, so a ship with no hull left is destroyed even when the amount is 0
  // or negative.
  if (hull - damage <= 0) return Destroy(destroyed_reason, ctx);
  if (amount < 0) return 0;
  if (amount == 0) return 1;
  const int32_t roll = RollUpTo(GetGeneralParamSlot(param::kCapShipHitRollRange));
  // The share of the hull that was left before this hit.
  const int64_t left_before = int64_t{hull} + amount - damage;
  // The hull damage already includes this hit, so the amount is added back. With hull 200, damage
  // now 80 and amount 30, 150 was left before and the share is 20 percent. The divisor is at least
  // 2 here, since some hull remains and the amount is positive.
  const int32_t percent =
      CheckedPercentRatio(amount, static_cast<int32_t>(std::min<int64_t>(left_before, INT32_MAX)));
  if (roll + percent < GetGeneralParamSlot(param::kCapShipHitThreshold)) return 1;
  int32_t effect = 0;
  if (!GetTableValue(kHitEffectTable, RollUpTo(GetGeneralParamSlot(param::kCapShipHitTableRange)), effect)) {
    return 0;
  }
  const int32_t hit_maximum = HitMaximum();
  switch (effect) {
    case kHitNothing:
      return 1;
    case kHitHyperdrive: {
      const int32_t primary = GetPrimaryHyperdriveModifierCHAllocated();
      // HasPrimaryHyperdrive answers 0 or 1, which is also the counter's upper bound. A fitted,
      // unhit drive compares 0 with 1 and takes the hit; a missing or already hit one compares
      // equal and passes it to the backup.
      if (primary != HasPrimaryHyperdrive()) return SetPrimaryHyperdriveModifierCHAllocated(primary + 1, ctx);
      const int32_t backup = GetBackupHyperdriveModifierCHAllocated();
      if (backup != HasBackupHyperdrive()) return SetBackupHyperdriveModifierCHAllocated(backup + 1, ctx);
      return 1;
    }
    case kHitDestroys:
      return Destroy(destroyed_reason, ctx);
    default:
      break;
  }
  // Guards the array index below; effects 1, 6 and 7 have already returned from the switch.
  if (effect < kHitShield || effect > kHitSpeed) return 0;
  const HitCounter& counter = kHitCounters[effect - kHitShield];
  const int32_t hits = (this->*counter.get)();
  // A system already at the maximum absorbs the hit without change, which still counts as success.
  if (hits == hit_maximum) return 1;
  return (this->*counter.set)(hits + 1, ctx);
}

int32_t CapShip::RepairStep(const NotifyContext& ctx) {
  if (hull_value_damage_ > 0) {
    // The tenth is an integer division, so a hull value of 95 mends 9 points a step, and the last
    // step stops at 0.
    const int64_t repaired = std::max<int64_t>(0, int64_t{hull_value_damage_} - GetHullMaximum() / 10);
    if (!SetHullValueDamage(static_cast<int32_t>(std::min<int64_t>(repaired, INT32_MAX)), ctx)) return 0;
  }
  const int32_t sum = HitCounterSum();
  // Leaving here also guarantees that the pick below has at least one hit to choose from.
  if (sum == 0) return 1;
  const int32_t penalty =
      GetRepairChancePenalty(GetWeaponRechargeRateCHAllocated() + GetTractorBeamPowerCHAllocated(),
                             GetBackupHyperdriveModifierCHAllocated());
  if (!RollPercentChance(GetRepairChance() - penalty)) return 1;
  int32_t pick = RollUpTo(sum - 1);
  for (const HitCounter& counter : kHitCounters) {
    const int32_t hits = (this->*counter.get)();
    if (hits == 0) continue;
    // Each counter takes up as many picks as it has hits. With 3 shield hits and 1 speed hit the
    // sum is 4: picks 0 to 2 mend the shield, and pick 3 becomes 0 after the subtraction and mends
    // speed.
    if (pick < hits) {
      (this->*counter.set)(hits - 1, ctx);
      break;
    }
    pick -= hits;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Loss of the ship and the characters aboard

int32_t CapShip::OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t result = CombatUnit::OnDestroyedChanged(flag, ctx);
  const int32_t reason = GetDestroyedReason();
  // Only reasons 1 to 16 count as the loss of the ship; for others the characters are left alone.
  if (reason < 1 || reason > 16) return result;
  // Those aboard when the ship went down may be hurt; a character just leaving is not aboard.
  for (Character* character : CharacterIterator::Existing(this).LookAhead<Character>()) {
    // A failed roll turns the answer to 0 but does not stop the loop, so the remaining characters
    // still get theirs.
    if (!character->GetEnrouteActive() && !character->RollShipLossInjury(ctx)) result = 0;
  }
  return result;
}

int32_t CapShip::FindCharacterByCommandKind(int32_t kind, Character** out) const {
  *out = nullptr;
  auto characters = CharacterIterator::Existing(this).Controlled(GetControlKind());
  for (Character* character : characters.As<Character>()) {
    // The first match in child order wins. Callers have to test the pointer, as the return value
    // is the same when nobody is found.
    if (character->GetCommandKind() == kind) {
      *out = character;
      break;
    }
  }
  return 1;
}

int32_t CountCapShipsWithControl(const GameObj* parent, int32_t side, StateFilter state_filter) {
  return CountChildrenWithControl(parent, CapShipIterator::kRange, side, state_filter);
}

}  // namespace qor
