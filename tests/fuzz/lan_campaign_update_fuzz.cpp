// Fuzzes the LAN guest applying the host's CampaignUpdate: a guest that loaded the host's snapshot as the
// campaign started takes the input as the update frame, through its session, into its real game. An update
// is refused (the session ends with a reason) or applied, and the game goes on stepping and saving. A
// refused update that left the guest's world as it was keeps the guest for the next input; any other
// input gets a guest loaded afresh.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "support/fuzz_lan_campaign.h"
#include "support/fuzz_round_trip.h"

namespace {

constexpr int32_t kFramesAfterUpdate = 30;

struct Guest {
  std::unique_ptr<qor::test::FuzzLanComputer> computer;
  // Its world as the snapshot left it; the same for every guest loaded from it.
  std::vector<uint8_t> as_loaded;
};

const std::vector<uint8_t>& StartSnapshot() {
  static const std::vector<uint8_t> snapshot = qor::test::HostCampaignFrames().start_snapshot;
  if (snapshot.empty()) qor::test::FuzzFault();
  return snapshot;
}

void LoadGuest(Guest& guest) {
  guest.computer = std::make_unique<qor::test::FuzzLanComputer>();
  guest.computer->Receive(qor::net::LanFrameType::CampaignSnapshot,
                          qor::test::CampaignSnapshotPayload(StartSnapshot()));
  if (guest.computer->state().failed || !guest.computer->state().campaignRunning) qor::test::FuzzFault();
  if (guest.as_loaded.empty()) guest.as_loaded = guest.computer->Replica();
  if (guest.as_loaded.empty()) qor::test::FuzzFault();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Guest guest;
  if (guest.computer == nullptr) LoadGuest(guest);
  qor::test::FuzzLanComputer& computer = *guest.computer;
  computer.Receive(qor::net::LanFrameType::CampaignUpdate, std::span<const uint8_t>(data, size));
  qor::net::LanGameState& s = computer.state();
  if (s.failed) {
    if (s.status.empty()) qor::test::FuzzFault();
    if (computer.Replica() != guest.as_loaded) guest.computer.reset();
    if (guest.computer != nullptr) {
      s.failed = false;
      s.handshakeDone = true;
    }
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  computer.Frames(kFramesAfterUpdate);
  if (computer.SavedGame().empty()) qor::test::FuzzFault();
  guest.computer.reset();
  return 0;
}
