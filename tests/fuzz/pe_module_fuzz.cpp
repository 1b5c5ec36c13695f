// Fuzz target: a whole PE file as the module reader sees it: headers, sections, the resource directory
// walked for every type and name it lists, string tables, accelerator tables and raw views at RVAs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "minwin/module.h"
#include "support/fuzz_targets.h"

namespace {

using qor::minwin::Module;
using qor::minwin::ResourceData;
using qor::minwin::ResourceKey;

// Every answer points into the file.
void CheckInside(const Module& module, const uint8_t* data, uint64_t size) {
  const uint8_t* base = module.base();
  if (data < base || static_cast<uint64_t>(data - base) + size > module.file_size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto module = Module::OpenBytes(data, size, "fuzz.dll");
  if (module == nullptr) return 0;
  qor::test::NoteFuzzInputAccepted();
  if (module->resource_offset() != 0 && uint64_t{module->resource_offset()} + 16 > size) __builtin_trap();

  // The types the game asks for by number, and one by name.
  std::vector<ResourceKey> types;
  for (uint16_t id = 1; id <= 24; ++id) types.push_back(ResourceKey::Id(id));
  types.push_back(ResourceKey::Name("WAVE"));
  for (const ResourceKey& type : types) {
    int tried = 0;
    for (const ResourceKey& name : module->ListResourceNames(type)) {
      if (++tried > 64) break;  // a hostile table may list thousands
      for (uint16_t language : {0, 1033}) {
        ResourceData found;
        if (module->FindResourceData(type, name, &found, language)) CheckInside(*module, found.data, found.size);
      }
    }
  }
  std::string text;
  for (uint32_t id = 0; id < 48; ++id) {
    if (module->LoadStringText(id, &text) && text.size() > 0xFFFF) __builtin_trap();
  }
  std::vector<qor::minwin::ACCEL> accelerators;
  for (uint16_t id = 1; id <= 4; ++id) module->LoadAcceleratorEntries(ResourceKey::Id(id), &accelerators);
  for (const qor::minwin::SectionSpan& section : module->sections()) {
    const uint8_t* view = nullptr;
    uint32_t length = 0;
    for (uint32_t delta : {0u, 1u, 0x100u}) {
      if (module->ViewAtRva(section.virtual_address + delta, 0x1000, &view, &length)) CheckInside(*module, view, length);
    }
    (void)module->RvaToFileOffset(section.virtual_address, section.raw_size);
  }
  return 0;
}
