/*
 * Decides whether message boxes may appear, shows them through SDL, and turns the folder picker's
 * callback into a result a waiting caller can read. CanShowMessageBoxes may start SDL video, and
 * EndMessageBoxes with the same state undoes that. ShowFolderPicker only starts the picker: the
 * caller repeats WaitStep and checks `done` under the state's mutex until OnFolderPicked has set
 * it.
 */
#include "app/host_dialogs.h"

#include <SDL3/SDL_dialog.h>
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_events.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_messagebox.h>
#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <cstdlib>
#include <cstring>

namespace qor::app {

namespace {

bool IsHeadlessDriverName(const char* name) {
  return name != nullptr && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

// SDL keeps its error text per thread, so it is fetched here, on the thread that delivers the
// answer.
void SdlFolderPicked(void* user, const char* const* file_list, int filter) {
  (void)filter;
  OnFolderPicked(*static_cast<FolderPickerState*>(user), file_list, file_list == nullptr ? SDL_GetError() : "");
}

}  // namespace

BoxEnvironment BoxesFromEnvironment() {
  const char* sim = std::getenv("QOR_SIM");
  // Any non-empty value refuses, so QOR_SIM=0 does too.
  if (sim != nullptr && *sim != '\0') return BoxEnvironment::kRefused;
  if (IsHeadlessDriverName(std::getenv("SDL_VIDEODRIVER"))) return BoxEnvironment::kRefused;
  return BoxEnvironment::kAskHost;
}

// A cancel sets nothing but `done`, so the state must start fresh or an earlier folder would look
// like the new answer.
void OnFolderPicked(FolderPickerState& state, const char* const* file_list, const char* error_text) {
  std::lock_guard<std::mutex> lock(state.mutex);
  if (file_list == nullptr) {
    state.error = true;
    state.error_text = error_text != nullptr && *error_text != '\0' ? error_text : "folder picker failed";
  } else if (file_list[0] != nullptr && file_list[0][0] != '\0') {
    state.chosen_folder = file_list[0];
  }
  state.done = true;
}

HostDialogs::~HostDialogs() = default;

bool HostDialogs::CanShowMessageBoxes(MessageBoxState& state) {
  if (state.evaluated) return state.answer;
  // Set before the checks, so a refusal or a failed SDL_Init is cached as "no" and not tried
  // again.
  state.evaluated = true;
  state.answer = false;
  if (BoxesFromEnvironment() == BoxEnvironment::kRefused) return false;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (!SDL_Init(SDL_INIT_VIDEO)) return false;
    // Recorded even if the driver check below then says no, so EndMessageBoxes is needed after a
    // negative answer too.
    state.video_started_here = true;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  state.answer = driver != nullptr && !IsHeadlessDriverName(driver);
  return state.answer;
}

// Leaves `evaluated` and `answer` alone: a later query with this state returns the cached answer
// without restarting video. A second call does nothing.
void HostDialogs::EndMessageBoxes(MessageBoxState& state) {
  if (!state.video_started_here) return;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  state.video_started_here = false;
}

void HostDialogs::ShowSimpleBox(uint32_t kind, const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(kind, title.c_str(), text.c_str(), nullptr);
}

int32_t HostDialogs::ShowChoiceBox(uint32_t kind, const std::string& title, const std::string& text,
                                   const std::string& button) {
  const SDL_MessageBoxButtonData buttons[2] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Quit"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, button.c_str()},
  };
  SDL_MessageBoxData data{};
  data.flags = kind;
  data.window = nullptr;
  data.title = title.c_str();
  data.message = text.c_str();
  data.numbuttons = 2;
  data.buttons = buttons;
  int chosen = -1;
  if (!SDL_ShowMessageBox(&data, &chosen)) return -1;
  return chosen;
}

// Returns before the user has chosen. SDL holds the address of `state` until the callback runs, so
// it must outlive the picker.
void HostDialogs::ShowFolderPicker(FolderPickerState& state, const std::string& title, const std::string& accept,
                                   const std::string& location) {
  const SDL_PropertiesID properties = SDL_CreateProperties();
  SDL_SetStringProperty(properties, SDL_PROP_FILE_DIALOG_TITLE_STRING, title.c_str());
  SDL_SetStringProperty(properties, SDL_PROP_FILE_DIALOG_ACCEPT_STRING, accept.c_str());
  SDL_SetBooleanProperty(properties, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, false);
  if (!location.empty()) SDL_SetStringProperty(properties, SDL_PROP_FILE_DIALOG_LOCATION_STRING, location.c_str());
  SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFOLDER, &SdlFolderPicked, &state, properties);
  SDL_DestroyProperties(properties);
}

void HostDialogs::WaitStep() {
  // On Linux the picker's answer can depend on events being handled, so a wait that only slept
  // might never end.
  SDL_PumpEvents();
  SDL_Delay(10);
}

HostDialogs& SdlHostDialogs() {
  static HostDialogs dialogs;
  return dialogs;
}

}  // namespace qor::app
