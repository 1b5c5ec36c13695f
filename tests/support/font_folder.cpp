#include "support/font_folder.h"

#include "support/file_bytes.h"

namespace qor::test {

std::vector<unsigned char> LiberationFont(const std::string& name) {
  // One read of the whole file: most text tests copy two faces in.
  return ReadFileBytes(std::string(kLiberationFolder) + "/" + name);
}

bool FontFolder::AddLiberation(const std::string& regular_name, const std::string& bold_name) const {
  const std::vector<unsigned char> regular = LiberationFont("LiberationSans-Regular.ttf");
  if (regular.empty()) return false;
  Add(regular_name, regular);
  if (bold_name.empty()) return true;
  const std::vector<unsigned char> bold = LiberationFont("LiberationSans-Bold.ttf");
  if (bold.empty()) return false;
  Add(bold_name, bold);
  return true;
}

}  // namespace qor::test
