// The galaxy window's side of the game's screen calls: counters, object refreshes, order targeting, the
// message-button lights and the notice wait that keeps the game stepping until no capture or modal window
// is left. The windows of other screens (system, vote, battle, notices) answer here once they exist.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_globals.h"
#include "app/app_dialog.h"
#include "app/native_settings.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/base/text_ref.h"
#include "media/sound_manager.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "sim/order_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/resource_slots.h"
#include "world/manu_mgr.h"
#include "world/system.h"
#include "sim/orders/manufacture_orders.h"
#include "ui/dialogs/battle_window.h"
#include "ui/dialogs/manufacture_order_window.h"
#include "ui/dialogs/message_index_window.h"
#include "ui/dialogs/order_confirm_window.h"
#include "ui/dialogs/report_window.h"
#include "ui/dialogs/vote_window.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_status_window.h"
#include "ui/player/player_host.h"
#include "ui/map/sector_window.h"
#include "ui/map/system_window.h"
#include "ui/player/battle_notices.h"
#include "ui/player/player_functions.h"
#include "ui/player/sprite_stage.h"
#include "ui/player/ui_text_notice.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_window.h"

namespace qor::map {

namespace {

constexpr uint32_t kOverflowText = 4866;
constexpr int32_t kCounterLimit = 99999;

// The message buttons in the order the window keeps them, with the light bit that selects each.
constexpr struct {
  int32_t id;
  uint32_t bit;
} kLightBits[9] = {{317, 0x200}, {318, 0x20}, {316, 0x100}, {315, 0x40}, {311, 0x80},
                   {310, 0x1},   {314, 0x8},  {312, 0x10},  {313, 0x4}};

// The battle waits for the local player's answer to its question (with no local player, for anyone's). A
// LAN game's question is the host's to time, and one with no flow stepping the battles opens as it comes.
bool BattleAwaitsLocalChoice() {
  const BattleFlow* flow = CurrentBattleFlow();
  if (flow == nullptr || player::CurrentLanGame() != nullptr) return true;
  if (flow->GetState() != kFlowWaitForTypeChoice) return false;
  const GameSession* session = CurrentGameSession();
  const PlayerController* human = session != nullptr ? session->GetLocalHuman() : nullptr;
  return human == nullptr || human->GetChoiceCode() == PlayerController::kNoChoice;
}

}  // namespace

void GalaxyWindow::PostMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (Handle() != 0) minwin::PostMessageA(Handle(), message, wparam, lparam);
}

void GalaxyWindow::SendCommand(uintptr_t wparam, intptr_t lparam) {
  if (Handle() != 0) minwin::SendMessageA(Handle(), minwin::WM_COMMAND, wparam, lparam);
}

bool GalaxyWindow::IsReady() const {
  return Handle() != 0 && created_ == 1 && minwin::IsWindowVisible(Handle()) != 0 &&
         app::CurrentAppDialog() == nullptr;
}

void GalaxyWindow::SetResourceCounter(int32_t counter, int32_t value, int32_t total) {
  if (counter < player::kRawCounter || counter > player::kMaintenanceCounter) return;
  std::string text = std::to_string(value);
  if (counter == player::kMaintenanceCounter) {
    const bool enhanced = app::EnhancementsEnabled();
    if (enhanced) text += "/" + std::to_string(total);
    if (value > kCounterLimit || (enhanced && total > kCounterLimit)) {
      text = LoadTextRef((ui::kStrategyTextSlot << 16) | kOverflowText);
    }
  }
  counter_labels_[static_cast<size_t>(counter - player::kRawCounter)].SetTextAndRefresh(Handle(), offscreen_dc_,
                                                                                        text.c_str());
}

void GalaxyWindow::RefreshObjectWindows() { RefreshOpenDialogs(); }

void GalaxyWindow::RefreshOpenDialogs() {
  // A refresh may close its own dialog, so the ids are walked from a copy.
  for (const int32_t id : std::vector<int32_t>(open_dialog_ids_.begin(), open_dialog_ids_.end())) {
    if (CustomDialogBox* dialog = OpenObjectDialog(id); dialog != nullptr) dialog->Refresh();
  }
}
void GalaxyWindow::SectorSystemStatus(ObjectKey system, int32_t value, int32_t maximum) {
  if (SectorWindow* window = SectorWindowOfSystem(*this, system); window != nullptr) {
    window->UpdateEnergyBar(system, maximum, value);
  }
}

void GalaxyWindow::SectorSystemProgress(ObjectKey system, int32_t value, int32_t maximum) {
  if (SectorWindow* window = SectorWindowOfSystem(*this, system); window != nullptr) {
    window->UpdateLoyaltyBar(system, maximum, value);
  }
}
namespace {

// The open system window showing the queue's row, with the row and the queue as the side sees it.
struct QueueRow {
  SystemWindow* window = nullptr;
  int32_t row = 0;
  const ManuMgr* manager = nullptr;
};
QueueRow FindQueueRow(GalaxyWindow& screen, ObjectKey queue) {
  const auto* manager = dynamic_cast<const ManuMgr*>(FindObjectView(queue, screen.Side()));
  ObjectKey system;
  if (manager == nullptr || manager->GetParentKey(&system) == 0 || !system.IsValid()) return {};
  auto* window = dynamic_cast<SystemWindow*>(screen.Children().Find(SystemWindowId(system)));
  const int32_t row = window != nullptr ? window->RowOfManager(queue) : 0;
  if (row == 0) return {};
  return {window, row, manager};
}

}  // namespace

void GalaxyWindow::SetProductionItem(ObjectKey queue, ObjectKey deployment) {
  if (const QueueRow at = FindQueueRow(*this, queue); at.window != nullptr) at.window->SetRowDeployment(at.row, deployment);
}
void GalaxyWindow::SetProductionText(ObjectKey queue, const std::string& text) {
  if (const QueueRow at = FindQueueRow(*this, queue); at.window != nullptr) {
    at.window->SetRowProductName(at.row, text.c_str());
  }
}
void GalaxyWindow::RefreshProductionRow(ObjectKey queue) {
  if (const QueueRow at = FindQueueRow(*this, queue); at.window != nullptr) {
    at.window->RefreshRowProduct(at.row, *at.manager);
  }
}
void GalaxyWindow::SetProductionProgress(ObjectKey queue, int32_t value) {
  if (const QueueRow at = FindQueueRow(*this, queue); at.window != nullptr) {
    at.window->SetRowProgress(at.row, *at.manager, value, 0);
  }
}
int32_t GalaxyWindow::OpenManufactureOrderWindow(std::unique_ptr<OrderBase> order) {
  std::unique_ptr<ManufactureOrderBase> build(dynamic_cast<ManufactureOrderBase*>(order.get()));
  if (build == nullptr) return 0;
  order.release();
  return dialogs::ManufactureOrderWindow::Open(this, build);
}
void GalaxyWindow::OpenBattleWindow(UiNotice* result) {
  PostMessage(ui::kClosePopupMessage, 0, 0);
  // The battle is over: the panel that stood over the map while it was fought goes.
  if (Children().Find(player::kBattleInProgressChild) != nullptr) QorWindow::CloseChild(player::kBattleInProgressChild);
  auto* notice = dynamic_cast<player::Notice1*>(result);
  if (notice == nullptr || Children().Find(dialogs::kBattleWindowId) != nullptr) return;
  auto window = std::make_unique<dialogs::BattleWindow>(nullptr, this, dialogs::kBattleWindowId, notice);
  if (!window->Create(false)) return;
  if (!Children().Insert(window.get())) {
    window->DestroyHandle();
    return;
  }
  dialogs::BattleWindow* shown = window.release();
  shown->ShowDialog(minwin::SW_SHOW);
  minwin::SetFocus(shown->Handle());
}
void GalaxyWindow::RefreshMessageIndex() {
  if (auto* index = dynamic_cast<dialogs::MessageIndexWindow*>(Children().Find(dialogs::kMessageIndexId))) {
    index->Refresh();
  }
}
ui::QorGameWindow* GalaxyWindow::CreateNoticeWindow(uint32_t code, ui::LPARAM data) {
  if (code == player::kOrderConfirmCode) {
    // The window takes the notice; the order stays with the notice's holder until a button decides it.
    std::unique_ptr<UiNotice> posted(reinterpret_cast<UiNotice*>(data));
    if (dynamic_cast<player::Notice8*>(posted.get()) == nullptr) return nullptr;
    std::unique_ptr<player::Notice8> notice(static_cast<player::Notice8*>(posted.release()));
    return new dialogs::OrderConfirmWindow(nullptr, this, dialogs::kOrderConfirmId, std::move(notice));
  }
  if (code == player::kMessageIndexCode) {
    // The view in the low half, the filter tab in the high half; the index opens and shows itself.
    const auto value = static_cast<uint32_t>(data);
    OpenMessageIndex(static_cast<int32_t>(value & 0xFFFF), static_cast<int32_t>(value >> 16));
    return nullptr;
  }
  if (code == player::kReportCode) {
    // The notice stays its holder's.
    auto* notice = reinterpret_cast<UiNotice*>(data);
    return notice != nullptr ? new dialogs::ReportWindow(nullptr, this, dialogs::kReportWindowId, notice) : nullptr;
  }
  if (code == player::kVoteDialogCode) {
    // The question by its id; it stays the notice queue's. A question whose battle no longer waits for the
    // local player's choice (the headless runner answers for him as the battle comes up) opens nothing:
    // its window would wait, modal, for an answer the battle no longer takes.
    if (!BattleAwaitsLocalChoice()) return nullptr;
    auto* notice = dynamic_cast<player::Notice2*>(player::HumanBattleNotice(static_cast<int32_t>(data)));
    return notice != nullptr ? new dialogs::VoteWindow(nullptr, this, dialogs::kVoteWindowId, notice) : nullptr;
  }
  if (code != player::kObjectStatusCode) return nullptr;
  // The key travels in the notice itself; one the side cannot see opens nothing.
  const ObjectKey key{static_cast<uint32_t>(data)};
  if (key.IsValid() && SeenView(key, side_) == nullptr) return nullptr;
  return new ObjectStatusWindow(nullptr, this, kObjectStatusWindowId, key);
}

void GalaxyWindow::UpdateVoteWindow(int32_t which, int32_t disable) {
  if (auto* vote = dynamic_cast<dialogs::VoteWindow*>(Children().Find(dialogs::kVoteWindowId)); vote != nullptr) {
    vote->UpdateChoices(which, disable);
  }
}

void GalaxyWindow::CloseChild(int32_t child_id) { QorWindow::CloseChild(child_id); }

void GalaxyWindow::BeginOrderTargeting(std::unique_ptr<OrderBase> order) {
  mouse_mode_ = 2;
  ui::CaptureMouse(Handle());
  current_cursor_ = target_cursor_ != nullptr ? target_cursor_ : arrow_cursor_;
  pending_order_ = std::move(order);
}

void GalaxyWindow::DropPendingOrder() { pending_order_.reset(); }

void GalaxyWindow::EndOrderTargeting() {
  if (mouse_mode_ != 2) return;
  pending_order_.reset();
  mouse_mode_ = 1;
  if (Handle() != 0 && minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
}

void GalaxyWindow::StrobeButtons(int32_t category_bits) {
  const auto bits = static_cast<uint32_t>(category_bits);
  for (size_t i = 0; i < message_buttons_.size(); ++i) {
    ui::QorFrameButton* button = message_buttons_[i];
    if (button == nullptr || (bits & kLightBits[i].bit) == 0) continue;
    if ((button->StyleFlags() & ui::kButtonGreyed) != 0) button->ClearStyleFlags(ui::kButtonGreyed);
  }
}

void GalaxyWindow::StopStrobeButtons(int32_t category_bits) {
  const auto bits = static_cast<uint32_t>(category_bits);
  for (size_t i = 0; i < message_buttons_.size(); ++i) {
    ui::QorFrameButton* button = message_buttons_[i];
    if (button == nullptr || (bits != 0 && (bits & kLightBits[i].bit) == 0)) continue;
    if ((button->StyleFlags() & ui::kButtonGreyed) == 0) button->SetStyleFlags(ui::kButtonGreyed);
  }
}

void GalaxyWindow::PlayScript(int32_t animator, uint32_t step, int32_t kind, int32_t p1, int32_t p2) {
  SpriteStage* stage = animator == player::kAdvisorAnimator  ? advisor_stage_.get()
                       : animator == player::kSecondAnimator ? second_stage_.get()
                                                             : nullptr;
  if (stage != nullptr) stage->PlayScript(animator, step, kind, p1, p2);
}

void GalaxyWindow::StopAdvisorAnimations() {
  if (advisor_stage_ != nullptr) advisor_stage_->StopAnimator(player::kAdvisorAnimator);
  if (second_stage_ != nullptr) second_stage_->StopAnimator(player::kSecondAnimator);
}

namespace {

// An order notice posted to the screen is the screen's with its order until a window takes it: one that
// never gets its window (too early, or the program quits meanwhile) goes with its order.
class PostedOrderNotice {
 public:
  PostedOrderNotice(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (message == player::kOpenDialogMessage && (static_cast<uint32_t>(wParam) & 0x3f) == player::kOrderConfirmCode) {
      notice_ = reinterpret_cast<UiNotice*>(lParam);
    }
  }
  ~PostedOrderNotice() {
    if (auto* order_notice = dynamic_cast<player::Notice8*>(notice_); order_notice != nullptr) {
      delete order_notice->GetOrder();
    }
    delete notice_;
  }
  PostedOrderNotice(const PostedOrderNotice&) = delete;
  PostedOrderNotice& operator=(const PostedOrderNotice&) = delete;
  void Release() { notice_ = nullptr; }

 private:
  UiNotice* notice_ = nullptr;
};

}  // namespace

void GalaxyWindow::OnNoticeMessage(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  PostedOrderNotice posted(message, wParam, lParam);
  // Only the alert still waiting plays: one answered before its message came (the headless runner answers
  // alerts itself) is gone, and the message names freed memory.
  if (message == player::kAlertMessage && wParam == player::kAlertMovieCode &&
      (pending_alert_ == nullptr || lParam != reinterpret_cast<intptr_t>(pending_alert_))) {
    return;
  }
  if (CurrentGameTick() <= 1) return;
  PostMessage(ui::kClosePopupMessage, 0, 0);
  HideViewMenu();
  const minwin::HWND self = Handle();
  while (!ui::CancelModalState()) {
    modal_wait_ = 1;
    minwin::MSG pending{};
    while (minwin::PeekMessageA(&pending, 0, 0, 0, minwin::PM_NOREMOVE) != 0) {
      if (pending.message == minwin::WM_QUIT || (pending.message == minwin::WM_DESTROY && pending.hwnd == self)) {
        return;
      }
      minwin::GetMessageA(&pending, 0, 0, 0);
      ui::QorApp* app = ui::QorApp::Current();
      // The application's pre-translation answers 0 for a message it took.
      if (app == nullptr || app->PreTranslateMessage(&pending) != 0) {
        minwin::TranslateMessage(&pending);
        minwin::DispatchMessageA(&pending);
      }
      if (minwin::IsWindow(self) == 0) return;
    }
    if (minwin::IsWindow(self) == 0) return;
    OnIdle();
    int32_t stepped = 0;
    app::AppTick(&stepped);
  }
  modal_wait_ = 0;
  ui::CaptureMouse(self);
  if (message == player::kOpenDialogMessage) {
    posted.Release();
    ui::QorGameWindow* window = CreateNoticeWindow(static_cast<uint32_t>(wParam) & 0x3f, lParam);
    minwin::ReleaseCapture();
    if (window == nullptr) return;
    if (!window->Create(false) || !Children().Insert(window)) {
      delete window;
      return;
    }
    window->Show(minwin::SW_SHOW);
    minwin::SetFocus(window->Handle());
    return;
  }
  minwin::ReleaseCapture();
  if (wParam == player::kBattlesFinishedCode) {
    app::AppQuitQorvessan(static_cast<int32_t>(lParam));
  } else if (wParam == player::kAlertMovieCode) {
    // The alert stays pending until the movie has ended and the application hands the focus back (1026).
    media::CloseSoundOutput(0);
    const auto* alert = dynamic_cast<const player::UiKeyNotice*>(reinterpret_cast<UiNotice*>(lParam));
    const std::string text = alert != nullptr ? alert->Text() : std::string();
    app::AppPlayMovie(alert != nullptr ? alert->GetMovie() : 0, text.c_str(), nullptr);
  }
}

}  // namespace qor::map
