// Font files for the battle text atlas and the replay of text: Debian's Liberation Sans where it lies
// (kerning, a real bold face) and the tiny TrueType face written to a temporary folder (exact metrics).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "minwin/font_face.h"
#include "support/font_folder.h"
#include "support/temp_dir.h"
#include "support/true_type_builder.h"

namespace qor::test {

using FontLocator = std::function<minwin::mwgdi::FontFiles()>;

// Liberation Sans Regular, with its Bold beside it when `bold`.
inline FontLocator LiberationSansFiles(bool bold) {
  const std::string folder = kLiberationFolder;
  return [folder, bold] {
    return minwin::mwgdi::FontFiles{folder + "/LiberationSans-Regular.ttf",
                                    bold ? folder + "/LiberationSans-Bold.ttf" : std::string(), "Liberation Sans"};
  };
}

inline FontLocator NoFontFiles() {
  return [] { return minwin::mwgdi::FontFiles{}; };
}

// A font file in a folder of its own for as long as it lives.
class FontFile {
 public:
  explicit FontFile(const std::vector<uint8_t>& bytes)
      : path_(folder_.Write("face.ttf", std::vector<unsigned char>(bytes.begin(), bytes.end()))) {}
  const std::string& path() const { return path_; }
  // The file as the only (regular) face.
  FontLocator Locator() const {
    const std::string path = path_;
    return [path] { return minwin::mwgdi::FontFiles{path, std::string(), "test"}; };
  }

 private:
  TempDir folder_;
  std::string path_;
};

}  // namespace qor::test
