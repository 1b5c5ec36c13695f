// The character transit composite review of the interface self-test (QOR_CHARACTER_TRANSIT_REVIEW_DIR
// set): for two ordinary characters of the run's side, the list picture of a travelling character is its
// stationary picture's size, carries HD pixels that differ from it, and leaves every opaque pixel of the
// portrait as it is. Writes no file. Main thread only.
#pragma once

#include <vector>

#include <cstdint>

namespace qor {
class Character;
class GameObj;
}

namespace qor::smoke {

// The special-forces leaders' types (0x3C, records 3 and 5), which have no portrait of their own.
bool IsLeaderType(const GameObj& object);

// The first two characters of the side's own type that are not special-forces leaders, in key order.
std::vector<Character*> OrdinaryCharactersOfSide(int32_t side);

// Nothing with the review folder unset or empty. Each character's state, arrival day, destination and
// captured flag are put back after its checks and while a failed check's error leaves.
void RunCharacterTransitReview(const std::vector<Character*>& ordinary);

}  // namespace qor::smoke
