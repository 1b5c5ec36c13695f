// The phases a mission runs through, and what decides the phase after each.
#pragma once

#include <cstdint>

namespace qor {

class Mission;

// The stored Phase values with a part of their own in the machine.
namespace mission_phase {
inline constexpr int32_t kGathering = 1;
// The team travels to the target; the mission waits until every member has arrived.
inline constexpr int32_t kTravel = 4;
// The mission waits at the target for its phase timer.
inline constexpr int32_t kWaiting = 8;
inline constexpr int32_t kOutcome = 10;
// The mission is over and breaks up; it never leaves this phase.
inline constexpr int32_t kBreakUp = 11;
}  // namespace mission_phase

// 1 when the mission's kind repeats its attempt (8, 9, 10, then 8 again): word 26 of its type record is
// nonzero. 0 without a record.
int32_t RepeatsAttempt(const Mission& mission);
// The phase a ready mission steps to: 11 stays 11, 10 goes back to 8 for a repeating kind, any other goes
// one up.
int32_t NextPhase(const Mission& mission);

}  // namespace qor
