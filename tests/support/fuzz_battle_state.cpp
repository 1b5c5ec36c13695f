// The saved battle state as the fuzz target reads it. It compiles optimised (the replay's thirty thousand
// rounds run it); the seeds, which only the seed writer runs, are in fuzz_battle_seeds.cpp.
#include "support/fuzz_battle_state.h"

#include <span>
#include <vector>

#include "battle/battle_state.h"
#include "support/battle_fixture.h"

namespace qor::test {

battle::BattleCommand HoldCommand(int64_t tick, uint8_t side, int32_t unit) {
  battle::BattleCommand command;
  command.tick = tick;
  command.side = side;
  command.units = {unit};
  command.kind = static_cast<uint8_t>(battle::CommandKind::kHold);
  return command;
}

const battle::BattleSetup& FuzzBattleSetup() {
  static const battle::BattleSetup setup = TwoFleetSetup(11);
  return setup;
}

namespace {

// Whether the world state at the front of `bytes` reads into the world RestoreState builds for the fuzz
// setup: the restore refuses every state this refuses, for the same reason. Most mutated states are
// refused there, and the restore's fresh world (its working room reserved for a whole battle) was most of
// such a round under the sanitizers; the world read into here is given the built one's state by an
// assignment, which keeps its own room.
bool WorldStateFits(std::span<const uint8_t> bytes) {
  static const std::unique_ptr<const battle::World> built =
      battle::Battle::BuildWorld(FuzzBattleSetup(), battle::BattleOptions{});
  static const std::unique_ptr<battle::World> read =
      built != nullptr ? battle::Battle::BuildWorld(FuzzBattleSetup(), battle::BattleOptions{}) : nullptr;
  if (read == nullptr) FuzzFault();
  *read = *built;
  size_t consumed = 0;
  return battle::ReadWorldState(*read, bytes, &consumed);
}

}  // namespace

FuzzForm<RestoredBattle> RestoredBattleForm() {
  FuzzForm<RestoredBattle> form;
  form.make = [] { return std::make_unique<RestoredBattle>(); };
  form.read = [](RestoredBattle& restored, io::istream& in) {
    const std::vector<uint8_t> bytes = FuzzStreamRest(in);
    if (!WorldStateFits(bytes)) return false;
    std::span<const uint8_t> span = bytes;
    restored.battle = battle::Battle::RestoreState(FuzzBattleSetup(), battle::BattleOptions{}, span);
    return restored.battle != nullptr;
  };
  form.write = [](const RestoredBattle& restored, io::ostream& out) {
    const std::vector<uint8_t> bytes = restored.battle->SaveState();
    out.write(bytes.data(), static_cast<int>(bytes.size()));
    return io::IsStreamGood(out);
  };
  // What a restored battle is for: its digest, the screen's frame and details boxes, and stepping on from
  // where it was saved.
  form.probe = [](RestoredBattle& restored) {
    restored.battle->StateDigest();
    battle_ui::ScreenFrame frame;
    restored.battle->FillScreenFrame(0.5f, frame);
    const auto units = static_cast<int32_t>(restored.battle->GetWorld().units.size());
    for (int32_t unit = -1; unit <= units; ++unit) restored.battle->GetUnitDetails(unit);
    restored.battle->SubmitCommand(HoldCommand(restored.battle->CurrentTick() + 1, 0, 0));
    restored.battle->StepTicks(3);
    restored.battle->SaveState();
  };
  return form;
}

}  // namespace qor::test
