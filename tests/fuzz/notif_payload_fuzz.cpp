// Fuzz target: a saved notification queue (status, count, then code and body per payload), read,
// dispatched, written back and read again; the second form must equal the first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"
#include "sim/player_controller.h"
#include "support/fuzz_round_trip.h"
#include "world/notif_payload_types.h"

namespace {

// Far more than a step produces; a hostile count must not make the loop run on.
constexpr int32_t kMaxPayloads = 4096;

struct SavedQueue {
  int32_t status = 0;
  std::vector<std::unique_ptr<qor::NotifPayload>> payloads;
};

// Reads as far as the payloads go: a queue cut short keeps the payloads before the cut.
bool ReadQueue(SavedQueue& queue, qor::io::istream& in) {
  int32_t count = 0;
  qor::ReadInt32(in, &queue.status);
  qor::ReadInt32(in, &count);
  for (int32_t i = 0; i < count && i < kMaxPayloads && qor::io::IsStreamGood(in); ++i) {
    int32_t code = 0;
    qor::ReadInt32(in, &code);
    std::unique_ptr<qor::NotifPayload> payload = qor::CreateNotifPayload(code);
    if (payload == nullptr) break;
    payload->Read(in);
    if (!qor::io::IsStreamGood(in)) break;
    queue.payloads.push_back(std::move(payload));
  }
  return true;
}

bool WriteQueue(const SavedQueue& queue, qor::io::ostream& out) {
  qor::WriteInt32(out, queue.status);
  qor::WriteCount(out, queue.payloads.size());
  for (const auto& payload : queue.payloads) {
    qor::WriteInt32(out, payload->GetCode());
    payload->Write(out);
  }
  return qor::io::IsStreamGood(out) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterNotifPayloads(), true);
  (void)registered;
  qor::test::FuzzForm<SavedQueue> form;
  form.make = [] { return std::make_unique<SavedQueue>(); };
  form.read = &ReadQueue;
  form.write = &WriteQueue;
  // Hostile values reach the routes too; the base controller and a missing notice must take them.
  form.probe = [](SavedQueue& queue) {
    qor::PlayerController controller;
    for (const auto& payload : queue.payloads) {
      payload->Dispatch(controller);
      payload->DispatchGeneric(nullptr);
    }
  };
  form.writer_limit = 0x4000000;
  qor::test::FuzzRoundTrip(data, size, form);
  return 0;
}
