// Fuzz target: a version block (the data of a version resource): parsed, then every node's path queried
// with VerQueryValueA, which narrows text values inside the block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "minwin/version_info.h"
#include "support/fuzz_targets.h"

namespace {

using qor::minwin::VersionNode;

void CollectPaths(const VersionNode& node, const std::string& path, std::vector<std::string>* paths) {
  for (const VersionNode& child : node.children) {
    if (paths->size() >= 256) return;
    const std::string child_path = path + "\\" + child.key;
    paths->push_back(child_path);
    CollectPaths(child, child_path, paths);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Only a block that GetFileVersionInfoA would hand out reaches VerQueryValueA: one whose root length
  // fits the resource. The copy is exactly the resource's size, so any read past it is caught.
  if (!qor::minwin::VersionBlockFits(data, size)) return 0;
  std::vector<uint8_t> block(data, data + size);
  VersionNode root;
  if (!qor::minwin::ParseVersionBlock(block.data(), size, &root)) return 0;
  qor::test::NoteFuzzInputAccepted();

  std::vector<std::string> paths = {"", "\\", "\\VarFileInfo\\Translation", "\\StringFileInfo"};
  CollectPaths(root, "", &paths);
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : paths) {
      void* value = nullptr;
      unsigned length = 0;
      if (qor::minwin::VerQueryValueA(block.data(), path.c_str(), &value, &length) == 0) continue;
      const auto* bytes = static_cast<const uint8_t*>(value);
      if (bytes < block.data() || bytes + length > block.data() + block.size()) __builtin_trap();
    }
  }
  return 0;
}
