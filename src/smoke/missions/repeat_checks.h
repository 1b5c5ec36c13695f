// The small pieces every phase of the mission-repeat self-test shares: a check that throws its label, a
// key as the log writes it, and where an object stands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/base/object_key.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"

namespace qor::smoke {

inline constexpr uint32_t kSabotageType = 0x69;
inline constexpr int32_t kMissionOrderType = 0x240;

inline void RequireRepeatCheck(bool holds, const char* label) {
  if (!holds) throw std::runtime_error(label);
}

// Eight lower-case hexadecimal digits.
inline std::string KeyText(ObjectKey key) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", key.Value());
  return text;
}

inline bool HasState(const GameObj* object, uint32_t mask) {
  return object != nullptr && object->TestStateFlag(mask) != 0;
}

// The nearest system above the object; null when none is.
inline const GameObj* SystemAbove(const GameObj* object) {
  for (const GameObj* at = object != nullptr ? object->GetParent() : nullptr; at != nullptr; at = at->GetParent()) {
    if (lookup_range::kSystem.Contains(at->GetTypeCode())) return at;
  }
  return nullptr;
}

}  // namespace qor::smoke
