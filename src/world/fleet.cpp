// Fleets: flags, order checks on their contents, merging, disbanding, travel pace and their saved form.
#include "world/fleet.h"

#include <algorithm>

#include "core/base/object_key_set.h"
#include "core/objects/object_registry.h"
#include "core/base/order_origin.h"
#include "world/cap_ship.h"
#include "world/fight_squad.h"

namespace qor {

namespace {

// Scrap, move, confirmed move, rename, object move, the bombardment orders 0x220-0x223 and 0x234.
const CommandCodeTable& FleetCommands() {
  // Built once, on the first call, and shared by GetAllowedCommands and CheckCommandAllowed, so
  // the listed orders and the accepted orders cannot drift apart.
  static const CommandCodeTable table{kScrapOrder, kMoveOrder, kConfirmedMoveOrder, kRenameOrder, kObjectMoveOrder,
                                      kOrder220,   kOrder221,  kOrder222,           kOrder223,    kOrder234};
  return table;
}

constexpr TypeCodeRange kShipRange = CapShipIterator::kRange;

// This tests EnrouteActive, whereas RecomputeUsable (for the fleet itself) and
// CheckOrderOnContents (for its children) test Enroute. The two flags are read separately, so do
// not swap one for the other.
bool IsSettledShip(const GameObj& unit) { return unit.GetCompleted() && !unit.GetEnrouteActive(); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Saved form, checksum, validation, views

int32_t Fleet::Read(io::istream& in) { return PropertyTable<Fleet>::ReadAfter(ReadBase(in), in, *this); }

int32_t Fleet::Write(io::ostream& out) const {
  return PropertyTable<Fleet>::WriteAfter(WriteBase(out), out, *this);
}

int32_t Fleet::AddToCrc(Crc32& crc) const {
  return PropertyTable<Fleet>::AddToCrcAfter(AddToCrcBase(crc), crc, *this);
}

int32_t Fleet::Validate() const {
  if (!ValidateBase()) return 0;
  // Children in any state are checked, so even a ship that is not Existing must have the right
  // type and side.
  for (const GameObj* child : GameObjIterator::AnyState(this)) {
    if (!kShipRange.Contains(child->GetTypeCode()) || child->GetControlKind() != GetControlKind()) return 0;
  }
  int32_t characters = 0;
  for (const CapShip* ship : CapShipIterator::Existing(this).As<CapShip>()) {
    // Reset for each ship, because the count comes back through the pointer and is then added to
    // the total.
    int32_t aboard = 0;
    ship->CountCharactersAboard(&aboard);
    characters += aboard;
  }
  // The limit holds for the fleet as a whole: one character passes, while two fail whether they
  // share a ship or travel on separate ones.
  return characters < 2 ? 1 : 0;
}

int32_t Fleet::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Fleet>::SyncViewAfter(SyncViewBase(ctx), *this, ctx);
}

int32_t Fleet::CollectKeys(const OrderOrigin* origin, int32_t value, ObjectKeySet* out) {
  // The null test must come first, since the second test reads the origin's target.
  if (origin == nullptr || !type_range::kFleets.Contains(origin->targetKey)) {
    return GameObj::CollectKeys(origin, value, out);
  }
  // Keys already in the set are dropped, so in this case the result holds nothing but this fleet's
  // contents.
  out->Clear();
  auto children = GameObjIterator::Existing(this);
  return CollectIteratedKeys(children, out, 1, GetControlKind());
}

// ---------------------------------------------------------------------------------------------------------
// Ships aboard

int32_t Fleet::HasShip() const {
  // Ships under construction or on their way count here, unlike in HasSettledShip. That is why a
  // fleet can be kept alive by a ship that does not yet make it Usable.
  return CapShipIterator::Existing(this).Controlled(GetControlKind()).Any();
}

int32_t Fleet::HasSettledShip() const {
  for (const GameObj* ship : CapShipIterator::Existing(this).Controlled(GetControlKind())) {
    if (IsSettledShip(*ship)) return 1;
  }
  return 0;
}

int32_t Fleet::GetTravelTimeFactor(int32_t flag) const {
  int32_t slowest = 0;
  for (const GameObj* ship : CapShipIterator::Existing(this)) {
    // Unsettled ships are passed over, so one with factor 0 does not stop the fleet. Settled ships
    // with factors 60 and 80 give 80.
    if (!IsSettledShip(*ship)) continue;
    const int32_t factor = ship->GetTravelTimeFactor(flag);
    // A larger factor is a longer journey; a ship that cannot travel holds the fleet back altogether.
    if (factor == 0) return 0;
    slowest = std::max(slowest, factor);
  }
  return slowest;
}

int32_t Fleet::RecomputeUsable(const NotifyContext& ctx) {
  // Depends on the ships as well as on the fleet's own state, so it has to be run again when
  // either changes; OnUsableContentMoved covers ships that come and go.
  const bool usable = HasSettledShip() && GetExisting() && GetCompleted() && !GetEnroute();
  return SetUsable(usable ? 1 : 0, ctx);
}

int32_t Fleet::RecomputeDamaged(const NotifyContext& ctx) {
  bool damaged = false;
  // Every Existing child is looked at afresh, so Damaged is also cleared once the last damaged
  // ship is repaired or gone.
  for (const GameObj* child : GameObjIterator::Existing(this)) {
    if (child->GetDamaged()) damaged = true;
  }
  return SetDamaged(damaged ? 1 : 0, ctx);
}

int32_t Fleet::RecomputeAutoDisband(const NotifyContext& ctx) {
  if (HasShip()) {
    // The three results are stored first so that each setter runs even if an earlier one fails;
    // chaining the calls with && would skip the rest. Setting Created also fixes the side, since
    // CanBeControlledBy then answers 0.
    const int32_t disband = SetAutoDisband(1, ctx);
    const int32_t created = SetCreated(1, ctx);
    const int32_t completed = SetCompleted(1, ctx);
    return disband && created && completed ? 1 : 0;
  }
  // A reserve fleet without AutoDisband survives being empty. Once it has held a ship when this
  // method ran, it carries the flag and is destroyed when it is next found empty.
  if (GetAutoDisband()) return Destroy(kDestroyedFleetDisbanded, ctx);
  return 1;
}

int32_t Fleet::FindCommander(int32_t command_kind, Character** out) const {
  *out = nullptr;
  auto ships = CapShipIterator::Existing(this).Controlled(GetControlKind());
  for (const CapShip* ship : ships.As<CapShip>()) {
    Character* found = nullptr;
    // A failed search ends the whole lookup with 0, even if a later ship has a match. Callers must
    // tell that apart from 1 with a null result, which means there is no such character.
    if (!ship->FindCharacterByCommandKind(command_kind, &found)) return 0;
    if (found != nullptr) {
      *out = found;
      return 1;
    }
  }
  return 1;
}

int32_t Fleet::GetBombardmentStrength() const {
  int32_t strength = 0;
  for (const CapShip* ship : CapShipIterator::Usable(this).As<CapShip>()) {
    strength += ship->GetBombardmentRating();
    // Squadrons are reached through Usable ships, so a Usable squadron aboard a ship that is not
    // Usable adds nothing.
    for (const FightSquad* squadron : FightSquadIterator::Usable(ship).As<FightSquad>()) {
      strength += squadron->GetBombardmentRating();
    }
  }
  return strength;
}

// ---------------------------------------------------------------------------------------------------------
// Orders and room

int32_t Fleet::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return FleetCommands().CopyTo(out);
}

int32_t Fleet::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return FleetCommands().Check(command_code, out);
}

int32_t Fleet::CheckOrderRule(const OrderOrigin& request, CheckResult* out) const {
  out->SetAccepted();
  // The return value says whether the check could be carried out, not whether the order is
  // allowed. A refusal also returns 1, with its reason in out, and the other order checks here
  // follow the same convention.
  if (CheckOrderForSide(request, out)) return 1;
  out->SetGeneral(kReasonCheckFailed);
  return 0;
}

int32_t Fleet::CheckRenameRule(const OrderOrigin& request, const std::string&, CheckResult* out) const {
  return CheckOrderRule(request, out);
}

int32_t Fleet::CheckMoveRule(const OrderOrigin& request, CheckResult* out) const {
  return CheckOrderRule(request, out);
}

// Does not preset out, so callers set it to accepted first, as CheckAssaultRule and
// CheckBombardRule do.
int32_t Fleet::CheckOrderOnContents(const OrderOrigin& request, CheckResult* out) const {
  if (!CheckOrderForSide(request, out)) {
    out->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // Keeps the reason given by the general check from being replaced by one about the contents.
  if (out->IsRefused()) return 1;
  const GameObj* last = nullptr;
  for (const GameObj* child : GameObjIterator::Existing(this)) {
    last = child;
    // One Completed child that is not Enroute is enough. Otherwise the last child decides the
    // reason: an Enroute ship followed by an unfinished one gives kReasonNotCompleted, and the
    // reverse order gives kReasonEnroute.
    if (last->GetCompleted() && !last->GetEnroute()) return 1;
  }
  if (last == nullptr) {
    out->Set(kFleetDomain, kFleetEmpty);
  } else if (!last->GetCompleted()) {
    out->SetGeneral(kReasonNotCompleted);
  } else {
    out->SetGeneral(kReasonEnroute);
  }
  return 1;
}

int32_t Fleet::CheckAssaultRule(const OrderOrigin& request, CheckResult* out) const {
  out->SetAccepted();
  const int32_t checked = CheckOrderOnContents(request, out);
  // Tested last and only while the order is still accepted, so an earlier refusal keeps its own
  // reason.
  if (checked && out->IsAccepted() && !GetBlockade()) out->Set(kFleetDomain, kFleetNotBlockading);
  return checked;
}

int32_t Fleet::CheckAssault(const OrderOrigin& request, CheckResult* out) const {
  out->SetAccepted();
  const int32_t checked = CheckAssaultRule(request, out);
  if (!checked) out->SetGeneral(kReasonCheckFailed);
  return checked;
}

int32_t Fleet::CheckBombardRule(const OrderOrigin& request, CheckResult* out) const {
  out->SetAccepted();
  return CheckOrderOnContents(request, out);
}

int32_t Fleet::CheckBombard(const OrderOrigin& request, CheckResult* out) const {
  out->SetAccepted();
  const int32_t checked = CheckBombardRule(request, out);
  if (!checked) out->SetGeneral(kReasonCheckFailed);
  return checked;
}

int32_t Fleet::CheckScrapRule(const OrderOrigin& request, CheckResult* out) const {
  // Scrapping therefore needs at least one Completed ship that is not Enroute, and an empty fleet
  // is refused; a blockade is not required.
  return CheckBombardRule(request, out);
}

int32_t Fleet::OrderAssault(const OrderOrigin& request, const NotifyContext& ctx) {
  CheckResult result;
  const int32_t checked = CheckAssault(request, &result);
  // A refused order still answers 1 when the check itself ran, so 1 does not prove that Assault
  // was set. The reason stays in the local result and is not passed on.
  return result.IsAccepted() ? SetAssault(1, ctx) : checked;
}

int32_t Fleet::OrderBombard(const OrderOrigin& request, const NotifyContext& ctx) {
  CheckResult result;
  const int32_t checked = CheckBombard(request, &result);
  return result.IsAccepted() ? SetBombard(1, ctx) : checked;
}

int32_t Fleet::CheckRoomFor(int32_t side, int32_t second_side, int32_t, TypeCodeRange,
                            CheckResult* out) const {
  // Either reserve flag lifts the demand that the fleet be Completed; the side checks still apply.
  const bool reserve = GetHoldingFleet() || GetSpareFleet();
  return CheckCarrierState(side, second_side, !reserve, true, out);
}

int32_t Fleet::GetFreeCapacity(TypeCodeRange range, StateFilter, int32_t* applies, int32_t* unlimited,
                               int32_t* free_count, CheckResult* out) const {
  *free_count = 0;
  // The whole range must lie within these bounds; one that merely overlaps them is refused.
  // free_count stays 0 even when room is unlimited, so callers must look at unlimited before the
  // count.
  if (range.lo >= 0x14 && range.hi <= 0x1C) {
    *applies = 1;
    *unlimited = 1;
    out->SetAccepted();
  } else {
    *applies = 0;
    *unlimited = 0;
    out->SetGeneral(kReasonCommandNotAccepted);
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Life cycle

int32_t Fleet::Initialize(int32_t side, const NotifyContext& ctx) {
  if (!InitializeBase(side, ctx)) return 0;
  // A new fleet starts empty but with AutoDisband set, so running RecomputeAutoDisband before a
  // ship is aboard destroys it.
  return SetAutoDisband(1, ctx);
}

int32_t Fleet::MoveTo(ObjectKey parent_key, const NotifyContext& ctx) {
  if (type_range::kFleets.Contains(parent_key)) {
    int32_t all_moved = 1;
    // LookAhead is needed because a successful move takes the child out of the list being walked.
    // A ship that fails to move does not stop the others, and skipped ships do not count as
    // failures, so an empty fleet answers 1.
    for (GameObj* child : GameObjIterator::AnyState(this).LookAhead()) {
      if (child->GetExisting() && child->GetCompleted() && !child->MoveTo(parent_key, ctx)) all_moved = 0;
    }
    return all_moved;
  }
  if (type_range::kSystems.Contains(parent_key) || parent_key.GetTypeCode() == type_code::kSideRoot) {
    return GameObj::MoveTo(parent_key, ctx);
  }
  return 0;
}

int32_t Fleet::InitAtSetupEnd(const NotifyContext& ctx) {
  // Both steps run before their results are combined. An AutoDisband fleet left without ships is
  // destroyed here.
  const int32_t usable = RecomputeUsable(ctx);
  const int32_t disband = RecomputeAutoDisband(ctx);
  return usable && disband ? 1 : 0;
}

int32_t Fleet::OnExistingContentMoved(GameObj* unit, int32_t, const NotifyContext& ctx) {
  if (unit == nullptr || !kShipRange.Contains(unit->GetTypeCode())) return 1;
  // The direction of the move is ignored because the children are counted afresh, so the list must
  // already reflect the move when this hook runs.
  return RecomputeAutoDisband(ctx);
}

int32_t Fleet::OnUsableContentMoved(GameObj* unit, int32_t, const NotifyContext& ctx) {
  if (unit == nullptr || !kShipRange.Contains(unit->GetTypeCode())) return 1;
  return RecomputeUsable(ctx);
}

int32_t Fleet::OnDamagedContentMoved(GameObj* unit, int32_t, const NotifyContext& ctx) {
  if (unit == nullptr || !kShipRange.Contains(unit->GetTypeCode())) return 1;
  return RecomputeDamaged(ctx);
}

int32_t Fleet::OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) {
  const int32_t moved = GameObj::OnParentChanged(old_parent, new_parent, ctx);
  // Both flags are cleared whatever the base call answered. From then on CheckRoomFor requires the
  // fleet to be Completed again.
  const int32_t holding = SetHoldingFleet(0, ctx);
  const int32_t spare = SetSpareFleet(0, ctx);
  return moved && holding && spare ? 1 : 0;
}

int32_t Fleet::OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t result = GameObj::OnDestroyedChanged(flag, ctx);
  if (flag != 0) {
    // Each flag is cleared even if an earlier step failed; a failure only turns the answer to 0.
    // When Destroyed is being cleared, the three flags are left alone.
    if (!SetBattle(0, ctx)) result = 0;
    if (!SetAssault(0, ctx)) result = 0;
    if (!SetBombard(0, ctx)) result = 0;
  }
  return result;
}

int32_t Fleet::OnAutoroutingChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t result = GameObj::OnAutoroutingChanged(flag, ctx);
  // Runs whether Autorouting is being set or cleared, since flag goes only to the base call.
  // LookAhead keeps the walk valid while ships are destroyed, and unsettled ships are spared
  // whatever their factor.
  for (GameObj* child : GameObjIterator::Existing(this).LookAhead()) {
    if (IsSettledShip(*child) && child->GetTravelTimeFactor(0) == 0 &&
        !child->Destroy(kDestroyedCannotTravel, ctx)) {
      result = 0;
    }
  }
  return result;
}

int32_t CountFleets(const GameObj* object, int32_t side, StateFilter state_filter) {
  return CountChildrenWithControl(object, FleetIterator::kRange, side, state_filter);
}

}  // namespace qor
