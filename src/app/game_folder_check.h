// The start-up check of the game folder: config.ini must name a complete copy of the classic release in
// install_dir and saved games must be writable there; otherwise a box explains the problem and offers the
// folder picker, whose choice is written to config.ini and checked again.
#pragma once

#include <string>
#include <vector>

#include "app/host_dialogs.h"

namespace qor::app {

// The resource libraries a complete copy of the classic release holds in its folder.
inline constexpr const char* kGameFolderLibraries[] = {
    "LEAGTALK.DLL", "LEAGPICT.DLL", "DRAWFAULT.DLL", "BASEPICT.DLL", "DOMTALK.DLL", "DOMPICT.DLL",  "LOREPICT.DLL",
    "LOREWORD.DLL", "UNITPICT.DLL", "QORDLOG.DLL",   "ORBVIEW.DLL",  "BASEWORD.DLL", "ORBWORD.DLL", "FRAYWORD.DLL"};

// The hint that ends every setup message.
std::string SetupHintText(const std::string& config_path);
// The missing items of the folder, in the table's order; empty when complete.
std::vector<std::string> ListMissingGameFiles(const std::string& install_folder, const std::string& data_folder);
// True when "SaveGame" inside the folder is a folder or was just made.
bool EnsureSaveGameFolder(const std::string& install_folder);
bool IsDirectoryPath(const std::string& path);
bool IsRegularFilePath(const std::string& path);

// True when the game may start. Every message goes to standard error first; boxes only where they can
// be shown. Reads and changes the installed configuration store.
bool GameFolderCheck(HostDialogs& dialogs);
bool GameFolderCheck();

}  // namespace qor::app
