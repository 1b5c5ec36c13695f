// The picture that stands for one game object in every object window (BuildObjectListItem): the object's
// own picture with its underlay and its under-way, damaged, unfinished and captured marks. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/object_key.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_window.h"

namespace qor {
class GameObj;
}

namespace qor::map {

// The picture ids of an object's own art in the caller's library, from its picture number n (the low 12
// bits of its name text): the small pictures add kSmallPictureOffset to the first three.
inline constexpr uint16_t kUnderwayPictureOffset = 0x1000;
inline constexpr uint16_t kDamagedPictureOffset = 0x2000;
inline constexpr uint16_t kSmallPictureOffset = 0x4000;
inline constexpr uint16_t kCapturedPictureBits = 0x7000;

// The unit pictures' library (slot 10): the one open there, else the one the start-up texts name, opened
// from the classic game folder into that slot; null without a running application or when it cannot open.
ui::HMODULE UnitPictureLibrary();

// A new picture of the object (the caller owns it): `module` is the caller's picture library, `object`
// the object's view when the caller has it (one whose key is not `key` is ignored and the key looked up in
// the galaxy screen's side view). `large` 1 chooses the main pictures, 0 the small list pictures; `marks`
// 0 leaves out every mark but the underlay. Null when no object is found or its main picture does not load.
std::unique_ptr<ui::DibBitmap> BuildObjectListItem(ui::HMODULE module, ObjectKey key, const GameObj* object,
                                                   int32_t large, int32_t marks);

}  // namespace qor::map
