// The character manager: its object part, the command and reveal orders, the seat of power, the loyalty
// shifts and the reactions to object-change events.
#include "world/character_mgr.h"

#include <cstdint>

#include "core/base/crc32.h"
#include "core/base/order_type_ids.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/property.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/character_mgr_walks.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {

namespace {


// Whether the key's type code lies in the range.
bool KeyInRange(ObjectKey key, TypeCodeRange range) {
  // The range is half-open: with lo 0x30 and hi 0x34, code 0x33 is inside and 0x34 is not.
  const uint32_t code = key.GetTypeCode();
  return code >= range.lo && code < range.hi;
}

// Runs `hook` on the character an order hook's key names, answering what it answers; 1 when no object is
// filed under the key, 0 when the object is not a character.
template <class Hook>
int32_t WithCharacter(ObjectKey key, Hook&& hook) {
  // In the two early answers the hook never runs, so whatever the caller put in its result
  // beforehand stands. That is why the checks below fill in their flag or result before they call
  // here.
  GameObj* object = FindObject(key);
  if (object == nullptr) return 1;
  if (!KeyInRange(key, lookup_range::kCharacter)) return 0;
  // The cast itself checks nothing. It holds only because the type code range was tested first, so
  // that range must cover nothing but classes derived from Character.
  return hook(*static_cast<Character*>(object));
}

}  // namespace

// The cast gives null when there is no manager or the object is of another class, so callers have
// to test the answer.
CharacterMgr* FindCharacterMgr() { return dynamic_cast<CharacterMgr*>(GetCharacterMgr()); }

// ---------------------------------------------------------------------------------------------------------
// The object part

int32_t CharacterMgr::Read(io::istream& in) {
  if (!PropertyTable<CharacterMgr>::ReadAfter(ReadBase(in), in, *this)) return 0;
  // Only a master's stream carries the galaxy size, after the properties. Write uses the same test
  // and the same order; if the two differed, everything read after this point would come from the
  // wrong place.
  if (IsMaster()) ReadInt32(in, &galaxy_size_);
  // The result of ReadInt32 is not looked at; a stream that ended early shows up here instead.
  return in.good() ? 1 : 0;
}

int32_t CharacterMgr::Write(io::ostream& out) const {
  if (!PropertyTable<CharacterMgr>::WriteAfter(WriteBase(out), out, *this)) return 0;
  if (IsMaster()) WriteInt32(out, galaxy_size_);
  return out.good() ? 1 : 0;
}

int32_t CharacterMgr::AddToCrc(Crc32& crc) const {
  PropertyTable<CharacterMgr>::AddToCrcAfter(AddToCrcBase(crc), crc, *this);
  // The checksum takes the same parts in the same order as Write, so a field added to the saved
  // form belongs here too.
  if (IsMaster()) crc.AddUInt32(static_cast<uint32_t>(galaxy_size_));
  return 1;
}

int32_t CharacterMgr::SyncView(const NotifyContext& ctx) {
  return PropertyTable<CharacterMgr>::SyncViewAfter(SyncViewBase(ctx), *this, ctx);
}

// Both sides always see the manager.
int32_t CharacterMgr::RecomputeObservedByAlliance(const NotifyContext& ctx) {
  // The flag is computed on the master only; a view stores nothing and answers 0.
  return IsView() ? 0 : SetObservedByAlliance(1, ctx);
}

int32_t CharacterMgr::RecomputeObservedByEmpire(const NotifyContext& ctx) {
  return IsView() ? 0 : SetObservedByEmpire(1, ctx);
}

int32_t CharacterMgr::InitAtSetupEnd(const NotifyContext& ctx) {
  const int32_t ok = InitAtUnitPlacement(ctx);
  // The update stands left of the && so that it runs even when the placement step answered 0; the
  // result is 1 only when both succeed.
  return UpdateSeatOfPower(ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Locating a character

int32_t LocateCharacter(const Character& character, CapShip** ship, Fleet** fleet, System** system) {
  *ship = nullptr;
  *fleet = nullptr;
  *system = nullptr;
  // Climbs the parent chain. Aboard a ship of a fleet in a system all three outputs are filled;
  // directly in a system only the system is. A link that is missing altogether answers 0, and
  // outputs found before it stay set.
  GameObj* parent = character.GetParent();
  if (parent == nullptr) return 0;
  if (KeyInRange(parent->GetKey(), lookup_range::kCapShip)) {
    *ship = static_cast<CapShip*>(parent);
    GameObj* carrier = parent->GetParent();
    if (carrier == nullptr) return 0;
    // A ship held by something other than a fleet is still an answer of 1, but with fleet and
    // system null. Callers must test the pointers and not rely on the answer alone.
    if (!KeyInRange(carrier->GetKey(), lookup_range::kFleet)) return 1;
    *fleet = static_cast<Fleet*>(carrier);
    GameObj* place = carrier->GetParent();
    if (place == nullptr) return 0;
    if (KeyInRange(place->GetKey(), lookup_range::kSystem)) *system = static_cast<System*>(place);
    return 1;
  }
  if (KeyInRange(parent->GetKey(), lookup_range::kSystem)) *system = static_cast<System*>(parent);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Order hooks

int32_t CharacterMgr::IsCommandOrderSatisfied(ObjectKey key, const OrderOrigin& order, int32_t* flag) const {
  *flag = 0;
  return WithCharacter(key,
                       [&](const Character& character) { return character.IsCommandSatisfied(order, flag); });
}

int32_t CharacterMgr::CheckCommandOrder(ObjectKey key, const OrderOrigin& order, CheckResult* out) const {
  // Accepted is only the starting value. A refusal is written to out and answered with 1, while an
  // answer of 0 means the check could not be carried out.
  out->SetAccepted();
  return WithCharacter(key, [&](const Character& character) {
    int32_t kind = 0;
    // Only whether the order type maps to a command counts here; the kind itself is not used
    // further.
    if (!MapCommandIndex(order.orderTypeId, kind)) return 0;
    CapShip* ship = nullptr;
    Fleet* fleet = nullptr;
    System* system = nullptr;
    if (!LocateCharacter(character, &ship, &fleet, &system)) return 0;
    // LocateCharacter can succeed without a system, for example when the fleet's own parent is not
    // one. No command can be held there.
    if (system == nullptr) {
      out->Set(kRoleCheckDomain, kCommandNotPossibleReason);
      return 1;
    }
    // A character standing directly in a system has no fleet, so it is refused this one order but
    // can still pass for the other commands.
    if (order.orderTypeId == kFleetCommandOrder && fleet == nullptr) {
      out->Set(kRoleCheckDomain, kNotAboardFleetReason);
      return 1;
    }
    // The place was tested first, so a refusal over the place is reported ahead of one over
    // injury, capture or a mission.
    return character.CheckCommandRule(order, out);
  });
}

int32_t CharacterMgr::CheckCommandOrderForExecution(ObjectKey key, const OrderOrigin& order,
                                                    CheckResult* out) const {
  // Starts from a failed check, unlike CheckCommandOrder, so a key that leads to no character
  // never leaves an accepted result behind.
  out->SetGeneral(kReasonCheckFailed);
  return WithCharacter(key, [&](const Character& character) { return character.CheckCommand(order, out); });
}

int32_t CharacterMgr::CheckRevealOrder(ObjectKey key, const OrderOrigin& order, CheckResult* out) const {
  out->SetAccepted();
  return WithCharacter(key,
                       [&](const Character& character) { return character.CheckRevealRule(order, out); });
}

int32_t CharacterMgr::CheckRevealOrderForExecution(ObjectKey key, const OrderOrigin& order,
                                                   CheckResult* out) const {
  out->SetGeneral(kReasonCheckFailed);
  return WithCharacter(key, [&](const Character& character) {
    const int32_t ok = character.CheckReveal(order, out);
    // A refusal by the character's own rules keeps its reason; the target is not examined.
    if (out->IsRefused()) return ok;
    const Character* target = FindCharacterView(character.GetControlKind(), order.targetKey);
    if (target == nullptr) return 0;
    // The target is judged by its record's side, not by who controls it now, so a captive still
    // counts for its own side. A record marked for both sides or for neither gives 0, which
    // matches neither side 1 nor side 2.
    if (target->GetTypeSide() != character.GetControlKind()) out->SetGeneral(kReasonOtherAllegiance);
    return ok;
  });
}

int32_t CharacterMgr::ExecuteCommandOrder(ObjectKey key, const OrderOrigin& order, const NotifyContext& ctx) {
  return WithCharacter(key, [&](Character& character) {
    int32_t kind = 0;
    MapCommandIndex(order.orderTypeId, kind);
    // The kind already held is given up, so nobody else needs to give it up.
    if (kind == character.GetCommandKind()) kind = 0;
    ObjectKey commanding_key = ObjectKey::Null();
    // With kind 0 there is no post to clear, and the commanding key stays null.
    if (kind != 0) {
      CapShip* ship = nullptr;
      Fleet* fleet = nullptr;
      System* system = nullptr;
      LocateCharacter(character, &ship, &fleet, &system);
      if (system != nullptr) {
        Character* holder = nullptr;
        // A post is unique within its fleet, or within the system when the character is not aboard
        // a fleet. The same choice decides which key is recorded as commanding.
        if (fleet != nullptr) {
          commanding_key = fleet->GetKey();
          fleet->FindCommander(kind, &holder);
        } else {
          commanding_key = system->GetKey();
          system->FindCharacterByCommandKind(kind, &holder);
        }
        // The previous holder steps down before the character takes the post. If another character
        // holds kind 2 in this fleet and the order maps to 2, that one drops to 0 first, so the
        // two never hold it together.
        if (holder != nullptr && holder != &character) holder->SetCommandKind(0, ctx);
      }
    }
    character.ExecuteCommandOrder(order, commanding_key, ctx);
    return 0;
  });
}

int32_t CharacterMgr::ExecuteRevealOrder(ObjectKey key, const OrderOrigin& order, const NotifyContext& ctx) {
  return WithCharacter(key, [&](const Character& character) {
    // A reveal order acts only in a running game, which always has its rules manager.
    return GetRulesMgr() != nullptr ? RevealObjectToSide(order.targetKey, character.GetControlKind(), ctx) : 0;
  });
}

// ---------------------------------------------------------------------------------------------------------
// Seat of power

int32_t CharacterMgr::UpdateSeatOfPower(const NotifyContext& ctx) {
  const Character* regent = FindMajorChar34<Character>();
  // Without the regent or its parent the flag keeps its previous value.
  if (regent == nullptr) return 0;
  const GameObj* parent = regent->GetParent();
  if (parent == nullptr) return 0;
  // The parent must be the system itself: a regent aboard a ship there has the ship as parent and
  // does not count as seated.
  const bool seated = !regent->GetCaptured() && regent->GetUsable() &&
                      parent->GetKey() == cast_key::kSeatOfPowerSystem && parent->GetControlKind() == 2;
  return SetSeatOfPower(seated ? 1 : 0, ctx);
}

int32_t CharacterMgr::ApplySeatOfPowerAdjustment(Character* character, const NotifyContext& ctx) {
  // HandleExistingChanged passes its lookup result straight in, so null has to be handled here.
  if (character == nullptr) return 0;
  const bool adjusted = GetSeatOfPower() && character->GetTypeSide() == 2;
  // The value is set, not added, so repeated calls do not pile up, and the 0 takes the adjustment
  // away again once the seat is lost.
  return character->SetLeadershipAdjustment(adjusted ? GetGeneralParamSlot(param::kSeatOfPowerLeadership) : 0,
                                            ctx);
}

int32_t CharacterMgr::OnSeatOfPowerChanged(int32_t, const NotifyContext& ctx) {
  // The new flag is not passed on: ApplySeatOfPowerAdjustment reads the property, which must
  // already hold the new value when this hook runs.
  return ForEveryCharacter([&](Character& character) { return ApplySeatOfPowerAdjustment(&character, ctx); });
}

// ---------------------------------------------------------------------------------------------------------
// Loyalty shifts

int32_t CharacterMgr::ApplySystemLoyaltyShift(System* system, int32_t side, const NotifyContext& ctx) {
  if (side == 0) return 1;
  if (system == nullptr || side < 0 || side > 3) return 0;
  const int32_t shift =
      SystemControlCharacterShift(side, system->GetBattleLosses(1), system->GetBattleLosses(2));
  if (side == 3) return 0;
  return ShiftEveryCharacter(shift, side, ctx);
}

int32_t CharacterMgr::HandleSystemBlockadeChanged(ObjectKey system_key, int32_t flag,
                                                  const NotifyContext& ctx) {
  // Only the end of a blockade shifts loyalty; its start is accepted without effect.
  if (flag != 0) return 1;
  const System* system = FindSystem(system_key);
  if (system == nullptr) return 0;
  int32_t side = system->GetBlockadingSide();
  if (side == 3) return 1;
  // A blockade broken while the system stands shifts loyalty toward the side it held out for.
  if (!system->GetDestroyed() && side != system->GetControlKind()) side = side == 1 ? 2 : 1;
  // If side 1 blockaded a standing system that side 2 controls, side is now 2. Had side 1 taken
  // control, or had the system been destroyed, it would still be 1.
  if (side < 1 || side > 3) return 0;
  const int32_t shift =
      SystemControlCharacterShift(side, system->GetBlockadeLossTotal(1), system->GetBlockadeLossTotal(2));
  return ShiftEveryCharacter(shift, side, ctx);
}

int32_t CharacterMgr::ApplyControlChangeLoyalty(ControlData old_data, ControlData new_data,
                                                const NotifyContext& ctx) {
  const int32_t old_side = old_data.GetFirst();
  const int32_t new_side = new_data.GetFirst();
  // Control data can change in its other parts while the side stays the same; that moves no
  // loyalty.
  if (old_side == new_side) return 1;
  // The side that lost the system gets no shift of its own.
  int32_t ok = old_side != 0 ? 1 : 0;
  if (new_side == 1 || new_side == 2) {
    // The shift stands left of the && so that it is applied whatever ok already holds.
    ok = ShiftEveryCharacter(RollControlChangeCharacterShift(new_side, true), new_side, ctx) && ok;
  } else if (new_side == 0) {
    ok = 0;
  }
  // Runs for every change of side, because the seat also depends on side 2 controlling the system.
  return UpdateSeatOfPower(ctx) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Reactions to object-change events

int32_t CharacterMgr::HandleExistingChanged(ObjectKey object_key, ObjectKey place_key, ObjectKey,
                                            int32_t flag, const NotifyContext& ctx) {
  if (KeyInRange(object_key, lookup_range::kAllFacility)) {
    if (FindObject(place_key) == nullptr) return 0;
    if (flag != 0) return 1;
    // The loss of a headquarters shakes the whole cast's loyalty toward side 1.
    return ShiftEveryCharacter(RollHeadquartersCharacterShift(), 1, ctx);
  }
  // OnSeatOfPowerChanged reaches only the characters present at that moment, so one that comes
  // into existence later gets its adjustment here.
  if (flag != 0 && KeyInRange(object_key, lookup_range::kCharacter)) {
    return ApplySeatOfPowerAdjustment(FindCharacter(object_key), ctx);
  }
  return 1;
}

int32_t CharacterMgr::HandleUsableChanged(ObjectKey object_key, ObjectKey, ObjectKey, int32_t,
                                          const NotifyContext& ctx) {
  // Usable is one of the conditions of UpdateSeatOfPower, and only for this type.
  return object_key.GetTypeCode() == type_code::kMajorChar34 ? UpdateSeatOfPower(ctx) : 1;
}

int32_t CharacterMgr::HandleCharacterStateChanged(ObjectKey key, int32_t, int32_t, const NotifyContext& ctx) {
  if (FindCharacter(key) == nullptr) return 0;
  return key.GetTypeCode() == type_code::kMajorChar34 ? UpdateSeatOfPower(ctx) : 1;
}

int32_t CharacterMgr::HandleParentChanged(ObjectKey key, ObjectKey old_parent_key, ObjectKey new_parent_key,
                                          const NotifyContext& ctx) {
  if (KeyInRange(key, lookup_range::kCharacter)) {
    Character* character = FindCharacter(key);
    if (character == nullptr) return 0;
    int32_t ok = 1;
    if (key.GetTypeCode() == type_code::kMajorChar34) ok = UpdateSeatOfPower(ctx);
    // The seat was already updated above, since it depends on the regent's parent whether or not a
    // command is held.
    if (character->GetCommandKind() == 0) return ok;
    // A commander keeps the command only while moving between two ships of one fleet.
    const CapShip* old_ship = FindCapShip(old_parent_key);
    // Either ship may be null, as when a character goes from a ship down to a system; that is an
    // ordinary move and ends the command.
    const CapShip* new_ship = FindCapShip(new_parent_key);
    const GameObj* old_fleet = old_ship != nullptr ? old_ship->GetParent() : nullptr;
    const GameObj* new_fleet = new_ship != nullptr ? new_ship->GetParent() : nullptr;
    if (old_fleet != nullptr && old_fleet == new_fleet &&
        KeyInRange(old_fleet->GetKey(), lookup_range::kFleet)) {
      return ok;
    }
    ok = character->SetCommandKind(0, ctx) && ok;
    const bool parents_found = FindObject(old_parent_key) != nullptr && FindObject(new_parent_key) != nullptr;
    // A parent that is not a ship is fine, but a ship that was found must itself have a parent.
    // The command is dropped either way; these tests only affect the answer.
    const bool ships_settled =
        (old_ship == nullptr || old_fleet != nullptr) && (new_ship == nullptr || new_fleet != nullptr);
    return parents_found && ships_settled ? ok : 0;
  }
  if (KeyInRange(key, lookup_range::kCapShip)) {
    const CapShip* ship = FindCapShip(key);
    if (ship == nullptr) return 0;
    // When a ship changes parent, the commanders aboard give up their posts, which were tied to
    // the place it left.
    return ForEachChildCharacter(CharacterIterator::Existing(ship), [&](Character& aboard) -> int32_t {
      return aboard.GetCommandKind() != 0 ? aboard.SetCommandKind(0, ctx) : 1;
    });
  }
  return 1;
}

int32_t CharacterMgr::HandleSystemControlDataChanged(ObjectKey system_key, ControlData old_data,
                                                     ControlData new_data, const NotifyContext& ctx) {
  // A change of control in any other system leaves the characters' loyalty alone here.
  if (system_key != cast_key::kSeatOfPowerSystem) return 1;
  return ApplyControlChangeLoyalty(old_data, new_data, ctx);
}

}  // namespace qor
