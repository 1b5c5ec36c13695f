/*
 * Gathers an installation in memory as a map from relative paths to shared bytes, then writes that
 * map to disk. BuildInstallation draws the start-up values and the campaign once and hands the
 * same ones to each builder, so the executable, libraries, texts and tables agree with each other.
 * A resource library is held twice, as the image to be written and as an object to be read back.
 * Steps that can fail answer false and stop the work, with the reason in `failure` unless that is
 * null.
 */
#include "install/installation.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "install/campaign_data.h"
#include "install/config_file.h"
#include "install/data_tables.h"
#include "install/executable_image.h"
#include "install/record_art.h"
#include "install/sound_and_movies.h"
#include "install/startup_values.h"

namespace qor::install {

namespace {

// The executable's file name, as the folder check asks for it.
constexpr const char* kExecutableName = "RORUZU.EXE";

bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

bool MakeFolder(const std::filesystem::path& folder, std::string* failure) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The outcome is judged by whether the folder is there now, so one that already existed counts
  // as success.
  if (std::filesystem::is_directory(folder)) return true;
  if (failure != nullptr) *failure = "cannot make the folder " + folder.string();
  return false;
}

}  // namespace

void Installation::AddFile(const std::string& path, std::vector<uint8_t> bytes) {
  AddFile(path, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
}

void Installation::AddFile(const std::string& path, Bytes bytes) {
  files_[path] = std::move(bytes);
  // A library kept under this path no longer matches the new bytes, so Library must stop answering
  // it.
  libraries_.erase(path);
}

void Installation::AddLibrary(const std::vector<std::string>& names, const ResourceLibrary& library) {
  // Copies the library, so later changes to the caller's object reach neither the image nor the
  // readers; all the names share one copy and one image.
  const auto kept = std::make_shared<const ResourceLibrary>(library);
  const auto image = std::make_shared<const std::vector<uint8_t>>(library.Image());
  for (const std::string& name : names) {
    files_[name] = image;
    libraries_[name] = kept;
  }
}

void Installation::AddFolder(const std::string& path) { folders_.push_back(path); }

// The pointer is borrowed: it lasts while the installation still holds that library under some
// name.
const ResourceLibrary* Installation::Library(const std::string& name) const {
  const auto found = libraries_.find(name);
  return found != libraries_.end() ? found->second.get() : nullptr;
}

bool BuildInstallation(const InstallationOptions& options, Installation* installation, std::string* failure) {
  // Checked before anything is added, so a refused count leaves the installation as it was.
  if (options.systems < 2 || options.systems > 200) {
    if (failure != nullptr) *failure = "the galaxy takes 2 to 200 systems";
    return false;
  }
  // The folders the folder check asks for, and the saved games' folder the executable names.
  for (const char* folder : {"GData", "EData", "SAVE"}) installation->AddFolder(folder);
  const StartupValues values = InstallationStartupValues();
  installation->AddFile(kExecutableName, InstallationExecutable(values));
  const CampaignData campaign = AiCampaignData(options.systems);
  AddResourceLibraries(*installation, options.art, values, campaign.galaxy);
  AddSoundAndMovies(*installation);
  AddBattleSoundLibraries(*installation);
  AddNameTexts(*installation, values.at("baseword-dll-name"), campaign);
  // A failure here leaves the pieces added above in place, so the caller should discard the
  // installation.
  if (!AddDataTables(*installation, campaign, failure)) return false;
  // The records' names the campaign's texts leave out, and the records' pictures.
  AddRecordArt(*installation, options.art, values, SyntheticCampaignFiles(campaign));
  return true;
}

bool WriteInstallation(const std::string& folder, const Installation& installation, std::string* failure) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The config names this folder, so the path is made absolute and does not hang on the current
  // directory.
  const fs::path root = fs::absolute(folder, error);
  if (!MakeFolder(root, failure)) return false;
  for (const std::string& sub : installation.folders()) {
    if (!MakeFolder(root / sub, failure)) return false;
  }
  for (const auto& [name, bytes] : installation.files()) {
    const fs::path path = root / name;
    // A file's path may name folders that AddFolder was never given, so its parent is made first;
    // for a plain name that is the root itself.
    if (!MakeFolder(path.parent_path(), failure)) return false;
    if (!WriteBytes(path, *bytes)) {
      if (failure != nullptr) *failure = "cannot write " + path.string();
      return false;
    }
  }
  // Written last, so a failure among the game files returns before the config is touched.
  const std::string config = ConfigText(root.string());
  if (!WriteBytes(root / kConfigFileName, std::vector<uint8_t>(config.begin(), config.end()))) {
    if (failure != nullptr) *failure = std::string("cannot write ") + kConfigFileName;
    return false;
  }
  return true;
}

bool WriteInstallation(const std::string& folder, const InstallationOptions& options, std::string* failure) {
  Installation installation;
  // The && keeps the order: when the build fails, nothing is written and the folder is not even
  // made.
  return BuildInstallation(options, &installation, failure) && WriteInstallation(folder, installation, failure);
}

}  // namespace qor::install
