// The start-up's boxes and folder picker on the host's window system, behind one interface: the default
// shows them through SDL (the picker needs an XDG portal or zenity on Linux); tests put their own in its
// place.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace qor::app {

// Box kinds, as SDL numbers them too.
inline constexpr uint32_t kErrorBox = 0x10;
inline constexpr uint32_t kWarningBox = 0x20;
inline constexpr uint32_t kInformationBox = 0x40;

// One evaluation of whether boxes can be shown, kept by each caller for its run of boxes.
struct MessageBoxState {
  bool evaluated = false;
  bool video_started_here = false;
  bool answer = false;
};

// Shared between the setup check and the picker's answer, which may come on another thread.
struct FolderPickerState {
  std::mutex mutex;
  bool done = false;
  bool error = false;
  std::string chosen_folder;
  std::string error_text;
};

// What the environment alone decides: headless runs (QOR_SIM set and not empty) and the offscreen and
// dummy video drivers (SDL_VIDEODRIVER, compared exactly) never show boxes; otherwise the host is asked.
enum class BoxEnvironment { kRefused, kAskHost };
BoxEnvironment BoxesFromEnvironment();

// The picker's answer: a null list is an error (the SDL error text, or "folder picker failed" when that is
// empty), a first entry that is not empty the chosen folder, an empty list a cancel.
void OnFolderPicked(FolderPickerState& state, const char* const* file_list, const char* error_text);

class HostDialogs {
 public:
  virtual ~HostDialogs();
  // The cached answer once evaluated; else the environment's refusal, or the host's video driver.
  virtual bool CanShowMessageBoxes(MessageBoxState& state);
  // Stops the host's video again when the evaluation started it.
  virtual void EndMessageBoxes(MessageBoxState& state);
  virtual void ShowSimpleBox(uint32_t kind, const std::string& title, const std::string& text);
  // Two buttons, "Quit" (0, Escape) and the given one (1, Return): the button chosen, -1 when the box failed.
  virtual int32_t ShowChoiceBox(uint32_t kind, const std::string& title, const std::string& text,
                                const std::string& button);
  // Opens the folder picker (starting in `location` when not empty); its answer reaches OnFolderPicked.
  virtual void ShowFolderPicker(FolderPickerState& state, const std::string& title, const std::string& accept,
                                const std::string& location);
  // One wait step while the picker is open: pumps the host's events and sleeps 10 ms.
  virtual void WaitStep();
};

HostDialogs& SdlHostDialogs();

}  // namespace qor::app
