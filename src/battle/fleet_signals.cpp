// Fleet signals: what giving one does at once. The timers it starts are read by the passes they change;
// the command state pass counts them and the charges down.
#include <cstdint>
#include <string>

#include "battle/world.h"

namespace qor::battle {

void World::GiveSignal(uint8_t side, const SignalOrder& order) {
  SideState& state = sides[SideIndex(side) & 1];
  --state.signalsLeft;
  // A second charge spent while one is coming back does not restart its countdown.
  if (state.signalRecharge <= 0) state.signalRecharge = kSignalRechargeTicks;
  if (order.signal >= kSignalCount) return;
  state.signalTicks[order.signal] = kSignalTicks[order.signal];
  switch (order.signal) {
    case kConcentrateSignal:
      state.focusTarget = order.target;
      LogEvent(side, order.target, "Signal: concentrate fire on ", EventNameOf{order.target});
      break;
    case kHoldTheLineSignal:
      LogEvent(side, -1, "Signal: hold the line");
      break;
    case kScrambleSignal:
      LogEvent(side, -1, "Signal: scramble all fighters");
      break;
    case kJumpSignal:
      for (Ship& ship : ships) {
        if (!ValidUnit(ship.unit) || ship.withdrawing == 0) continue;
        const Unit& unit = units[static_cast<size_t>(ship.unit)];
        if (unit.side != side || unit.inPlay == 0) continue;
        // Six tenths of what is left, truncated; whole numbers keep it exact.
        const int64_t left = int64_t{ship.spoolTotal} - ship.spoolProgress;
        ship.spoolTotal = static_cast<int32_t>(ship.spoolProgress + left * 3 / 5);
      }
      LogEvent(side, -1, "Signal: coordinated jump");
      break;
    default:
      break;
  }
}

}  // namespace qor::battle
