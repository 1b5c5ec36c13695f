// The auto-pause alerts: an enemy gravity well switching on, an own capital ship falling below its own
// withdrawal threshold, an own carrier destroyed, the battle station's nullbeam charged. Each is seen on
// the frame its change first shows and may pause the battle.
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "battle_ui/hud/command_hud.h"

namespace qor::battle_ui {

namespace {

using battle::WithdrawRule;

// A small positive mark stands in for zero because FellBelow tests strictly below: a shield
// fraction of 0 falls below 0.0001 but could not fall below 0.
constexpr float kShieldsGone = 0.0001f;
// These must cover the hull fractions in Threshold. A hull rule at a fraction missing here would
// be skipped before withdrawRule is asked.
constexpr std::array<float, 3> kHullMarks = {0.75f, 0.5f, 0.25f};

bool FellBelow(float before, float now, float mark) { return before >= mark && now < mark; }

// The hull fraction a rule withdraws at (shields for rule 4); none for never and on order.
std::optional<float> Threshold(WithdrawRule rule) {
  switch (rule) {
    case WithdrawRule::kHullBelow25: return 0.25f;
    case WithdrawRule::kHullBelow50: return 0.5f;
    case WithdrawRule::kHullBelow75: return 0.75f;
    case WithdrawRule::kShieldsDown: return kShieldsGone;
    default: return std::nullopt;
  }
}

}  // namespace

std::vector<HudAlert> AlertScanState::Scan(const ScreenFrame& snapshot, uint8_t playerSide,
                                           const std::function<const HudUnitFacts&(int32_t)>& facts,
                                           const std::function<WithdrawRule(int32_t)>& withdrawRule) {
  const bool wasPrimed = std::exchange(primed, true);
  std::vector<HudAlert> alerts;
  // Indexed by unit id. A unit without a row this frame keeps seen false, so on its return it is
  // recorded afresh and raises nothing that frame.
  std::vector<UnitSeen> units(previousUnits.size());
  for (const UnitFacts& row : snapshot.units) {
    if (row.id < 0) continue;
    const auto u = static_cast<size_t>(row.id);
    if (units.size() <= u) units.resize(u + 1);
    const UnitSeen before = u < previousUnits.size() ? previousUnits[u] : UnitSeen{};
    const bool destroyed = (row.status & kStatusDestroyed) != 0;
    // Stored ahead of the filters below, so the first scan and the rows of the other side leave a
    // baseline too.
    units[u] = {true, destroyed, row.hullFraction, row.shieldFraction};
    if (!wasPrimed || !before.seen || before.destroyed || row.side != playerSide) continue;
    if (destroyed) {
      if (const HudUnitFacts& unit = facts(row.id); unit.carrier) {
        alerts.push_back({static_cast<uint8_t>(AutoPauseEvent::kCarrierLost), row.id, "Carrier " + unit.name + " lost"});
      }
      // A ship lost in this frame skips the threshold test, even if its hull passed a mark on the
      // way down.
      continue;
    }
    if (row.kind != 0) continue;
    const bool hullCrossed = std::any_of(kHullMarks.begin(), kHullMarks.end(), [&](float mark) {
      return FellBelow(before.hull, row.hullFraction, mark);
    });
    const bool shieldsCollapsed = FellBelow(before.shields, row.shieldFraction, kShieldsGone);
    if (!hullCrossed && !shieldsCollapsed) continue;
    const WithdrawRule rule = withdrawRule(row.id);
    const std::optional<float> threshold = Threshold(rule);
    if (!threshold.has_value()) continue;
    // The ship's own rule decides. Hull 0.8 to 0.45 passes the marks 0.75 and 0.5: kHullBelow50
    // alerts, kHullBelow25 does not, since 0.45 is still above 0.25.
    const bool crossed = rule == WithdrawRule::kShieldsDown ? FellBelow(before.shields, row.shieldFraction, *threshold)
                                                            : FellBelow(before.hull, row.hullFraction, *threshold);
    if (crossed) {
      alerts.push_back({static_cast<uint8_t>(AutoPauseEvent::kWithdrawThreshold), row.id,
                        facts(row.id).name + " is below its withdrawal threshold"});
    }
  }
  std::vector<int32_t> wells;
  for (const GravityWellView& well : snapshot.gravityWells) {
    if (well.side == playerSide) continue;
    wells.push_back(well.unit);
    // Wells are matched by projector, so one that goes away and comes back in a later scan is
    // reported again.
    if (wasPrimed && std::find(previousWells.begin(), previousWells.end(), well.unit) == previousWells.end()) {
      alerts.push_back({static_cast<uint8_t>(AutoPauseEvent::kGravityWell), well.unit,
                        "Gravity well active: " + facts(well.unit).name});
    }
  }
  previousWells = std::move(wells);
  // The starting value of -1 fails the first charge test, so a beam already charged when first
  // seen stays silent; 0.98 to 1 alerts.
  if (wasPrimed && previousCharge >= 0 && previousCharge < 1 && snapshot.stationCharge >= 1) {
    alerts.push_back({static_cast<uint8_t>(AutoPauseEvent::kNullbeam), -1, "Ossarak nullbeam charged"});
  }
  previousCharge = snapshot.stationCharge;
  previousUnits = std::move(units);
  return alerts;
}

void CommandHud::CheckAutoPause() {
  // The scan comes before the paused check so that its records stay current. A change that shows
  // during a pause is used up there and does not pause the battle later.
  const std::vector<HudAlert> alerts = alertScan.Scan(
      screen->Snapshot(), static_cast<uint8_t>(screen->Options().playerSide),
      [this](int32_t unit) -> const HudUnitFacts& { return FactsOf(unit); },
      [this](int32_t unit) {
        UnitDetails details;
        return screen->Source().QueryUnit(details, unit).shipDoctrine.withdrawal;
      });
  const auto first = std::find_if(alerts.begin(), alerts.end(), [&](const HudAlert& alert) {
    return alert.kind < prefs.autoPause.size() && prefs.autoPause[alert.kind] != 0;
  });
  if (first == alerts.end() || screen->IsPaused() || screen->Source().IsFinished()) return;
  screen->SetPaused(true);
  Announce("Paused: " + first->text);
}

}  // namespace qor::battle_ui
