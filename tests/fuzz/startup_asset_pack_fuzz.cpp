// Fuzz target: the start-up value pack, read as the program's entry reads it, and what a store makes of it.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/fuzz_targets.h"
#include "ui/toolkit/startup_asset_store.h"

namespace {

std::string Pack(const qor::ui::StartupAssetStore::Values& values) {
  std::string bytes = "QSASSET1";
  auto put = [&bytes](uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(static_cast<uint32_t>(values.size()), 4);
  for (const auto& [name, value] : values) {
    put(static_cast<uint32_t>(name.size()), 2);
    put(static_cast<uint32_t>(value.size()), 4);
    bytes += name;
    bytes += value;
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qor::ui::StartupAssetStore;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  StartupAssetStore::Values values;
  try {
    values = qor::ui::ParseStartupAssetPack(in);
  } catch (const std::runtime_error&) {
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  if (values.size() > qor::ui::kMaxStartupAssets) __builtin_trap();
  for (const auto& [name, value] : values) {
    if (name.empty() || name.size() > qor::ui::kMaxStartupAssetNameBytes) __builtin_trap();
    if (value.size() > qor::ui::kMaxStartupAssetValueBytes) __builtin_trap();
  }
  // What was read writes back as the same pack, and a store takes it whole or not at all.
  std::istringstream again(Pack(values));
  if (qor::ui::ParseStartupAssetPack(again) != values) __builtin_trap();
  StartupAssetStore store;
  try {
    store.Adopt(values);
  } catch (const std::runtime_error&) {
    if (store.Target(qor::ui::StartupAssetId::kCoolDragListClassName0) != nullptr) __builtin_trap();
    return 0;
  }
  for (size_t i = 0; i < qor::ui::kStartupAssetCount; ++i) {
    if (store.Target(static_cast<qor::ui::StartupAssetId>(i)) == nullptr) __builtin_trap();
  }
  return 0;
}
