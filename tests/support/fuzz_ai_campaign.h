// The AI campaign's saved game for the fuzz target that loads it: two classic AI sides over a generated
// galaxy of twenty systems, their world models, tasks and plans saved with the game, and the seeds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/synthetic_campaign.h"

namespace qor::test {

// The galaxy's size: big enough for the AI to hold sectors and plan, small enough to load in a few
// milliseconds.
inline constexpr int32_t kFuzzAiCampaignSystems = 20;

// The campaign's static data, loaded on first use; null when it did not load.
std::shared_ptr<const StaticData> FuzzAiCampaignData();

// Loads the saved game into a game whose two sides are the classic AI and plays `steps` steps, battles
// settled by the rules; answers 1 when it loaded, and the game's save after the steps in `after` (may be
// null), empty when that save failed.
int32_t PlayFuzzAiCampaign(const std::vector<uint8_t>& saved, int32_t steps, std::vector<uint8_t>* after);

// Saved games of a new AI campaign a number of steps in.
std::vector<std::pair<std::string, std::vector<uint8_t>>> FuzzAiCampaignSeedInputs();

}  // namespace qor::test
