// An entry of a task force's sorted target list: plain data that the world and the passes' working
// lists both hold.
#pragma once

#include <cstdint>

namespace qor::battle {

struct TargetEntry {
  int32_t unit = -1;
  float score = 0;
  float weight = 0;
  uint32_t facts = 0;
  uint8_t matchedRank = 255;
  uint8_t matchedCategory = 18;
  friend bool operator==(const TargetEntry&, const TargetEntry&) = default;
};

}  // namespace qor::battle
