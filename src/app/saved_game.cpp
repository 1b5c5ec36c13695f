#include "app/saved_game.h"

#include <unistd.h>

#include <string_view>
#include <utility>

#include "app/app_globals.h"
#include "app/game_options_window.h"
#include "app/qorvessan_application.h"
#include "app/shell_extensions.h"
#include "core/base/campaign.h"
#include "core/base/file_error.h"
#include "core/base/file_stream.h"
#include "core/base/save_stream.h"
#include "core/tables/data_table_file.h"
#include "flow/battle_flow.h"
#include "minwin/cursor_image.h"
#include "minwin/user_services.h"
#include "os/file_check.h"
#include "os/file_path.h"
#include "os/whole_file.h"
#include "sim/session_facade.h"
#include "sim/ui_phases.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::app {

namespace {

// A game state is never near this size; the in-memory writer stops there.
constexpr uint64_t kMaxSavedGameBytes = uint64_t{1} << 30;
constexpr uintptr_t kWaitCursor = 32514;

// The wait cursor while a game is read or written, the previous one back afterwards.
class WaitCursor {
 public:
  WaitCursor() : previous_(minwin::SetCursor(minwin::LoadCursorA(nullptr, reinterpret_cast<const char*>(kWaitCursor)))) {}
  ~WaitCursor() { minwin::SetCursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  minwin::HCURSOR previous_;
};

// The info and the game's state written into memory, then to the path in one piece. Every save of the
// program comes through here, and only one the flow would restore is written: a save replaces the file,
// so one this program refuses to load (a value its own writer let through) would take the last good save
// with it. Such a save fails with a line saying why, and the file keeps what it had.
int32_t WriteSavedGame(QorvessanApplication& application, const SavedGameInfo& info, const std::string& path) {
  if (path.empty()) return 0;
  io::MemoryWriter writer(kMaxSavedGameBytes);
  info.Write(writer.Stream());
  const io::streampos block_at = writer.Stream().tellp();
  int32_t written = 0;
  {
    CampaignScope scope(application.GetCampaign());
    written = AppSaveGame(writer.Stream());
  }
  if (written != 1 || writer.Stream().rdstate() != 0 || block_at < 0) return 0;
  const std::vector<uint8_t> bytes = writer.TakeBytes();
  BattleFlow* flow = application.GetBattleFlow();
  std::string why = "no game flow";
  if (flow == nullptr || !flow->CheckSaved(bytes, static_cast<size_t>(block_at), &why)) {
    const std::string line = "saved game \"" + path + "\" was not saved, as it would not load again: " + why;
    application.LogLine(line.c_str());
    return 0;
  }
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return os::WriteWholeFile(os::ResolveDataPath(path), content) ? 1 : 0;
}

bool MultiplayerGame(const QorvessanApplication& application) {
  return application.GetDifficultyCode() == 7 && const_cast<QorvessanApplication&>(application).GameMode() == 2;
}

// Whether a screen state follows in the flow's saved game, the stream left where it was. A game saved
// without a galaxy screen has none: the flow's marker that closes the screen state comes at once, a word
// that holds its own position. A screen state begins with its view word and its count; were that word the
// position too (no windows, and a view word equal to it), the closing marker follows it, four bytes on,
// which after a save without a screen state would be the live battle's tag or nothing at all.
bool ScreenStateFollows(io::istream& in) {
  const io::streampos at = in.tellg();
  if (at == io::kEof) return true;
  uint32_t first = 0;
  uint32_t second = 0;
  ReadInt32(in, &first);
  const bool marker = in.rdstate() == 0 && first == static_cast<uint32_t>(at);
  ReadInt32(in, &second);
  const bool empty_state = marker && (first >> 16) == 0 && in.rdstate() == 0 &&
                           second == static_cast<uint32_t>(at) + 4;
  in.clear();
  in.seekg(at);
  return !marker || empty_state;
}

}  // namespace

void SavedGameInfo::Read(io::istream& in) {
  ReadString(in, &name);
  int32_t* words[] = {&marker, &reserved, &gameMode, &slot, &side, &saveStamp};
  for (int32_t* word : words) {
    int32_t value = 0;
    ReadInt32(in, &value);
    *word = in.rdstate() == 0 ? value : 0;
  }
}

void SavedGameInfo::Write(io::ostream& out) const {
  WriteString(out, name);
  for (int32_t word : {marker, reserved, gameMode, slot, side, saveStamp}) WriteInt32(out, word);
}

bool IsSaveSlot(int32_t slot) { return slot >= kFirstSaveSlot && slot <= kLastSaveSlot; }

SavedGameInfo ReadSavedGameInfoFile(const std::string& path) {
  SavedGameInfo info;
  if (path.empty()) return info;
  io::ifstream in;
  if (OpenInputFile(in, path) != 1) return info;
  info.Read(in);
  CloseInputFile(in);
  return info;
}

SavedGameInfo ReadSavedGameInfo(QorvessanApplication& application, int32_t slot, int32_t multiplayer_names) {
  return ReadSavedGameInfoFile(application.SaveSlotPath(slot, multiplayer_names));
}

int32_t SaveGame(QorvessanApplication& application, const SavedGameInfo& info, const std::string& path) {
  SavedGameInfo written;
  written.marker = 1;
  written.reserved = 0;
  written.gameMode = application.GameMode();
  written.slot = 1;
  written.name = info.name;
  written.side = application.GetPlayerSide();
  written.saveStamp = application.MultiplayerSaveStamp();
  return WriteSavedGame(application, written, path);
}

int32_t LoadSavedGame(QorvessanApplication& application, const SavedGameInfo& info, io::istream& in) {
  const int32_t side = application.GetPlayerSide();
  const int32_t mode = application.GameMode();
  const int32_t header[2] = {application.HeaderWord(0), application.HeaderWord(1)};
  const int32_t stamp = application.MultiplayerSaveStamp();
  application.SetPlayerSide(info.side);
  application.SetGameMode(info.gameMode);
  application.SetHeaderWords(info.marker, info.reserved);
  application.SetMultiplayerSaveStamp(0);
  // The flow's restore replaces its game only once the whole save has loaded, so the running flow is
  // kept: a fresh one would throw the running game away before the save was read.
  if (application.GetBattleFlow() == nullptr) application.RecreateBattleFlow();
  int32_t loaded = 0;
  {
    CampaignScope scope(application.GetCampaign());
    loaded = AppLoadGame(in);
  }
  // The loaded side's screens draw from its own sprite and briefing libraries, as a game started from the
  // main menu does; a headless load of a human's game would otherwise show the other side's or none.
  if (loaded == 1 && (info.side == 1 || info.side == 2)) {
    application.Extensions().SwitchSideResourceLibraries(info.side, 1);
  }
  if (loaded != 1) {
    application.SetPlayerSide(side);
    application.SetGameMode(mode);
    application.SetHeaderWords(header[0], header[1]);
    application.SetMultiplayerSaveStamp(stamp);
  }
  return loaded;
}

void ReportUnloadedSavedGame(QorvessanApplication& application, const std::string& path, SavedGameStep step) {
  const os::FileCheck check = os::CheckFile(os::ResolveDataPath(path));
  std::string why;
  switch (step) {
    case SavedGameStep::kOpen:
      why = check.state != os::FileState::kReadable ? check.reason : "it cannot be opened";
      break;
    case SavedGameStep::kInfo:
      why = check.state == os::FileState::kEmpty ? check.reason : "it is too short to be a saved game";
      break;
    case SavedGameStep::kGame: {
      const BattleFlow* flow = application.GetBattleFlow();
      why = flow != nullptr && !flow->GetRestoreRefusal().empty() ? flow->GetRestoreRefusal()
                                                                   : "the game in it did not load";
      break;
    }
  }
  const std::string line = "saved game \"" + path + "\" was not loaded: " + why;
  application.LogLine(line.c_str());
}

// ---------------------------------------------------------------------------------------------
// The application's part

std::string QorvessanApplication::SavedGamesFolder() {
  std::string path;
  if (const std::optional<std::string> installed = ui::ReadInstalledLocation(); installed.has_value()) {
    path = *installed + "\\";
  }
  CampaignScope scope(*campaign_);
  return path + LoadResourceText(kSaveFolderText);
}

std::string QorvessanApplication::SaveSlotPath(int32_t slot, int32_t multiplayer_names) {
  // Only the six slots name a file: a slot number from a peer's message or a damaged save is no request.
  if (!IsSaveSlot(slot)) return std::string();
  const bool multiplayer = multiplayer_names != 0 || MultiplayerGame(*this) || multiplayer_save_names_ != 0;
  std::string path = SavedGamesFolder();
  CampaignScope scope(*campaign_);
  path += LoadResourceText(multiplayer ? kMultiplayerSaveStemText : kSingleSaveStemText);
  path += std::to_string(slot);
  return path;
}

int32_t QorvessanApplication::DeleteSavedGame(int32_t slot, int32_t multiplayer_names) {
  const std::string path = SaveSlotPath(slot, multiplayer_names);
  if (path.empty()) return 0;
  return ::unlink(os::ResolveDataPath(path).c_str()) == 0 ? 1 : 0;
}

int32_t QorvessanApplication::LoadPendingGame() {
  // A vote notice held for the advisor's speech belongs to the game this load replaces.
  Extensions().AdvisorSetNoticePending(0);
  const std::string path = SaveSlotPath(pending_load_slot_, MultiplayerGame(*this) ? 1 : 0);
  pending_load_slot_ = 0;
  if (path.empty()) return 0;
  io::ifstream in;
  if (OpenInputFile(in, path) != 1) {
    CloseInputFile(in);
    ReportUnloadedSavedGame(*this, path, SavedGameStep::kOpen);
    return 0;
  }
  WaitCursor cursor;
  SavedGameInfo info;
  info.Read(in);
  // An info that did not read names no game: the running one stays as it is.
  if (in.rdstate() != 0) {
    CloseInputFile(in);
    ReportUnloadedSavedGame(*this, path, SavedGameStep::kInfo);
    return 0;
  }
  if (ui::QorApp::GetResourceModule(2) == nullptr) {
    const std::string folder = ui::ReadDllLocation().value_or("");
    ui::QorApp::LoadResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kOrbwordDllName), 2);
  }
  const int32_t result = LoadSavedGame(*this, info, in);
  CloseInputFile(in);
  if (result != 1) ReportUnloadedSavedGame(*this, path, SavedGameStep::kGame);
  return result;
}

int32_t QorvessanApplication::SavePendingGame() {
  const int32_t slot = pending_save_slot_;
  const std::string path = SaveSlotPath(slot, MultiplayerGame(*this) ? 1 : 0);
  std::string name = std::move(pending_save_name_);
  pending_save_name_.clear();
  pending_save_slot_ = 0;
  if (path.empty()) return 0;
  if (name.empty()) name = ReadSavedGameInfoFile(path).name;
  if (name.empty()) name = " ";
  int32_t result = 0;
  {
    WaitCursor cursor;
    SavedGameInfo info;
    info.name = std::move(name);
    info.marker = 1;
    info.reserved = 0;
    info.gameMode = game_mode_;
    info.slot = slot;
    info.side = local_side_;
    info.saveStamp = multiplayer_save_stamp_;
    result = WriteSavedGame(*this, info, path);
  }
  if ((ui_phase_ == kPhaseSavedGames || ui_phase_ == kPhaseOptions) && main_child_ != nullptr) {
    if (auto* options = dynamic_cast<GameOptionsWindow*>(main_child_)) options->OnSaveResult(result, slot);
  }
  return result;
}

int32_t QorvessanApplication::SaveMainWindowState(io::ostream& out) {
  auto* screen = dynamic_cast<map::GalaxyWindow*>(galaxy_screen_.get());
  if (screen == nullptr) return 0;
  screen->SaveScreenState(out);
  return 1;
}

int32_t QorvessanApplication::RestoreMainWindowState(io::istream& in) {
  const bool saved = ScreenStateFollows(in);
  // Nowhere to show a screen: the state is only read past.
  if (Handle() == 0) return !saved || map::GalaxyWindow::CheckScreenState(in, local_side_) ? 1 : 0;
  ReleaseMainChild();
  DestroyGalaxyWindow();
  watch_connection_ = 1;
  connection_lost_ = 0;
  connection_notice_shown_ = 0;
  // The new screen draws from the loaded side's libraries.
  if (local_side_ == 1 || local_side_ == 2) Extensions().SwitchSideResourceLibraries(local_side_, 1);
  QuitQorvessan(kPhaseGalaxy);
  auto* screen = dynamic_cast<map::GalaxyWindow*>(galaxy_screen_.get());
  if (screen == nullptr) return 0;
  // A save without windows reads as a screen state with none.
  const uint8_t no_windows[4] = {static_cast<uint8_t>(map::kNoView), 0, 0, 0};
  io::MemoryReader empty(no_windows, sizeof no_windows);
  if (!screen->LoadScreenState(saved ? in : empty.Stream())) return 0;
  ShowDayAndSpeedOnScreen();
  SessionAnswerVote(SessionLocalHumanSide());
  return 1;
}

int32_t QorvessanApplication::CheckScreenState(io::istream& in) {
  return !ScreenStateFollows(in) || map::GalaxyWindow::CheckScreenState(in, local_side_) ? 1 : 0;
}

}  // namespace qor::app
