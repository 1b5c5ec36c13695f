// The range check of the property setters.
#pragma once

#include <cstdint>

namespace qor {

// 1 when lo <= value <= hi. The message is the setter's text for a bad value; it is neither shown,
// logged nor stored.
int32_t IsInRange(int32_t value, int32_t lo, int32_t hi, const char* message);

}  // namespace qor
