/*
 * Puts the campaign's data into an installation, as binary files and as name texts. AddDataTables
 * builds and adds the files one by one, while AddNameTexts extends a library that must already
 * have been added.
 */
#include "install/data_tables.h"

#include <vector>

#include "install/installation.h"
#include "install/synthetic_release.h"

namespace qor::install {

bool AddDataTables(Installation& installation, const CampaignData& data, std::string* failure) {
  for (const SyntheticDataFile& file : SyntheticCampaignFiles(data)) {
    std::vector<unsigned char> bytes = SyntheticRelease::BuildBinary(file);
    // An empty result means the build failed; files added before it stay in the installation.
    if (bytes.empty()) {
      if (failure != nullptr) *failure = "the data files: cannot build " + file.DosName();
      return false;
    }
    installation.AddFile(SyntheticRelease::DiskPath("", file).generic_string(), std::move(bytes));
  }
  return true;
}

void AddNameTexts(Installation& installation, const std::string& library, const CampaignData& data) {
  const ResourceLibrary* texts = installation.Library(library);
  if (texts == nullptr) return;
  // Works on a copy, as the lookup gives only a const pointer, then adds it under the same name.
  ResourceLibrary named = *texts;
  for (const auto& [id, name] : CampaignNameTexts(data)) named.String(id, name);
  installation.AddLibrary({library}, named);
}

}  // namespace qor::install
