// The two system kinds: new-game values, initial facilities, and what both sides always see of type 0x90.
#include "world/system_types.h"

#include "core/tables/rule_formulas.h"

namespace qor {

namespace {

// Sets up the two system kinds for a new game and, for type 0x90, keeps both sides informed of
// some of its state. Placement runs the System step first, then settles population and loyalty,
// then energy, and last raw material, which is worked out from the energy just stored. Seeding
// facilities comes after that, since type 0x92 looks at the populated flag that placement wrote.
// The type 0x90 change hooks run the System hook and then force the changed property into both
// views. Setter answers pass through Ok because &= works on bits: 1 & 2 would be 0 although both
// mean success.
int32_t Ok(int32_t result) { return result != 0 ? 1 : 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// SystemType90

int32_t SystemType90::InitAtUnitPlacement(const NotifyContext& ctx) {
  int32_t ok = System::InitAtUnitPlacement(ctx);
  if (RollPopulatedType90()) {
    // Loyalty is stored as side 1 sees it, and side 2 reads 100 minus that, so the 0 given to the
    // capital shows as 100 to side 2.
    const int32_t loyalty = GetKey() == kCapitalSystemKey
                                ? 0
                                : InitialLoyaltyType90(GetControlKind(), IsInitialStronghold() != 0);
    ok &= Ok(SetPopulated(1, ctx));
    ok &= Ok(SetLoyalty(loyalty, ctx));
  } else {
    ok &= Ok(SetPopulated(0, ctx));
  }
  ok &= Ok(SetSystemEnergy(InitialEnergyType90(), ctx));
  // The energy is read back from the property, so this has to follow SetSystemEnergy; the other
  // way round the roll would use the value from before placement.
  ok &= Ok(SetSystemRawMaterial(InitialRawMaterialType90(GetSystemEnergy()), ctx));
  ok &= Ok(SetNeverBeenControlled(0, ctx));
  return ok;
}

int32_t SystemType90::RefreshSideView(int32_t side, int32_t ignored, const NotifyContext& ctx) {
  int32_t ok = Ok(System::RefreshSideView(side, ignored, ctx));
  // Both sides get both levels whatever side was asked for: four calls, level 12 to sides 1 and 2,
  // then level 4 to sides 1 and 2. A failed reveal clears ok but does not stop the rest.
  for (int32_t level : {12, 4}) {
    for (int32_t reveal_side = 1; reveal_side <= 2; ++reveal_side) {
      ok &= Ok(RevealToSide(level, reveal_side, ctx));
    }
  }
  return ok;
}

int32_t SystemType90::OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) {
  int32_t ok = Ok(System::OnControlKindChanged(old_side, new_side, ctx));
  ok &= ForceIntoBothViews(&GameObj::SyncControlKind, ctx);
  ok &= ForceIntoBothViews(&System::SyncLoyaltyCausedCurrentControlKind, ctx);
  return ok;
}

int32_t SystemType90::CreateInitialFacilities(const NotifyContext& ctx) {
  return SeedInitialFacilities(&PickInitialFacilityType90, ctx);
}

int32_t SystemType90::OnLoyaltyChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  const int32_t ok = Ok(System::OnLoyaltyChanged(old_value, new_value, ctx));
  // The single & evaluates its right side even when ok is 0, so the views are brought up to date
  // although the System hook failed.
  return ok & ForceIntoBothViews(&System::SyncLoyalty, ctx);
}

int32_t SystemType90::OnPopulatedChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t ok = Ok(System::OnPopulatedChanged(flag, ctx));
  return ok & ForceIntoBothViews(&System::SyncPopulated, ctx);
}

int32_t SystemType90::OnUprisingChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t ok = Ok(System::OnUprisingChanged(flag, ctx));
  return ok & ForceIntoBothViews(&System::SyncUprising, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// SystemType92

int32_t SystemType92::InitAtUnitPlacement(const NotifyContext& ctx) {
  int32_t ok = System::InitAtUnitPlacement(ctx);
  if (GetKey() == kSide1HomeSystemKey) {
    ok &= Ok(SetPopulated(1, ctx));
    ok &= Ok(SetLoyalty(100, ctx));
    // Side 2 knows side 1's home from the start: its still frozen view takes these values now.
    if (auto* empire = static_cast<System*>(GetView(kEmpireView))) {
      // Works on a copy, so the setters below still run with the caller's own sync mode and sides.
      // The copied values must be set before this point; energy and raw material come later and
      // are not pushed here.
      NotifyContext frozen_copies(ctx);
      frozen_copies.syncMode = 1;
      frozen_copies.visibleSides = 2;
      ok &= Ok(empire->SyncControlKind(frozen_copies));
      ok &= Ok(empire->SyncLoyalty(frozen_copies));
      ok &= Ok(empire->SyncPopulated(frozen_copies));
      ok &= Ok(empire->SyncExplored(frozen_copies));
    }
    ok &= Ok(SetSystemEnergy(InitialEnergyType92(), ctx));
  } else {
    if (GetControlKind() == 1) {
      ok &= Ok(SetPopulated(1, ctx));
      ok &= Ok(SetLoyalty(100, ctx));
    } else {
      ok &= Ok(SetPopulated(RollPopulatedType92(), ctx));
      // An unpopulated system keeps the loyalty it had, as there is nobody to roll for. The flag
      // is read back, so the setter above must have run.
      if (GetPopulated()) ok &= Ok(SetLoyalty(InitialLoyaltyType92(), ctx));
    }
    ok &= Ok(SetSystemEnergy(InitialEnergyType92(), ctx));
  }
  ok &= Ok(SetSystemRawMaterial(InitialRawMaterialType92(GetSystemEnergy()), ctx));
  return ok;
}

int32_t SystemType92::CreateInitialFacilities(const NotifyContext& ctx) {
  // Nothing to seed is no failure, hence 1.
  if (!GetPopulated()) return 1;
  return SeedInitialFacilities(&PickInitialFacilityType92, ctx);
}

}  // namespace qor
