// The space battle engine: the battle facade behind the game flow's engine interface, with the outcome
// cache that the result records are read from.
#include "flow/battle_engine.h"

#include <cstdio>
#include <string>
#include <utility>

#include "battle/battle.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"

namespace qor {

namespace {

// StepSecond advances the battle by this much, so a limit of 18000 ticks is 900 of its steps.
constexpr int64_t kTicksPerStep = 20;
constexpr uint8_t kShipKind = static_cast<uint8_t>(battle::SetupKind::kShip);
constexpr uint8_t kSquadronKind = static_cast<uint8_t>(battle::SetupKind::kSquadron);
constexpr uint8_t kStationKind = static_cast<uint8_t>(battle::SetupKind::kStation);

// Serves both a ship's state and a squadron's fate, which share these numbers; 0 and any unlisted
// number count as stayed.
int32_t CodeOfFate(uint8_t fate) {
  switch (fate) {
    case 1:
      return kBattleResultWithdrew;
    case 2:
      return kBattleResultDestroyed;
    case 3:
      return kBattleResultDocked;
    default:
      return kBattleResultStayed;
  }
}

// Destruction is tested first, so a station that is not alive counts as destroyed even if its
// withdrew flag is set.
int32_t CodeOfStation(const battle::StationOutcome& station) {
  if (station.alive == 0) return kBattleResultDestroyed;
  return station.withdrew != 0 ? kBattleResultWithdrew : kBattleResultStayed;
}

// What the result records need of a setup unit, kept so that they never depend on the battle's lifetime.
struct UnitRef {
  int32_t family = 0;
  int32_t id = 0;
  uint8_t kind = 0;
};

// Holds one battle and answers for its units by numbers that start at 1, while outcomes count them
// from 0. Start or RestoreState puts the battle in place, and StepSecond copies its outcome into
// outcome_ when it finishes. The three unit result getters read only that copy, so before the
// finish they see what GetSideFlags or GetOutcome last refreshed, or an empty outcome.
class SpaceBattleEngine final : public BattleEngine {
 public:
  // Answers one number per setup unit in setup order, so three units give 1, 2, 3. They come back
  // even when the battle could not be built; GetBattle is then null.
  std::vector<int32_t> Start(const battle::BattleSetup& setup) override {
    std::string error;
    std::unique_ptr<battle::Battle> made = battle::Battle::Create(setup, BattleStartOptions(setup), &error);
    if (made == nullptr) std::fprintf(stderr, "battle: the battle could not be built: %s\n", error.c_str());
    Hold(std::move(made), setup);
    std::vector<int32_t> indices(setup.units.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int32_t>(i) + 1;
    return indices;
  }

  void Begin() override {}

  bool StepSecond() override {
    // Without a battle the answer is finished, so a caller that steps until the end does not loop
    // forever.
    if (battle_ == nullptr) return true;
    const bool finished = battle_->StepTicks(kTicksPerStep);
    if (finished) outcome_ = battle_->BuildOutcome();
    return finished;
  }

  int64_t CurrentTick() const override { return battle_ != nullptr ? battle_->CurrentTick() : 0; }

  SideFlags GetSideFlags() override {
    Refresh();
    return SideFlags{outcome_.allianceWithdrew, outcome_.alliancePresent, outcome_.empireWithdrew,
                     outcome_.empirePresent};
  }

  ShipResult GetShipResult(int32_t unit) const override {
    ShipResult result;
    for (const battle::ShipOutcome& ship : outcome_.ships) {
      // The caller's number is one above the outcome's index: unit 5 is the entry whose unit is 4.
      // Adding in 64 bits keeps the largest index from overflowing.
      if (ship.unit + int64_t{1} != unit) continue;
      const UnitRef* ref = Unit(ship.unit, kShipKind, "ship");
      if (ref == nullptr) return result;
      result.unit = unit;
      result.family = ref->family;
      result.id = ref->id;
      result.hull = static_cast<float>(ship.hull);
      result.critSpeed = ship.critSpeed;
      result.critShield = ship.critShield;
      result.critHyperdriveTotal = ship.critHyperdrive + ship.critHyperdriveBackup;
      result.critTractor = ship.critTractor;
      result.critWeapon = ship.critWeapon;
      result.code = CodeOfFate(ship.state);
      return result;
    }
    // A battle station is a ship to the campaign; its record is the one of the same index, never just
    // the first station's.
    const battle::StationOutcome* station = FindStation(unit);
    if (station == nullptr) return result;
    const UnitRef* ref = Unit(station->unit, kStationKind, "battle station");
    if (ref == nullptr) return result;
    result.unit = unit;
    result.family = ref->family;
    result.id = ref->id;
    result.hull = static_cast<float>(station->hull);
    result.code = CodeOfStation(*station);
    return result;
  }

  SquadronResult GetSquadronResult(int32_t unit) const override {
    SquadronResult result;
    const battle::SquadronOutcome* squadron = nullptr;
    for (const battle::SquadronOutcome& entry : outcome_.squadrons) {
      if (entry.unit + int64_t{1} == unit) {
        squadron = &entry;
        break;
      }
    }
    if (squadron == nullptr) return result;
    const UnitRef* ref = Unit(squadron->unit, kSquadronKind, "squadron");
    if (ref == nullptr) return result;
    result.unit = unit;
    result.family = ref->family;
    result.id = ref->id;
    result.size = squadron->size;
    result.code = CodeOfFate(squadron->fate);
    // A carrier of -1 means none, and a squadron of fate 2 is destroyed. In those cases, or when
    // the carrier is no longer its home, both carrier fields keep their defaults. Carrier index 0
    // is answered as 1.
    if (squadron->carrier != -1 && squadron->fate != 2 && CarrierStillHome(*squadron)) {
      result.carrier = squadron->carrier + 1;
      result.carrierFound = 1;
    }
    return result;
  }

  StationResult GetStationResult(int32_t unit) const override {
    StationResult result;
    const battle::StationOutcome* station = FindStation(unit);
    // Unit is called only for its check of the kind; a mismatch is logged there and the default
    // result answered.
    if (station == nullptr || Unit(station->unit, kStationKind, "battle station") == nullptr) return result;
    result.alive = station->alive;
    result.hull = static_cast<float>(station->hull);
    result.withdrew = station->withdrew;
    return result;
  }

  battle::BattleOutcome GetOutcome() override {
    Refresh();
    return outcome_;
  }

  // Builds a fresh outcome and leaves outcome_ alone, so asking does not change what the result
  // getters answer. With both sides present and a limit of 18000, tick 17999 is undecided and tick
  // 18000 is not.
  bool IsUndecided() const override {
    if (battle_ == nullptr) return false;
    const battle::BattleOutcome now = battle_->BuildOutcome();
    if (now.alliancePresent == 0 || now.empirePresent == 0) return false;
    return battle_->CurrentTick() < battle_->GetOptions().tickLimit;
  }

  void Reset() override {
    battle_.reset();
    units_.clear();
    outcome_ = {};
  }

  battle::Battle* GetBattle() override { return battle_.get(); }

  // Replaces the held battle even on failure: the old one is dropped and the engine left empty.
  // The options are the caller's, not those of BattleStartOptions.
  bool RestoreState(const battle::BattleSetup& setup, std::span<const uint8_t> bytes,
                    const battle::BattleOptions& options) override {
    std::string error;
    std::unique_ptr<battle::Battle> made = battle::Battle::RestoreState(setup, options, bytes, &error);
    if (made == nullptr) std::fprintf(stderr, "battle: the saved battle could not be restored: %s\n", error.c_str());
    Hold(std::move(made), setup);
    return battle_ != nullptr;
  }

 private:
  // The old outcome and unit records go before the null test, so a failed build cannot answer with
  // the previous battle's results. units_ keeps the setup's order, which lets an outcome's unit
  // index it directly.
  void Hold(std::unique_ptr<battle::Battle> made, const battle::BattleSetup& setup) {
    battle_ = std::move(made);
    outcome_ = {};
    units_.clear();
    if (battle_ == nullptr) return;
    units_.reserve(setup.units.size());
    for (const battle::BattleUnitSetup& unit : setup.units) units_.push_back(UnitRef{unit.family, unit.id, unit.Kind()});
  }

  void Refresh() {
    if (battle_ != nullptr) outcome_ = battle_->BuildOutcome();
  }

  // The setup unit an outcome names, when it is of the kind the outcome is for. Records built from one
  // setup never mismatch; a mismatch is refused rather than read as another kind.
  const UnitRef* Unit(int32_t index, uint8_t kind, const char* what) const {
    if (index >= 0 && static_cast<size_t>(index) < units_.size() && units_[static_cast<size_t>(index)].kind == kind) {
      return &units_[static_cast<size_t>(index)];
    }
    std::fprintf(stderr, "battle: the %s outcome of unit %d names no %s record\n", what, index, what);
    return nullptr;
  }

  const battle::StationOutcome* FindStation(int32_t unit) const {
    for (const battle::StationOutcome& station : outcome_.stations) {
      if (station.unit + int64_t{1} == unit) return &station;
    }
    return nullptr;
  }

  // The squadron's carrier is still its home when it survived and left the field exactly when the
  // squadron did.
  bool CarrierStillHome(const battle::SquadronOutcome& squadron) const {
    // With fate 1 the carrier must have withdrawn too; with any other fate it must not have. A
    // squadron of fate 1 whose carrier ship has state 0 therefore gets false, and one whose
    // carrier has state 1 gets true.
    const bool withdrew = squadron.fate == 1;
    for (const battle::ShipOutcome& ship : outcome_.ships) {
      if (ship.unit == squadron.carrier && ship.state != 2 && (ship.state == 1) == withdrew) return true;
    }
    for (const battle::StationOutcome& station : outcome_.stations) {
      if (station.unit == squadron.carrier && station.alive != 0 && (station.withdrew != 0) == withdrew) return true;
    }
    return false;
  }

  std::unique_ptr<battle::Battle> battle_;
  battle::BattleOutcome outcome_;
  std::vector<UnitRef> units_;
};

}  // namespace

std::unique_ptr<BattleEngine> CreateSpaceBattleEngine() { return std::make_unique<SpaceBattleEngine>(); }

uint8_t CommanderProfileForSide(int32_t side) {
  int32_t kind = -1;
  if (GameSession* session = CurrentGameSession()) {
    if (PlayerController* controller = session->GetController(side)) kind = controller->Kind();
  }
  // Still negative when there is no session or no controller for the side; the kind configured in
  // the shell then decides.
  if (kind < 0) {
    GameStepDriver* driver = CurrentStepDriver();
    kind = (driver != nullptr ? driver->GetShell() : DefaultGameShell()).ConfiguredAiKind(side);
  }
  // Any kind other than the two AI kinds gets 1, the same profile BattleStartOptions gives a human
  // side.
  if (kind == PlayerController::kAiKind) return 0;
  if (kind == PlayerController::kZorrinAiKind) return 2;
  return 1;
}

battle::BattleOptions BattleStartOptions(const battle::BattleSetup& setup) {
  // The options' own defaults are the campaign's (both sides under AI, ratio 0.33, 18000 ticks, axis 0, no
  // commander factory); only each side's commander setting comes from the battle.
  battle::BattleOptions options;
  for (int32_t side = 0; side < 2; ++side) {
    battle::CommanderSettings& settings = options.commanderSettings[static_cast<size_t>(side)];
    // A human side takes profile 1 without a look at the controllers. Sides count from 0 here and
    // from 1 there, hence side + 1.
    settings.commanderProfile = setup.sideParams[static_cast<size_t>(side)].human != 0 ? 1 : CommanderProfileForSide(side + 1);
    settings.commanderPace = 1;
  }
  return options;
}

}  // namespace qor
