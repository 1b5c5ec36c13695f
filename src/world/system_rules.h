// What the system's rule files (derived state, incidents, order checks) share: result folding, the side
// test, the parameter shorthand, the running of a throwing rule and the type-code ranges they walk.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"
#include "core/base/sim_log.h"
#include "core/tables/game_parameters.h"

namespace qor::system_rules {

// Any nonzero answer counts as success; the hooks fold results with &=, so they need exactly 1.
inline int32_t Ok(int32_t result) { return result != 0 ? 1 : 0; }
inline bool IsPlayingSide(int32_t side) { return side == 1 || side == 2; }
inline int32_t P(int32_t id) { return GetGeneralParamSlot(id); }

// The rule formulas report a broken parameter table (a zero divisor, an overflow) by throwing. The system
// rules run inside property hooks, also outside any event (set-up), so such a rule fails there, with the
// log line of every dropped unit, before it has changed anything.
template <class Rule>
bool RunRule(Rule&& rule) {
  return RunGuarded("system rule", 0, [&rule] {
           rule();
           return 1;
         }) != 0;
}

inline constexpr TypeCodeRange kShips{0x14, 0x1C};
inline constexpr TypeCodeRange kDefences{0x22, 0x28};
inline constexpr TypeCodeRange kProcessing{0x28, 0x30};
using type_range::kMinesAndRefineries;

}  // namespace qor::system_rules
