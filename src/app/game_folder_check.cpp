/*
 * Decides at start-up whether the game may run from the configured folder, and lets the player
 * pick another until one passes or they give up. Each pass of the loop in GameFolderCheck reads
 * the folder from the store, lists what is missing and either ends or shows the box that
 * ChooseCase words for the first failing condition. A folder from the picker goes into the store,
 * so the next pass judges it like a configured one. The picker answers through a state guarded by
 * a mutex, which the loop polls.
 */
#include "app/game_folder_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "minwin/config_store.h"
#include "minwin/font_face.h"
#include "minwin/module_cache.h"
#include "os/file_path.h"

namespace qor::app {

namespace {

// Only printed as an example in the hint; the check does not look there by itself.
constexpr const char* kSuggestedFolder = "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Kelvorath Qorvessan";
constexpr const char* kReleaseYear = "1998";

// The name as the platform's file system finds it: backslashes as slashes, letter case ignored.
std::string OnDisk(const std::string& folder, const std::string& name) {
  return os::ResolveDataPath(minwin::JoinPath(folder, name));
}

void ReportToStderr(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s\n\n%s\n", title.c_str(), text.c_str());
}

struct SetupCase {
  std::string title;
  std::string text;
  uint32_t kind = kInformationBox;
  std::string button;
};

// The causes are tested from the outside in: no config file, no install_dir, a folder that does
// not exist, an incomplete folder. The order decides the wording: with neither a config file nor
// an install_dir the player gets the first-time text, not the unset one. `missing` is read only in
// the last case, so it may be empty for the others.
SetupCase ChooseCase(bool config_exists, const std::string& install, const std::vector<std::string>& missing,
                     const std::string& hint) {
  SetupCase chosen;
  chosen.button = "Choose Game Folder...";
  if (!config_exists) {
    chosen.title = "Kelvorath: Qorvessan \u2014 First-Time Setup";
    chosen.text = std::string("Kelvorath: Qorvessan requires your own copy of the original ") + kReleaseYear +
                  " game files (Steam, GOG, or CD).\n\nClick \"Choose Game Folder...\" to select the folder "
                  "containing RORUZU.EXE, GData, EData, MDATA, and the game .DLL files. Your selection will be "
                  "saved automatically.\n\n" +
                  hint;
  } else if (install.empty()) {
    chosen.title = "Kelvorath: Qorvessan \u2014 Game Folder Not Set";
    chosen.text = "The configuration file does not set install_dir yet.\n\nClick \"Choose Game Folder...\" to "
                  "select the folder containing RORUZU.EXE, GData, EData, MDATA, and the game .DLL files.\n\n" +
                  hint;
  } else if (!IsDirectoryPath(install)) {
    chosen.title = "Kelvorath: Qorvessan \u2014 Game Folder Not Found";
    chosen.text = "The configured game folder does not exist:\n    " + install +
                  "\n\nClick \"Choose Game Folder...\" to select your Kelvorath: Qorvessan folder.\n\n" + hint;
    chosen.kind = kWarningBox;
  } else {
    chosen.title = "Kelvorath: Qorvessan \u2014 Incomplete Game Folder";
    chosen.text = "The game folder:\n    " + install + "\nis missing required files:\n\n";
    for (const std::string& item : missing) chosen.text += "    " + item + "\n";
    chosen.text +=
        "\nSelect the folder of a complete Kelvorath: Qorvessan installation (Steam, GOG, or CD).\nOriginal file "
        "names are required (upper or lower case does not matter).\n\n" +
        hint;
    chosen.kind = kWarningBox;
    chosen.button = "Choose Another Folder...";
  }
  return chosen;
}

// One file stands for the whole MDATA folder: the others in it are not looked at.
bool HasMdata(const std::string& folder) { return IsRegularFilePath(OnDisk(folder, "MDATA\\MDATA.000")); }

}  // namespace

std::string SetupHintText(const std::string& config_path) {
  return "Configuration file:\n    " + config_path + "\n\nTo set it manually, put this line in that file:\n    install_dir=" +
         kSuggestedFolder +
         "\n\nOptional keys: data_dir (where MDATA lives, if not inside install_dir), font_path (an arial.ttf), "
         "window_scale (1-8; default: largest that fits), fullscreen (0 or 1; Alt+Enter toggles while playing).\n"
         "The QORVESSAN_CONFIG environment variable selects a different config file.";
}

// An empty path is false without a call to stat. The path is resolved here, so callers may pass a
// raw one. stat follows symbolic links, so a link to a folder counts as a folder.
bool IsDirectoryPath(const std::string& path) {
  struct stat info{};
  return !path.empty() && stat(os::ResolveDataPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whatever exists and is not a directory counts; a missing path or a failed stat is false.
bool IsRegularFilePath(const std::string& path) {
  struct stat info{};
  return !path.empty() && stat(os::ResolveDataPath(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Only the MDATA test uses `data_folder`, since that data may live outside the installation. The
// entries are wording for the player, printed one to a line by ChooseCase, and not paths to open.
std::vector<std::string> ListMissingGameFiles(const std::string& install_folder, const std::string& data_folder) {
  std::vector<std::string> missing;
  if (!IsRegularFilePath(OnDisk(install_folder, "RORUZU.EXE"))) {
    missing.emplace_back("RORUZU.EXE (game resources and startup text are read from it)");
  }
  for (const char* library : kGameFolderLibraries) {
    if (!IsRegularFilePath(OnDisk(install_folder, library))) missing.emplace_back(library);
  }
  if (!IsDirectoryPath(OnDisk(install_folder, "GData"))) missing.emplace_back("GData/ (folder)");
  if (!IsDirectoryPath(OnDisk(install_folder, "EData"))) missing.emplace_back("EData/ (folder)");
  if (!HasMdata(data_folder)) missing.push_back("MDATA/MDATA.000 (looked in " + data_folder + ")");
  return missing;
}

// A plain file named SaveGame gives false: mkdir fails with EEXIST and the folder test after it
// fails too. errno is compared before that test, whose stat could overwrite it.
bool EnsureSaveGameFolder(const std::string& install_folder) {
  const std::string path = OnDisk(install_folder, "SaveGame");
  if (IsDirectoryPath(path)) return true;
  if (mkdir(path.c_str(), 0777) == 0) return true;
  // Two instances started on one installation both find the folder missing; the later mkdir then fails
  // with EEXIST, and the folder is there all the same.
  return errno == EEXIST && IsDirectoryPath(path);
}

// Once `boxes` exists, the loop is left by break and not by return, so that EndMessageBoxes runs
// on each way out. `answer` turns true at one place only; declining, cancelling or a failed picker
// leaves it false.
bool GameFolderCheck(HostDialogs& dialogs) {
  minwin::ConfigStore* store = minwin::GetConfigStore();
  if (store == nullptr) return false;
  const std::string config_path = minwin::ResolveConfigPath();
  bool config_exists = IsRegularFilePath(config_path);
  const std::string hint = SetupHintText(config_path);
  MessageBoxState boxes;
  bool answer = false;
  while (true) {
    const std::string install = store->GetInstallDir();
    // An install_dir in the store counts only when a config file exists; otherwise the first-time
    // box comes up.
    const bool folder_given = config_exists && !install.empty() && IsDirectoryPath(install);
    // The list is also empty when no folder is given, so the test below needs `folder_given` as
    // well.
    const std::vector<std::string> missing =
        folder_given ? ListMissingGameFiles(install, store->GetDataDir()) : std::vector<std::string>{};
    if (folder_given && missing.empty()) {
      if (!EnsureSaveGameFolder(install)) {
        const std::string title = "Kelvorath: Qorvessan \u2014 Cannot Write Saves";
        const std::string text = "The SaveGame folder does not exist in:\n    " + install +
                                 "\nand could not be created. Check the folder's permissions.";
        ReportToStderr(title, text);
        if (dialogs.CanShowMessageBoxes(boxes)) dialogs.ShowSimpleBox(kErrorBox, title, text);
        answer = false;
        break;
      }
      // A missing font is no reason to stop: it is reported and the game starts.
      if (minwin::mwgdi::LocateFontFiles().regular.empty()) {
        std::fprintf(stderr, "warning: no Arial or Liberation Sans font found; set font_path in %s\n",
                     config_path.c_str());
      }
      answer = true;
      break;
    }
    const SetupCase shown = ChooseCase(config_exists, install, missing, hint);
    ReportToStderr(shown.title, shown.text);
    if (!dialogs.CanShowMessageBoxes(boxes)) break;
    if (dialogs.ShowChoiceBox(shown.kind, shown.title, shown.text, shown.button) != 1) break;

    FolderPickerState picker;
    std::string location;
    // The picker opens in the present folder if it exists, with a separator added where none ends
    // it: "D:\Game" becomes "D:\Game\". back() needs a non-empty string, which IsDirectoryPath has
    // ensured.
    if (IsDirectoryPath(install)) {
      location = install;
      if (location.back() != '/' && location.back() != '\\') location += '\\';
    }
    dialogs.ShowFolderPicker(picker, "Select Kelvorath: Qorvessan Game Folder", "Select Folder", location);
    bool error = false;
    std::string folder;
    std::string error_text;
    while (true) {
      {
        // The lock ends with this inner block, before WaitStep. Held across the wait, it would
        // keep out whoever has to take the mutex to set `done`.
        std::lock_guard<std::mutex> lock(picker.mutex);
        if (picker.done) {
          error = picker.error;
          folder = picker.chosen_folder;
          error_text = picker.error_text;
          break;
        }
      }
      dialogs.WaitStep();
    }
    if (error) {
      const std::string title = "Kelvorath: Qorvessan \u2014 Configure Manually";
      const std::string text = "Could not open the system folder picker (" + error_text +
                               ").\n\nPlease set the game folder manually.\n\n" + hint;
      ReportToStderr(title, text);
      if (dialogs.CanShowMessageBoxes(boxes)) dialogs.ShowSimpleBox(kErrorBox, title, text);
      break;
    }
    // No error and no folder means that nothing was chosen, which ends the check.
    if (folder.empty()) break;

    // Stored even if the folder turns out incomplete: the next pass reads it back and names what
    // is missing.
    store->Set("install_dir", folder);
    const std::string data_dir = store->Get("data_dir", "");
    // A configured data_dir without MDATA would keep the new folder on the incomplete list, so it
    // is dropped, but only if the new folder has MDATA itself.
    if (!data_dir.empty() && !HasMdata(data_dir) && HasMdata(folder)) store->Remove("data_dir");
    // The file is written only for a complete folder with a SaveGame folder, so a bad choice stays
    // in memory. A failed write is just a warning, because the store already holds the folder for
    // this run.
    if (ListMissingGameFiles(folder, store->GetDataDir()).empty() && EnsureSaveGameFolder(folder) &&
        !store->SaveToFile(config_path)) {
      const std::string text = "The game folder is valid and the game will start now, but config.ini could not be "
                               "saved to:\n    " +
                               config_path + "\n\nTo remember this folder, add:\n    install_dir=" + folder;
      std::fprintf(stderr, "warning: %s\n", text.c_str());
      if (dialogs.CanShowMessageBoxes(boxes)) {
        dialogs.ShowSimpleBox(kWarningBox, "Kelvorath: Qorvessan \u2014 Could Not Save Config", text);
      }
    }
    // Set even if nothing was written, so that the next pass judges the folder instead of showing
    // the first-time box again.
    config_exists = true;
  }
  dialogs.EndMessageBoxes(boxes);
  return answer;
}

bool GameFolderCheck() { return GameFolderCheck(SdlHostDialogs()); }

}  // namespace qor::app
