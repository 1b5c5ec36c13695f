// The saved games of the saved_game fuzz target, played by the driver over the test players.
#include "support/fuzz_saved_game.h"

#include <utility>

#include "core/base/campaign.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/message_lockstep.h"
#include "sim/player_controller.h"
#include "support/driver_game.h"

namespace qor::test {

namespace {

// The manager's tail after its object tree: the flag word and the fifty words of the legacy block; then
// the session between two markers.
constexpr size_t kManagerTailBytes = 51 * 4;

std::unique_ptr<NetMsg5> StepAcknowledgement(uint32_t id, int32_t side) {
  auto message = std::make_unique<NetMsg5>();
  message->SetMessageId(id);
  message->SetSide(side);
  return message;
}

// Failure shows as empty bytes in the result. The reason is optional, so a null pointer is fine.
FuzzSavedGame Failed(std::string* failure, const char* why) {
  if (failure != nullptr) *failure = why;
  return {};
}

}  // namespace

FuzzSavedGame SaveFuzzGame(std::shared_ptr<const StaticData> data, int32_t steps, uint32_t cycle_state, bool busy,
                           std::string* failure) {
  DriverGame game(std::move(data));
  if (game.NewGame(kLocalGameKind, 0, GameSettings(1, 0, 7, 12345)) != 1) {
    return Failed(failure, "the fuzz campaign's game did not set up");
  }
  for (int32_t i = 0; i < steps; ++i) {
    if (game.RunStep() != 1) return Failed(failure, "the fuzz campaign's game did not step");
  }
  // Whole steps come first, then single driver calls until the wanted state, none if it is already
  // there. The bound ends the wait for a state that never comes, which the next test reports.
  for (int32_t i = 0; i < DriverGame::kMaxCalls && game.driver().GetCycleState() != cycle_state; ++i) {
    game.driver().CycleStep(nullptr);
  }
  if (game.driver().GetCycleState() != cycle_state) return Failed(failure, "the driver never reached the state");
  if (busy) {
    CampaignScope scope(game.campaign());
    GameSession* session = game.driver().GetSession();
    GameManager* manager = game.driver().GetGameManager();
    if (session == nullptr || manager == nullptr) return Failed(failure, "the fuzz game has no session");
    // One message waits with the manager and one with each side's controller, so the save is taken
    // with all three holding work. Their ids differ, side 2's being counted from its own first id.
    manager->PostMessage(StepAcknowledgement(500, 1));
    session->GetController(1)->Enqueue(StepAcknowledgement(501, 1));
    session->GetController(2)->Enqueue(StepAcknowledgement(type_range::kSide2FirstMessageId + 500, 2));
  }
  FuzzSavedGame saved;
  saved.bytes = game.Save();
  const size_t session_size = game.SessionBytes().size();
  if (saved.bytes.empty() || session_size == 0) return Failed(failure, "the fuzz game did not save");
  // Counted back from the end: tail words, a marker, the session, a marker. With a 1000-byte
  // session that is 204 + 4 + 1000 + 4 = 1212, so in a 5000-byte save the tree ends at 3788.
  const size_t after_tree = kManagerTailBytes + 4 + session_size + 4;
  // The sizes are unsigned, so a shorter save would wrap the subtraction below to a huge offset.
  if (saved.bytes.size() < after_tree) return Failed(failure, "the fuzz game's save is too short");
  saved.tree_end = saved.bytes.size() - after_tree;
  // The tail starts with the flag word 1 of a current save.
  const uint8_t* flag = saved.bytes.data() + saved.tree_end;
  if (flag[0] != 1 || flag[1] != 0 || flag[2] != 0 || flag[3] != 0) {
    return Failed(failure, "the fuzz game's object tree does not end where it should");
  }
  return saved;
}

const FuzzSavedGame* FuzzRunningGame(const std::shared_ptr<const StaticData>& data) {
  // Played once, on the first call and with that call's data. Later calls return the same game
  // whatever they pass, and a failure is kept too, giving null each time.
  static const FuzzSavedGame running = SaveFuzzGame(data, 3, GameStepDriver::kTickGate, true);
  return running.bytes.empty() ? nullptr : &running;
}

}  // namespace qor::test
