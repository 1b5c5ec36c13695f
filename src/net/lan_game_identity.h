// What two computers compare before they play one campaign: the build identifier, the fingerprint of the
// game-data folders, and the random identifiers of a hosting and of a campaign.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace qor::net {

// The commit the program was built from, as 12 lowercase hex digits ("000000000000" outside a checkout).
const std::string& LanBuildId();

// 32 lowercase hex digits from four draws of the device.
std::string MakeSessionId(std::random_device& device);

// The folder of the name ("GData", "EData") in the install folder when it exists there, else in the data
// folder when that holds it, else the install folder's anyway.
std::string ResolveGameDataFolder(const std::string& install_dir, const std::string& data_dir, const char* name);

// FNV-1a 64 over the files directly inside the two resolved folders, in the order of their lower-cased
// names: name length, name, size, content. Throws std::runtime_error "Cannot list game data: <folder>"
// or "Cannot read game data: <file>". The last answer is kept for the same two folders, since hashing
// reads every data file.
class GameDataFingerprint {
 public:
  uint64_t Compute(const std::string& install_dir, const std::string& data_dir);

 private:
  bool cached_ = false;
  std::string gdata_;
  std::string edata_;
  uint64_t value_ = 0;
};

}  // namespace qor::net
