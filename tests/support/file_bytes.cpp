/*
 * Sizes one buffer from the end position of the freshly opened file and fills it in a single read,
 * through a template shared by the byte and text forms.
 */
#include "support/file_bytes.h"

#include <fstream>

namespace qor::test {

namespace {

template <typename Bytes>
Bytes ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure, which the cast below would turn into a huge size.
  if (size <= 0) return {};
  Bytes bytes(static_cast<std::size_t>(size), 0);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return {};
  return bytes;
}

}  // namespace

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) { return ReadWhole<std::vector<uint8_t>>(path); }

std::string ReadFileText(const std::filesystem::path& path) { return ReadWhole<std::string>(path); }

}  // namespace qor::test
