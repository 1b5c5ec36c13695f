// The advisor's and the characters' voice: a line picked from a voice-line list of the side's sprite and
// voice library, a line played, and the portrait id of a game object.
#pragma once

#include <cstdint>

namespace qor {
class GameObj;
}  // namespace qor

namespace qor::player {

// The list (RCDATA of slot 9: u16 count, then the line ids) of the id: 0 when it is missing, empty or
// counts more ids than it holds; its one id without a draw; else an id drawn with SessionRandom.
int32_t PickVoiceLine(int32_t list_id);
// Plays the WAVE line of slot 9 once.
void PlayVoiceLine(int32_t line_id);
// 0x1000 | the low 12 bits of the object's name text id; 0 for no object.
int32_t ObjectPortraitId(const GameObj* object);

}  // namespace qor::player
