// What the interface asks of the rules: completion days and arrival estimates, as direct calls.
#pragma once

#include <cstdint>

namespace qor {

class GameObj;
struct CheckResult;

// Both preset no objection and day 0 and answer 1; with a rules manager in the running game the day is the
// game day a build-queue manager's queue is done (RulesMgr::GetBuildCompletionDay) / the game day an
// object arrives (RulesMgr::GetArrivalDay). A null argument, or one that is not a build-queue manager,
// answers 1 with no objection and day 0, as with no rules manager; an estimate the rules' arithmetic cannot
// make answers 0 with the result (1, 1) and day 0, and so does a null result or day (which stay unwritten).
int32_t QueryBuildCompletionDay(const GameObj* manager, CheckResult* result, int32_t* day);
int32_t GetObjectTravelEta(const GameObj* object, CheckResult* result, int32_t* day);

}  // namespace qor
