// The system's timers and incidents: what its six timers do when they fire, and the uprising, informant,
// disaster and resource incidents.
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/system_rules.h"

namespace qor {

using namespace system_rules;

namespace {

// Handles a system's timers and incidents, moving loyalty, destroying or injuring objects, freeing
// captives and lowering resources. A timer handler checks the system's present state first and
// answers 1 when it no longer applies. Some handlers only pulse an incident flag, while the
// resolving methods do the damage or the reveal. Steps are joined with & rather than &&, so a
// failed step shows in the answer without stopping the ones after it. Objects to be struck are
// gathered as keys and looked up again just before use.
constexpr int32_t kDestroyedUprising = 8;
constexpr int32_t kDestroyedDisaster = 11;

// A one-shot incident: the flag is set, so that its hook runs once, and cleared again at once.
int32_t Pulse(System& system, int32_t (System::*set)(int32_t, const NotifyContext&),
              const NotifyContext& ctx) {
  // The clearing call runs even when the setting call fails, so a failure does not leave out the
  // attempt to lower the flag.
  int32_t ok = Ok((system.*set)(1, ctx));
  ok &= Ok((system.*set)(0, ctx));
  return ok;
}

// The Usable objects of the side directly at the system in the range, in key order, that pass `keep`.
template <class Keep>
std::vector<ObjectKey> Candidates(const System& system, TypeCodeRange range, int32_t side, Keep&& keep) {
  // Keys are kept instead of pointers because the callers destroy or move the objects, which can
  // change the children being walked.
  std::vector<ObjectKey> keys;
  for (const GameObj* child : ChildIterator::Usable(&system, range).Controlled(side)) {
    if (keep(*child)) keys.push_back(child->GetKey());
  }
  return keys;
}

// One candidate drawn uniformly; null (and no draw) when there is none.
GameObj* DrawCandidate(const std::vector<ObjectKey>& keys) {
  if (keys.empty()) return nullptr;
  // The roll's upper end is the last index: three keys give last = 2. The clamp keeps the index
  // inside the vector whatever comes back, so a roll of -1 would take entry 0 and a roll of 3
  // entry 2.
  const int32_t last = static_cast<int32_t>(keys.size()) - 1;
  const int32_t r = RollUpTo(last);
  return FindObject(keys[static_cast<size_t>(r < 0 ? 0 : (r > last ? last : r))]);
}

bool IsCapturedCharacter(const GameObj& object) {
  const auto* character = dynamic_cast<const Character*>(&object);
  return character != nullptr && character->IsCaptured();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The six timers

int32_t System::OnUprisingEndTimer(const NotifyContext& ctx) {
  // An uprising that is already over when the timer fires leaves nothing to do and counts as
  // success.
  return GetUprising() ? Ok(SetUprising(0, ctx)) : 1;
}

int32_t System::OnUprisingLoyaltyTimer(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  if (!GetUprising() || !GetPopulated() || !IsPlayingSide(c)) return 1;
  return AdjustLoyalty(P(param::kUprisingLoyaltyChange), c, ctx);
}

int32_t System::OnAssaultLoyaltyTimer(const NotifyContext& ctx) {
  if (!GetGarrisoned() || !GetPopulated() || GetUprising() || GetControlKind() != 2) return 1;
  return AdjustLoyalty(P(param::kAssaultLoyaltyChange), 2, ctx);
}

int32_t System::OnBlockadeLoyaltyTimer(const NotifyContext& ctx) {
  if (!GetBlockade()) return 1;
  // The first usable fleet stands for the blockading side. The flag alone is not enough: without a
  // usable fleet there is no side to credit, and the handler answers 1.
  const GameObj* fleet = FleetIterator::Usable(this).First()->GetCurrent();
  if (fleet == nullptr) return 1;
  const int32_t blockader = fleet->GetControlKind();
  if (!GetPopulated() || !IsPlayingSide(blockader)) return 1;
  int32_t favoured = 0;
  // The favoured flag starts at 0, so a rule that leaves it untouched selects the unfavoured
  // amount. The loyalty change runs even if the rule fails, and the failure is kept in the answer.
  const int32_t ok = IsBlockaderFavoured(&favoured);
  const int32_t change = P(favoured ? param::kBlockadeLoyaltyChangeFavoured : param::kBlockadeLoyaltyChangeUnfavoured);
  return ok & AdjustLoyalty(change, blockader, ctx);
}

int32_t System::OnUprisingPulseTimer(const NotifyContext& ctx) {
  return Pulse(*this, &System::SetUprisingIncident, ctx);
}

int32_t System::OnInformantIncidentTimer(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  if (c == 3) return 1;
  // The less loyal the people, the likelier one of them talks.
  int32_t talks = 0;
  RollInformantIncident(GetLoyalty(c), talks);
  return talks ? Pulse(*this, &System::SetInformantIncident, ctx) : 1;
}

// ---------------------------------------------------------------------------------------------------------
// Uprising and informant incidents

int32_t System::ResolveUprisingIncident(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  if (!IsPlayingSide(c)) return 1;
  int32_t ok = Pulse(*this, &System::SetInformantIncident, ctx);
  int32_t first = 0;
  int32_t second = 0;
  // Both outcomes start at 0, the one that does nothing, so a rule that fails before setting them
  // harms nobody while the failure still reaches the answer.
  const bool rolled = RunRule([&] {
    RollUnrestOutcome(c, GetLoyalty(c), GetOssarakNearby() != 0, CountTroopRegs(c, kFilterUsable),
                      CountEmpireTroopsOfKind6(), GetInciteStrength(), GetSubdueStrength(), first, second);
  });
  ok &= rolled ? 1 : 0;
  ok &= ApplyIncidentOutcome(first, c, ctx);
  // The second outcome gathers its candidates after the first has been applied, so it draws from
  // what is still usable by then.
  ok &= ApplyIncidentOutcome(second, c, ctx);
  // The shift goes to the side that held the system on entry, since c is not read again after the
  // outcomes.
  if (GetPopulated()) ok &= AdjustLoyalty(GetInciteLoyaltyShift(), c, ctx);
  return ok;
}

// Outcome 1 destroys one facility, 2 destroys one regiment, 3 may injure one free character, 4
// lets one captive escape and 5 lets all of them try. Having no candidate is a success; a code
// outside 0 to 5 answers 0.
int32_t System::ApplyIncidentOutcome(int32_t outcome, int32_t side, const NotifyContext& ctx) {
  const auto any = [](const GameObj&) { return true; };
  switch (outcome) {
    case 0:
      return 1;
    case 1:
    case 2: {
      const TypeCodeRange range = outcome == 1 ? type_range::kFacilities : type_range::kRegiments;
      GameObj* victim = DrawCandidate(Candidates(*this, range, side, any));
      return victim != nullptr ? Ok(victim->Destroy(kDestroyedUprising, ctx)) : 1;
    }
    case 3: {
      // The type test in the filter is also what makes the later static_cast to Character valid,
      // so it must stay even though the range already names character codes.
      GameObj* victim = DrawCandidate(Candidates(*this, {0x30, 0x3C}, side, [](const GameObj& object) {
        return dynamic_cast<const Character*>(&object) != nullptr && !IsCapturedCharacter(object);
      }));
      return victim != nullptr ? Ok(static_cast<Character*>(victim)->RollDefeatInjury(ctx)) : 1;
    }
    case 4: {
      GameObj* captive = DrawCandidate(Candidates(*this, {0x30, 0x3C}, side, IsCapturedCharacter));
      return captive != nullptr ? Ok(static_cast<Character*>(captive)->Escape(ctx)) : 1;
    }
    case 5: {
      int32_t ok = 1;
      // The list is complete before the first escape. A key that no longer leads to a character
      // counts as a failure, but the remaining captives still get their turn.
      for (ObjectKey key : Candidates(*this, {0x30, 0x3C}, side, IsCapturedCharacter)) {
        auto* captive = dynamic_cast<Character*>(FindObject(key));
        ok &= captive != nullptr ? Ok(captive->Escape(ctx)) : 0;
      }
      return ok;
    }
    default:
      return 0;
  }
}

// Reveals the system to the holder's opponent: control kind 1 informs side 2, and any other kind
// except 3 informs side 1. Kind 3 has no opponent and answers 0, whereas the informant timer
// answers 1 for it.
int32_t System::ResolveInformantIncident(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  if (c == 3) return 0;
  int32_t level = 0;
  const int32_t found = RollRevealLevel(level);
  // Without a table the informant still talks, but tells nothing (level 0).
  const int32_t revealed = RevealToSide(found ? level : 0, c == 1 ? 2 : 1, ctx);
  return Ok(found) & Ok(revealed);
}

int32_t System::CheckUprisingSuppressed(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  if (!GetUprising() || !IsPlayingSide(c)) return 1;
  // Regiments are counted without a filter on their side.
  const int32_t troops = ChildIterator::Usable(this, type_range::kRegiments).Count();
  int32_t margin = -1;
  if (!RunRule(
          [&] { margin = UprisingMargin(c, GetLoyalty(c), GetOssarakNearby() != 0, false, true, troops); })) {
    return 0;
  }
  // A margin of exactly 0 already ends the uprising; only a negative one lets it go on.
  return margin >= 0 ? Ok(SetUprising(0, ctx)) : 1;
}

// ---------------------------------------------------------------------------------------------------------
// Disasters and resource drift

int32_t System::PulseDisasterIncident(const NotifyContext& ctx) {
  if (GetSystemEnergy() == 0 && GetSystemRawMaterial() == 0) return 1;
  return Pulse(*this, &System::SetDisasterIncident, ctx);
}

int32_t System::RunDisaster(const NotifyContext& ctx) {
  int32_t raw_material = GetSystemRawMaterial();
  int32_t energy = GetSystemEnergy();
  // The damage is worked out on local copies, and the system changes only through the setters
  // below, so their hooks run.
  ApplyDisasterDamage(raw_material, energy);
  // Lost slots take their excess facilities with them through the slot hooks.
  int32_t ok = Ok(SetSystemEnergy(energy, ctx));
  ok &= Ok(SetSystemRawMaterial(raw_material, ctx));
  for (TypeCodeRange range : {kProcessing, kDefences}) {
    // Each range is listed after the earlier losses have been applied, so facilities already gone
    // with their slots are not in it.
    std::vector<ObjectKey> keys;
    for (const GameObj* facility : ChildIterator::Existing(this, range)) keys.push_back(facility->GetKey());
    for (ObjectKey key : keys) {
      GameObj* facility = FindObject(key);
      // An earlier loss may have removed this one as well. Skipped facilities take no roll.
      if (facility == nullptr || !facility->GetExisting() || facility->GetEnroute()) continue;
      int32_t lost = 0;
      RollDisasterLoss(lost);
      if (lost) ok &= Ok(facility->Destroy(kDestroyedDisaster, ctx));
    }
  }
  return ok;
}

int32_t System::ApplyResourceDrift(const NotifyContext& ctx) {
  const int32_t c = GetControlKind();
  const bool has_mine = CountProductionFacility2C(c, kFilterUsable) != 0;
  const bool has_facility =
      ChildIterator::Usable(this, type_range::kFacilities).Controlled(c).Any() != 0;
  int32_t raw_material = GetSystemRawMaterial();
  int32_t energy = GetSystemEnergy();
  if (!ApplyResourceIncident(raw_material, energy, has_mine, has_facility)) return 0;
  // The rule may leave both values as they were; then no incident is raised.
  if (raw_material == GetSystemRawMaterial() && energy == GetSystemEnergy()) return 1;
  // The flag stays up around both writes so that their hooks run during the incident, which is why
  // Pulse does not fit here. It is lowered even if a write fails.
  int32_t ok = Ok(SetResourceIncident(1, ctx));
  ok &= Ok(SetSystemRawMaterial(raw_material, ctx));
  ok &= Ok(SetSystemEnergy(energy, ctx));
  ok &= Ok(SetResourceIncident(0, ctx));
  return ok;
}

}  // namespace qor
