// The fleet panel group on the invented game of side 1: the enhanced and original layouts, the click's
// tremble against a drag, the highlight after a cancelled drag, and the layout images it writes.
#include "smoke/ui/fleet_panel_smoke.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/native_settings.h"
#include "core/base/campaign.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "minwin/screen_surface.h"
#include "smoke/ui/object_words.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"

namespace qor::smoke {
namespace {

using test::UiSmokeFixture;

// Runs the fleet panel group by itself on a newly started game of side 1 and compares the text it
// ends with. Each test builds its own fixture, then prepares one condition before the run: an
// image path in the environment, artwork without the contents frame, or fleets and ships taken off
// the lists. Since the checks run in a fixed order, a test must leave the earlier ones able to
// pass to reach the one it names. The enhancement setting outlives the run, so some tests also
// read it afterwards.
NativeUiSmoke FleetPanelOnly() {
  return NativeUiSmoke({UiSmokeGroup{kFleetPanelGroup, "fleet panel layout", RunFleetPanelSmoke}});
}

// A failed check arrives as an exception whose text is returned; a run that throws nothing gives
// an empty string.
std::string RunText(UiSmokeFixture& fixture) {
  NativeUiSmoke smoke = FleetPanelOnly();
  return test::ThrownText([&] { smoke.RunNativeUiSmoke(fixture.application()); });
}

TEST(FleetPanelSmoke, PassesOnTheSideOneGameAndLeavesTheEnhancementsOn) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  EXPECT_EQ(RunText(fixture), "");
  // The group also shows the original layout, so this fails if it does not switch the enhancements
  // back on.
  EXPECT_TRUE(app::EnhancementsEnabled());
}

std::string FileBytes(const std::string& path) {
  return test::ReadFileText(path);
}

// The PPM's header for the screen at its scale, and the size it must have with its pixels.
void ExpectScreenPpm(const std::string& path, int32_t width, int32_t scale) {
  SCOPED_TRACE(path);
  const std::string bytes = FileBytes(path);
  // For a screen 640 wide at scale 2 the header is "P6", "1280 960" and "255", each ended by a
  // newline: 16 bytes. With three bytes a pixel the whole file must then be 16 + 3 * 1280 * 960 =
  // 3686416 bytes.
  const std::string header =
      "P6\n" + std::to_string(width * scale) + " " + std::to_string(480 * scale) + "\n255\n";
  ASSERT_GE(bytes.size(), header.size());
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  EXPECT_EQ(bytes.size(), header.size() + 3u * static_cast<size_t>(width * scale) * static_cast<size_t>(480 * scale));
}

TEST(FleetPanelSmoke, TheLayoutImageVariableWritesBothPpmsAtTheScreensScaleAndAFourTimesCapture) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  const std::string image = fixture.sim().Path("fleet.ppm");
  test::ScopedEnvironment set("QOR_FLEET_LAYOUT_IMAGE", image.c_str());
  // Scale and width are read before the run, so the expected sizes are those of the screen the
  // group starts on.
  const int32_t scale = minwin::mwgdi::GetScreenScale();
  const int32_t width = minwin::mwgdi::GetScreenSurface().width;
  ASSERT_EQ(RunText(fixture), "");
  ExpectScreenPpm(image, width, scale);
  // The suffixes are added to the whole path, extension included, giving names such as
  // fleet.ppm.no-eta.ppm.
  ExpectScreenPpm(image + ".no-eta.ppm", width, scale);
  EXPECT_NE(FileBytes(image), FileBytes(image + ".no-eta.ppm")) << "the caption's second line is gone";
  const std::string capture = FileBytes(image + ".original.bmp");
  // The last field read below starts at byte 22 and is four bytes long, so 26 bytes are the least
  // that can be indexed.
  ASSERT_GE(capture.size(), 26u);
  EXPECT_EQ(capture.substr(0, 2), "BM");
  // Reads a little-endian 32-bit value. Each char goes through uint8_t first, since a negative
  // char would otherwise spread its sign over the higher bytes. The bytes 00 0A 00 00 give 2560,
  // the width expected for a 640-wide screen.
  const auto word = [&](size_t at) {
    return static_cast<int32_t>(static_cast<uint8_t>(capture[at]) | static_cast<uint8_t>(capture[at + 1]) << 8 |
                                static_cast<uint8_t>(capture[at + 2]) << 16 | static_cast<uint8_t>(capture[at + 3]) << 24);
  };
  EXPECT_EQ(word(18), 4 * width);
  // A bitmap's height is negative when its rows are stored top-down, so either sign is accepted as
  // long as the size is 1920.
  EXPECT_EQ(word(22) < 0 ? -word(22) : word(22), 4 * 480);
}

TEST(FleetPanelSmoke, ALayoutImageInAMissingFolderEndsTheRunWithTheScreenshotCheck) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  const std::string image = fixture.sim().Path("missing/fleet.ppm");
  test::ScopedEnvironment set("QOR_FLEET_LAYOUT_IMAGE", image.c_str());
  EXPECT_EQ(RunText(fixture), "Native AI menu smoke: fleet screenshot written");
  // The failed write must not have created the folder either.
  EXPECT_FALSE(std::filesystem::exists(fixture.sim().Path("missing")));
}

TEST(FleetPanelSmoke, ASelectedCellThatAddsNothingToItsPictureFailsTheHighlightCheck) {
  test::UiSmokeArt art;
  // Without the contents frame a selected cell draws the same as its plain picture, which leaves
  // the highlight check no differing pixels to find.
  art.contents_frame = false;
  UiSmokeFixture fixture(art);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  EXPECT_EQ(RunText(fixture), "Native AI menu smoke: selection has visible highlight pixels");
  EXPECT_TRUE(app::EnhancementsEnabled()) << "the failure came before the original layout's window";
}

// The side's existing fleets, as the side sees them, at every system it sees.
std::vector<GameObj*> OwnFleets(int32_t side) {
  // Fleets come in the order of the systems and then of each system's own list, and a later test
  // relies on that order when it takes the front one. Fleets of the other side at the same systems
  // are filtered out.
  std::vector<GameObj*> fleets;
  for (GameObj* system = SideFirstInTypeRange(side, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    for (GameObj* fleet : FleetIterator::Existing(system).Controlled(side)) fleets.push_back(fleet);
  }
  return fleets;
}

// The copy's Existing bit cleared straight in its state word: the windows no longer list it.
void Unlist(GameObj& copy) { PutBits(StateWord(copy), GameObjStateFlags::Existing, false); }

TEST(FleetPanelSmoke, ASideWhoseSystemsHoldNoFleetOfItsOwnFailsAtTheFirstCheck) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  {
    CampaignScope scope(fixture.application().GetCampaign());
    const std::vector<GameObj*> fleets = OwnFleets(1);
    // If the game had no fleets to begin with, the expected failure would appear without the
    // unlisting having done anything.
    ASSERT_FALSE(fleets.empty());
    // The vector is complete before the first bit is cleared, so the walk that skips unlisted
    // fleets is not affected by the change.
    for (GameObj* fleet : fleets) Unlist(*fleet);
  }
  EXPECT_EQ(RunText(fixture), "Native AI menu smoke: fleet available for layout check");
}

TEST(FleetPanelSmoke, AFleetWithoutUnitsFailsAndLeavesTheEnhancementsOn) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  {
    CampaignScope scope(fixture.application().GetCampaign());
    const std::vector<GameObj*> fleets = OwnFleets(1);
    ASSERT_FALSE(fleets.empty());
    // The first fleet is the one the panel shows first; its ships are no longer listed.
    for (GameObj* ship : CapShipIterator::Existing(fleets.front())) Unlist(*ship);
  }
  EXPECT_EQ(RunText(fixture), "Native AI menu smoke: fleet contains a unit");
  EXPECT_TRUE(app::EnhancementsEnabled());
}

}  // namespace
}  // namespace qor::smoke
