// Fuzz target: the WAVE header of a sound resource, parsed from memory and its data chunk located; the
// data found must lie inside the input.
#include <cstddef>
#include <cstdint>

#include "media/wave_info.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::media::WaveInfo info;
  const uint32_t result = info.ReadFromMemory(size > 0 ? data : nullptr, size);
  if (result == qor::media::kWaveParsed) {
    qor::test::NoteFuzzInputAccepted();
    if (uint64_t{info.data_offset()} + 8 + info.data_size() > size) __builtin_trap();
  }
  const uint8_t* at = data;
  if (info.LocateData(at, size) == 1) {
    const size_t offset = static_cast<size_t>(at - data);
    if (offset + 8 > size || offset + 8 + info.data_size() > size) __builtin_trap();
  }
  return 0;
}
