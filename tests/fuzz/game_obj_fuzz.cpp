// Fuzzes the saved form of one game object (master or view) and of a value event with arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "support/test_game_obj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::test::TestWorld world;
  qor::test::TestGameObj object(0x20);
  qor::io::MemoryReader reader(data, size);
  if (object.Read(reader) == 1) {
    qor::io::MemoryWriter writer(1 << 20);
    if (object.Write(writer) != 1) __builtin_trap();  // whatever was read can be written again
    qor::Crc32 crc;
    object.AddToCrc(crc);
    object.Validate();
  }
  qor::test::TestSourceEvent event(0x300);
  qor::io::MemoryReader event_reader(data, size);
  event.Load(event_reader);
  return 0;
}
