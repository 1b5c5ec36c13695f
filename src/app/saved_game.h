// Saved games: the small record at the start of every saved game that the save-slot screen reads cheaply,
// the six save slots' file names, and the writing of a game through a file that replaces the old one only
// once it is whole.
#pragma once

#include <cstdint>
#include <string>

namespace qor::io {
class istream;
class ostream;
}  // namespace qor::io

namespace qor::app {

class QorvessanApplication;

// Text resources of the classic executable that make up a slot's file name: folder part, then the
// single- or multiplayer stem.
inline constexpr uint16_t kSaveFolderText = 1552;
inline constexpr uint16_t kSingleSaveStemText = 1553;
inline constexpr uint16_t kMultiplayerSaveStemText = 1554;
// The numbered save slots; any other slot is no request and names no file.
inline constexpr int32_t kFirstSaveSlot = 1;
inline constexpr int32_t kLastSaveSlot = 6;

class SavedGameInfo {
 public:
  SavedGameInfo() = default;
  SavedGameInfo(const SavedGameInfo&) = default;
  SavedGameInfo& operator=(const SavedGameInfo&) = default;
  virtual ~SavedGameInfo() = default;

  std::string Name() const { return name; }
  void SetName(std::string text) { name = std::move(text); }
  // Name (u16 length and bytes), then the six words. A short stream leaves what was read and 0 for the
  // rest; the stream's state tells.
  void Read(io::istream& in);
  void Write(io::ostream& out) const;

  std::string name;
  int32_t marker = 0;
  int32_t reserved = 0;
  int32_t gameMode = 0;
  int32_t slot = 0;
  int32_t side = 0;
  int32_t saveStamp = 0;
};

// 1 for slots 1 to 6.
bool IsSaveSlot(int32_t slot);
// The file's info; an empty one when the slot names no file or the file does not open.
SavedGameInfo ReadSavedGameInfo(QorvessanApplication& application, int32_t slot, int32_t multiplayer_names);
SavedGameInfo ReadSavedGameInfoFile(const std::string& path);
// The info {the given name, 1, 0, the application's mode, slot 1, its side, its save stamp} and the game
// written to the path in one piece; 1 when the file is in place (an older one stays on failure).
int32_t SaveGame(QorvessanApplication& application, const SavedGameInfo& info, const std::string& path);
// The game that follows the info on the stream, restored into the application's flow (one is made only
// when none is held): the info's side, mode, header words and a save stamp of 0 are the application's
// while it loads. A load that fails leaves the running game and those words as they were. 1 when it loaded.
int32_t LoadSavedGame(QorvessanApplication& application, const SavedGameInfo& info, io::istream& in);

// Where a saved game that did not load stopped: its file did not open, its info did not read, or the game
// in it did not restore.
enum class SavedGameStep { kOpen, kInfo, kGame };
// One line of the application's log (standard error, and the run log of a headless run): "saved game \"" +
// the path + "\" was not loaded: " and why: what keeps the file from opening, that it is empty or too
// short for its info, or the game flow's reason for refusing the game in it.
void ReportUnloadedSavedGame(QorvessanApplication& application, const std::string& path, SavedGameStep step);

}  // namespace qor::app
