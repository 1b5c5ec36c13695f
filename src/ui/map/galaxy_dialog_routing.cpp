// The galaxy window's object notices and rename orders routed to the object dialogs that watch the object,
// and the icon a minimised dialog shows in the icon bar.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/text_draw.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "sim/order_base.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_status_window.h"
#include "ui/map/system_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/system.h"

namespace qor::map {

namespace {

constexpr int32_t kIconNameFont = 10;
constexpr uint32_t kIconNameColour = minwin::PALETTERGB(240, 240, 240);

bool IsGiven(ObjectKey key) { return key.IsValid() && key.Value() != 0; }

// The IsGiven test keeps an absent second key, as RefreshObject and ObjectChanged pass, from
// counting as watched.
bool Watches(const CustomDialogBox& dialog, ObjectKey key) {
  return IsGiven(key) && dialog.Watched().Find(key) != nullptr;
}

// A child can only be added under these: fleets, ships, missions and systems.
bool TakesChildren(ObjectKey key) {
  return type_range::kFleets.Contains(key) || type_range::kShipsAndStations.Contains(key) ||
         type_range::kMissions.Contains(key) || type_range::kSystems.Contains(key);
}

// Every open object dialog that watches the key (or `other`) is told, and a minimised one shows its icon
// again. The ids are copied first: a dialog told may close.
template <class Tell>
void TellWatchers(GalaxyWindow& screen, ObjectKey key, ObjectKey other, Tell tell) {
  const std::vector<int32_t> ids(screen.OpenDialogIds().begin(), screen.OpenDialogIds().end());
  for (const int32_t id : ids) {
    // Looked up afresh for each id, because telling an earlier dialog may have closed this one.
    CustomDialogBox* dialog = screen.OpenObjectDialog(id);
    if (dialog == nullptr || (!Watches(*dialog, key) && !Watches(*dialog, other))) continue;
    tell(*dialog);
    // The pointer from before the call may be dangling by now, so the id is resolved again before
    // drawing.
    if (CustomDialogBox* still = screen.OpenObjectDialog(id); still != nullptr) screen.DrawDialogIcon(still);
  }
}

// The key's range stands in for a type check, which static_cast does not make. Other objects give
// null.
System* AsSystem(GameObj* object) {
  return object != nullptr && lookup_range::kSystem.Contains(object->GetKey()) ? static_cast<System*>(object)
                                                                                : nullptr;
}

}  // namespace

// Null unless the id is registered as open and its child is a CustomDialogBox, so callers can pass
// ids that have closed since.
CustomDialogBox* GalaxyWindow::OpenObjectDialog(int32_t id) {
  return open_dialog_ids_.contains(id) ? dynamic_cast<CustomDialogBox*>(Children().Find(id)) : nullptr;
}

// Tells the dialogs watching the object itself. Without a passed object this side's view of it is
// used, and when there is none nobody is told.
void GalaxyWindow::RefreshObject(ObjectKey key, GameObj* object) {
  if (object == nullptr) object = FindObjectView(key, side_);
  if (object == nullptr) return;
  UpdateSystemIcon(key, AsSystem(object), 1);
  TellWatchers(*this, key, ObjectKey::Null(), [&](CustomDialogBox& dialog) { dialog.OnObjectChanged(key, object); });
  // The status window is found by its fixed id and told whatever key it shows, so the choice of
  // whether the change matters is left to it.
  if (auto* status = dynamic_cast<ObjectStatusWindow*>(Children().Find(kObjectStatusWindowId))) {
    status->RefreshObject(key, object);
  }
}

// Tells the dialogs watching the object's parent, not those watching the object. The icon update
// comes first, so it happens even when no object or parent is found.
void GalaxyWindow::ObjectChanged(ObjectKey key, GameObj* object) {
  UpdateSystemIcon(key, AsSystem(object), 1);
  if (object == nullptr) object = FindObjectView(key, side_);
  if (object == nullptr || object->GetParent() == nullptr) return;
  const ObjectKey parent = object->GetParent()->GetKey();
  if (!TakesChildren(parent)) return;
  TellWatchers(*this, parent, ObjectKey::Null(),
               [&](CustomDialogBox& dialog) { dialog.OnChildObjectAdded(key, object); });
}

// Goes on when no view of the object is found, so OnObjectMoved can be handed a null object. A
// dialog that watches both the object and the place it left is told once, since one match is
// enough. Only the icon of the system left behind is updated here.
void GalaxyWindow::ObjectMoved(ObjectKey key, GameObj* object, ObjectKey from, ObjectKey from_system) {
  if (object == nullptr) object = FindObjectView(key, side_);
  UpdateSystemIcon(from_system, nullptr, 1);
  TellWatchers(*this, key, from,
               [&](CustomDialogBox& dialog) { dialog.OnObjectMoved(key, object, from, from_system); });
}

// Hands the order to at most one dialog, chosen by the first object in it; further objects play no
// part in the choice. If no dialog takes it, the order is destroyed on return and no rename
// begins.
void GalaxyWindow::OrderIssued(std::unique_ptr<OrderBase> order) {
  if (order == nullptr || order->Objects().Empty()) return;
  const ObjectKey key = order->Objects().GetItems().begin()->first;
  // From the top of the z-order down: the first watching dialog that takes the order is told.
  for (ui::HWND child = minwin::GetWindow(Handle(), minwin::GW_CHILD); child != 0;
       child = minwin::GetWindow(child, minwin::GW_HWNDNEXT)) {
    auto* dialog = dynamic_cast<CustomDialogBox*>(Children().FindByHandle(child));
    if (dialog == nullptr || !Watches(*dialog, key)) continue;
    // A system window names the product of the row the order came from.
    if (auto* system_window = dynamic_cast<SystemWindow*>(dialog); system_window != nullptr) {
      // Ownership of the order goes with this call, so the walk has to stop here.
      system_window->BeginRenameForOrder(std::move(order));
      return;
    }
    // The low six bits of an id are the window's kind. A watching dialog of the system kind that
    // is not a SystemWindow ends the search, even if another watching dialog lies below it.
    if ((dialog->Id() & 0x3f) == kSystemWindowKind) return;
    // Other dialogs take the order only while active; an inactive one is passed over and the walk
    // goes on down.
    if (dialog->Id() != active_dialog_) continue;
    dialog->BeginRename(std::move(order));
    return;
  }
}

// Redraws the slot's picture only when the dialog's icon differs from the one last drawn.
// MinimiseDialog sets the slot's icon id to 0 when it assigns the slot, which forces the first
// drawing. A dialog without a slot is left alone, so TellWatchers can call this for every dialog
// it told.
void GalaxyWindow::DrawDialogIcon(ui::QorWindow* window) {
  auto* dialog = dynamic_cast<CustomDialogBox*>(window);
  // Slot numbers count from 1, and 0 means the window has no slot; hence the minus one at the
  // array.
  const int32_t slot_number = window != nullptr ? IconSlotOfWindow(window->Id()) : 0;
  if (dialog == nullptr || slot_number == 0 || Background() == nullptr) return;
  IconSlot& slot = icon_slots_[static_cast<size_t>(slot_number - 1)];
  const uint16_t icon_id = dialog->IconBitmapId();
  if (icon_id == 0 || icon_id == slot.icon_id) return;
  const int32_t width = slot.rect.right - slot.rect.left;
  const int32_t height = slot.rect.bottom - slot.rect.top;
  if (slot.image == nullptr) slot.image = ui::DibBitmap::ConstructDibSectionLike(width, height, Background(), 0);
  if (slot.image == nullptr || !slot.image->IsLoaded()) return;
  // The background under the slot is copied in first, since the keyed icon would otherwise leave
  // parts of the previous icon and name showing.
  ui::DibBitmap::CopyTo(Background(), slot.image.get(), 0, 0, slot.rect.left, slot.rect.top, width, height);
  const auto icon =
      ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), icon_id, ui::kBitmapFromResource);
  ui::DibBitmap::CopyTransparent(icon.get(), slot.image.get(), 0, 0);
  const ObjectKey subject = dialog->ObjectKeyAt(0, 0);
  // The name is drawn only when the dialog's first key is a system that this side has a view of;
  // other dialogs show the bare icon.
  const GameObj* system = lookup_range::kSystem.Contains(subject) ? FindObjectView(subject, side_) : nullptr;
  if (system != nullptr) {
    // A memory DC is needed to draw text into the DIB section. Each previous object is kept,
    // because the bitmap and font must be selected out again before the DC is deleted.
    const ui::HDC dc = minwin::CreateCompatibleDC(0);
    const minwin::HGDIOBJ previous = minwin::SelectObject(dc, slot.image->DibSectionHandle());
    const ui::HPALETTE previous_palette = minwin::SelectPalette(dc, ui::Toolkit().game_palette, 0);
    const minwin::HGDIOBJ previous_font = minwin::SelectObject(dc, ui::QorApp::GetFont(kIconNameFont));
    minwin::SetTextColor(dc, kIconNameColour);
    minwin::SetBkMode(dc, minwin::TRANSPARENT);
    // The name starts right of the icon, or at the slot's left edge if the icon failed to load.
    // DT_VCENTER works only together with DT_SINGLELINE.
    ui::RECT text_rect{icon != nullptr && icon->IsLoaded() ? icon->Width() : 0, 0, width, height};
    const std::string name = system->GetName();
    minwin::DrawTextA(dc, name.c_str(), -1, &text_rect, minwin::DT_SINGLELINE | minwin::DT_VCENTER);
    minwin::SelectObject(dc, previous_font);
    minwin::SelectPalette(dc, previous_palette, 0);
    minwin::SelectObject(dc, previous);
    minwin::DeleteDC(dc);
  }
  // Recorded only once the picture is complete, so a return above for want of an image leaves the
  // next call free to try again.
  slot.icon_id = icon_id;
  // The slot is only marked for repainting, without erasing its background first.
  minwin::InvalidateRect(Handle(), &slot.rect, 0);
}

}  // namespace qor::map
