// The application-global functions: how the game, the windows and the sound system reach the one
// application object. Each finds it through the toolkit's application pointer and answers a fixed default
// when there is none (before it exists, after it is gone, in runs that never make one). The game-flow
// functions reach the flow of the application's campaign. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "minwin/win32_types.h"

namespace qor {
class BattleFlow;
class GameSettings;
namespace io {
class istream;
class ostream;
}  // namespace io
}  // namespace qor

namespace qor::app {

class LanSession;
class QorvessanApplication;
class SavedGameInfo;

// The running application, or null.
QorvessanApplication* CurrentApplication();

void AppRefreshStatusPanel();
void AppQuitQorvessan(int32_t phase);
int32_t AppGetPlayerSide();
int32_t AppGetGameMode();
void AppSetGameParameters(int32_t side, int32_t game_mode, int32_t galaxy_size, int32_t seed, int32_t victory_status,
                          int32_t difficulty_code);
int32_t AppTickIntervalElapsed();
void AppRestartTickInterval();
// The application's dialogs on its window: 1 when the dialog opened (a question is refused while another
// dialog is open). Without an application nothing opens and each answers its third argument.
int32_t AppAskYesNo(int32_t command_id, int32_t text_id, int32_t second_text_id, int32_t further_value);
int32_t AppShowNotice(int32_t command_id, int32_t text_id, int32_t second_text_id, int32_t button_tooltip_id);
int32_t AppShowWait(int32_t text_id, int32_t second_text_id, int32_t further_value);
// The answer of the open dialog to the window (null: the application window): 0x47A, 0x405 (13), then
// 0x46A or 0x46B with the pending command id.
void AppPostDialogResult(int32_t yes, minwin::HWND window);
void AppAnswerVote();
void AppShowVoteNotice();
void AppShowWaitDialog();
void AppCloseWaitDialog();
// The name is released in every case.
void AppSendPlayerInfo(int32_t kind, int32_t slot, std::string name, int32_t stamp);
void AppPlayMovie(int32_t movie_id, const char* name, std::function<void()> finished);
int32_t AppSoundMusicVolume();
int32_t AppSaveMainWindowState(io::ostream& out);
int32_t AppRestoreMainWindowState(io::istream& in);
// The name is moved into the request, or released without an application.
void AppSetPendingSave(int32_t slot, std::string name);
void AppSetPendingLoad(int32_t slot);
void AppSetMultiplayerValue(int32_t value);
SavedGameInfo AppReadSavedGameInfo(int32_t slot, int32_t multiplayer_names);
int32_t AppDeleteSavedGame(int32_t slot, int32_t multiplayer_names);
int32_t AppGetSavedGameMode(int32_t slot, int32_t multiplayer_names);
int32_t AppMultiplayerSlotsEnabled();
int32_t AppOpenHelp();
int32_t AppGetDisplayOptions();
int32_t AppGetGameOptionBits();
void AppSetDisplayOptions(int32_t value);
void AppSetGameOptionBits(int32_t value);
void AppSetMusicVolume(int32_t volume);
int32_t AppGetMusicVolume();
void AppApplyMusicVolume(int32_t volume);
void AppApplyMusicEnabled(int32_t on);
int32_t AppGetStartFlags();
// The native host's LAN session; null without an application or host.
LanSession* AppLanSession();
// The classic link's last measured round trip in milliseconds; 0 without a link.
uint32_t AppCommLastRoundTrip();
int32_t AppGetKindCode();

// ---- the game flow ----
// The application's flow; null without an application or a flow.
BattleFlow* AppCurrentBattleFlow();
// The flow restores itself from the stream; 1 when it counts as restored (GetOk) and the stream has no
// error bit; 0 without a flow.
int32_t AppLoadGame(io::istream& in);
void AppNewGame(const GameSettings& settings, int32_t game_mode, int32_t side);
// The flow saves itself into the stream; 1 on success, 0 without a flow.
int32_t AppSaveGame(io::ostream& out);
// One game step of the run loop: `stepped` is 1 unless the flow held did not advance.
void AppTick(int32_t* stepped);
int32_t AppFlowState();
inline int32_t AppBattleFlowState() { return AppFlowState(); }
uint32_t AppAutosaveDue();
void AppSetAutosaveDue(uint32_t value);

}  // namespace qor::app
