// The cell of a fleet in the fleet windows and the fleet finder (FleetListItem): an object's list item whose
// visibility is bit 0 of its own flag word, so a ship row of a collapsed fleet takes no part in layout,
// drawing or hit tests. Main thread only.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"
#include "ui/toolkit/qor_list_item.h"

namespace qor::dialogs {

inline constexpr uint32_t kFleetItemHidden = 0x1;

class FleetListItem : public ui::ObjectListItem {
 public:
  // The item id is the key's instance number; flags 0.
  explicit FleetListItem(ObjectKey key) : ObjectListItem(static_cast<int32_t>(key.GetInstance()), key) {}
  bool IsVisible() const override { return (flag_word & kFleetItemHidden) == 0; }

  // Bit 0 hides the item; the windows that list fleets give the other bits their meaning.
  uint32_t flag_word = 0;
};

}  // namespace qor::dialogs
