// Fuzz target: a saved notification queue (status, count, then code and body per payload), read,
// dispatched, written back and read again; the second form must equal the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/objects/notif_payload.h"
#include "core/base/save_stream.h"
#include "sim/player_controller.h"

namespace {

// Far more than a step produces; a hostile count must not make the loop run on.
constexpr int32_t kMaxPayloads = 4096;

using Queue = std::vector<std::unique_ptr<qor::NotifPayload>>;

Queue ReadQueue(qor::io::istream& in, int32_t* status) {
  Queue queue;
  int32_t count = 0;
  qor::ReadInt32(in, status);
  qor::ReadInt32(in, &count);
  for (int32_t i = 0; i < count && i < kMaxPayloads && qor::io::IsStreamGood(in); ++i) {
    int32_t code = 0;
    qor::ReadInt32(in, &code);
    std::unique_ptr<qor::NotifPayload> payload = qor::CreateNotifPayload(code);
    if (payload == nullptr) break;
    payload->Read(in);
    if (!qor::io::IsStreamGood(in)) break;
    queue.push_back(std::move(payload));
  }
  return queue;
}

std::vector<uint8_t> WriteQueue(int32_t status, const Queue& queue) {
  qor::io::MemoryWriter writer(0x4000000);
  qor::WriteInt32(writer, status);
  qor::WriteCount(writer, queue.size());
  for (const auto& payload : queue) {
    qor::WriteInt32(writer, payload->GetCode());
    payload->Write(writer);
  }
  if (!qor::io::IsStreamGood(writer)) std::abort();
  return writer.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (qor::RegisterNotifPayloads(), true);
  (void)registered;

  qor::io::MemoryReader reader(data, size);
  int32_t status = 0;
  Queue queue = ReadQueue(reader, &status);

  // Hostile values reach the routes too; the base controller and a missing notice must take them.
  qor::PlayerController controller;
  for (const auto& payload : queue) {
    payload->Dispatch(controller);
    payload->DispatchGeneric(nullptr);
  }

  const std::vector<uint8_t> first = WriteQueue(status, queue);
  qor::io::MemoryReader again(first);
  int32_t status_again = 0;
  Queue reread = ReadQueue(again, &status_again);
  if (reread.size() != queue.size() || WriteQueue(status_again, reread) != first) std::abort();
  return 0;
}
