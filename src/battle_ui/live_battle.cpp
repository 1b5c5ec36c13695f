/*
 * Passes the screen's calls on to the engine's battle, adding only a guard that stops a finished
 * battle from being stepped.
 */
#include "battle_ui/live_battle.h"

#include "battle/battle.h"

namespace qor::battle_ui {

bool LiveBattle::SubmitCommand(const BattleCommand& command) { return battle_.SubmitCommand(command); }

void LiveBattle::Step() {
  if (!battle_.IsFinished()) battle_.Step();
}

void LiveBattle::SkipAftermath() { battle_.SkipAftermath(); }

bool LiveBattle::IsFinished() const { return battle_.IsFinished(); }

int64_t LiveBattle::CurrentTick() const { return battle_.CurrentTick(); }

void LiveBattle::SetAiControl(uint8_t side, bool on) { battle_.SetAiControl(side, on); }

void LiveBattle::Advance(float fraction, ScreenFrame& out) { battle_.FillScreenFrame(fraction, out); }

// Overwrites the caller's object and returns that same object, so the reference lives only as long
// as the caller keeps it.
UnitDetails& LiveBattle::QueryUnit(UnitDetails& out, int32_t unit) {
  out = battle_.GetUnitDetails(unit);
  return out;
}

}  // namespace qor::battle_ui
