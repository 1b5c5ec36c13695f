// Asking for memory a walk reads soon, so that the reads of scattered objects overlap.
#pragma once

#include <cstdint>

// Under the address sanitizer every read first loads the shadow byte of its address, which lies in a
// line of its own: a walk that asks only for the object's line still waits for the shadow's, one object
// after the other. The sanitized build asks for both. The mapping is the fixed one of x86-64 Linux, the
// same constants the instrumented reads use.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) && defined(__x86_64__) && defined(__linux__)
#define QOR_PREFETCH_SHADOW 1
#endif
#endif
#if !defined(QOR_PREFETCH_SHADOW) && defined(__SANITIZE_ADDRESS__) && defined(__x86_64__) && defined(__linux__)
#define QOR_PREFETCH_SHADOW 1
#endif

namespace qor {

// A hint that `at` is read soon; nothing when the compiler has no such hint. It never faults.
inline void PrefetchLine(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(at);
#if defined(QOR_PREFETCH_SHADOW)
  constexpr uintptr_t kShadowScale = 3;
  constexpr uintptr_t kShadowOffset = 0x7fff8000;
  __builtin_prefetch(reinterpret_cast<const void*>((reinterpret_cast<uintptr_t>(at) >> kShadowScale) + kShadowOffset));
#endif
#else
  (void)at;
#endif
}

}  // namespace qor
