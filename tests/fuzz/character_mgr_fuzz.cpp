// Fuzzes the saved form of the character manager (master and view) with arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "support/test_game_obj.h"
#include "world/character_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::test::TestWorld world;
  qor::CharacterMgr manager;
  qor::io::MemoryReader reader(data, size);
  if (manager.Read(reader) != 1) return 0;
  qor::io::MemoryWriter writer(1 << 20);
  if (manager.Write(writer) != 1) __builtin_trap();  // whatever was read can be written again
  qor::Crc32 crc;
  manager.AddToCrc(crc);
  manager.Validate();
  return 0;
}
