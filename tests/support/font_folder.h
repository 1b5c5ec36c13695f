// Font files for the text tests: Debian's Liberation Sans (package fonts-liberation2, which scripts/setup
// installs) copied into a temporary folder under the names a test needs, which MW_FONT_DIR points at.
#pragma once

#include <string>
#include <vector>

#include "support/queue_fixture.h"
#include "support/temp_dir.h"

namespace qor::test {

inline constexpr const char* kLiberationFolder = "/usr/share/fonts/truetype/liberation2";

// The bytes of a file of the Liberation folder, e.g. "LiberationSans-Regular.ttf"; empty when missing.
std::vector<unsigned char> LiberationFont(const std::string& name);

// A temporary font folder that MW_FONT_DIR names while it lives (the platform reads it at a GDI's first
// face).
class FontFolder {
 public:
  FontFolder() : font_dir_("MW_FONT_DIR", folder_.path().c_str()) {}

  const TempDir& folder() const { return folder_; }
  // Writes the bytes under the name (which may hold subfolders) and answers the path.
  std::string Add(const std::string& name, const std::vector<unsigned char>& bytes) const {
    return folder_.Write(name, bytes);
  }
  // Copies Liberation Sans Regular (and Bold) in as the name of each; false when a file is missing.
  bool AddLiberation(const std::string& regular_name, const std::string& bold_name = "") const;

 private:
  TempDir folder_;
  ScopedEnvironment font_dir_;
};

}  // namespace qor::test
