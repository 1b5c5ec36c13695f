// Fuzzes the saved form of a system (master with its data record, or a view) with arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "support/test_game_obj.h"
#include "world/system_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::test::TestWorld world;
  qor::SystemType90 system;
  qor::io::MemoryReader reader(data, size);
  if (system.Read(reader) == 1) {
    qor::io::MemoryWriter writer(1 << 20);
    if (system.Write(writer) != 1) __builtin_trap();  // whatever was read can be written again
    qor::Crc32 crc;
    system.AddToCrc(crc);
    system.Validate();
    system.GetLoyalty(2);
    system.GetBlockadeLossTotal(1);
  }
  return 0;
}
