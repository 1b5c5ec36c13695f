// The rule that drops a queued mission repeat once its team is given other work, checked on a scratch
// store that is filled the way a saved game brings a repeat back, so neither the human's own store nor the
// campaign is touched. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ui/player/mission_repeater.h"

namespace qor::smoke {

// The character that belongs to no team, and the decoy a plan without one is given for the decoy rule.
inline constexpr ObjectKey kOutsideCharacter = ObjectKey::Make(0x38, 0xFFFFF0);
inline constexpr ObjectKey kStandInDecoy = ObjectKey::Make(0x38, 0xFFFFF1);

// The saved form of a store with no offer and the plan as its one queued repeat.
std::vector<uint8_t> QueuedRepeatForm(const player::MissionRepeatPlan& plan);

// Reads the form into a scratch store, writes that store and reads the result into the target, which then
// holds the plan as its only queued repeat and no offer. Throws "a queued repeat reads from its saved
// form", "a queued repeat reads back what it wrote" or "the saved form keeps the queued repeat".
void QueueRepeatFromForm(player::MissionRepeater& target, std::span<const uint8_t> form,
                         const player::MissionRepeatPlan& plan);
void QueueRepeatThroughSavedForm(player::MissionRepeater& target, const player::MissionRepeatPlan& plan);

// Orders for another character, for the plan's first agent and taking its first decoy as a decoy, each
// given to a scratch store holding the plan; the orders are made for the local human and never sent.
// Throws the failed check's label.
void CheckRepeatDropping(const player::MissionRepeatPlan& offer);

}  // namespace qor::smoke
