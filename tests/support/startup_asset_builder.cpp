/*
 * Puts start-up values where the shell's tests need them: in an executable image built in memory,
 * which WriteBytes can save to disk, or directly in a store that the toolkit state then points to.
 * Problems are reported as GoogleTest failures, not return values.
 */
#include "support/startup_asset_builder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "install/startup_values.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::test {

// A fatal assertion leaves only this function, so the caller carries on after a failed write
// unless it checks for the failure itself.
void WriteBytes(const std::string& path, const install::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

install::Bytes ClassicExecutableImage(const install::StartupValues& values, bool pe32_plus,
                                      const std::string& null_pointer_row) {
  // Every text fits its row: one the placing would cut is a fault of the test's values.
  for (const ui::StartupAssetRow& row : ui::StartupAssetTable()) {
    // The test is strict: with a byte_limit of 16, a text of 15 bytes passes and one of 16 fails.
    const auto found = values.find(row.name);
    if (row.kind == 0 && found != values.end()) {
      EXPECT_LT(found->second.size(), row.byte_limit) << row.name;
    }
  }
  install::PeImageBuilder builder;
  builder.SetPe32Plus(pe32_plus).SetNoResources();
  install::AddStartupTexts(builder, values, null_pointer_row);
  return builder.Build();
}

void InstallStartupValues(ui::StartupAssetStore& store, const install::StartupValues& values) {
  ui::StartupAssetStore::Values adopted(values.begin(), values.end());
  store.Adopt(std::move(adopted));
  ui::Toolkit().startup_assets = &store;
}

}  // namespace qor::test
