// The range check of the property setters.
#include "core/base/range_check.h"

namespace qor {

int32_t IsInRange(int32_t value, int32_t lo, int32_t hi, const char* message) {
  (void)message;
  return (lo <= value && value <= hi) ? 1 : 0;
}

}  // namespace qor
