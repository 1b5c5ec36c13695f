// The record of the scripted events that ran.
#include "support/scripted_event.h"

namespace qor::test {

std::vector<int32_t>& ScriptedRuns() {
  static std::vector<int32_t> runs;
  return runs;
}

}  // namespace qor::test
