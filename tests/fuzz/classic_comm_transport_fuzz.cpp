// Fuzz target: transport messages of the classic two-player layer as the other computer (player 200) sends
// them to this one (player 100), each taken apart packet by packet and then by the manager, which answers,
// files and reassembles them. The input is a run of messages, each a 16-bit length (little endian) and that
// many bytes. Every packet that comes out is within the wire's bounds, the manager holds no more than its
// bounds, and every message it delivers fits the longest a message can be.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "net/classic_comm_wire.h"
#include "net/comm_mgr.h"
#include "support/fuzz_targets.h"

namespace {

class FuzzTransport final : public qor::net::CommTransport {
 public:
  std::deque<std::vector<uint8_t>> incoming;
  uint32_t sent = 0;

  qor::minwin::HRESULT EnumPlayers(std::vector<uint32_t>* ids) override {
    *ids = {100, 200};
    return 0;
  }
  qor::minwin::HRESULT Send(uint32_t, uint32_t, uint32_t, const uint8_t* data, uint32_t size) override {
    if (data == nullptr || size == 0 || size > qor::net::kCommTransportBytes || data[0] == 0) __builtin_trap();
    ++sent;
    return 0;
  }
  qor::minwin::HRESULT Receive(uint32_t* from, uint8_t* data, uint32_t* size) override {
    if (incoming.empty()) return kNoMessages;
    const std::vector<uint8_t> next = incoming.front();
    incoming.pop_front();
    if (next.size() > *size) return static_cast<qor::minwin::HRESULT>(0x8877001E);
    *from = 200;
    if (!next.empty()) std::memcpy(data, next.data(), next.size());
    *size = static_cast<uint32_t>(next.size());
    return 0;
  }
  qor::minwin::HRESULT DestroyPlayer(uint32_t) override { return 0; }
  qor::minwin::HRESULT Close() override { return 0; }
  uint32_t Release() override { return 0; }
};

void CheckPacket(const qor::net::ReceivedPacket& packet) {
  if (packet.PayloadLength() > qor::net::kCommMaxPayload) __builtin_trap();
  if (packet.PartNumber() == 0 || packet.PartNumber() > packet.PartCount()) __builtin_trap();
  if (packet.Bytes().size() != qor::net::kCommPacketHeaderBytes + packet.PayloadLength()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor::net;
  FuzzTransport transport;
  size_t at = 0;
  while (size - at >= 2) {
    const size_t length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    transport.incoming.emplace_back(data + at, data + at + take);
    at += take;
  }
  // Each message alone, as the receive buffer takes it apart.
  for (const std::vector<uint8_t>& message : transport.incoming) {
    ReceiveBuffer buffer;
    if (!buffer.Fill(message.data(), static_cast<uint32_t>(message.size()))) {
      if (buffer.PacketCount() != 0 || buffer.TakePacket() != nullptr) __builtin_trap();
      continue;
    }
    qor::test::NoteFuzzInputAccepted();
    const uint8_t count = buffer.PacketCount();
    uint32_t taken = 0;
    while (std::unique_ptr<ReceivedPacket> packet = buffer.TakePacket()) {
      CheckPacket(*packet);
      ++taken;
    }
    if (taken != count || buffer.Damaged()) __builtin_trap();
  }
  // The same messages through the manager.
  uint32_t now = 1000;
  CommMgr manager([&now] { return now; });
  manager.AttachTransport(&transport, 100, 4);
  if (manager.ActiveCount() != 2 || manager.LocalIndex() != 0) __builtin_trap();
  for (int round = 0; round < 8 && manager.HasTransport(); ++round) {
    for (const int32_t category : {2, 4, 0, 3}) {
      if (std::unique_ptr<CommMessageRecord> message = manager.ReceiveMessage(category)) {
        if (message->size > kCommMaxMessageBytes) __builtin_trap();
      }
    }
    manager.PumpReceive();
    manager.ResendOverdue();
    now += 700;
    if (manager.ReceivedPackets().size() > CommMgr::kMaxHeldPackets) __builtin_trap();
    for (const auto& [id, packet] : manager.ReceivedPackets()) CheckPacket(*packet);
  }
  manager.CleanUp();
  return 0;
}
