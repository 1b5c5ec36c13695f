#include "os/miss_trace.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qor::os {

bool MissTraceOn() {
  // Read once: a lookup is a hot path, and the answer may not change halfway through a run.
  static const bool on = [] {
    const char* value = std::getenv("QOR_MISS_TRACE");
    return value != nullptr && *value != '\0';
  }();
  return on;
}

void TraceMiss(const std::string& what) {
  if (!MissTraceOn()) return;
  // One write a line, so lines of two threads (the sound workers) never interleave.
  const std::string line = "QOR_MISS_TRACE: " + what + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace qor::os
