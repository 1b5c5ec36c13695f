// Fuzzes the game flow's block in saved games: a flow restored from the bytes, saved, restored into a
// fresh flow and saved again; the restored flow must go on stepping.
#include <cstddef>
#include <cstdint>

#include "support/fuzz_flow_save.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::test::FuzzRoundTrip(data, size, qor::test::FlowSaveForm());
  return 0;
}
