// The AI campaign's saved games for their fuzz target.
#include "support/fuzz_ai_campaign.h"

#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "sim/game_session.h"
#include "support/ai_campaign.h"
#include "support/driver_game.h"

namespace qor::test {

std::shared_ptr<const StaticData> FuzzAiCampaignData() { return AiCampaignStaticData(kFuzzAiCampaignSystems); }

// A null data set and a refused load both answer 0 before `after` is touched, so the caller's
// vector then still holds what it held before the call.
int32_t PlayFuzzAiCampaign(const std::vector<uint8_t>& saved, int32_t steps, std::vector<uint8_t>* after) {
  const std::shared_ptr<const StaticData> data = FuzzAiCampaignData();
  if (data == nullptr) return 0;
  DriverGame game(data, std::make_unique<AiSidesShell>());
  if (game.Load(saved) != 1) return 0;
  int32_t battles = 0;
  {
    // The scope makes this game's campaign the current one for the stepping alone; it closes
    // before the save below.
    CampaignScope scope(game.campaign());
    for (int32_t i = 0; i < steps; ++i) RunStepSettlingBattles(game, &battles);
  }
  if (after != nullptr) *after = game.Save();
  return 1;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> FuzzAiCampaignSeedInputs() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs;
  const std::shared_ptr<const StaticData> data = FuzzAiCampaignData();
  if (data == nullptr) return inputs;
  DriverGame game(data, std::make_unique<AiSidesShell>());
  if (game.NewGame(kLocalGameKind, 0, GameSettings(1, 0, 2, 4242)) != 1) return inputs;
  int32_t battles = 0;
  int32_t played = 0;
  // One game gives both seeds. `played` lives outside the loop, so the second pass plays on from
  // the first: 0 steps before set_up.bin, then steps 0 to 199 before days_in.bin. The step counts
  // must therefore rise from entry to entry.
  for (const auto& [name, steps] : {std::pair{"set_up.bin", 0}, std::pair{"days_in.bin", 200}}) {
    {
      CampaignScope scope(game.campaign());
      for (; played < steps; ++played) RunStepSettlingBattles(game, &battles);
    }
    inputs.emplace_back(name, game.Save());
  }
  // A failed save comes back empty and would be no use as a seed.
  std::erase_if(inputs, [](const auto& input) { return input.second.empty(); });
  return inputs;
}

}  // namespace qor::test
