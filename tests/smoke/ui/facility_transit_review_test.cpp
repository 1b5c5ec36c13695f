// Group 5: the facility pages by type, the opaque-foreground comparison and the review picture on small
// HD pictures, and the group on the invented game of side 1, whose facilities have no HD pictures.
#include "smoke/ui/facility_transit_review.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "minwin/little_endian.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/hd_artwork_file.h"
#include "support/review_output.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::smoke {
namespace {

using test::ThrownText;

TEST(FacilityTransitPages, EachManufacturingTypeHasItsPageAndNoOtherTypeHasOne) {
  EXPECT_EQ(FacilityPageOfType(0x28), 104);
  EXPECT_EQ(FacilityPageOfType(0x29), 105);
  EXPECT_EQ(FacilityPageOfType(0x2A), 106);
  EXPECT_EQ(FacilityPageOfType(0x2C), 108);
  EXPECT_EQ(FacilityPageOfType(0x2D), 107);
  for (const uint32_t other : {0x20u, 0x27u, 0x2Bu, 0x2Eu, 0x30u}) EXPECT_FALSE(FacilityPageOfType(other)) << other;
}

// A 2 x 1 picture keyed at index 0 with HD pixels at scale 2 (none when `hd` is empty).
std::unique_ptr<ui::DibBitmap> HdPicture(std::vector<uint8_t> logical, std::vector<uint8_t> hd, int32_t width = 2) {
  auto picture = test::GreyBitmap(width, 1, std::move(logical));
  picture->SetKeyIndex(0);
  if (!hd.empty()) EXPECT_TRUE(picture->SetHighResPixels(2, std::move(hd), 0));
  return picture;
}

TEST(FacilityTransitPictures, TheBackdropMustShowOnlyWhereTheForegroundIsTransparent) {
  // The foreground is opaque (50) on the left pixel, transparent on the right; the backdrop is 9.
  const auto foreground = HdPicture({50, 0}, {});
  const auto stationary = HdPicture({50, 0}, {50, 50, 0, 0, 50, 50, 0, 0});
  struct Case {
    const char* name;
    std::vector<uint8_t> transit;
    std::string error;
    int32_t width = 2;
  };
  const std::string label = "Native AI menu smoke: planted label";
  const std::vector<Case> cases = {
      {"backdrop behind the foreground", {50, 50, 9, 0, 50, 50, 0, 9}, ""},
      {"backdrop over an opaque pixel", {50, 9, 9, 9, 50, 50, 9, 9}, label},
      {"backdrop nowhere", {50, 50, 0, 0, 50, 50, 0, 0}, label},
      {"no HD pixels", {}, "Native AI menu smoke: transit composite has HD pixels"},
      {"another size", {50, 50, 9, 9, 9, 9, 50, 50, 9, 9, 9, 9},
       "Native AI menu smoke: stationary and en-route transit pictures have matching dimensions", 3},
  };
  for (const Case& c : cases) {
    const auto transit = HdPicture(std::vector<uint8_t>(static_cast<size_t>(c.width), 50), c.transit, c.width);
    EXPECT_EQ(ThrownText([&] { RequireOpaqueForegroundPreserved(*stationary, *transit, *foreground, "planted label"); }),
              c.error)
        << c.name;
  }
}

TEST(FacilityTransitPictures, TheReviewImageOfAFortyByThirtyPictureAtScaleFourIs320By120) {
  test::GameWindowFixture fixture;
  auto stationary = test::GreyBitmap(40, 30, std::vector<uint8_t>(40 * 30, 60));
  auto transit = test::GreyBitmap(40, 30, std::vector<uint8_t>(40 * 30, 60));
  stationary->SetKeyIndex(0);
  transit->SetKeyIndex(0);
  std::vector<uint8_t> hd(160 * 120, 60);
  hd[0] = 0;  // transparent: black in the picture
  ASSERT_TRUE(transit->SetHighResPixels(4, hd, 0));
  const std::filesystem::path path = std::filesystem::path(fixture.toolkit().folder()) / "made" / "transit.bmp";
  EXPECT_EQ(ThrownText([&] { WriteTransitReviewImage(path, *stationary, *transit); }), "");
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 54u + 320u * 3u * 120u);
  EXPECT_EQ(minwin::ReadLe32(bytes.data() + 18), 320u);
  EXPECT_EQ(static_cast<int32_t>(minwin::ReadLe32(bytes.data() + 22)), 120);
  // Rows bottom-up: the top row is the last; its pixel 160 (the transit picture's first) is black, pixel 161
  // is not.
  const uint8_t* top = bytes.data() + 54 + 119 * 320 * 3;
  EXPECT_EQ(top[160 * 3] | top[160 * 3 + 1] | top[160 * 3 + 2], 0);
  EXPECT_NE(top[161 * 3] | top[161 * 3 + 1] | top[161 * 3 + 2], 0);
}

class FacilityTransitGroupTest : public test::UiSmokeGroupTest {
 protected:
  std::string Run() {
    return RunGroups({UiSmokeGroup{kFacilityTransitGroup, "facility transit", RunFacilityTransitReview}});
  }
  std::vector<uint32_t> FacilityWords() {
    CampaignScope scope(campaign());
    std::vector<uint32_t> words;
    for (GameObj* facility = SideFirstInTypeRange<GameObj>(1, lookup_range::kFacility, 1); facility != nullptr;
         facility = NextObjectInTypeRange<GameObj>(facility, lookup_range::kFacility, 1)) {
      words.push_back(facility->GetStateFlags());
    }
    return words;
  }
};

TEST_F(FacilityTransitGroupTest, WithTheFolderUnsetOrEmptyTheGroupChecksAndWritesNothing) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    test::ScopedEnvironment folder("QOR_FACILITY_TRANSIT_REVIEW_DIR", value);
    EXPECT_EQ(Run(), "");
  }
}

TEST_F(FacilityTransitGroupTest, WithoutHdFacilityPicturesItFailsFirstAndPutsTheStatesBack) {
  const std::vector<uint32_t> before = FacilityWords();
  ASSERT_FALSE(before.empty());
  const std::string folder = fixture_.sim().Path("transit");
  test::ScopedEnvironment set("QOR_FACILITY_TRANSIT_REVIEW_DIR", folder.c_str());
  EXPECT_EQ(Run(), "Native AI menu smoke: completed usable system facility has an HD picture");
  EXPECT_EQ(FacilityWords(), before);
}

TEST(FacilityTransitGroup, OverHdFacilityIconsTheFacilityPassesAndDefenseUnitsWithoutHdPicturesFail) {
  test::UiSmokeArt art;
  art.facility_icons = true;
  test::UiSmokeFixture fixture(art);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  const std::string assets = fixture.sim().Path("facility art");
  ASSERT_EQ(test::WriteDetailCompanions(assets, fixture.strategy_art().Bitmaps(), 9001, 9033), 33);
  ASSERT_EQ(test::WriteDetailCompanions(assets, fixture.strategy_art().Bitmaps(), 11509, 11509), 1);
  const test::ScopedEnvironment no_hd("QOR_NO_HD", nullptr);
  const test::ScopedEnvironment asset_dir("QOR_HD_ASSET_DIR", assets.c_str());
  ASSERT_TRUE(fixture.StartGame(1));
  const std::string folder = fixture.sim().Path("transit");
  const test::ScopedEnvironment set("QOR_FACILITY_TRANSIT_REVIEW_DIR", folder.c_str());
  NativeUiSmoke smoke({UiSmokeGroup{kFacilityTransitGroup, "facility transit", RunFacilityTransitReview}});
  EXPECT_EQ(ThrownText([&] { smoke.RunNativeUiSmoke(fixture.application()); }),
            "Native AI menu smoke: defense transit preserves opaque foreground pixels");
  EXPECT_EQ(test::FileNamesIn(folder), (std::set<std::string>{"facility-transit.bmp", "facility-window-transit.bmp"}));
  // The facility's 20 x 16 icon at scale 4, stationary and en route side by side.
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder) / "facility-transit.bmp"), 54u + 480u * 64u);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder) / "facility-window-transit.bmp"), 14745654u);
}

}  // namespace
}  // namespace qor::smoke
