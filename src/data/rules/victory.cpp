// The victory conditions and the loyalty effects of systems changing hands, of the headquarters and of
// battles.
#include "data/rules/victory.h"

#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "data/rules/loyalty_effect_application.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/loyalty_effect.h"
#include "core/tables/rule_formulas.h"
#include "data/rules/rules_mgr.h"
#include "world/character.h"
#include "world/combat_unit.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

namespace {

// A missing character counts as not captured, which lets the victory word be built in mode 1,
// where the characters are not required to exist.
int32_t IsCaptured(const Character* leader) { return leader != nullptr && leader->GetCaptured() ? 1 : 0; }

int32_t IsCapital(const System& system) {
  return system.GetKey().GetInstance() == kCapitalSystemInstance ? 1 : 0;
}

// The once-per-step limit of loyalty-caused changes of hands: the two counters of the old current side.
// Answers whether the effect may apply, and counts it when it may.
bool TakeStepAllowance(GameRoot& root, int32_t old_side) {
  const int32_t step = GetStepCount();
  // The counters are cleared lazily, by the first request of a new step, so nothing else has to
  // reset them when the step advances.
  if (step != root.GetStepStamp()) {
    root.SetStepStamp(step);
    for (int32_t i = 0; i < GameRoot::kPerStepCounterCount; ++i) root.SetPerStepCounter(i, 0);
  }
  // Only losses by sides 1 and 2 are limited; a system leaving any other control is let through
  // uncounted.
  if (old_side != 1 && old_side != 2) return true;
  // Side 1 uses counters 0 and 1, side 2 uses counters 2 and 3. Both of a pair are raised
  // together, so the second request for the same old side within a step is refused.
  const int32_t first = (old_side - 1) * 2;
  if (root.GetPerStepCounter(first) > 0 || root.GetPerStepCounter(first + 1) > 0) return false;
  root.SetPerStepCounter(first, root.GetPerStepCounter(first) + 1);
  root.SetPerStepCounter(first + 1, root.GetPerStepCounter(first + 1) + 1);
  return true;
}

}  // namespace

// ---- victory ----

int32_t EvaluateVictoryConditions(const NotifyContext& ctx) {
  // Recomputes the whole victory word from the present state of the game. It answers 0 and leaves
  // the stored word alone when the root or the capital is missing, when the mode is neither 0 nor
  // 1, or when mode 0 lacks one of its four characters.
  GameRoot* root = GetGameRoot();
  const Character* tarvo = FindCharacter(kTarvoKey);
  const Character* major_30 = FindCharacter(kMajorChar30Key);
  const Character* major_35 = FindCharacter(kMajorChar35Key);
  const Character* major_34 = FindCharacter(kMajorChar34Key);
  const System* capital = FindSystem(kCapitalSystemKey);
  const GameObj* headquarters = FirstAllFacility<GameObj>();
  if (root == nullptr || capital == nullptr) return 0;

  const int32_t mode = root->GetSettings().victory_mode;
  if (mode == 0 && (tarvo == nullptr || major_30 == nullptr || major_35 == nullptr || major_34 == nullptr)) {
    return 0;
  }
  if (mode != 0 && mode != 1) return 0;

  // A headquarters that cannot be found counts as lost, just like a destroyed one.
  const bool headquarters_lost = headquarters == nullptr || headquarters->GetDestroyed();
  const bool capital_taken = capital->GetControlKind() == 1 || capital->GetDestroyed();
  bool side_1_wins = capital_taken;
  bool side_2_wins = headquarters_lost;
  // Mode 1 is settled by the capital or the headquarters alone. Mode 0 also demands that both of
  // the opponent's named characters be captured.
  if (mode == 0) {
    side_1_wins = side_1_wins && IsCaptured(major_35) && IsCaptured(major_34);
    side_2_wins = side_2_wins && IsCaptured(tarvo) && IsCaptured(major_30);
  }
  const int32_t old_word = root->GetVictoryWord();
  // Both sides can meet their conditions at once, but only one may win. Side 2 keeps the win if
  // the old word already gave it to side 2 alone; otherwise side 1 takes it, as it does from an
  // old word of 0.
  if (side_1_wins && side_2_wins) {
    const bool side_2_first =
        (old_word & VictoryBits::Side1Won) == 0 && (old_word & VictoryBits::Side2Won) != 0;
    side_1_wins = !side_2_first;
    side_2_wins = side_2_first;
  }

  // The word starts from zero, so a bit whose condition no longer holds disappears, including the
  // won and decided bits.
  int32_t word = 0;
  if (headquarters_lost) word |= VictoryBits::HeadquartersLost;
  if (IsCaptured(tarvo)) word |= VictoryBits::TarvoCaptured;
  if (IsCaptured(major_30)) word |= VictoryBits::MajorChar30Captured;
  if (capital->GetControlKind() == 1) word |= VictoryBits::CapitalHeldBySide1;
  if (capital->GetDestroyed()) word |= VictoryBits::CapitalDestroyed;
  if (IsCaptured(major_35)) word |= VictoryBits::MajorChar35Captured;
  if (IsCaptured(major_34)) word |= VictoryBits::MajorChar34Captured;
  if (side_2_wins) word |= VictoryBits::Side2Won;
  if (side_1_wins) word |= VictoryBits::Side1Won;
  if (side_1_wins || side_2_wins) word |= VictoryBits::Decided;
  // The context is stored only along with a changed word, so it stays that of the event that last
  // altered the outcome. UpdateVictoryConditions later notifies the sides with it.
  if (word != old_word) {
    root->SetVictoryWord(word);
    root->GetVictoryContext() = ctx;
  }
  return 1;
}

int32_t UpdateVictoryConditions() {
  GameRoot* root = GetGameRoot();
  Side* side_1 = nullptr;
  Side* side_2 = nullptr;
  FindSideObject(1, &side_1);
  FindSideObject(2, &side_2);
  if (root == nullptr || side_1 == nullptr || side_2 == nullptr) return 1;
  // This is a copy, taken before the evaluation. The sync mode and visibility set below therefore
  // reach the two sides without altering the context kept in the root.
  NotifyContext ctx = root->GetVictoryContext();
  if (IsSetupFinished()) EvaluateVictoryConditions(ctx);
  ctx.syncMode = 1;
  ctx.visibleSides = 1;
  // Read after the evaluation so the sides receive the fresh word. Before setup is finished, they
  // are given the stored word as it stands.
  const int32_t word = root->GetVictoryWord();
  int32_t ok = side_1->SetVictoryConditions(word, ctx);
  ok = side_2->SetVictoryConditions(word, ctx) && ok;
  return ok;
}

// Any other system, or a nonzero flag, leaves the victory word untouched and answers 1.
int32_t CheckCapitalVictory(const System& system, int32_t flag, const NotifyContext& ctx) {
  if (IsCapital(system) && flag == 0) return EvaluateVictoryConditions(ctx);
  return 1;
}

// ---- loyalty effects ----

int32_t ApplyEffectToSector(const System& system, const LoyaltyEffect& effect, const NotifyContext& ctx) {
  // An effect of zero amount is done before the parent sector is even looked up.
  if (effect.amount == 0) return 1;
  return ApplyLoyaltyEffectToChildren(system.GetParent(), effect, ctx);
}

int32_t ApplyEffectToAllSectors(const LoyaltyEffect& effect, const NotifyContext& ctx) {
  if (effect.amount == 0) return 1;
  int32_t ok = 1;
  for (const GameObj* sector = FirstSector<GameObj>(); sector != nullptr;
       sector = NextObjectInTypeRange(sector, type_range::kSectors, 1)) {
    // A sector that fails lowers the answer but does not stop the effect from reaching the
    // remaining sectors.
    ok = ApplyLoyaltyEffectToChildren(sector, effect, ctx) && ok;
  }
  return ok;
}

int32_t ApplyControlChangeRules(const System& system, ControlData old_value, ControlData new_value,
                                const NotifyContext& ctx) {
  // Only a change of the first field, the controlling side, brings loyalty effects. For the
  // capital the victory conditions are evaluated even when the side stays the same.
  const bool side_changed = old_value.GetFirst() != new_value.GetFirst();
  int32_t ok = 1;
  if (side_changed) {
    LoyaltyEffect effect;
    ok = ControlChangeEffect(old_value.Value(), new_value.Value(), effect);
    if (effect.amount != 0) {
      bool apply = true;
      GameRoot* root = GetGameRoot();
      // Loyalty alone moved the system: such swings must not chain through a sector within one step.
      if (old_value.GetG() == 0 && new_value.GetG() == 0 && root != nullptr) {
        // The allowance is charged to the side that held the system before. A refusal drops the
        // effect without counting as a failure.
        apply = TakeStepAllowance(*root, old_value.GetFirst());
      }
      if (apply) ok = ApplyEffectToSector(system, effect, ctx) && ok;
    }
  }
  if (!IsCapital(system)) return ok;
  // For the capital the answer is that of its own rule alone.
  ok = EvaluateVictoryConditions(ctx);
  if (side_changed) {
    LoyaltyEffect capital_effect;
    ok = CapitalControlChangeEffect(old_value.Value(), new_value.Value(), capital_effect) && ok;
    // The capital's own effect comes on top of the general one above and is not subject to the
    // step allowance.
    ok = ApplyEffectToSector(system, capital_effect, ctx) && ok;
  }
  return ok;
}

int32_t ApplyHeadquartersLostEffect(const GameObj*, int32_t flag, ObjectKey location_key,
                                    const NotifyContext& ctx) {
  if (flag != 0) return 1;
  LoyaltyEffect effect;
  int32_t ok = HeadquartersLostEffect(effect);
  // An unknown location only skips the loyalty effect; the victory conditions must still be
  // evaluated, since the loss itself can decide the game.
  if (const System* system = FindSystem(location_key)) ok = ApplyEffectToSector(*system, effect, ctx) && ok;
  ok = EvaluateVictoryConditions(ctx) && ok;
  return ok;
}

int32_t ApplyHeadquartersDepartureEffect(const GameObj* headquarters, ObjectKey location_key,
                                         const NotifyContext& ctx) {
  // A headquarters that is not en route has not departed, so there is nothing to apply.
  if (headquarters == nullptr || !headquarters->GetEnroute()) return 1;
  LoyaltyEffect effect;
  int32_t ok = HeadquartersDepartureEffect(effect);
  const System* system = FindSystem(location_key);
  // Unlike the loss rule, a departure from a place that is no known system is a failure, as the
  // effect is all this rule does.
  if (system == nullptr) return 0;
  return ApplyEffectToSector(*system, effect, ctx) && ok;
}

int32_t ApplyBattleBalanceEffect(const System& system, int32_t side, int32_t value_1, int32_t value_2,
                                 const NotifyContext& ctx) {
  if (side != 1 && side != 2) return 0;
  // Indexed directly by side, so slot 0 stays empty. The totals are 64 bits wide so that the
  // additions cannot overflow before they are narrowed for the formula.
  int64_t strength[3] = {0, 0, 0};
  constexpr TypeCodeRange kDetectors{0x10, 0x20};
  for (const GameObj* unit = FirstDetector<GameObj>(); unit != nullptr;
       unit = NextObjectInTypeRange(unit, kDetectors, 1)) {
    const int32_t unit_side = unit->GetControlKind();
    // Must come before the addition: it keeps the index within 1 and 2 and leaves out units that
    // are unfinished or not Existing.
    if ((unit_side != 1 && unit_side != 2) || !unit->GetCompleted() || !unit->GetExisting()) continue;
    strength[unit_side] += static_cast<const Detector*>(unit)->GetTypeWord26();
  }
  LoyaltyEffect effect;
  // The rules count in 32 bits; the sums wrap as they would there.
  int32_t ok = BattleBalanceEffect(static_cast<int32_t>(strength[1]), static_cast<int32_t>(strength[2]), side,
                                   value_1, value_2, effect);
  const GameObj* sector = system.GetParent();
  // A system without a parent sector has nowhere to apply the effect, and the answer is then that
  // of the formula alone.
  if (sector != nullptr) ok = ApplyLoyaltyEffectToChildren(sector, effect, ctx) && ok;
  return ok;
}

}  // namespace qor
