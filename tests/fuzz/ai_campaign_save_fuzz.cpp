// Fuzzes a saved game of two classic AI sides as the step driver loads it: the game's objects with the AI
// players' world models, tasks and plans. One that loads is played a few steps by the real AI (battles
// settled by the rules), saved, and that save must load again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_ai_campaign.h"
#include "support/fuzz_round_trip.h"

namespace {

// The steps the loaded game is played: the AI's world model refreshes and its tasks plan in them.
constexpr int32_t kPlayedSteps = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> saved(data, data + size);
  std::vector<uint8_t> after;
  if (qor::test::PlayFuzzAiCampaign(saved, kPlayedSteps, &after) != 1) return 0;
  qor::test::NoteFuzzInputAccepted();
  if (after.empty() || qor::test::PlayFuzzAiCampaign(after, 0, nullptr) != 1) qor::test::FuzzFault();
  return 0;
}
