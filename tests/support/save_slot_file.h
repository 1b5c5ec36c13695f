// A saved game's information alone in a save slot's file: all the Saved Games screen reads of a slot.
#pragma once

#include <cstdint>
#include <string>

namespace qor::app {
class QorvessanApplication;
}

namespace qor::test {

// Writes the information into the single-player file of the slot, making its folder.
void WriteSaveSlotInfo(app::QorvessanApplication& application, int32_t slot, const std::string& name,
                       int32_t game_mode, int32_t side);

}  // namespace qor::test
