// The game flow's saved block as the fuzz target reads it: restored into a fresh flow over the flow tests'
// campaign, saved, restored into another and saved again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/flow_game.h"
#include "support/fuzz_round_trip.h"

namespace qor::test {

struct RestoredFlow {
  std::unique_ptr<FlowGame> game;
};

FuzzForm<RestoredFlow> FlowSaveForm();

// Saved blocks of the flow: a new game, a game some days in, and one saved inside a live battle.
std::vector<std::pair<std::string, std::vector<uint8_t>>> FlowSaveSeedInputs();

}  // namespace qor::test
