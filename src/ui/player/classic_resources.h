// The classic release's resource libraries by slot, as the player bridge reads them: what is missing
// yields nothing, and the caller shows or plays nothing for it.
#pragma once

#include <cstdint>
#include <span>

#include "os/win32_resources.h"
#include "ui/toolkit/resource_slots.h"

namespace qor::player {

// The library slots the bridge reads.
using ui::kIntroductionSlot;
using ui::kSideSpriteSlot;
using ui::kStrategyScreenSlot;
using ui::kStrategyTextSlot;

// The bytes of the RCDATA resource with the id in the library of the slot (they stay valid while the
// library is loaded); empty when the library is not open or has no such resource.
std::span<const uint8_t> FindRcData(int32_t slot, int32_t id);
// The same in a library the caller holds.
std::span<const uint8_t> FindRcDataIn(os::HMODULE module, int32_t id);

}  // namespace qor::player
