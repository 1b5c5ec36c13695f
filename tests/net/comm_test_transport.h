// A session of the classic two-player layer in memory: the players' ids, what each has been sent, every
// send as it happened, and the clock the managers read. Messages wait in their receiver's inbox until
// that manager receives; a test may hold some back or drop them.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "net/comm_mgr.h"

namespace qor::test {

struct CommDelivery {
  uint32_t from = 0;
  std::vector<uint8_t> bytes;
};

struct CommSend {
  uint32_t from = 0;
  uint32_t to = 0;
  std::vector<uint8_t> bytes;
};

class CommTestSession {
 public:
  // The ids of the session's players, in the order the session reports them.
  std::vector<uint32_t> players;
  std::map<uint32_t, std::deque<CommDelivery>> inbox;
  std::vector<CommSend> sends;
  uint32_t now = 5000;
  // The answer of the next Send calls (0 succeeds).
  minwin::HRESULT send_result = 0;

  net::CommMgr::Clock Clock() {
    return [this] { return now; };
  }
  // The packets of every send of `from`, as (packet id, payload length) pairs.
  std::vector<std::pair<uint32_t, uint16_t>> PacketsSentBy(uint32_t from) const {
    std::vector<std::pair<uint32_t, uint16_t>> packets;
    for (const CommSend& send : sends) {
      if (send.from != from) continue;
      size_t at = 1;
      for (uint8_t n = 0; n < send.bytes[0]; ++n) {
        uint32_t id = 0;
        std::memcpy(&id, send.bytes.data() + at, 4);
        const auto length = static_cast<uint16_t>(send.bytes[at + 4] | send.bytes[at + 5] << 8);
        packets.emplace_back(id, length);
        at += 9 + length;
      }
    }
    return packets;
  }
};

class CommTestTransport final : public net::CommTransport {
 public:
  CommTestTransport(CommTestSession& session, uint32_t id) : session_(session), id_(id) {}

  minwin::HRESULT EnumPlayers(std::vector<uint32_t>* ids) override {
    *ids = session_.players;
    return 0;
  }
  minwin::HRESULT Send(uint32_t from, uint32_t to, uint32_t, const uint8_t* data, uint32_t size) override {
    if (session_.send_result != 0) return session_.send_result;
    std::vector<uint8_t> bytes(data, data + size);
    session_.sends.push_back({from, to, bytes});
    for (const uint32_t player : session_.players) {
      if (player != from && (to == 0 || to == player)) session_.inbox[player].push_back({from, bytes});
    }
    return 0;
  }
  minwin::HRESULT Receive(uint32_t* from, uint8_t* data, uint32_t* size) override {
    std::deque<CommDelivery>& mine = session_.inbox[id_];
    if (mine.empty()) return kNoMessages;
    const CommDelivery next = mine.front();
    mine.pop_front();
    if (next.bytes.size() > *size) return static_cast<minwin::HRESULT>(0x8877001E);
    *from = next.from;
    std::memcpy(data, next.bytes.data(), next.bytes.size());
    *size = static_cast<uint32_t>(next.bytes.size());
    return 0;
  }
  minwin::HRESULT DestroyPlayer(uint32_t) override {
    ++destroyed;
    return 0;
  }
  minwin::HRESULT Close() override {
    ++closed;
    return 0;
  }
  uint32_t Release() override {
    ++released;
    return 0;
  }

  int32_t destroyed = 0;
  int32_t closed = 0;
  int32_t released = 0;

 private:
  CommTestSession& session_;
  uint32_t id_;
};

}  // namespace qor::test
