// A classic communication layer that keeps what it is asked to send, for the application's tests of what
// goes to the other player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/classic_comm_layer.h"

namespace qor::test {

class RecordingComm : public app::ClassicCommLayer {
 public:
  int32_t Send(const uint8_t* bytes, size_t length, uint32_t flags) override {
    sent.assign(bytes, bytes + length);
    send_flags = flags;
    return 0;
  }
  int32_t Flush() override {
    ++flushes;
    return 1;
  }
  std::vector<uint8_t> sent;
  uint32_t send_flags = 0;
  int flushes = 0;
};

}  // namespace qor::test
