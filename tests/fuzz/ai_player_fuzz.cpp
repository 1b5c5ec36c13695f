// Fuzzes the saved form of the AI players: the input is read as a classic, a Quarn and a Zorrin player in
// turn, each restored blank as a saved game restores it; whatever loads must save back to a form that loads
// again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/ai_kinds.h"
#include "core/base/campaign.h"
#include "missions/game_classes.h"
#include "sim/player_controller.h"
#include "support/fuzz_round_trip.h"

namespace {

qor::test::FuzzForm<qor::PlayerController> PlayerForm(int32_t kind) {
  qor::test::FuzzForm<qor::PlayerController> form;
  form.make = [kind] { return qor::CreateAiPlayer(kind, 0); };
  form.read = [](qor::PlayerController& player, qor::io::istream& in) { return player.Load(in) == 1; };
  form.write = [](const qor::PlayerController& player, qor::io::ostream& out) { return player.Save(out) == 1; };
  form.writer_limit = 0x4000000;
  return form;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterGameClasses(), true);
  (void)registered;
  for (int32_t kind : {qor::PlayerController::kAiKind, qor::PlayerController::kQuarnAiKind,
                       qor::PlayerController::kZorrinAiKind}) {
    qor::test::FuzzRoundTrip(data, size, PlayerForm(kind));
  }
  return 0;
}
