// While the advisor's introduction speaks, a keyboard hook and a mouse hook swallow the player's input, and
// an Esc release or a button press interrupts the speech; a vote notice that came meanwhile waits for the
// speech's end. The hooks' state is the current advisor's (SpeechHooks); the free functions reach it through
// the running session and do nothing without one. Main thread only: the hooks run inside the message pump.
#pragma once

#include <cstdint>

#include "minwin/message_hook.h"

namespace qor::player {

class GalaxyScreen;

class SpeechHooks {
 public:
  SpeechHooks() = default;
  SpeechHooks(const SpeechHooks&) = delete;
  SpeechHooks& operator=(const SpeechHooks&) = delete;
  // Hooks still installed go with their advisor: nothing would answer them afterwards.
  ~SpeechHooks();

  // Installs both hooks (a failed one stays null), starts the speech and clears the window's pending
  // resume, so the end of the day's battles sends no resume command.
  void Install(GalaxyScreen* window);
  // Stops the stages' advisor animations once per installation (only with a window), ends the speech and
  // shows a held vote notice.
  void SpeechEnded(GalaxyScreen* window);
  // Removes the installed hooks, ends the speech and shows a held vote notice.
  void Remove();

  int32_t Speaking() const { return speaking_; }
  bool Stopped() const { return stopped_; }
  bool Installed() const { return keyboard_ != 0 || mouse_ != 0; }
  int32_t NoticePending() const { return notice_pending_; }
  void SetNoticePending(int32_t pending) { notice_pending_ = pending; }

 private:
  void ShowHeldNotice();

  minwin::HHOOK keyboard_ = 0;
  minwin::HHOOK mouse_ = 0;
  bool stopped_ = false;
  int32_t speaking_ = 0;
  int32_t notice_pending_ = 0;
};

// ---- the current advisor's speech ----
void AdvisorInstallHooks();
// Keyboard hook (type 2): an Esc release with code >= 0 interrupts until the animations were stopped.
// The event always goes on to the next hook; it is swallowed (1) until the animations were stopped.
minwin::LRESULT AdvisorKeyboardHook(minwin::INT code, minwin::WPARAM virtual_key, minwin::LPARAM key_data);
// Mouse hook (type 7): with code 0 a left or right press interrupts and is swallowed, their releases are
// swallowed, anything else (a double click too) goes to the next hook; another code answers the next hook's
// result as 0 or 1.
minwin::LRESULT AdvisorMouseHook(minwin::INT code, minwin::WPARAM message, minwin::LPARAM data);
void AdvisorSpeechEnded();
void AdvisorRemoveHooks();
int32_t AdvisorIsSpeaking();
void AdvisorSetNoticePending(int32_t pending);
// Sets the advisor's interruption bit; its next state step ends the speech.
void AdvisorMarkInterrupted();
// The action a finished script asks for: the advisor runs it at its next speech step.
void AdvisorSetPendingAction(int32_t kind, int32_t argument);
// The name the galaxy screen's side knows it by.
inline void StoreAdvisorRequest(int32_t kind, int32_t argument) { AdvisorSetPendingAction(kind, argument); }

}  // namespace qor::player
