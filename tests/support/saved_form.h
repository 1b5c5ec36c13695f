// The saved bytes and the checksum of one object, for the round-trip tests of every class.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/game_obj.h"
#include "core/base/save_stream.h"

namespace qor::test {

inline std::vector<uint8_t> SavedBytes(const GameObj& object) {
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(object.Write(writer), 1);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

inline uint32_t ObjectCrc(const GameObj& object) {
  Crc32 crc;
  object.AddToCrc(crc);
  return crc.Value();
}

}  // namespace qor::test
