// A saved game's information alone in a save slot's file: all the Saved Games screen reads of a slot.
#pragma once

#include <cstdint>
#include <string>

namespace qor::app {
class QorvessanApplication;
}

namespace qor::test {

// Writes the information into the slot's file (the single-player one, or the multiplayer one with
// `multiplayer_names`), making its folder.
void WriteSaveSlotInfo(app::QorvessanApplication& application, int32_t slot, const std::string& name,
                       int32_t game_mode, int32_t side, int32_t multiplayer_names = 0);

}  // namespace qor::test
