// The seeds of the fuzz targets of the galaxy screen's saved window state: states the screen and its
// windows save with windows open, each one the screen takes back whole, and a few of them damaged into
// states it refuses, kept as the targets' corpora.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/base/save_stream.h"
#include "support/file_bytes.h"
#include "support/fuzz_galaxy_screen.h"
#include "support/test_folders.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_window_maker.h"

namespace qor::test {
namespace {

// With QOR_WRITE_WINDOW_STATE_SEEDS set the seeds are written into the corpora first.
TEST(WindowStateFuzzSeeds, EverySeedIsAStateTheScreenTakesWholeAndTheCorporaKeepThemAsSavedNow) {
  FuzzGalaxyScreen galaxy;
  const std::vector<FuzzSeed> seeds = WindowStateFuzzSeeds(galaxy);
  ASSERT_EQ(seeds.size(), 13u);
  const std::filesystem::path corpora = SourceFolder("fuzz/corpus");
  for (const FuzzSeed& seed : seeds) {
    SCOPED_TRACE(seed.target + "/" + seed.name);
    if (std::getenv("QOR_WRITE_WINDOW_STATE_SEEDS") != nullptr) {
      std::ofstream(corpora / seed.target / seed.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.bytes.data()), std::streamsize(seed.bytes.size()));
    }
    EXPECT_EQ(ReadFileBytes(corpora / seed.target / seed.name), seed.bytes) << "the kept seed is as saved now";
    const bool taken = seed.name.rfind("refused_", 0) != 0;
    if (seed.target == "galaxy_screen_state") {
      io::MemoryReader checked(seed.bytes);
      EXPECT_EQ(map::GalaxyWindow::CheckScreenState(checked, 1), taken);
      galaxy.Reopen();
      io::MemoryReader loaded(seed.bytes);
      EXPECT_EQ(galaxy.screen().LoadScreenState(loaded), taken);
      if (!taken) continue;
      EXPECT_TRUE(checked.Stream().tellg() == int32_t(seed.bytes.size()));
      EXPECT_EQ(galaxy.SavedScreen().size(), seed.bytes.size()) << "the same windows again";
    } else {
      ASSERT_FALSE(seed.bytes.empty());
      io::MemoryReader reader(seed.bytes);
      uint8_t index = 0;
      ReadByte(reader, index);
      ASSERT_LT(index, std::size(kFuzzSavedWindowKinds));
      EXPECT_EQ(map::ReadSavedWindowState(reader, kFuzzSavedWindowKinds[index], 1), taken);
      EXPECT_TRUE(reader.Stream().tellg() == int32_t(seed.bytes.size())) << "read whole";
    }
  }
  galaxy.Reopen();
}

}  // namespace
}  // namespace qor::test
