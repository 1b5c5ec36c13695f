// Row kernels the bitmap copies share: keyed writes sixteen bytes at a time with a vector compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qor::ui::rows {

inline bool Overlaps(const uint8_t* a, const uint8_t* b, size_t length) { return a < b + length && b < a + length; }

// Writes source[i] wherever test[i] differs from the key (test may be the source itself), sixteen at a time
// unless the rows share memory.
inline void KeyedRow(const uint8_t* test, const uint8_t* source, uint8_t* destination, size_t count, uint8_t key) {
  size_t i = 0;
  if (!Overlaps(source, destination, count) && !Overlaps(test, destination, count)) {
    using Vector = uint8_t __attribute__((vector_size(16)));
    const Vector keys = Vector{} + key;  // a broadcast: filling lane by lane costs more than the copy
    for (; i + 16 <= count; i += 16) {
      Vector tested;
      Vector from;
      Vector to;
      std::memcpy(&tested, test + i, 16);
      std::memcpy(&from, source + i, 16);
      std::memcpy(&to, destination + i, 16);
      const Vector transparent = (Vector)(tested == keys);
      const Vector merged = (from & ~transparent) | (to & transparent);
      std::memcpy(destination + i, &merged, 16);
    }
  }
  for (; i < count; ++i) {
    if (test[i] != key) destination[i] = source[i];
  }
}

}  // namespace qor::ui::rows
