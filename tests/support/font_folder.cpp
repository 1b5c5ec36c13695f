#include "support/font_folder.h"

#include <fstream>

namespace qor::test {

std::vector<unsigned char> LiberationFont(const std::string& name) {
  std::ifstream in(std::string(kLiberationFolder) + "/" + name, std::ios::binary | std::ios::ate);
  if (!in) return {};
  // One read of the whole file: byte by byte through a stream iterator, the sanitized build spends
  // a tenth of a second a face, and most text tests copy two faces in.
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return {};
  return bytes;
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
