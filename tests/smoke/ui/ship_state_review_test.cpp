// Group 6 on the invented game of side 1: without ship pictures in its unit library, and with a unit library
// of invented ship pictures whose HD companions the test writes. The folder switches the group on, and the
// ships' state bits are as before whatever the group met.
#include "smoke/ui/ship_state_review.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "install/hd_artwork_file.h"
#include "minwin/little_endian.h"
#include "minwin/palette.h"
#include "support/art_library.h"
#include "support/file_bytes.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/review_output.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::smoke {
namespace {

using test::ThrownText;

// A 2 x 1 picture keyed at index 0, opaque (50) on the left, with the HD pixels at scale 2.
std::unique_ptr<ui::DibBitmap> StatePicture(std::vector<uint8_t> hd) {
  auto picture = test::GreyBitmap(2, 1, {50, 0});
  picture->SetKeyIndex(0);
  EXPECT_TRUE(picture->SetHighResPixels(2, std::move(hd), 0));
  return picture;
}

TEST(ShipStatePictures, AnOverlayMayOnlyAddDetailWhereTheShipIsTransparent) {
  test::GameWindowFixture fixture;
  const auto plain = StatePicture({50, 50, 0, 0, 50, 50, 0, 0});
  const auto en_route = StatePicture({50, 50, 0, 7, 50, 50, 0, 0});
  struct Case {
    const char* name;
    std::vector<uint8_t> damaged;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"overlay beside the ship", {50, 50, 9, 0, 50, 50, 9, 0}, ""},
      {"overlay over an opaque pixel", {50, 9, 9, 0, 50, 50, 9, 0},
       "Native AI menu smoke: ship state overlay leaves every opaque HD ship pixel unchanged"},
      {"overlay adds nothing", {50, 50, 0, 0, 50, 50, 0, 0},
       "Native AI menu smoke: ship damage and en-route states add overlay detail"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path folder = std::filesystem::path(fixture.toolkit().folder()) / c.name;
    const auto damaged = StatePicture(c.damaged);
    const ui::DibBitmap* const pictures[3] = {plain.get(), damaged.get(), en_route.get()};
    EXPECT_EQ(ThrownText([&] { ReviewShipStatePictures(folder, pictures, 0x2A5, 0); }), c.error) << c.name;
    // Three 4 x 2 HD pictures side by side: 12 x 2 pixels of three bytes, rows of 36 bytes.
    EXPECT_EQ(std::filesystem::exists(folder), c.error.empty()) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(test::FileNamesIn(folder), std::set<std::string>{"ship-2a5-small.bmp"});
      EXPECT_EQ(std::filesystem::file_size(folder / "ship-2a5-small.bmp"), 54u + 36u * 2u);
    }
  }
}

// The 24-bit BMP's top row as 0x00RRGGBB words.
std::vector<uint32_t> TopRow(const std::filesystem::path& path, int32_t* width, int32_t* height) {
  const std::vector<uint8_t> bytes = test::ReadFileBytes(path);
  if (bytes.size() < 54) return {};
  *width = static_cast<int32_t>(minwin::ReadLe32(bytes.data() + 18));
  *height = static_cast<int32_t>(minwin::ReadLe32(bytes.data() + 22));
  const size_t stride = (static_cast<size_t>(*width) * 3 + 3) / 4 * 4;
  const uint8_t* top = bytes.data() + 54 + static_cast<size_t>(*height - 1) * stride;
  std::vector<uint32_t> row;
  for (int32_t x = 0; x < *width; ++x) {
    row.push_back(static_cast<uint32_t>(top[3 * x + 2] << 16 | top[3 * x + 1] << 8 | top[3 * x]));
  }
  return row;
}

TEST(ShipStatePictures, EachSizeIsWrittenUnderItsClassAsThePlainDamagedAndEnRoutePicturesSideBySide) {
  test::GameWindowFixture fixture;
  const auto plain = StatePicture({50, 50, 0, 0, 50, 50, 0, 0});
  const auto damaged = StatePicture({50, 50, 9, 0, 50, 50, 9, 0});
  const auto en_route = StatePicture({50, 50, 0, 7, 50, 50, 0, 0});
  const ui::DibBitmap* const pictures[3] = {plain.get(), damaged.get(), en_route.get()};
  const std::filesystem::path folder = std::filesystem::path(fixture.toolkit().folder()) / "states";
  for (const int32_t size : {0, 1}) {
    EXPECT_EQ(ThrownText([&] { ReviewShipStatePictures(folder, pictures, 0x2A5, size); }), "") << size;
  }
  EXPECT_EQ(test::FileNamesIn(folder), (std::set<std::string>{"ship-2a5-large.bmp", "ship-2a5-small.bmp"}));
  uint32_t palette[256] = {};
  minwin::mwgdi::GetSystemPalette(palette, nullptr);
  const auto colour = [&palette](uint8_t index) { return palette[index] & 0xFFFFFF; };
  ASSERT_NE(colour(9), 0u);
  ASSERT_NE(colour(7), 0u);
  int32_t width = 0;
  int32_t height = 0;
  const std::vector<uint32_t> top = TopRow(folder / "ship-2a5-large.bmp", &width, &height);
  // Three HD pictures of 4 x 2; transparent pixels black.
  EXPECT_EQ(width, 12);
  EXPECT_EQ(height, 2);
  const std::vector<uint32_t> expected = {colour(50), colour(50), 0,          0,          // plain
                                          colour(50), colour(50), colour(9),  0,          // damaged
                                          colour(50), colour(50), 0,          colour(7)};  // en route
  EXPECT_EQ(top, expected);
}

class ShipStateReviewTest : public test::UiSmokeGroupTest {
 protected:
  std::string Run() { return RunGroups({UiSmokeGroup{kShipStateGroup, "ship states", RunShipStateReview}}); }
  // The picture numbers of side 1's ship and squadron classes.
  std::set<uint16_t> Classes() {
    std::set<uint16_t> classes;
    for (const auto& [n, count] : ObjectsByClass()) classes.insert(n);
    return classes;
  }
  // How many of side 1's ships and squadrons each class has.
  std::map<uint16_t, int32_t> ObjectsByClass() {
    CampaignScope scope(campaign());
    std::map<uint16_t, int32_t> counts;
    for (GameObj* ship = SideFirstInTypeRange<GameObj>(1, lookup_range::kCombatUnit, 1); ship != nullptr;
         ship = NextObjectInTypeRange<GameObj>(ship, lookup_range::kCombatUnit, 1)) {
      if (ship->GetTypeRecord() != nullptr) ++counts[static_cast<uint16_t>(ship->GetNameTextId() & 0xFFF)];
    }
    return counts;
  }
  // A 16 x 12 picture, transparent (index 0) but for the rows and columns the region keeps at `level`.
  static std::vector<uint8_t> Face(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t level) {
    std::vector<uint8_t> pixels(16 * 12, 0);
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = x0; x < x1; ++x) pixels[static_cast<size_t>(y * 16 + x)] = level;
    }
    return install::GreyDib(16, 12, pixels);
  }
  // Each class's own picture (a box in the middle), its under-way mark (the top rows) and its damaged mark
  // (the left columns) at both sizes, in a unit library that replaces the installation's; companions with
  // detail for every class but `bare`.
  void WriteUnitPictures(const std::set<uint16_t>& classes, uint16_t bare) {
    test::ArtLibrary units;
    std::map<uint16_t, std::vector<uint8_t>> with_hd;
    for (const uint16_t n : classes) {
      for (const uint16_t size : {uint16_t{0}, map::kSmallPictureOffset}) {
        const auto level = static_cast<uint8_t>(60 + (n % 40) * 4);
        const std::pair<uint16_t, std::vector<uint8_t>> faces[] = {
            {static_cast<uint16_t>(n + size), Face(4, 3, 12, 9, level)},
            {static_cast<uint16_t>(n + size + map::kUnderwayPictureOffset), Face(1, 0, 16, 2, level + 1)},
            {static_cast<uint16_t>(n + size + map::kDamagedPictureOffset), Face(0, 2, 2, 12, level + 2)}};
        for (const auto& [id, face] : faces) {
          units.Bitmap(id, face);
          if (n != bare) with_hd[id] = face;
        }
      }
    }
    ui::QorApp::UnloadResourceModule(10);
    ASSERT_NE(units.Open(fixture_.sim().install(), ui::StartupText(ui::StartupAssetId::kUnitpictDllName)), nullptr);
    ASSERT_EQ(install::WriteDetailCompanions(assets_, with_hd, 0, 0xFFFF), static_cast<int32_t>(with_hd.size()));
  }
  std::string assets_ = fixture_.sim().Path("unit art");

  std::vector<uint32_t> ShipWords() {
    CampaignScope scope(campaign());
    std::vector<uint32_t> words;
    for (GameObj* ship = SideFirstInTypeRange<GameObj>(1, lookup_range::kCombatUnit, 1); ship != nullptr;
         ship = NextObjectInTypeRange<GameObj>(ship, lookup_range::kCombatUnit, 1)) {
      words.push_back(ship->GetStateFlags());
    }
    return words;
  }
};

TEST_F(ShipStateReviewTest, WithTheFolderUnsetOrEmptyTheGroupChecksAndWritesNothing) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    test::ScopedEnvironment folder("QOR_SHIP_STATE_REVIEW_DIR", value);
    EXPECT_EQ(Run(), "");
  }
}

TEST_F(ShipStateReviewTest, WithoutShipPicturesItFailsAtTheLoadCheckAndPutsTheStateBitsBack) {
  const std::vector<uint32_t> before = ShipWords();
  ASSERT_FALSE(before.empty());
  const std::string folder = fixture_.sim().Path("ships");
  WriteUnitPictures({}, 0);  // a unit library of no pictures in place of the installation's
  test::ScopedEnvironment set("QOR_SHIP_STATE_REVIEW_DIR", folder.c_str());
  EXPECT_EQ(Run(), "Native AI menu smoke: ship state pictures load from UNITPICT");
  EXPECT_EQ(ShipWords(), before);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ShipStateReviewTest, ASideWithoutShipOrSquadronClassesFailsAndWritesNothing) {
  {
    CampaignScope scope(campaign());
    for (GameObj* ship = SideFirstInTypeRange<GameObj>(1, lookup_range::kCombatUnit, 1); ship != nullptr;
         ship = NextObjectInTypeRange<GameObj>(ship, lookup_range::kCombatUnit, 1)) {
      ship->SetTypeRecord(nullptr);
    }
  }
  ASSERT_TRUE(Classes().empty());
  const std::string folder = fixture_.sim().Path("ships");
  test::ScopedEnvironment set("QOR_SHIP_STATE_REVIEW_DIR", folder.c_str());
  EXPECT_EQ(Run(), "Native AI menu smoke: ship state review found capital ships or fighters");
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ShipStateReviewTest, EachClassWithHdPicturesGetsOneThreeStateFramePerSizeAndAClassWithoutNone) {
  const std::set<uint16_t> classes = Classes();
  ASSERT_GE(classes.size(), 2u);
  const uint16_t bare = *classes.rbegin();
  // A class of two ships or more, with HD pictures, gets one pair of files all the same.
  const std::map<uint16_t, int32_t> counts = ObjectsByClass();
  EXPECT_TRUE(std::any_of(counts.begin(), counts.end(),
                          [bare](const auto& entry) { return entry.first != bare && entry.second >= 2; }));
  WriteUnitPictures(classes, bare);
  const std::vector<uint32_t> before = ShipWords();
  const test::ScopedEnvironment assets("QOR_HD_ASSET_DIR", assets_.c_str());
  const std::string folder = fixture_.sim().Path("ships");
  test::ScopedEnvironment set("QOR_SHIP_STATE_REVIEW_DIR", folder.c_str());
  EXPECT_EQ(Run(), "");
  std::set<std::string> expected;
  for (const uint16_t n : classes) {
    if (n == bare) continue;
    char name[48];
    for (const char* size : {"small", "large"}) {
      std::snprintf(name, sizeof name, "ship-%03x-%s.bmp", n, size);
      expected.insert(name);
    }
  }
  EXPECT_EQ(test::FileNamesIn(folder), expected);
  // Three 64 x 48 HD pictures side by side: 192 x 48 pixels of three bytes, rows of 576 bytes.
  for (const std::string& name : expected) {
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder) / name), 54u + 576u * 48u) << name;
  }
  EXPECT_EQ(ShipWords(), before);
}

}  // namespace
}  // namespace qor::smoke
