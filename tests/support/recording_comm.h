// Classic communication layers for the application's tests: one keeps what it is asked to send to the
// other player, one answers the connection state the test sets.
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

// A classic layer in the connection state the test sets, counting its polls and resets.
class StateComm : public app::ClassicCommLayer {
 public:
  int32_t State() override { return state; }
  void Poll() override { ++polls; }
  void Reset() override { ++resets; }
  int32_t state = 0;
  int polls = 0;
  int resets = 0;
};

}  // namespace qor::test
