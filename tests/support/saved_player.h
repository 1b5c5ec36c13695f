// A player controller's saved form as bytes, for the tests and seeds of the controllers' saved forms.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/save_stream.h"
#include "sim/player_controller.h"

namespace qor::test {

// Empty when the save failed.
inline std::vector<uint8_t> SavedPlayer(const PlayerController& player) {
  io::MemoryWriter writer(1 << 20);
  if (player.Save(writer.Stream()) != 1) return {};
  return writer.TakeBytes();
}

}  // namespace qor::test
