// An entry of a task force's sorted target list: plain data that the world and the passes' working
// lists both hold.
#pragma once

#include <cstdint>
#include <span>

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

// Whether two lists name the same units in the same order, whatever their scores. Eight entries are told
// apart at a time: the lists compared mostly match to their end.
inline bool SameUnitsInOrder(std::span<const TargetEntry> a, std::span<const TargetEntry> b) {
  if (a.size() != b.size()) return false;
  constexpr size_t kBlock = 8;
  size_t k = 0;
  for (; k + kBlock <= a.size(); k += kBlock) {
    uint32_t differ = 0;
    for (size_t j = k; j < k + kBlock; ++j) differ |= static_cast<uint32_t>(a[j].unit ^ b[j].unit);
    if (differ != 0) return false;
  }
  for (; k < a.size(); ++k) {
    if (a[k].unit != b[k].unit) return false;
  }
  return true;
}

}  // namespace qor::battle
