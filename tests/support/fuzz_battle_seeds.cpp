// The saved battles kept as seeds for the battle-state fuzz target: only the seed writer runs them, so they
// compile unoptimised, apart from the target's form (fuzz_battle_state.cpp).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle_state.h"
#include "support/battle_fixture.h"
#include "support/fuzz_battle_state.h"

namespace qor::test {

std::vector<std::pair<std::string, std::vector<uint8_t>>> BattleStateSeedInputs() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
  std::unique_ptr<battle::Battle> battle = battle::Battle::Create(FuzzBattleSetup(), {});
  if (battle == nullptr) return inputs;
  inputs.emplace_back("fresh.bin", battle->SaveState());
  battle->SubmitCommand(HoldCommand(0, 0, 0));
  battle->SubmitCommand(HoldCommand(9, 1, 6));
  battle->SubmitCommand(HoldCommand(9, 0, 1));
  battle->StepTicks(4);
  inputs.emplace_back("under_way.bin", battle->SaveState());
  {
    // Orders, doctrines and a new group on the units and groups, and payloads of several kinds in the log.
    std::unique_ptr<battle::Battle> commanded = battle::Battle::Create(FuzzBattleSetup(), {});
    using battle::CommandKind;
    const auto give = [&commanded](CommandKind kind, std::vector<int32_t> units, battle::CommandPayload payload,
                                   int64_t tick = 0, uint8_t queued = 0) {
      battle::BattleCommand command = HoldCommand(tick, 0, 0);
      command.units = std::move(units);
      command.kind = static_cast<uint8_t>(kind);
      command.payload = std::move(payload);
      command.queued = queued;
      commanded->SubmitCommand(command);
    };
    give(CommandKind::kMove, {0, 1}, battle::PointOrder{500, 500, 1, 1});
    give(CommandKind::kAttack, {2}, std::vector<int32_t>{6, 8});
    battle::ShipDoctrineChange formation;
    formation.values.formation = 2;
    formation.setMask = battle::FieldBit(battle::ShipDoctrineField::kFormation);
    give(CommandKind::kSetShipDoctrine, {0}, formation);
    give(CommandKind::kRegroup, {1}, int32_t{-1});
    give(CommandKind::kWithdraw, {3}, std::monostate{}, 0, 1);
    give(CommandKind::kEngage, {0}, battle::EngageOrder{6, 2}, 9);
    commanded->StepTicks(3);
    inputs.emplace_back("commanded.bin", commanded->SaveState());
  }

  {
    // The built-in commanders' blocks with a general withdrawal and damaged-ship candidates in them.
    std::vector<uint8_t> bytes;
    battle::WriteWorldState(battle->GetWorld(), bytes);
    const auto put = [&bytes](uint64_t value, int count) {
      for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    for (uint32_t candidates = 0; candidates < 3; candidates += 2) {
      put(25 + 12 * candidates, 4);
      bytes.insert(bytes.end(), {battle::DefaultCommander::kStateVersion, 1, 1, 1, 0});
      put(40, 8);
      put(candidates == 0 ? 0 : 3, 8);  // the withdrawal tick plus one
      put(candidates, 4);
      for (uint32_t k = 0; k < candidates; ++k) {
        put(k, 4);
        put(k + 1, 8);
      }
    }
    inputs.emplace_back("commander_withdrawing.bin", std::move(bytes));
  }

  battle::World decided = battle->GetWorld();
  decided.LogEvent(0, 0, "Resolve is hit");
  decided.result = 1;
  decided.endTick = decided.tick + 40;
  inputs.emplace_back("aftermath.bin", SavedBattleBytes(decided));
  // The older format versions: without defenses and shot index (1), without the squadrons' launched flag
  // (2), without the station contact and end ticks (3).
  for (uint32_t version = 1; version <= 3; ++version) {
    inputs.emplace_back("version_" + std::to_string(version) + ".bin", SavedBattleBytes(battle->GetWorld(), version));
  }
  return inputs;
}

}  // namespace qor::test
