// The flow's saved block for the fuzz target and its seeds.
#include "support/fuzz_flow_save.h"

#include <memory>

#include "core/base/save_stream.h"

namespace qor::test {

FuzzForm<RestoredFlow> FlowSaveForm() {
  FuzzForm<RestoredFlow> form;
  // The game is built but not started, so whatever state the flow has after the read comes from
  // the restored bytes.
  form.make = [] { return std::make_unique<RestoredFlow>(RestoredFlow{std::make_unique<FlowGame>()}); };
  form.read = [](RestoredFlow& restored, io::istream& in) {
    // Three separate answers have to agree: the restore's own result, the flow's ok word and the
    // state of the stream. A block cut short may show in just one of them.
    return restored.game->flow().Restore(in) == 1 && restored.game->flow().GetOk() != 0 && io::IsStreamGood(in) != 0;
  };
  form.write = [](const RestoredFlow& restored, io::ostream& out) { return restored.game->flow().Save(out) == 1; };
  // A restored game goes on: a few frames of the flow.
  form.probe = [](RestoredFlow& restored) {
    for (int32_t i = 0; i < 40; ++i) restored.game->flow().Step(nullptr);
  };
  // 2 to the 26th is 67,108,864 bytes, or 64 MiB.
  form.writer_limit = uint64_t{1} << 26;
  return form;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> FlowSaveSeedInputs() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
  {
    FlowGame game;
    if (game.Start(0) == 1) {
      inputs.emplace_back("new_game.bin", game.Save());
      // The same game steps on, so the second seed is the first one's game 300 steps later.
      for (int32_t i = 0; i < 300; ++i) game.flow().Step(nullptr);
      inputs.emplace_back("some_days_in.bin", game.Save());
    }
  }
  {
    FlowGame game(true);
    // A live battle needs both the fake presentation and a human who takes command; the answer is
    // set before the game starts.
    game.shell().human_answer = PlayerController::kChoiceTakeCommand;
    if (game.Start(1) == 1 && game.PlaceBattle(2)) {
      game.RunBattles(kFlowTact);
      // RunBattles can also come back without having reached the state it was told to stop in, so
      // the state and the screen are checked before the battle is used.
      if (game.flow().GetState() == kFlowTact && game.presentation()->screen() != nullptr) {
        game.presentation()->screen()->SetPaused(false);
        // At 20 ticks a frame, ten frames ask for 200 ticks, which puts the save well inside the
        // battle.
        game.presentation()->screen()->ticks_per_frame = 20;
        for (int32_t i = 0; i < 10; ++i) game.flow().Step(nullptr);
        inputs.emplace_back("live_battle.bin", game.Save());
      }
    }
  }
  std::erase_if(inputs, [](const auto& input) { return input.second.empty(); });
  return inputs;
}

}  // namespace qor::test
