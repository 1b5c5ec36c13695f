// The invented installation of the classic release, the world the program is played and tested on: its files
// (the executable, the resource libraries, the data tables, the music and movie archive, the HD companions)
// built in memory, and written into a folder with a config.ini that points at it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/resource_libraries.h"
#include "install/resource_library.h"

namespace qor::install {

// What an installation holds. The default is the whole installation; a test asks for less (or for a piece
// changed) to show what the program does without it.
struct InstallationOptions {
  // The systems of the generated galaxy at galaxy size 3 (2 to 200); sizes 1 and 2 take about a half and
  // three quarters of them (InstallationGalaxy).
  int32_t systems = 60;
  // What the resource libraries hold (resource_libraries.h).
  LibraryArt art;
  bool operator==(const InstallationOptions&) const = default;
};

class Installation {
 public:
  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  // The file at the path relative to the installation's folder ('/' between folders), in place of one
  // there.
  void AddFile(const std::string& path, std::vector<uint8_t> bytes);
  void AddFile(const std::string& path, Bytes bytes);
  // The library's image under each of the names (the program opens some libraries by a name of its own), the
  // library kept for its readers.
  void AddLibrary(const std::vector<std::string>& names, const ResourceLibrary& library);
  // A folder the installation holds even when empty.
  void AddFolder(const std::string& path);

  const std::map<std::string, Bytes>& files() const { return files_; }
  const std::vector<std::string>& folders() const { return folders_; }
  // The library written under the name; null when none was.
  const ResourceLibrary* Library(const std::string& name) const;

 private:
  std::map<std::string, Bytes> files_;
  std::vector<std::string> folders_;
  std::map<std::string, std::shared_ptr<const ResourceLibrary>> libraries_;
};

// The installation's files, every kind of content in its own builder: the executable, the resource
// libraries, the data tables, the sound and movies. config.ini, which names the folder it lies in, is
// written with them. False (and why) when a piece could not be built.
bool BuildInstallation(const InstallationOptions& options, Installation* installation, std::string* failure);

// Writes the installation into `folder` (made when missing, its game files replaced) and a config.ini that
// names it. False (and why) when something could not be written.
bool WriteInstallation(const std::string& folder, const Installation& installation, std::string* failure);
bool WriteInstallation(const std::string& folder, const InstallationOptions& options, std::string* failure);

}  // namespace qor::install
