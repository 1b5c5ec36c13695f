// Group 5: the facility pages by type, the opaque-foreground comparison and the review picture on small
// HD pictures, and the group on the invented game of side 1, whose facilities have no HD pictures.
#include "smoke/ui/facility_transit_review.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "install/hd_artwork_file.h"
#include "install/resource_library.h"
#include "minwin/little_endian.h"
#include "support/art_library.h"
#include "support/file_bytes.h"
#include "support/game_window_fixture.h"
#include "support/grey_bitmap.h"
#include "support/review_output.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/hd_artwork.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"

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
  if (!hd.empty()) {
    EXPECT_TRUE(picture->SetHighResPixels(2, std::move(hd), 0));
  }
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
  std::vector<uint8_t> bytes = test::ReadFileBytes(path);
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

// The invented game of side 1 over HD facility icons and transit marks, with a unit library of invented
// defense and shield pictures (a box in the middle of a transparent 16 x 12) whose HD companions the test
// writes for the ranges it names.
class FacilityTransitHdGroup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
    const auto& strategy = fixture_.strategy_art().Bitmaps();
    ASSERT_EQ(install::WriteDetailCompanions(assets_, strategy, 9001, 9033), 33);
    ASSERT_EQ(install::WriteDetailCompanions(assets_, strategy, 11505, 11506), 2);
    ASSERT_TRUE(fixture_.StartGame(1));
  }
  static test::UiSmokeArt WithFacilityIcons() {
    test::UiSmokeArt art;
    art.facility_icons = true;
    // The unit pictures are the tests' own.
    art.record_pictures = false;
    return art;
  }
  // Side 1's picture numbers in the type range, of the objects the unit check looks at.
  std::set<uint16_t> Classes(TypeCodeRange range) {
    CampaignScope scope(fixture_.application().GetCampaign());
    std::set<uint16_t> classes;
    for (GameObj* unit = SideFirstInTypeRange<GameObj>(1, range, 1); unit != nullptr;
         unit = NextObjectInTypeRange<GameObj>(unit, range, 1)) {
      if (unit->GetTypeRecord() != nullptr && unit->GetNameTextId() != 0) {
        classes.insert(static_cast<uint16_t>(unit->GetNameTextId() & 0xFFF));
      }
    }
    return classes;
  }
  // Small list pictures for the defense (0x20-0x21) and shield (0x22-0x27) classes; HD companions for the
  // defense classes, and for the shield classes and their transit marks when `shield_hd`.
  void WriteUnitPictures(bool shield_hd) {
    test::ArtLibrary units;
    std::map<uint16_t, std::vector<uint8_t>> with_hd;
    for (const auto& [range, hd] : {std::pair{TypeCodeRange{0x20, 0x22}, true},
                                    std::pair{TypeCodeRange{0x22, 0x28}, shield_hd}}) {
      const std::set<uint16_t> classes = Classes(range);
      ASSERT_FALSE(classes.empty()) << range.lo;
      for (const uint16_t n : classes) {
        std::vector<uint8_t> pixels(16 * 12, 0);
        for (int32_t y = 3; y < 9; ++y) {
          for (int32_t x = 4; x < 12; ++x) pixels[static_cast<size_t>(y * 16 + x)] = static_cast<uint8_t>(60 + n % 64);
        }
        const auto id = static_cast<uint16_t>(n + map::kSmallPictureOffset);
        units.Bitmap(id, install::GreyDib(16, 12, pixels));
        if (hd) with_hd[id] = *units.Bitmaps().at(id);
      }
    }
    ui::QorApp::UnloadResourceModule(10);
    ASSERT_NE(units.Open(fixture_.sim().install(), ui::StartupText(ui::StartupAssetId::kUnitpictDllName)), nullptr);
    ASSERT_EQ(install::WriteDetailCompanions(assets_, with_hd, 0, 0xFFFF), static_cast<int32_t>(with_hd.size()));
    if (shield_hd) {
      ASSERT_EQ(install::WriteDetailCompanions(assets_, fixture_.strategy_art().Bitmaps(), 11509, 11510), 2);
    }
  }
  std::string Run() {
    const test::ScopedEnvironment set("QOR_FACILITY_TRANSIT_REVIEW_DIR", folder_.c_str());
    NativeUiSmoke smoke({UiSmokeGroup{kFacilityTransitGroup, "facility transit", RunFacilityTransitReview}});
    return ThrownText([&] { smoke.RunNativeUiSmoke(fixture_.application()); });
  }
  test::UiSmokeFixture fixture_{WithFacilityIcons()};
  std::string assets_ = fixture_.sim().Path("facility art");
  const test::ScopedEnvironment no_hd_{"QOR_NO_HD", nullptr};
  const test::ScopedEnvironment asset_dir_{"QOR_HD_ASSET_DIR", assets_.c_str()};
  std::string folder_ = fixture_.sim().Path("transit");
};

TEST_F(FacilityTransitHdGroup, OverHdFacilityIconsTheFacilityPassesAndDefenseUnitsWithoutHdPicturesFail) {
  EXPECT_EQ(Run(), "Native AI menu smoke: defense transit preserves opaque foreground pixels");
  EXPECT_EQ(test::FileNamesIn(folder_), (std::set<std::string>{"facility-transit.bmp", "facility-window-transit.bmp"}));
  // The facility's 20 x 16 icon at scale 4, stationary and en route side by side.
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder_) / "facility-transit.bmp"), 54u + 480u * 64u);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder_) / "facility-window-transit.bmp"), 14745654u);
}

TEST_F(FacilityTransitHdGroup, DefenseAndShieldUnitsWithHdPicturesPassAndEachWritesItsTransitPicture) {
  WriteUnitPictures(true);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(test::FileNamesIn(folder_), (std::set<std::string>{"defense-transit.bmp", "facility-transit.bmp",
                                                               "facility-window-transit.bmp", "shield-transit.bmp"}));
  // A 16 x 12 unit picture at scale 4, stationary and en route side by side.
  for (const char* name : {"defense-transit.bmp", "shield-transit.bmp"}) {
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder_) / name), 54u + 384u * 48u) << name;
  }
}

TEST_F(FacilityTransitHdGroup, ShieldUnitsWithoutHdPicturesFailAfterTheDefenseTransitPicture) {
  WriteUnitPictures(false);
  EXPECT_EQ(Run(), "Native AI menu smoke: shield transit preserves opaque foreground pixels");
  EXPECT_EQ(test::FileNamesIn(folder_), (std::set<std::string>{"defense-transit.bmp", "facility-transit.bmp",
                                                               "facility-window-transit.bmp"}));
}

TEST_F(FacilityTransitHdGroup, AnEnRouteFacilityPictureWithoutHdDetailFailsThoughItsStationaryOneHasIt) {
  // Without the en-route mark (11509) the transit picture is the icon's own en-route variant (base + 3);
  // with those companions removed only the stationary icons keep their HD detail.
  const auto& strategy = fixture_.strategy_art().Bitmaps();
  for (const uint16_t base : {9001, 9006, 9010, 9014, 9018, 9022, 9026, 9030}) {
    const auto id = static_cast<uint16_t>(base + 3);
    ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(assets_) /
                                        ui::HdArtworkFileName(install::ResourceHash(install::StoredBitmap(*strategy.at(id))))))
        << id;
  }
  test::ArtLibrary art;
  for (const auto& [id, dib] : strategy) {
    if (id != 11509) art.Bitmap(id, *dib);
  }
  const char* name = ui::StartupText(ui::StartupAssetId::kOrbviewDllName);
  ui::QorApp::UnloadResourceModule(7);  // the strategy art's slot, reopened over the library without the mark
  ASSERT_NE(art.Open(fixture_.sim().install(), name), nullptr);
  ASSERT_NE(ui::OpenResourceModule(fixture_.sim().install().c_str(), name, 7), nullptr);
  EXPECT_EQ(Run(), "Native AI menu smoke: system facility stationary and transit pictures have HD detail");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder_) / "facility-transit.bmp"));
}

}  // namespace
}  // namespace qor::smoke
