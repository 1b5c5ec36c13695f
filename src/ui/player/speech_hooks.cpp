// The speech hooks and the calls that reach the current advisor's speech.
#include "ui/player/speech_hooks.h"

#include "app/app_globals.h"
#include "ui/player/advisor_base.h"
#include "ui/player/galaxy_screen.h"
#include "ui/player/player_functions.h"
#include "ui/player/player_host.h"

namespace qor::player {

namespace {

// Ties the advisor's speech to a keyboard and a mouse hook and to a notice that waits for its end.
// The hook procedures carry no object pointer, so they and the other free functions look up the
// current advisor at each call and reach its SpeechHooks from there. An interruption is only
// recorded in the advisor's state word. Ending the speech leaves the hooks installed; removing
// them is a separate call.
constexpr minwin::WPARAM kEscape = 27;
// Bit 31 of a keyboard hook's key data is the transition state, set while the key is being
// released.
constexpr uint32_t kKeyReleased = 0x80000000u;
constexpr minwin::WPARAM kLeftDown = 0x201;
constexpr minwin::WPARAM kLeftUp = 0x202;
constexpr minwin::WPARAM kRightDown = 0x204;
constexpr minwin::WPARAM kRightUp = 0x205;

SpeechHooks* CurrentHooks() {
  AdvisorBase* advisor = CurrentAdvisor();
  return advisor != nullptr ? advisor->Hooks() : nullptr;
}

}  // namespace

// Only unhooks: a notice still held goes with the object and is not shown.
SpeechHooks::~SpeechHooks() {
  if (keyboard_ != 0) minwin::UnhookWindowsHookEx(keyboard_);
  if (mouse_ != 0) minwin::UnhookWindowsHookEx(mouse_);
}

void SpeechHooks::Install(GalaxyScreen* window) {
  // A second installation replaces the first instead of stacking hooks that nothing removes.
  if (keyboard_ != 0) minwin::UnhookWindowsHookEx(keyboard_);
  if (mouse_ != 0) minwin::UnhookWindowsHookEx(mouse_);
  keyboard_ = minwin::SetWindowsHookExA(minwin::WH_KEYBOARD, AdvisorKeyboardHook, nullptr, 0);
  mouse_ = minwin::SetWindowsHookExA(minwin::WH_MOUSE, AdvisorMouseHook, nullptr, 0);
  // Arms SpeechEnded to stop the animations once more and makes the keyboard hook swallow keys
  // again.
  stopped_ = false;
  speaking_ = 1;
  if (window != nullptr) window->ClearResumePending();
}

void SpeechHooks::SpeechEnded(GalaxyScreen* window) {
  if (window != nullptr && !stopped_) {
    window->StopAdvisorAnimations();
    stopped_ = true;
  }
  speaking_ = 0;
  ShowHeldNotice();
}

void SpeechHooks::Remove() {
  if (keyboard_ != 0) minwin::UnhookWindowsHookEx(keyboard_);
  if (mouse_ != 0) minwin::UnhookWindowsHookEx(mouse_);
  // Zeroed so that neither a later Install nor the destructor unhooks the same handle twice.
  keyboard_ = 0;
  mouse_ = 0;
  speaking_ = 0;
  ShowHeldNotice();
}

void SpeechHooks::ShowHeldNotice() {
  if (notice_pending_ == 0) return;
  // Cleared before the call, so a nested call while the notice is being shown returns at once
  // instead of showing it again.
  notice_pending_ = 0;
  app::AppShowVoteNotice();
}

// ---- the current advisor's speech ----

void AdvisorInstallHooks() {
  if (SpeechHooks* hooks = CurrentHooks()) hooks->Install(GetGalaxyWindow());
}

minwin::LRESULT AdvisorKeyboardHook(minwin::INT code, minwin::WPARAM virtual_key, minwin::LPARAM key_data) {
  const SpeechHooks* hooks = CurrentHooks();
  // Without an advisor the speech counts as stopped, so keys pass through. The value is taken
  // before the next hook runs, and the answer below rests on it.
  const bool stopped = hooks == nullptr || hooks->Stopped();
  const bool released = (static_cast<uint32_t>(key_data) & kKeyReleased) != 0;
  if (code >= 0 && released && virtual_key == kEscape && !stopped) AdvisorMarkInterrupted();
  minwin::CallNextHookEx(0, code, virtual_key, key_data);
  return stopped ? 0 : 1;
}

minwin::LRESULT AdvisorMouseHook(minwin::INT code, minwin::WPARAM message, minwin::LPARAM data) {
  if (code == minwin::HC_ACTION && CurrentHooks() != nullptr) {
    if (message == kLeftDown || message == kRightDown) {
      AdvisorMarkInterrupted();
      return 1;
    }
    if (message == kLeftUp || message == kRightUp) return 1;
  }
  // Folds the next hook's result to 0 or 1, since a nonzero answer swallows the event.
  return minwin::CallNextHookEx(0, code, message, data) != 0 ? 1 : 0;
}

void AdvisorSpeechEnded() {
  if (SpeechHooks* hooks = CurrentHooks()) hooks->SpeechEnded(GetGalaxyWindow());
}

void AdvisorRemoveHooks() {
  if (SpeechHooks* hooks = CurrentHooks()) hooks->Remove();
}

int32_t AdvisorIsSpeaking() {
  const SpeechHooks* hooks = CurrentHooks();
  return hooks != nullptr ? hooks->Speaking() : 0;
}

void AdvisorSetNoticePending(int32_t pending) {
  if (SpeechHooks* hooks = CurrentHooks()) hooks->SetNoticePending(pending);
}

void AdvisorMarkInterrupted() {
  // ORs the bit in, so the other bits of the state word survive.
  if (AdvisorBase* advisor = CurrentAdvisor()) advisor->SetStateWord(advisor->GetStateWord() | AdvisorBase::kInterrupted);
}

void AdvisorSetPendingAction(int32_t kind, int32_t argument) {
  if (AdvisorBase* advisor = CurrentAdvisor()) advisor->SetPendingAction(kind, argument);
}

}  // namespace qor::player
