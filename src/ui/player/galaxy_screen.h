// The galaxy window as the game reaches it: the operations behind the screen calls of galaxy_calls.h.
// The strategic map's window implements it; the calls find it through GetGalaxyWindow. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/object_key.h"

namespace qor {
class GameObj;
class OrderBase;
class UiNotice;
}  // namespace qor

namespace qor::player {

// Messages the screen calls post to the galaxy window, besides the popup menu's ui::kClosePopupMessage.
inline constexpr uint32_t kOpenDialogMessage = 1128;
inline constexpr uint32_t kAlertMessage = 1154;
// Codes of the dialog message.
inline constexpr uint32_t kVoteDialogCode = 6;
inline constexpr uint32_t kMessageIndexCode = 13;
inline constexpr uint32_t kOrderConfirmCode = 16;
inline constexpr uint32_t kObjectStatusCode = 26;
inline constexpr uint32_t kReportCode = 28;
// Codes of the alert message: the battles are over (with an end-of-game phase), an alert's movie.
inline constexpr uint32_t kBattlesFinishedCode = 0;
inline constexpr uint32_t kAlertMovieCode = 1;
// The command the window runs when a held game may go on.
inline constexpr uint32_t kResumeCommand = 350;
inline constexpr uint32_t kCommandMessage = 0x0111;  // WM_COMMAND
// Map commands are sent as WM_COMMAND (code << 16) + this.
inline constexpr uint32_t kMapCommandBase = 320;
// The resource counters of the status panel.
inline constexpr int32_t kRawCounter = 332;
inline constexpr int32_t kRefinedCounter = 333;
inline constexpr int32_t kMaintenanceCounter = 334;
// The child ids of the battle dialogs and the animators of the two sprite stages.
inline constexpr int32_t kBattleInProgressChild = 7;
inline constexpr int32_t kAdvisorAnimator = 57005;
inline constexpr int32_t kSecondAnimator = 48879;

class GalaxyScreen {
 public:
  virtual ~GalaxyScreen() = default;

  // ---- window messages ----
  virtual void PostMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) = 0;
  // Sends WM_COMMAND with the two parameters.
  virtual void SendCommand(uintptr_t wparam, intptr_t lparam) = 0;

  // ---- the window's state ----
  // The local side the screen shows (1 or 2).
  virtual int32_t Side() const = 0;
  // Shown, visible, and no application dialog open.
  virtual bool IsReady() const = 0;
  virtual int32_t EndOfGamePhase() const = 0;
  virtual void SetEndOfGamePhase(int32_t phase) = 0;
  // While the window pumps messages before opening a notice.
  virtual bool InNoticeLoop() const = 0;
  virtual bool ResumePending() const = 0;
  virtual void ClearResumePending() = 0;
  virtual bool ResumeSuppressed() const = 0;
  virtual void SuppressResume() = 0;

  // ---- the map, its object windows and the status panel ----
  virtual void SetResourceCounter(int32_t counter, int32_t value, int32_t total) = 0;
  virtual void SetDayAndSpeed(int32_t day, int32_t speed) = 0;
  virtual void ObjectChanged(ObjectKey key, GameObj* object) = 0;
  virtual void ObjectMoved(ObjectKey key, GameObj* object, ObjectKey from, ObjectKey from_system) = 0;
  virtual void RefreshObject(ObjectKey key, GameObj* object) = 0;
  virtual void RefreshObjectWindows() = 0;
  // The energy (status) or loyalty (progress) bar of a system in its open sector window; a maximum that
  // is not positive keeps the range, a negative value keeps the value.
  virtual void SectorSystemStatus(ObjectKey system, int32_t value, int32_t maximum) = 0;
  virtual void SectorSystemProgress(ObjectKey system, int32_t value, int32_t maximum) = 0;
  // A build queue's row in the open system window of its system.
  virtual void SetProductionItem(ObjectKey queue, ObjectKey deployment) = 0;
  virtual void SetProductionText(ObjectKey queue, const std::string& text) = 0;
  virtual void RefreshProductionRow(ObjectKey queue) = 0;
  virtual void SetProductionProgress(ObjectKey queue, int32_t value) = 0;

  // ---- orders (the window takes them) ----
  // Order targeting with the order, or without one (null).
  virtual void BeginOrderTargeting(std::unique_ptr<OrderBase> order) = 0;
  // Ends order targeting when it is on (the pending order goes, the mouse is released).
  virtual void EndOrderTargeting() = 0;
  virtual void OrderIssued(std::unique_ptr<OrderBase> order) = 0;
  // 1 when the manufacture order window opened.
  virtual int32_t OpenManufactureOrderWindow(std::unique_ptr<OrderBase> order) = 0;

  // ---- dialogs and stages ----
  virtual void OpenEncyclopedia(ObjectKey object, TypeKey type) = 0;
  virtual void CloseChild(int32_t child_id) = 0;
  virtual void OpenBattleWindow(UiNotice* result) = 0;
  // Which 0 the resolve button, else take command; disable nonzero also disables retreat.
  virtual void UpdateVoteWindow(int32_t which, int32_t disable) = 0;
  virtual void KeepAlertNotice(UiNotice* alert) = 0;
  virtual void RefreshMessageIndex() = 0;
  virtual void StoreMapValue(int32_t value) = 0;
  virtual void StrobeButtons(int32_t category_bits) = 0;
  // 0 stops every button.
  virtual void StopStrobeButtons(int32_t category_bits) = 0;
  // Queues an animation script's step on a stage's animator (step = slot << 16 | step resource id).
  virtual void PlayScript(int32_t animator, uint32_t step, int32_t kind, int32_t p1, int32_t p2) = 0;
  // Stops both figures' animators (an interrupted speech): their queued steps go, the running ones end.
  virtual void StopAdvisorAnimations() {}
};

}  // namespace qor::player
