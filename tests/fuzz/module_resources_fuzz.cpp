// Fuzz target: a whole PE file as the game's resource calls meet it: every cursor and icon group it lists
// loaded at each wanted size, and its first version block copied out as GetFileVersionInfoA hands it
// over, then every path through it queried.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "minwin/cursor_image.h"
#include "minwin/module.h"
#include "minwin/version_info.h"
#include "support/fuzz_targets.h"

namespace {

using qor::minwin::CursorImage;
using qor::minwin::Module;
using qor::minwin::ResourceKey;
using qor::minwin::VersionNode;

constexpr uint16_t kCursorGroupType = 12;
constexpr uint16_t kIconGroupType = 14;
constexpr uint16_t kVersionType = 16;

void CheckImage(const CursorImage& image) {
  if (image.system_cursor_id != 0) return;
  if (image.width < 1 || image.width > 4096 || image.height < 1 || image.height > 4096) __builtin_trap();
  if (image.pixels.size() != size_t{image.width} * image.height * 4) __builtin_trap();
}

void CollectPaths(const VersionNode& node, const std::string& path, std::vector<std::string>* paths) {
  for (const VersionNode& child : node.children) {
    if (paths->size() >= 256) return;
    const std::string child_path = path + "\\" + child.key;
    paths->push_back(child_path);
    CollectPaths(child, child_path, paths);
  }
}

// The version block as the game gets it: refused when its root claims more than the resource holds,
// else copied into a buffer of exactly the resource's size, so a read past it is caught.
void QueryVersionBlock(const Module& module) {
  const std::vector<ResourceKey> names = module.ListResourceNames(ResourceKey::Id(kVersionType));
  if (names.empty()) return;
  qor::minwin::ResourceData data;
  if (!module.FindResourceData(ResourceKey::Id(kVersionType), names.front(), &data, 0)) return;
  if (!qor::minwin::VersionBlockFits(data.data, data.size)) return;
  std::vector<uint8_t> block(data.data, data.data + data.size);
  VersionNode root;
  if (!qor::minwin::ParseVersionBlock(block.data(), block.size(), &root)) return;
  qor::test::NoteFuzzInputAccepted();
  std::vector<std::string> paths = {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo"};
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto module = Module::OpenBytes(data, size, "fuzz.dll");
  if (module == nullptr) return 0;
  qor::test::NoteFuzzInputAccepted();
  for (const bool is_cursor : {false, true}) {
    int tried = 0;
    for (const ResourceKey& name : module->ListResourceNames(ResourceKey::Id(is_cursor ? kCursorGroupType
                                                                                        : kIconGroupType))) {
      if (++tried > 16) break;  // a hostile table may list thousands
      for (const uint32_t wanted : {0u, 16u, 32u}) {
        CursorImage image;
        const bool loaded = is_cursor ? module->LoadCursorImage(name, &image, wanted)
                                      : module->LoadIconImage(name, &image, wanted);
        if (loaded) CheckImage(image);
      }
    }
  }
  QueryVersionBlock(*module);
  return 0;
}
