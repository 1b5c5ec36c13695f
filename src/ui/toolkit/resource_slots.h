// The slots the classic release's resource libraries are opened in, so that every window names the
// library it reads rather than its number.
#pragma once

#include <cstdint>

namespace qor::ui {

inline constexpr int32_t kCommonTextSlot = 1;      // the texts every screen shares
inline constexpr int32_t kStrategyTextSlot = 2;    // the strategy screens' texts
inline constexpr int32_t kStrategyScreenSlot = 7;  // the strategy screens' art and sounds
inline constexpr int32_t kSideSpriteSlot = 9;      // the local side's sprites, animations and voices
inline constexpr int32_t kUnitPictureSlot = 10;    // the pictures of ships, troops and facilities
inline constexpr int32_t kIntroductionSlot = 13;   // the local side's briefings

}  // namespace qor::ui
