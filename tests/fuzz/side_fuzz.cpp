// Fuzzes the saved forms of a side and of a build-queue manager with arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "support/test_game_obj.h"
#include "world/manu_mgr.h"
#include "world/side.h"

namespace {

template <class Obj>
void ReadObject(const uint8_t* data, size_t size) {
  qor::test::TestWorld world;
  Obj object;
  qor::io::MemoryReader reader(data, size);
  if (object.Read(reader) != 1) return;
  qor::io::MemoryWriter writer(1 << 22);
  if (object.Write(writer) != 1) __builtin_trap();  // whatever was read can be written again
  qor::Crc32 crc;
  object.AddToCrc(crc);
  object.Validate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadObject<qor::Side>(data, size);
  ReadObject<qor::ShipyardManuMgr>(data, size);
  return 0;
}
