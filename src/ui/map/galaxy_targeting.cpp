// The galaxy window's mouse: left clicks open sector windows, close the display-mode menu and open the
// message index from the second figure; while an order waits for a target a click picks a system on the
// map or an object in a dialog; double clicks restore minimised dialogs; a drag between dialogs becomes a
// move or an assignment.
#include <cstdint>
#include <memory>
#include <utility>

#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/base/order_type_ids.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "minwin/hit_test.h"
#include "minwin/rect_region.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "sim/game_manager.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"
#include "sim/session_facade.h"
#include "app/gid_menu_window.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_dialog_maker.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/sprite_stage.h"
#include "ui/toolkit/qor_window.h"

namespace qor::map {

namespace {

constexpr int32_t kTargetingMode = 2;
constexpr int32_t kNormalMode = 1;
// The assignment command and order of a drop onto a receiver.
constexpr int32_t kAssignCommand = kDestinationOrder;
// In a sector window's selection this value bit marks an object that is assigned, not moved.
constexpr int32_t kAssignedBit = 4;

minwin::POINT PointOf(ui::LPARAM lParam) {
  return minwin::POINT{static_cast<int16_t>(lParam & 0xffff), static_cast<int16_t>((lParam >> 16) & 0xffff)};
}

ui::LPARAM LParamOf(minwin::POINT point) {
  return static_cast<ui::LPARAM>((static_cast<uint32_t>(point.y & 0xffff) << 16) |
                                 static_cast<uint32_t>(point.x & 0xffff));
}

// The deepest visible window under a point of `window`'s client area; the point becomes that window's.
ui::HWND DeepestChildAt(ui::HWND window, minwin::POINT& point) {
  for (;;) {
    const ui::HWND child = minwin::ChildWindowFromPointEx(window, point, minwin::CWP_SKIPINVISIBLE);
    if (child == 0 || child == window) return window;
    minwin::MapWindowPoints(window, child, &point, 1);
    window = child;
  }
}

// The first system up the object's parents; the key stays as it was when there is none.
void FindSystemKeyOf(const GameObj* object, ObjectKey& key) {
  for (; object != nullptr; object = object->GetParent()) {
    if (lookup_range::kSystem.Contains(object->GetKey())) {
      key = object->GetKey();
      return;
    }
  }
}

}  // namespace

void GalaxyWindow::OnLeftButtonUp(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (CurrentGameTick() <= 1) return;
  if (mouse_mode_ == kTargetingMode) {
    OnTargetClick(wParam, lParam);
    return;
  }
  if (mouse_mode_ != kNormalMode) return;
  // The sector under the release is the one opened. The last move this screen heard may have been elsewhere:
  // the moves over a menu or a dialog went to them, and a screen shown under a still pointer heard none.
  const minwin::POINT point = PointOf(lParam);
  HoverSectorAt(point.x, point.y);
  if (view_menu_ != nullptr && minwin::IsWindowVisible(view_menu_->Handle()) != 0) {
    PlayScreenSound(601);
    HideViewMenu();
  }
  if (hovered_sector_ != nullptr) {
    // The legend panel folds back into its button.
    if (ui::QorWindow* panel = Children().Find(kLegendPanelId);
        panel != nullptr && minwin::IsWindowVisible(panel->Handle()) != 0) {
      PostMessage(ui::kCloseChildMessage, kLegendPanelId, 0);
    }
    OpenObjectWindow(hovered_sector_->key);
    return;
  }
  if (second_stage_ != nullptr && second_stage_->HitTest(point.x, point.y) != 0) OpenMessageIndex(1, 121);
}

void GalaxyWindow::OnTargetClick(ui::WPARAM wParam, ui::LPARAM lParam) {
  minwin::POINT point = PointOf(lParam);
  ui::HWND hit = minwin::ChildWindowFromPointEx(Handle(), point, minwin::CWP_SKIPINVISIBLE);
  if (hit == 0) hit = Handle();
  ui::QorWindow* dialog = nullptr;
  if (hit != Handle()) {
    dialog = Children().FindByHandle(hit);
    if (dialog == nullptr) dialog = Children().FindByHandle(minwin::GetParent(hit));
    // Only a dialog takes part: the screen's own buttons and labels are children too, but no dialogs.
    if (dynamic_cast<ui::QorGameWindow*>(dialog) == nullptr) dialog = nullptr;
  }
  const bool shift = (wParam & minwin::MK_SHIFT) != 0;
  const SystemItem* picked = nullptr;
  if (!shift && hit == Handle() && view_code_ != kNoView) picked = SystemItemAt(point.x, point.y);
  if (shift && dialog != nullptr) {
    // An ordinary click on the dialog; the order keeps waiting.
    minwin::POINT inner = point;
    const ui::HWND target = DeepestChildAt(Handle(), inner);
    mouse_mode_ = kNormalMode;
    minwin::SendMessageA(target, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, LParamOf(inner));
    minwin::SendMessageA(target, minwin::WM_LBUTTONUP, 0, LParamOf(inner));
    mouse_mode_ = kTargetingMode;
    ui::CaptureMouse(Handle());
    return;
  }
  if (dialog == nullptr && picked == nullptr) {
    EndOrderTargeting();
    return;
  }
  current_cursor_ = arrow_cursor_;
  ObjectKey target;
  if (picked != nullptr) {
    target = picked->key;
  } else {
    auto* keys = dynamic_cast<CustomDialogBox*>(dialog);
    minwin::POINT inner = point;
    minwin::MapWindowPoints(Handle(), dialog->Handle(), &inner, 1);
    const int32_t type = pending_order_ != nullptr ? pending_order_->TypeId() : 0;
    if (keys != nullptr) {
      if (pending_order_ == nullptr || type == kMoveOrder || type == kConfirmedMoveOrder || type == kAssignCommand) {
        target = keys->DropKeyAt(inner.x, inner.y);
      } else {
        target = keys->ObjectKeyAt(inner.x, inner.y);
      }
    }
  }
  if (pending_order_ == nullptr) {
    if (target.IsValid()) HumanAdvisorNote(target);
    EndOrderTargeting();
    return;
  }
  if (!target.IsValid()) {
    EndOrderTargeting();
    return;
  }
  std::unique_ptr<OrderBase> order = std::move(pending_order_);
  switch (order->TypeId()) {
    case kMissionOrder:
      if (auto* mission = dynamic_cast<MissionOrder*>(order.get()); mission != nullptr) {
        // An agent clicked as its own target sends it to its system.
        if (mission->Objects().Find(target) != nullptr) FindSystemKeyOf(FindObjectView(target, side_), target);
        mission->SetTarget(target);
        order.release();
        ConfirmMissionOrder(std::unique_ptr<MissionOrder>(mission));
      }
      break;
    case kMoveOrder:
    case kConfirmedMoveOrder:
    case kAssignCommand: {
      order->SetTarget(target);
      std::unique_ptr<MessageBase> message(order.release());
      HumanSubmitOrder(message, 0);
      break;
    }
    default:
      break;
  }
  EndOrderTargeting();
}

const SystemItem* GalaxyWindow::SystemItemAt(int32_t x, int32_t y) const {
  const minwin::POINT point{x, y};
  for (const auto& [id, item] : system_items_) {
    const ui::RECT rect{item->x, item->y, item->x + kSystemIconSize, item->y + kSystemIconSize};
    const bool shows = ((item->item_flags & kItemUnexplored) != 0 && unexplored_marker_ != nullptr) ||
                       item->icon != nullptr ||
                       ((item->item_flags & kItemHeadquarters) != 0 && hq_marker_ != nullptr);
    if (shows && minwin::PtInRect(&rect, point) != 0) return item.get();
  }
  return nullptr;
}

void GalaxyWindow::OnDoubleClick(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (CurrentGameTick() <= 1) return;
  minwin::POINT point = PointOf(lParam);
  if (mouse_mode_ == kTargetingMode) {
    const ui::HWND target = DeepestChildAt(Handle(), point);
    mouse_mode_ = kNormalMode;
    minwin::SendMessageA(target, minwin::WM_LBUTTONDBLCLK, wParam, LParamOf(point));
    mouse_mode_ = kTargetingMode;
    ui::CaptureMouse(Handle());
    return;
  }
  for (size_t i = 0; i < icon_slots_.size(); ++i) {
    if (minwin::PtInRect(&icon_slots_[i].rect, point) != 0) {
      RestoreDialogFromIcon(static_cast<int32_t>(i) + 1);
      return;
    }
  }
}

void GalaxyWindow::DropOnDialog(ui::QorWindow* source, ui::LPARAM screen_point) {
  auto* source_keys = dynamic_cast<CustomDialogBox*>(source);
  if (source_keys == nullptr) return;
  ObjectKeyValueSet dragged;
  source_keys->CollectSelection(dragged, nullptr);
  minwin::POINT point = PointOf(screen_point);
  minwin::ScreenToClient(Handle(), &point);
  const ui::HWND hit = minwin::ChildWindowFromPointEx(Handle(), point, minwin::CWP_SKIPINVISIBLE);
  ui::QorWindow* target = hit != 0 && hit != Handle() ? Children().FindByHandle(hit) : nullptr;
  auto* target_keys = dynamic_cast<CustomDialogBox*>(target);
  if (target_keys == nullptr) return;
  minwin::MapWindowPoints(Handle(), target->Handle(), &point, 1);
  const ObjectKey object = target_keys->ObjectKeyAt(point.x, point.y);
  const ObjectKey drop = target_keys->DropKeyAt(point.x, point.y);
  if (!object.IsValid() && !drop.IsValid()) return;
  const int32_t command = minwin::GetKeyState(minwin::VK_CONTROL) < 0 ? kConfirmedMoveOrder : kMoveOrder;
  switch (source->Id() & 0x3f) {
    case 1: {
      // The assigned objects go as an assignment of their own; the rest, with a value left, move.
      ObjectKeyValueSet moved;
      ObjectKeyValueSet assigned;
      for (const auto& [key, node] : dragged.GetItems()) {
        int32_t value = static_cast<const ObjectKeyValueNode&>(*node).GetValue();
        if ((value & kAssignedBit) != 0) {
          assigned.InsertValue(key, kAssignedBit);
          value &= ~kAssignedBit;
        }
        if (value != 0) moved.InsertValue(key, value);
      }
      if (!drop.IsValid()) break;
      if (!moved.Empty()) HumanCommand(command, moved, drop, nullptr);
      if (!assigned.Empty()) HumanCommand(kAssignCommand, assigned, drop, nullptr);
      break;
    }
    case 4:
    case 10:
      if (drop.IsValid()) HumanCommand(command, dragged, drop, nullptr);
      break;
    case 9:
      if (drop.IsValid()) HumanCommand(kAssignCommand, dragged, drop, nullptr);
      break;
    default:
      break;
  }
}

}  // namespace qor::map
