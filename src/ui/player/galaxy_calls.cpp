// The screen calls: one galaxy window operation each, nothing without the window.
#include "ui/player/galaxy_calls.h"

#include <utility>

#include "core/objects/ui_notice.h"
#include "sim/order_base.h"
#include "sim/ui_phases.h"
#include "ui/player/classic_resources.h"
#include "ui/player/galaxy_screen.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/popup_menu_window.h"

namespace qor::player {

namespace {

// Passes calls from the game on to the galaxy window, looked up afresh through GetGalaxyWindow on
// each call, so no pointer to it is kept in between. OnWindow runs a callable on the window if
// there is one; the calls that need the window's own answer, and the script player, look it up
// themselves. An operation either runs at once as a method of the window or goes out as a message
// holding a code and a value, pointer or id. Where a popup menu may be open, its close message is
// posted before the new dialog is asked for.
template <class Call>
void OnWindow(Call call) {
  if (GalaxyScreen* window = GetGalaxyWindow()) call(*window);
}

// The message carries the bare pointer and no ownership, so the payload has to be alive still when
// the window handles it.
void PostNotice(uint32_t code, const void* payload) {
  OnWindow([&](GalaxyScreen& window) {
    window.PostMessage(ui::kClosePopupMessage, 0, 0);
    window.PostMessage(kOpenDialogMessage, code, reinterpret_cast<intptr_t>(payload));
  });
}

// Low byte first: the bytes 34 12 (hex) read as 0x1234. The caller makes sure that offset + 1 lies
// inside the span.
uint16_t U16At(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The script's header: u16 kind, u16 step resource id, u16 default p1, u16 default p2.
void PlayStageScript(int32_t animator, int32_t script_id, int32_t p1, int32_t p2, int32_t slot) {
  GalaxyScreen* window = GetGalaxyWindow();
  if (window == nullptr) return;
  const std::span<const uint8_t> header = FindRcData(slot, script_id);
  // Four 16-bit fields take 8 bytes; this one test covers the highest read below, bytes 6 and 7.
  if (header.size() < 8) return;
  // A parameter of 0 means the caller gives none, so a real 0 reaches the animator only when the
  // header's default is 0 too.
  if (p1 == 0) p1 = U16At(header, 4);
  if (p2 == 0) p2 = U16At(header, 6);
  // The slot goes in the upper half and the resource id in the lower: slot 9 with step 300 gives
  // 0x0009012C.
  const uint32_t step = static_cast<uint32_t>(slot) << 16 | U16At(header, 2);
  window->PlayScript(animator, step, U16At(header, 0), p1, p2);
}

}  // namespace

void GalaxySetProductionItem(ObjectKey queue, ObjectKey deployment) {
  OnWindow([&](GalaxyScreen& window) { window.SetProductionItem(queue, deployment); });
}

void GalaxySetProductionText(ObjectKey queue, const std::string& text) {
  OnWindow([&](GalaxyScreen& window) { window.SetProductionText(queue, text); });
}

void GalaxyProductionChanged(ObjectKey queue, int32_t /*count*/) {
  OnWindow([&](GalaxyScreen& window) {
    window.RefreshProductionRow(queue);
    window.RefreshObject(queue, nullptr);
  });
}

void GalaxySetProductionProgress(ObjectKey queue, int32_t value) {
  OnWindow([&](GalaxyScreen& window) { window.SetProductionProgress(queue, value); });
}

void GalaxyObjectChanged(ObjectKey key, GameObj* object) {
  OnWindow([&](GalaxyScreen& window) { window.ObjectChanged(key, object); });
}

void GalaxyObjectMoved(ObjectKey key, GameObj* object, ObjectKey from, ObjectKey from_system) {
  OnWindow([&](GalaxyScreen& window) { window.ObjectMoved(key, object, from, from_system); });
}

void GalaxyRefreshObject(ObjectKey key, GameObj* object) {
  OnWindow([&](GalaxyScreen& window) { window.RefreshObject(key, object); });
}

void GalaxyRefreshObjectWindows() {
  OnWindow([](GalaxyScreen& window) { window.RefreshObjectWindows(); });
}

void GalaxySetRawCounter(int32_t value, int32_t total) {
  OnWindow([&](GalaxyScreen& window) { window.SetResourceCounter(kRawCounter, value, total); });
}

void GalaxySetRefinedCounter(int32_t value, int32_t total) {
  OnWindow([&](GalaxyScreen& window) { window.SetResourceCounter(kRefinedCounter, value, total); });
}

void GalaxySetMaintenanceCounter(int32_t value, int32_t total) {
  OnWindow([&](GalaxyScreen& window) { window.SetResourceCounter(kMaintenanceCounter, value, total); });
}

void GalaxySectorSystemStatus(ObjectKey system, int32_t value, int32_t maximum) {
  OnWindow([&](GalaxyScreen& window) { window.SectorSystemStatus(system, value, maximum); });
}

void GalaxySectorSystemProgress(ObjectKey system, int32_t value, int32_t maximum) {
  OnWindow([&](GalaxyScreen& window) { window.SectorSystemProgress(system, value, maximum); });
}

void GalaxySetDayAndSpeed(int32_t day, int32_t speed) {
  OnWindow([&](GalaxyScreen& window) { window.SetDayAndSpeed(day, speed); });
}

int32_t GalaxyIsReady() {
  GalaxyScreen* window = GetGalaxyWindow();
  return window != nullptr && window->IsReady() ? 1 : 0;
}

void GalaxyBeginOrderTargeting(std::unique_ptr<OrderBase> order) {
  // The move happens inside the callable. Without a window it does not run, the order stays in the
  // parameter and is deleted on return. A null order is passed on as it is.
  OnWindow([&](GalaxyScreen& window) { window.BeginOrderTargeting(std::move(order)); });
}

void GalaxyOrderIssued(std::unique_ptr<OrderBase> order) {
  OnWindow([&](GalaxyScreen& window) { window.OrderIssued(std::move(order)); });
}

int32_t OpenManufactureOrderWindow(std::unique_ptr<OrderBase> order) {
  GalaxyScreen* window = GetGalaxyWindow();
  return window != nullptr ? window->OpenManufactureOrderWindow(std::move(order)) : 0;
}

void GalaxyPlayAdvisorScript(int32_t script_id, int32_t p1, int32_t p2, int32_t introduction_library) {
  PlayStageScript(kAdvisorAnimator, script_id, p1, p2,
                  introduction_library != 0 ? kIntroductionSlot : kSideSpriteSlot);
}

void GalaxyPlaySecondScript(int32_t script_id, int32_t p1, int32_t p2) {
  PlayStageScript(kSecondAnimator, script_id, p1, p2, kSideSpriteSlot);
}

void GalaxyOpenEncyclopedia(ObjectKey object, TypeKey type) {
  OnWindow([&](GalaxyScreen& window) {
    // The close message is just posted, while OpenEncyclopedia runs within this call.
    window.PostMessage(ui::kClosePopupMessage, 0, 0);
    window.OpenEncyclopedia(object, type);
  });
}

void GalaxyPostBattleNotice(UiNotice* question) {
  // The question travels by its id in the notice queue: the window finds it there when the message comes,
  // and one the queue let go of meanwhile (answered, or its player replaced) opens nothing.
  const intptr_t id = question != nullptr ? question->GetId() : 0;
  OnWindow([&](GalaxyScreen& window) {
    window.PostMessage(ui::kClosePopupMessage, 0, 0);
    // Targeting ends directly, before the posted dialog message can be handled.
    window.EndOrderTargeting();
    window.PostMessage(kOpenDialogMessage, kVoteDialogCode, id);
  });
}

void GalaxyOpenBattleWindow(UiNotice* result) {
  OnWindow([&](GalaxyScreen& window) {
    window.PostMessage(ui::kClosePopupMessage, 0, 0);
    // The battle-in-progress child is closed first, so it does not stay open beside the result
    // window.
    window.CloseChild(kBattleInProgressChild);
    window.OpenBattleWindow(result);
  });
}

void GalaxyUpdateVoteWindow(int32_t which, int32_t disable) {
  OnWindow([&](GalaxyScreen& window) { window.UpdateVoteWindow(which, disable); });
}

void GalaxyPostStatusEvent(int32_t a, int32_t b) {
  // The masks keep a negative number inside its own half: a = -1 fills the low 16 bits and leaves
  // b alone. Mode 1 with tab 121 gives 0x00790001.
  const uint32_t value = (static_cast<uint32_t>(b) & 0xFFFF) << 16 | (static_cast<uint32_t>(a) & 0xFFFF);
  OnWindow([&](GalaxyScreen& window) {
    window.PostMessage(kOpenDialogMessage, kMessageIndexCode, static_cast<intptr_t>(value));
  });
}

void GalaxyPostOrderNotice(UiNotice* order_notice) { PostNotice(kOrderConfirmCode, order_notice); }

void GalaxyPostTextNotice(UiNotice* notice) { PostNotice(kReportCode, notice); }

void GalaxyPostKeyNotice(ObjectKey key) {
  OnWindow([&](GalaxyScreen& window) {
    window.PostMessage(ui::kClosePopupMessage, 0, 0);
    // The key is not checked here; the player's command 276 sends the null key on purpose.
    window.PostMessage(kOpenDialogMessage, kObjectStatusCode, static_cast<intptr_t>(key.Value()));
  });
}

bool GalaxyPostAlertNotice(UiNotice* alert) {
  bool taken = false;
  OnWindow([&](GalaxyScreen& window) {
    // The window gets the alert to keep before the message with the same pointer goes out.
    // Ownership does not pass through the message.
    window.KeepAlertNotice(alert);
    window.PostMessage(kAlertMessage, kAlertMovieCode, reinterpret_cast<intptr_t>(alert));
    taken = true;
  });
  return taken;
}

void GalaxyRefreshMessageIndex() {
  OnWindow([](GalaxyScreen& window) { window.RefreshMessageIndex(); });
}

void GalaxySendMapCommandWithValue(int32_t code, int32_t parameter, int32_t value) {
  OnWindow([&](GalaxyScreen& window) {
    // The command has room for the code and one parameter, so the value must be in the window
    // before the command is sent.
    window.StoreMapValue(value);
    // The low word is the command id and the high word the code: code 2 gives 0x20140, which is
    // 131072 + 320. Going through uint32_t keeps a negative code from being sign-extended into a
    // 64-bit parameter.
    window.SendCommand((static_cast<uintptr_t>(static_cast<uint32_t>(code)) << 16) + kMapCommandBase, parameter);
  });
}

void GalaxySendMapCommand(int32_t code, int32_t parameter) {
  OnWindow([&](GalaxyScreen& window) {
    window.SendCommand((static_cast<uintptr_t>(static_cast<uint32_t>(code)) << 16) + kMapCommandBase, parameter);
  });
}

void GalaxySendMapCommandWithSet(int32_t code, const std::set<int32_t>* systems, int32_t value) {
  OnWindow([&](GalaxyScreen& window) {
    window.StoreMapValue(value);
    // This is sent and not posted because the parameter points to the caller's set, which need not
    // outlive the call.
    window.SendCommand((static_cast<uintptr_t>(static_cast<uint32_t>(code)) << 16) + kMapCommandBase,
                       reinterpret_cast<intptr_t>(systems));
  });
}

void GalaxyStrobeButtons(int32_t category_bits) {
  OnWindow([&](GalaxyScreen& window) { window.StrobeButtons(category_bits); });
}

void GalaxyStopStrobeButtons(int32_t category_bits) {
  OnWindow([&](GalaxyScreen& window) { window.StopStrobeButtons(category_bits); });
}

void GalaxySuppressResume() {
  OnWindow([](GalaxyScreen& window) { window.SuppressResume(); });
}

void GalaxyUpdate(int32_t victory_word) {
  OnWindow([&](GalaxyScreen& window) {
    const uint32_t word = static_cast<uint32_t>(victory_word);
    const bool side1 = window.Side() == 1;
    int32_t phase = 0;
    // The order of the tests matters: with both bits set, bit 20 wins. A word of 0x1100000 gives
    // side 1 the defeat phase and the other side the victory phase.
    if ((word & 0x100000u) != 0) {
      phase = side1 ? kPhaseAllianceDefeat : kPhaseEmpireVictory;
    } else if ((word & 0x1000000u) != 0) {
      phase = side1 ? kPhaseAllianceVictory : kPhaseEmpireDefeat;
    }
    // Stored even when neither bit is set, so a phase left from an earlier word is reset to 0.
    window.SetEndOfGamePhase(phase);
  });
}

void GalaxyBattlesFinished() {
  OnWindow([](GalaxyScreen& window) {
    // An end-of-game phase outranks the resume: while one is pending, no resume command goes out,
    // even if the notice loop holds the phase back.
    if (const int32_t phase = window.EndOfGamePhase(); phase != 0) {
      // Inside the notice loop nothing is posted, and the phase stays stored in the window.
      if (!window.InNoticeLoop()) window.PostMessage(kAlertMessage, kBattlesFinishedCode, phase);
    } else if (window.ResumePending() && !window.ResumeSuppressed()) {
      window.PostMessage(kCommandMessage, kResumeCommand, 0);
    }
    // Cleared last because the test above reads it. A suppressed resume is therefore dropped and
    // not kept for the next step.
    window.ClearResumePending();
  });
}

}  // namespace qor::player
