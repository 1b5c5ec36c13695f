// Fuzzes the LAN guest applying the host's CampaignSnapshot: the input is the snapshot, the saved game the
// host sends, put in a frame the host would send (its settings, the campaign's id and name, the hash) and
// handed to the guest's session, which loads it through the application's real road into a game flow of its
// own. A refused snapshot ends the session with a reason; one that loaded is a game in strategic play that
// steps, whose saved game loads again in another guest.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "flow/battle_flow.h"
#include "support/fuzz_lan_campaign.h"
#include "support/fuzz_round_trip.h"

namespace {

// The guest's frames after a load: a few steps of the loaded game.
constexpr int32_t kFramesAfterLoad = 30;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> payload = qor::test::CampaignSnapshotPayload(std::span<const uint8_t>(data, size));
  qor::test::FuzzLanComputer guest;
  guest.Receive(qor::net::LanFrameType::CampaignSnapshot, payload);
  qor::net::LanGameState& s = guest.state();
  if (s.failed || !s.campaignRunning) {
    if (!s.failed || s.status.empty()) qor::test::FuzzFault();
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  if (guest.flow() == nullptr || guest.flow()->GetState() != qor::kFlowStrat || guest.driver() == nullptr) {
    qor::test::FuzzFault();
  }
  guest.Frames(kFramesAfterLoad);
  const std::vector<uint8_t> saved = guest.SavedGame();
  if (saved.empty()) qor::test::FuzzFault();
  qor::test::FuzzLanComputer again;
  again.Receive(qor::net::LanFrameType::CampaignSnapshot, qor::test::CampaignSnapshotPayload(saved));
  if (again.state().failed || !again.state().campaignRunning) qor::test::FuzzFault();
  return 0;
}
