// The galaxy window's object dialogs: which are open, minimising into the twelve slots of the icon bar
// (the oldest minimised dialog gives its slot up when all are taken), activation, cycling and closing.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/base/save_stream.h"
#include "media/sound_request.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "minwin/win32_messages.h"
#include "sim/session_facade.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/child_window_state.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_window.h"

namespace qor::map {

namespace {

constexpr int32_t kArtSlot = 7;
constexpr uint32_t kActivateMessage = 1127;
constexpr uint32_t kClosePopupMessage = 1033;
constexpr int32_t kLoadingMode = 4;

void PlayArtSound(int32_t id) {
  media::SoundRequest request(media::SoundRequest::kWaveKind, kArtSlot, id);
  request.Play();
}

}  // namespace

int32_t GalaxyWindow::RegisterDialog(ui::QorWindow* window) {
  return window != nullptr && open_dialog_ids_.insert(window->Id()).second ? 1 : 0;
}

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
    PlayArtSound(side_ == 1 ? 611 : 610);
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
  PlayArtSound(side_ == 1 ? 613 : 612);
  std::erase(minimised_order_, window->Id());
  minwin::InvalidateRect(Handle(), &icon.rect, 0);
  icon.window_id = 0;
  icon.icon_id = 0;
  icon.image.reset();
  minwin::SendMessageA(Handle(), kActivateMessage, static_cast<ui::WPARAM>(window->Handle()), 0);
}

void GalaxyWindow::ActivateDialog(ui::QorWindow* target) {
  if (ui::HWND modal = ui::TopModalWindowHandle(); modal != 0) target = ui::QorWindow::FromHandle(modal);
  PostMessage(kClosePopupMessage, 0, 0);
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
    minwin::PostMessageA(active->Handle(), kActivateMessage, static_cast<ui::WPARAM>(active->Handle()),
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
  minwin::PostMessageA(target->Handle(), kActivateMessage, 0, static_cast<ui::LPARAM>(target->Handle()));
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
    minwin::SendMessageA(Handle(), kActivateMessage,
                         static_cast<ui::WPARAM>(Children().Find(candidate)->Handle()), 0);
    return;
  }
}

void GalaxyWindow::OnChildClosed(int32_t id) {
  open_dialog_ids_.erase(id);
  const int32_t kind = id & 0x3f;
  if (kind == 1) {
    PlayArtSound(605);
  } else if (kind == 4 || kind == 9 || kind == 10 || kind == 11) {
    PlayArtSound(607);
  }
  QorWindow::CloseChild(id);
  PostMessage(kActivateMessage, 0, 0);
}

}  // namespace qor::map

namespace qor::map {

namespace {

// A saved game-end phase outside these would make the screen quit or start a game on load.
int32_t SavedGameEndPhase(int32_t byte) { return byte >= 16 && byte <= 19 ? byte : 0; }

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
  WriteUInt16(out, static_cast<uint16_t>((view_code_ & 0xff) | ((game_end_phase_ & 0xff) << 8)));
  WriteUInt16(out, static_cast<uint16_t>(windows.size()));
  for (ui::QorGameWindow* window : windows) {
    ui::ChildWindowState::ConstructFromWindow(window).Write(out);
    window->SaveState(out);
  }
}

void GalaxyWindow::LoadScreenState(io::istream& in) {
  mouse_mode_ += kLoadingMode;
  uint16_t view_word = 0;
  uint16_t count = 0;
  ReadUInt16(in, view_word);
  ReadUInt16(in, count);
  game_end_phase_ = SavedGameEndPhase(view_word >> 8);
  for (uint16_t i = 0; i < count && io::IsStreamGood(in) != 0; ++i) {
    ui::ChildWindowState state;
    state.Read(in);
    if (io::IsStreamGood(in) == 0) break;
    RestoreDialog(in, state);
  }
  const int32_t view = view_word & 0xff;
  if (view != view_code_) {
    minwin::SendMessageA(Handle(), minwin::WM_COMMAND, (static_cast<ui::WPARAM>(view) << 16) + 320, 0);
  }
  previous_dialog_ = 0;
  mouse_mode_ -= kLoadingMode;
  HumanQueueHold(0);
}

// The sector, fleet, system and battle windows that reopen from a saved game are not part of this screen
// yet: no saved kind makes a window.
void GalaxyWindow::RestoreDialog(io::istream& in, const ui::ChildWindowState& state) { (void)in, (void)state; }

}  // namespace qor::map
