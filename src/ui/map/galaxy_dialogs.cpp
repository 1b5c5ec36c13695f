// The galaxy window's object dialogs: opening them (sector windows in two columns, the finders and the
// other fixed windows, the dialog that shows a given object), which are open, minimising into the twelve
// slots of the icon bar (the oldest minimised dialog gives its slot up when all are taken), activation,
// cycling, closing, and the open windows in a saved game.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "media/sound_request.h"
#include "missions/mission.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "minwin/win32_messages.h"
#include "sim/game_manager.h"
#include "sim/orders/mission_order.h"
#include "sim/session_facade.h"
#include "sim/ui_phases.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_dialog_maker.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_window_maker.h"
#include "ui/toolkit/child_window_state.h"
#include "ui/toolkit/panel_drag_button.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/resource_slots.h"
#include "world/role.h"
#include "world/sector.h"

namespace qor::map {

namespace {

constexpr int32_t kLoadingMode = 4;
// Window kinds: the low 6 bits of a child's id.
constexpr int32_t kSectorKind = 1;
constexpr int32_t kFleetKind = 4;
constexpr int32_t kBattleInProgressKind = 7;
constexpr int32_t kSystemKind = 9;
constexpr int32_t kForcesKind = 10;
constexpr int32_t kMissionsKind = 11;
constexpr int32_t kMessageIndexId = 13;
constexpr int32_t kMissionSelectionId = 12;
constexpr int32_t kSystemFinderId = 20;
constexpr int32_t kFleetFinderId = 21;
constexpr int32_t kTroopFinderId = 22;
constexpr int32_t kPersonnelFinderId = 23;
constexpr int32_t kEncyclopediaId = 25;
constexpr int32_t kSectorWidth = 235;
constexpr int32_t kSectorHeight = 360;
// Sectors at or left of this map x open in the left column.
constexpr int32_t kLeftHalfEnd = 510;
constexpr uint32_t kZOrderOnly = minwin::SWP_NOMOVE | minwin::SWP_NOSIZE | minwin::SWP_NOACTIVATE;

}  // namespace

void GalaxyWindow::PlayScreenSound(int32_t id) {
  media::SoundRequest request(media::SoundRequest::kWaveKind, ui::kStrategyScreenSlot, id);
  request.Play();
}

int32_t GalaxyWindow::RegisterDialog(ui::QorWindow* window) {
  return window != nullptr && open_dialog_ids_.insert(window->Id()).second ? 1 : 0;
}

int32_t GalaxyWindow::UnregisterDialog(int32_t id) { return open_dialog_ids_.erase(id) != 0 ? 1 : 0; }

int32_t GalaxyWindow::IconSlotOfWindow(int32_t id) const {
  for (size_t i = 0; i < icon_slots_.size(); ++i) {
    if (icon_slots_[i].window_id == static_cast<uint32_t>(id)) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

int32_t GalaxyWindow::MinimiseDialog(ui::QorWindow* window) {
  if (window == nullptr) return 0;
  const auto id = static_cast<uint32_t>(window->Id());
  auto slot = std::find_if(icon_slots_.begin(), icon_slots_.end(),
                           [&](const IconSlot& s) { return s.window_id == 0 || s.window_id == id; });
  if (slot == icon_slots_.end() && !minimised_order_.empty()) {
    // The bar is full: the oldest minimised dialog closes and leaves its slot to this one.
    const int32_t oldest = minimised_order_.front();
    minimised_order_.erase(minimised_order_.begin());
    open_dialog_ids_.erase(oldest);
    QorWindow::CloseChild(oldest);
    slot = icon_slots_.begin() + (IconSlotOfWindow(oldest) - 1);
    slot->window_id = 0;
  }
  if (slot == icon_slots_.end()) return 0;
  if (slot->window_id == 0) {
    slot->window_id = id;
    slot->icon_id = 0;
    minimised_order_.push_back(window->Id());
  }
  if ((mouse_mode_ & kLoadingMode) == 0) {
    PlayScreenSound(side_ == 1 ? 611 : 610);
    ZoomRectangles(Handle(), slot->rect, RectInParent(*window));
    if (minwin::IsWindowVisible(window->Handle()) != 0) window->Hide();
  }
  DrawDialogIcon(window);
  return static_cast<int32_t>(std::distance(icon_slots_.begin(), slot)) + 1;
}

void GalaxyWindow::RestoreDialogFromIcon(int32_t slot) {
  if (slot < 1 || slot > static_cast<int32_t>(icon_slots_.size())) return;
  IconSlot& icon = icon_slots_[static_cast<size_t>(slot - 1)];
  QorWindow* window = icon.window_id != 0 ? Children().Find(static_cast<int32_t>(icon.window_id)) : nullptr;
  if (window == nullptr) return;
  PlayScreenSound(side_ == 1 ? 613 : 612);
  ZoomRectangles(Handle(), RectInParent(*window), icon.rect);
  std::erase(minimised_order_, window->Id());
  minwin::InvalidateRect(Handle(), &icon.rect, 0);
  icon.window_id = 0;
  icon.icon_id = 0;
  icon.image.reset();
  minwin::SendMessageA(Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(window->Handle()), 0);
  // A dialog minimised while it was the active one is still the active one, and activation leaves that
  // alone: shown here, or it would stay hidden with no slot to bring it back from.
  if (minwin::IsWindowVisible(window->Handle()) == 0) {
    window->Show(minwin::SW_SHOW);
    minwin::BringWindowToTop(window->Handle());
    minwin::SetFocus(window->Handle());
  }
}

void GalaxyWindow::ActivateDialog(ui::QorWindow* target) {
  if (ui::HWND modal = ui::TopModalWindowHandle(); modal != 0) target = ui::QorWindow::FromHandle(modal);
  PostMessage(ui::kClosePopupMessage, 0, 0);
  // The active dialog is kept by id: one that has closed since still counts as a different one.
  if (target == nullptr ? active_dialog_ == 0 : target->Id() == active_dialog_) {
    if (target == nullptr) minwin::SetFocus(Handle());
    return;
  }
  QorWindow* active = active_dialog_ != 0 ? Children().Find(active_dialog_) : nullptr;
  if (target != nullptr && Children().Find(target->Id()) == target &&
      ((mouse_mode_ & kLoadingMode) != 0 || IconSlotOfWindow(target->Id()) != 0)) {
    return;
  }
  if (active != nullptr) {
    minwin::PostMessageA(active->Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(active->Handle()),
                         static_cast<ui::LPARAM>(target != nullptr ? target->Handle() : 0));
  }
  if (target == nullptr) {
    for (ui::HWND child = minwin::GetWindow(Handle(), minwin::GW_CHILD); child != 0;
         child = minwin::GetWindow(child, minwin::GW_HWNDNEXT)) {
      QorWindow* candidate = Children().FindByHandle(child);
      if (candidate != nullptr && open_dialog_ids_.contains(candidate->Id()) &&
          IconSlotOfWindow(candidate->Id()) == 0) {
        target = candidate;
        break;
      }
    }
    if (target == nullptr) {
      minwin::SetFocus(Handle());
      return;
    }
  }
  previous_dialog_ = active_dialog_;
  active_dialog_ = target->Id();
  minwin::PostMessageA(target->Handle(), kDialogActivatedMessage, 0, static_cast<ui::LPARAM>(target->Handle()));
  target->Show(minwin::SW_SHOW);
  minwin::BringWindowToTop(target->Handle());
  minwin::SetFocus(target->Handle());
}

void GalaxyWindow::CycleDialogs(int32_t id, int32_t backwards) {
  if (open_dialog_ids_.empty()) return;
  auto eligible = [&](int32_t candidate) {
    return (candidate & 0x3f) != 1 && IconSlotOfWindow(candidate) == 0 && Children().Find(candidate) != nullptr;
  };
  // Every open id once, starting after the given one in the walking direction.
  std::vector<int32_t> order(open_dialog_ids_.begin(), open_dialog_ids_.end());
  if (backwards != 0) std::reverse(order.begin(), order.end());
  const auto after = std::find_if(order.begin(), order.end(),
                                  [&](int32_t c) { return backwards != 0 ? c < id : c > id; });
  std::rotate(order.begin(), after, order.end());
  for (const int32_t candidate : order) {
    if (!eligible(candidate)) continue;
    minwin::SendMessageA(Handle(), kDialogActivatedMessage,
                         static_cast<ui::WPARAM>(Children().Find(candidate)->Handle()), 0);
    return;
  }
}

void GalaxyWindow::OnChildClosed(int32_t id) {
  open_dialog_ids_.erase(id);
  const int32_t kind = id & 0x3f;
  if (kind == 1) {
    PlayScreenSound(605);
  } else if (kind == 4 || kind == 9 || kind == 10 || kind == 11) {
    PlayScreenSound(607);
  }
  QorWindow::CloseChild(id);
  PostMessage(kDialogActivatedMessage, 0, 0);
}

bool GalaxyWindow::AddDialog(std::unique_ptr<ui::QorGameWindow> window, bool open_dialog) {
  // Filed before its window exists: a refused id leaves no window behind.
  ui::QorGameWindow* made = window.get();
  if (made == nullptr || !Children().Insert(made)) return false;
  window.release();
  if (!made->Create(false)) {
    QorWindow::CloseChild(made->Id());
    return false;
  }
  made->ShowDialog(minwin::SW_SHOW);
  if (open_dialog) RegisterDialog(made);
  return true;
}

ui::QorGameWindow* GalaxyWindow::OpenObjectWindow(ObjectKey key) {
  PostMessage(ui::kClosePopupMessage, 0, 0);
  Sector* sector = FindSectorView(side_, key);
  if (sector == nullptr) return nullptr;
  const int32_t id = static_cast<int32_t>((key.Value() * 64 + kSectorKind) & 0xffff);
  if (auto* open = dynamic_cast<ui::QorGameWindow*>(Children().Find(id)); open != nullptr) return open;
  HumanAdvisorTopic(1);
  const int32_t left_x = DialogColumnX(0);
  const int32_t right_x = DialogColumnX(1);
  int32_t x = left_x;
  int32_t y = side_ == 1 ? 35 : 40;
  ui::QorGameWindow* left = nullptr;
  ui::QorGameWindow* right = nullptr;
  Children().ForEach([&](ui::QorWindow& child) {
    auto* window = dynamic_cast<ui::QorGameWindow*>(&child);
    if (window == nullptr || (window->Id() & 0x3f) != kSectorKind) return;
    (window->X() < (left_x + right_x) / 2 ? left : right) = window;
  });
  const bool left_half = static_cast<int16_t>(sector->GetPosition() & 0xffff) <= kLeftHalfEnd;
  if (left != nullptr && right != nullptr) {
    // Both columns taken: the window on the sector's half gives its place up.
    ui::QorGameWindow* replaced = left_half ? left : right;
    x = replaced->X();
    y = replaced->Y();
    open_dialog_ids_.erase(replaced->Id());
    QorWindow::CloseChild(replaced->Id());
  } else if (left != nullptr || right != nullptr) {
    x = left != nullptr ? right_x : left_x;
  } else {
    x = left_half ? left_x : right_x;
  }
  std::unique_ptr<ui::QorGameWindow> window =
      dialog_maker_ != nullptr ? dialog_maker_->MakeSectorWindow(*this, x, y, id, sector) : nullptr;
  ui::QorGameWindow* made = window.get();
  if (!AddDialog(std::move(window), true)) return nullptr;
  minwin::SetWindowPos(made->Handle(), minwin::HWND_BOTTOM, 0, 0, 0, 0, kZOrderOnly);
  if (legend_button_ != nullptr) {
    minwin::SetWindowPos(legend_button_->Handle(), made->Handle(), 0, 0, 0, 0, kZOrderOnly);
  }
  return made;
}

namespace {

// Where ShowObject finds an object: the system whose sector window shows it and the sub-dialog kind
// (0: the sector window alone); `answer` is ShowObject's when there is no system to open.
struct ShownPlace {
  GameObj* system = nullptr;
  int32_t kind = 0;
  int32_t answer = 1;
};

// A fleet's system; none while it travels under the side root.
GameObj* FleetSystem(const GameObj* fleet) {
  GameObj* parent = fleet != nullptr ? fleet->GetParent() : nullptr;
  return parent != nullptr && parent->IsSideRoot() == 0 && lookup_range::kSystem.Contains(parent->GetKey())
             ? parent
             : nullptr;
}

ShownPlace PlaceOf(GameObj& object, int32_t side) {
  const uint32_t type = object.GetKey().GetTypeCode();
  GameObj* parent = object.GetParent();
  const uint32_t parent_type = parent != nullptr ? parent->GetKey().GetTypeCode() : 0;
  const bool at_system = parent != nullptr && lookup_range::kSystem.Contains(parent_type);
  const bool aboard = parent != nullptr && lookup_range::kCapShip.Contains(parent_type);
  if (lookup_range::kFacility.Contains(type)) {
    const int32_t kind = type <= 0x21 ? 0 : type <= 0x27 ? kForcesKind : kSystemKind;
    return {at_system ? parent : nullptr, kind, 1};
  }
  if (lookup_range::kCapShip.Contains(type)) {
    if (parent != nullptr && lookup_range::kFleet.Contains(parent_type)) return {FleetSystem(parent), kFleetKind, 1};
    return {};
  }
  if (lookup_range::kFleet.Contains(type)) return {FleetSystem(&object), kFleetKind, 1};
  if (lookup_range::kSystem.Contains(type)) return {&object, 0, 1};
  const bool troop_or_squadron = lookup_range::kTroopReg.Contains(type) || lookup_range::kFightSquad.Contains(type);
  const bool character = type >= 0x30 && type <= 0x3f;
  if (!troop_or_squadron && !character) return {};
  if (aboard) return {FleetSystem(parent->GetParent()), kFleetKind, 1};
  if (at_system) {
    if (troop_or_squadron) return {parent, kForcesKind, 1};
    // A character on a mission whose kind has no word 27 shows in the missions window.
    const auto* role = static_cast<const Role*>(&object);
    const Mission* mission = FindMissionView(side, role->GetMissionKey());
    const bool missions = mission != nullptr && mission->GetTypeRecord() != nullptr &&
                          mission->GetTypeRecord()->GetWord(27) == 0;
    return {parent, missions ? kMissionsKind : kForcesKind, 1};
  }
  // In transit.
  if (character && parent_type >= 0x98 && parent_type <= 0x9f) return {nullptr, 0, 0};
  return {};
}

}  // namespace

int32_t GalaxyWindow::ShowObject(ObjectKey key) {
  GameObj* object = FindObjectView(key, side_);
  if (object == nullptr) return 0;
  const ShownPlace place = PlaceOf(*object, side_);
  GameObj* sector = place.system != nullptr ? place.system->GetParent() : nullptr;
  if (sector == nullptr || !lookup_range::kSector.Contains(sector->GetKey())) return place.answer;
  ui::QorGameWindow* sector_window = OpenObjectWindow(sector->GetKey());
  if (sector_window == nullptr) return 0;
  if (place.kind == 0 || dialog_maker_ == nullptr) return 1;
  ui::QorWindow* dialog = dialog_maker_->OpenSubDialog(*sector_window, place.system->GetKey(), place.kind);
  if (auto* keys = dynamic_cast<CustomDialogBox*>(dialog); keys != nullptr) keys->FocusObject(key);
  return 1;
}

void GalaxyWindow::OpenSystemFinder() { OpenFinder(kSystemFinderId); }
void GalaxyWindow::OpenFleetFinder() { OpenFinder(kFleetFinderId); }
void GalaxyWindow::OpenTroopFinder() { OpenFinder(kTroopFinderId); }
void GalaxyWindow::OpenPersonnelFinder() { OpenFinder(kPersonnelFinderId); }

void GalaxyWindow::OpenFinder(int32_t id) {
  PostMessage(ui::kClosePopupMessage, 0, 0);
  if (Children().Find(id) != nullptr || dialog_maker_ == nullptr) return;
  AddDialog(dialog_maker_->MakeFinder(*this, id), true);
}

void GalaxyWindow::OpenEncyclopedia(ObjectKey topic, TypeKey value) {
  PostMessage(ui::kClosePopupMessage, 0, 0);
  if (Children().Find(kEncyclopediaId) != nullptr || dialog_maker_ == nullptr) return;
  AddDialog(dialog_maker_->MakeEncyclopedia(*this, topic, value), false);
}

void GalaxyWindow::OpenMessageIndex(int32_t mode, int32_t category) {
  PostMessage(ui::kClosePopupMessage, 0, 0);
  if (CurrentGameTick() <= 1 || Children().Find(kMessageIndexId) != nullptr || dialog_maker_ == nullptr) return;
  AddDialog(dialog_maker_->MakeMessageIndex(*this, mode, category), false);
}

void GalaxyWindow::ConfirmMissionOrder(std::unique_ptr<MissionOrder> order) {
  if (order == nullptr) return;
  StatusIdMap targets;
  order->ListTargets(&targets);
  // The kinds to choose from, first one present: the player picks in the selection window.
  const bool choice = !targets.Empty() && targets.GetItems().begin()->second != nullptr;
  if (choice && dialog_maker_ != nullptr && Children().Find(kMissionSelectionId) == nullptr) {
    if (AddDialog(dialog_maker_->MakeMissionSelection(*this, order), false) || order == nullptr) return;
  }
  std::unique_ptr<MessageBase> message(order.release());
  HumanSubmitOrder(message, 0);
}

}  // namespace qor::map

namespace qor::map {

namespace {

// A saved game-end phase outside these would make the screen quit or start a game on load.
int32_t SavedGameEndPhase(int32_t byte) { return IsGameEndPhase(byte) ? byte : 0; }

// The view word and the count of a saved screen state; false when the stream ended or the count is past
// the bound (nothing of the windows is read then).
bool ReadScreenHeader(io::istream& in, uint16_t* view_word, uint16_t* count) {
  ReadUInt16(in, *view_word);
  ReadUInt16(in, *count);
  return io::IsStreamGood(in) != 0 && *count <= kMaxSavedScreenWindows;
}

bool IsSavedWindowKind(int32_t kind) {
  return kind == kSectorKind || kind == kFleetKind || kind == kBattleInProgressKind || kind == kSystemKind ||
         kind == kForcesKind || kind == kMissionsKind;
}

}  // namespace

void GalaxyWindow::SaveScreenState(io::ostream& out) {
  std::vector<ui::QorGameWindow*> windows;
  // Bottom of the z-order first.
  for (ui::HWND child = minwin::GetWindow(Handle(), minwin::GW_CHILD); child != 0;
       child = minwin::GetWindow(child, minwin::GW_HWNDNEXT)) {
    if (auto* window = dynamic_cast<ui::QorGameWindow*>(Children().FindByHandle(child)); window != nullptr) {
      windows.insert(windows.begin(), window);
    }
  }
  // Never more than a load takes.
  if (windows.size() > static_cast<size_t>(kMaxSavedScreenWindows)) windows.resize(kMaxSavedScreenWindows);
  WriteUInt16(out, static_cast<uint16_t>((view_code_ & 0xff) | ((game_end_phase_ & 0xff) << 8)));
  WriteUInt16(out, static_cast<uint16_t>(windows.size()));
  for (ui::QorGameWindow* window : windows) {
    ui::ChildWindowState::ConstructFromWindow(window).Write(out);
    window->SaveState(out);
  }
}

bool GalaxyWindow::CheckScreenState(io::istream& in, int32_t side) {
  uint16_t view_word = 0;
  uint16_t count = 0;
  if (!ReadScreenHeader(in, &view_word, &count)) return false;
  for (uint16_t i = 0; i < count && io::IsStreamGood(in) != 0; ++i) {
    ui::ChildWindowState state;
    state.Read(in);
    if (io::IsStreamGood(in) != 0 && IsSavedWindowKind(state.id & 0x3f)) {
      ReadSavedWindowState(in, state.id & 0x3f, side);
    }
  }
  return io::IsStreamGood(in) != 0;
}

bool GalaxyWindow::LoadScreenState(io::istream& in) {
  mouse_mode_ += kLoadingMode;
  uint16_t view_word = 0;
  uint16_t count = 0;
  const bool counted = ReadScreenHeader(in, &view_word, &count);
  game_end_phase_ = SavedGameEndPhase(view_word >> 8);
  bool whole = counted;
  for (uint16_t i = 0; counted && i < count; ++i) {
    ui::ChildWindowState state;
    state.Read(in);
    if (io::IsStreamGood(in) == 0 || !RestoreDialog(in, state)) {
      whole = false;
      break;
    }
  }
  RefreshStatusPanel();
  const int32_t view = view_word & 0xff;
  if (view != view_code_) {
    minwin::SendMessageA(Handle(), minwin::WM_COMMAND, (static_cast<ui::WPARAM>(view) << 16) + 320, 0);
  }
  previous_dialog_ = 0;
  Children().ForEach([&](ui::QorWindow& child) {
    if ((child.Id() & 0x3f) == kSectorKind && child.Handle() != 0) {
      minwin::SetWindowPos(child.Handle(), minwin::HWND_BOTTOM, 0, 0, 0, 0, kZOrderOnly);
    }
  });
  if (legend_button_ != nullptr) {
    minwin::SetWindowPos(legend_button_->Handle(), minwin::HWND_BOTTOM, 0, 0, 0, 0, kZOrderOnly);
  }
  mouse_mode_ -= kLoadingMode;
  HumanQueueHold(0);
  return whole;
}

bool GalaxyWindow::RestoreDialog(io::istream& in, const ui::ChildWindowState& state) {
  const int32_t kind = state.id & 0x3f;
  // The other windows (finders, notices) keep no state and are not reopened.
  if (!IsSavedWindowKind(kind)) return true;
  // A damaged save must not size a window past the screen (each window holds pictures of its size).
  ui::ChildWindowState place = state;
  const int32_t screen_width = std::max(ClientWidth(), 0);
  const int32_t screen_height = std::max(ClientHeight(), 0);
  place.width = std::clamp(state.width, 0, screen_width);
  place.height = std::clamp(state.height, 0, screen_height);
  place.x = std::clamp(state.x, 0, screen_width - place.width);
  place.y = std::clamp(state.y, 0, screen_height - place.height);
  std::unique_ptr<ui::QorGameWindow> window =
      dialog_maker_ != nullptr ? dialog_maker_->MakeSavedWindow(*this, place) : nullptr;
  // Without a window of its own the state is read past, so the windows after it still come back.
  if (window == nullptr) {
    ReadSavedWindowState(in, kind, Side());
    return io::IsStreamGood(in) != 0;
  }
  const bool accepted = window->LoadState(in);
  if (io::IsStreamGood(in) == 0) return false;
  if (!accepted) return true;
  // The window may take its id from the save: one already open is refused and goes.
  ui::QorGameWindow* made = window.get();
  if (!Children().Insert(made)) return true;
  window.release();
  if (!made->Create(false)) {
    QorWindow::CloseChild(made->Id());
    return true;
  }
  // Each window has a size of its own, whatever was saved: that size keeps the whole of it on the screen,
  // where the player can reach it.
  const int32_t x = std::clamp(made->X(), 0, std::max(screen_width - made->Width(), 0));
  const int32_t y = std::clamp(made->Y(), 0, std::max(screen_height - made->Height(), 0));
  if (x != made->X() || y != made->Y()) {
    minwin::SetWindowPos(made->Handle(), 0, x, y, 0, 0,
                         minwin::SWP_NOSIZE | minwin::SWP_NOZORDER | minwin::SWP_NOACTIVATE);
  }
  if (kind != kBattleInProgressKind) RegisterDialog(made);
  if (kind == kSectorKind || kind == kBattleInProgressKind || state.shown != 0) {
    made->ShowDialog(minwin::SW_SHOW);
  } else {
    made->Hide();
    MinimiseDialog(made);
  }
  return true;
}

}  // namespace qor::map
