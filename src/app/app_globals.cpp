/*
 * Lets the rest of the program reach the running application through free functions, without
 * holding a pointer to it. A typical call looks the application up anew, forwards its arguments
 * and, when there is none, does nothing or gives a fixed answer. Questions and notices go out to
 * the dialog openers, and the player's answer comes back through AppPostDialogResult as posted
 * messages. Loading, saving, starting a game and autosave requests go on to the application's
 * battle flow.
 */
#include "app/app_globals.h"

#include <utility>

#include "app/app_dialog.h"
#include "app/app_services.h"
#include "app/classic_comm_layer.h"
#include "app/native_host.h"
#include "app/shell_extensions.h"
#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "core/base/campaign.h"
#include "core/base/classic_stream.h"
#include "flow/battle_flow.h"
#include "media/music_tracks.h"
#include "media/sound_manager.h"
#include "minwin/message_queue.h"
#include "minwin/process_services.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_window.h"

namespace qor::app {

// The cast gives null both when no application object is current and when the current one is of
// another class, so the fallbacks below cover both cases.
QorvessanApplication* CurrentApplication() { return dynamic_cast<QorvessanApplication*>(ui::QorApp::Current()); }

void AppRefreshStatusPanel() {
  if (QorvessanApplication* application = CurrentApplication()) application->RefreshStatusPanel();
}

void AppQuitQorvessan(int32_t phase) {
  if (QorvessanApplication* application = CurrentApplication()) application->QuitQorvessan(phase);
}

int32_t AppGetPlayerSide() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->GetPlayerSide() : 0;
}

int32_t AppGetGameMode() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->GameMode() : 0;
}

void AppSetGameParameters(int32_t side, int32_t game_mode, int32_t galaxy_size, int32_t seed, int32_t victory_status,
                          int32_t difficulty_code) {
  if (QorvessanApplication* application = CurrentApplication()) {
    application->SetGameParameters(side, game_mode, galaxy_size, seed, victory_status, difficulty_code);
  }
}

int32_t AppTickIntervalElapsed() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->TickIntervalElapsed() : 0;
}

void AppRestartTickInterval() {
  if (QorvessanApplication* application = CurrentApplication()) application->RestartTickInterval();
}

// The application is the owner, so the answer is posted to its window. 1 means opened and 0 not
// opened; without an application the result is second_text_id unchanged, so an id of 5 comes back
// as 5. The last argument is ignored.
int32_t AppAskYesNo(int32_t command_id, int32_t text_id, int32_t second_text_id, int32_t) {
  QorvessanApplication* application = CurrentApplication();
  if (application == nullptr) return second_text_id;
  return ShowConfirmDialog(command_id, application, text_id, second_text_id);
}

int32_t AppShowNotice(int32_t command_id, int32_t text_id, int32_t second_text_id, int32_t button_tooltip_id) {
  QorvessanApplication* application = CurrentApplication();
  if (application == nullptr) return second_text_id;
  return ShowNoticeDialog(command_id, application, text_id, second_text_id, button_tooltip_id);
}

int32_t AppShowWait(int32_t text_id, int32_t second_text_id, int32_t) {
  QorvessanApplication* application = CurrentApplication();
  if (application == nullptr) return second_text_id;
  return ShowWaitDialog(application, text_id, second_text_id);
}

// Gives the open dialog's answer in posted messages, so the dialog's handler returns before its
// window closes. Without a window from the caller it uses the application's, and with neither it
// posts nothing.
void AppPostDialogResult(int32_t yes, minwin::HWND window) {
  QorvessanApplication* application = CurrentApplication();
  if (window == 0 && application != nullptr) window = application->Handle();
  if (window == 0) return;
  // Read now and carried in the third message, because closing the dialog clears it.
  const auto command = static_cast<minwin::WPARAM>(PendingDialogCommand());
  minwin::PostMessageA(window, kDialogAnsweredMessage, 0, 0);
  // The queue keeps this order: the dialog is closed before its yes or no arrives, so the handler
  // of that answer can open the next question, which ShowAppDialog would refuse while this one was
  // open.
  minwin::PostMessageA(window, ui::kCloseChildMessage, static_cast<minwin::WPARAM>(kAppDialogId), 0);
  minwin::PostMessageA(window, yes != 0 ? kYesMessage : kNoMessage, command, 0);
}

void AppAnswerVote() {
  if (QorvessanApplication* application = CurrentApplication()) application->AnswerVote();
}

void AppShowVoteNotice() {
  if (QorvessanApplication* application = CurrentApplication()) application->ShowVoteNotice();
}

void AppShowWaitDialog() {
  if (QorvessanApplication* application = CurrentApplication()) application->ShowWaitDialogIfMultiplayer();
}

// The command test keeps another open dialog from being answered by mistake. Window 0 sends the no
// to the application, and the box is still open on return; it closes when the posted message is
// handled.
void AppCloseWaitDialog() {
  if (CurrentApplication() != nullptr && PendingDialogCommand() == kWaitDialogCommand) AppPostDialogResult(0, 0);
}

void AppSendPlayerInfo(int32_t kind, int32_t slot, std::string name, int32_t stamp) {
  if (QorvessanApplication* application = CurrentApplication()) {
    SendPlayerInfo(application->Comm(), kind, slot, std::move(name), stamp);
  }
}

// Without an application the finished callback is dropped uncalled, so a caller cannot count on it
// there.
void AppPlayMovie(int32_t movie_id, const char* name, std::function<void()> finished) {
  if (QorvessanApplication* application = CurrentApplication()) {
    application->PlayMovie(movie_id, name, std::move(finished));
  }
}

// Asks the sound manager for the volume it holds, while AppGetMusicVolume asks the application.
int32_t AppSoundMusicVolume() {
  const media::SoundManager* manager = media::CurrentSoundManager();
  return manager != nullptr ? manager->music_volume() : 0;
}

int32_t AppSaveMainWindowState(io::ostream& out) {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->SaveMainWindowState(out) : 0;
}

int32_t AppRestoreMainWindowState(io::istream& in) {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->RestoreMainWindowState(in) : 0;
}

void AppSetPendingSave(int32_t slot, std::string name) {
  if (QorvessanApplication* application = CurrentApplication()) application->SetPendingSave(slot, std::move(name));
}

void AppSetPendingLoad(int32_t slot) {
  if (QorvessanApplication* application = CurrentApplication()) application->SetPendingLoad(slot);
}

void AppSetMultiplayerValue(int32_t value) {
  if (QorvessanApplication* application = CurrentApplication()) application->SetMultiplayerSaveStamp(value);
}

SavedGameInfo AppReadSavedGameInfo(int32_t slot, int32_t multiplayer_names) {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? ReadSavedGameInfo(*application, slot, multiplayer_names) : SavedGameInfo();
}

int32_t AppDeleteSavedGame(int32_t slot, int32_t multiplayer_names) {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->DeleteSavedGame(slot, multiplayer_names) : 0;
}

// Reads the slot's whole record for one field. Without an application it hands multiplayer_names
// back as the mode, so 1 gives 1.
int32_t AppGetSavedGameMode(int32_t slot, int32_t multiplayer_names) {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? ReadSavedGameInfo(*application, slot, multiplayer_names).gameMode
                                 : multiplayer_names;
}

int32_t AppMultiplayerSlotsEnabled() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->MultiplayerSlotsValue() : 0;
}

int32_t AppOpenHelp() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->OpenHelp() : 0;
}

int32_t AppGetDisplayOptions() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->DisplayOptions() : 256;
}

// As with the display options, the fallback is a fixed value and not 0; here it is the default
// bits, so bit tests still follow the default settings.
int32_t AppGetGameOptionBits() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->GameOptionBits() : kDefaultGameOptionBits;
}

void AppSetDisplayOptions(int32_t value) {
  if (QorvessanApplication* application = CurrentApplication()) application->SetDisplayOptions(value);
}

void AppSetGameOptionBits(int32_t value) {
  if (QorvessanApplication* application = CurrentApplication()) application->SetGameOptionBits(value);
}

void AppSetMusicVolume(int32_t volume) {
  if (QorvessanApplication* application = CurrentApplication()) application->SetMusicVolume(volume);
}

int32_t AppGetMusicVolume() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->MusicVolume() : 0;
}

// Goes straight to the media layer and bypasses the application, so the value AppGetMusicVolume
// reports is not set here.
void AppApplyMusicVolume(int32_t volume) { media::SetMusicVolume(volume); }

void AppApplyMusicEnabled(int32_t on) { media::SetMusicEnabled(on != 0); }

int32_t AppGetStartFlags() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->StartFlags() : 0;
}

LanSession* AppLanSession() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr && application->Host() != nullptr ? application->Host()->GetLanSession() : nullptr;
}

uint32_t AppCommLastRoundTrip() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->Comm().LastRoundTrip() : 0;
}

int32_t AppGetKindCode() {
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->GetDifficultyCode() : 0;
}

// ---------------------------------------------------------------------------------------------
// The game flow

BattleFlow* AppCurrentBattleFlow() {
  // The flow functions below test this one pointer, which covers a missing application and a
  // missing flow alike.
  QorvessanApplication* application = CurrentApplication();
  return application != nullptr ? application->GetBattleFlow() : nullptr;
}

int32_t AppLoadGame(io::istream& in) {
  BattleFlow* flow = AppCurrentBattleFlow();
  if (flow == nullptr) return 0;
  // A refused save leaves the flow as it was, its ok word included: only the restore's answer tells.
  return flow->Restore(in) == 1 && flow->GetOk() != 0 && in.rdstate() == 0 ? 1 : 0;
}

void AppNewGame(const GameSettings& settings, int32_t game_mode, int32_t side) {
  if (BattleFlow* flow = AppCurrentBattleFlow()) flow->StartNewGame(settings, static_cast<uint32_t>(game_mode), side);
}

// Narrows the flow's result to 1 or 0: a value other than 1 counts as failure.
int32_t AppSaveGame(io::ostream& out) {
  BattleFlow* flow = AppCurrentBattleFlow();
  return flow != nullptr && flow->Save(out) == 1 ? 1 : 0;
}

// Without an application the tick is reported as done: *stepped becomes 1, or nothing happens when
// the pointer is null. With one, the pointer is passed on as it came.
void AppTick(int32_t* stepped) {
  if (QorvessanApplication* application = CurrentApplication()) {
    application->Tick(stepped);
  } else if (stepped != nullptr) {
    *stepped = 1;
  }
}

int32_t AppFlowState() {
  BattleFlow* flow = AppCurrentBattleFlow();
  return flow != nullptr ? flow->GetState() : 0;
}

uint32_t AppAutosaveDue() {
  BattleFlow* flow = AppCurrentBattleFlow();
  return flow != nullptr ? flow->GetSaveRequest() : 0;
}

// Sets the save request that AppAutosaveDue reads; it lives in the flow, so without one the value
// is lost.
void AppSetAutosaveDue(uint32_t value) {
  if (BattleFlow* flow = AppCurrentBattleFlow()) flow->SetSaveRequest(value);
}

}  // namespace qor::app
