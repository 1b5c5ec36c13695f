// Fuzzes the saved form of the rules manager (the object part and its two timer settings) with arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "data/rules/rules_mgr.h"
#include "support/test_game_obj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::test::TestWorld world;
  qor::RulesMgr rules;
  qor::io::MemoryReader reader(data, size);
  if (rules.Read(reader) == 1) {
    qor::io::MemoryWriter writer(1 << 20);
    if (rules.Write(writer) != 1) __builtin_trap();  // whatever was read can be written again
    qor::Crc32 crc;
    rules.AddToCrc(crc);
    rules.Validate();
    rules.SyncView(qor::NotifyContext());
    if (rules.GetNeighbourTable() != nullptr) __builtin_trap();  // a table is never read
  }
  return 0;
}
