// The forces-tab review on the invented game of side 1 with the forces panels' art: its capture names, a
// whole run over HD companions of the tab art in a temporary folder (sizes, names, one capture exactly),
// the first artwork check without companions, and the galaxy window's side afterwards.
#include "smoke/review/forces_tab_review.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/fnv1a64.h"
#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "install/hd_artwork_file.h"
#include "install/resource_library.h"
#include "support/file_bytes.h"
#include "support/review_output.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/hd_artwork.h"

namespace qor::smoke {
namespace {

using test::ThrownText;

// The names come without an extension, and the look brings its own leading dash. The fleet form
// adds "own" for true and "other" for false between the side and the tab.
TEST(ForcesTabCaptureNames, NameTheSideTheTabTheKindOfFleetAndTheLook) {
  EXPECT_EQ(ForcesTabCaptureName(1, "weapons", "-normal") + ".bmp", "forces-side-1-weapons-normal.bmp");
  EXPECT_EQ(FleetTabCaptureName(2, false, "personnel", "-selected") + ".bmp",
            "fleet-side-2-other-personnel-selected.bmp");
  EXPECT_EQ(FleetTabCaptureName(1, true, "ships", "-dim"), "fleet-side-1-own-ships-dim");
}

// Runs the review against a game with forces art. Each test chooses the environment and the state
// of the game, calls Run, then compares the error text and the files left in folder_.
class ForcesTabReviewTest : public ::testing::Test {
 protected:
  ForcesTabReviewTest() : fixture_(Art()) {}
  // Static because the constructor calls it to build fixture_, before any member of this class
  // exists.
  static test::UiSmokeArt Art() {
    test::UiSmokeArt art;
    art.forces_art = true;
    return art;
  }
  void SetUp() override {
    ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
    // Only the path is made here, not the folder, so a test can tell whether the review created
    // it.
    folder_ = fixture_.sim().Path("forces tabs");
    assets_ = fixture_.sim().Path("tab art");
  }
  void TearDown() override {
    // A full run leaves 62 captures of 14745654 bytes, over 900 million in all, so they are
    // removed after each test. The error code keeps a failed removal from throwing out of
    // TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The fleet window's faces and the forces tabs with companions of their own.
  void WriteCompanions() {
    ASSERT_GT(install::WriteDetailCompanions(assets_, fixture_.strategy_art().Bitmaps(), 10400, 10480), 0);
    // 10576 - 10550 + 1 = 27, so each id of the range, both ends included, must get a companion.
    // The first range only has to yield some.
    ASSERT_EQ(install::WriteDetailCompanions(assets_, fixture_.strategy_art().Bitmaps(), 10550, 10576), 27);
  }
  // Runs the review as the only group of a smoke run and returns the text of what it threw, or ""
  // when it finished. The side is read just before and just after the review; when the review
  // throws, side_after_ keeps the value it had.
  std::string Run() {
    NativeUiSmoke smoke({UiSmokeGroup{kForcesTabGroup, "forces tabs", [this](UiSmokeRun& run) {
                                        side_before_ = run.Galaxy()->Side();
                                        RunForcesTabReview(run.Application());
                                        side_after_ = run.Galaxy()->Side();
                                      }}});
    return ThrownText([&] { smoke.RunNativeUiSmoke(fixture_.application()); });
  }

  test::UiSmokeFixture fixture_;
  test::ScopedEnvironment no_hd_{"QOR_NO_HD", nullptr};
  std::string folder_;
  std::string assets_;
  int32_t side_before_ = 0;
  int32_t side_after_ = 0;
};

TEST_F(ForcesTabReviewTest, WithTheFolderUnsetOrEmptyTheReviewChecksAndWritesNothing) {
  ASSERT_TRUE(fixture_.StartGame(1));
  // The cast gives both list entries the type const char*; a bare nullptr beside "" would leave
  // the loop's list without a single type to deduce.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    test::ScopedEnvironment folder("QOR_FORCES_TAB_REVIEW_DIR", value);
    EXPECT_EQ(Run(), "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder_));
}

TEST_F(ForcesTabReviewTest, WithoutHdForTheWeaponsFullTabTheFirstArtworkCheckFails) {
  ASSERT_TRUE(fixture_.StartGame(1));
  test::ScopedEnvironment folder("QOR_FORCES_TAB_REVIEW_DIR", folder_.c_str());
  EXPECT_EQ(Run(), "Native AI menu smoke: defense tab normal artwork loads HD pixels");
  // The folder is made before the first artwork check and the first capture comes after it, so
  // this failure leaves the folder there but empty.
  EXPECT_TRUE(std::filesystem::is_directory(folder_));
  EXPECT_TRUE(test::FileNamesIn(folder_).empty());
  EXPECT_EQ(side_after_, 0);  // the review ended with the error
}

TEST_F(ForcesTabReviewTest, OverHdTabArtEveryLookOfBothPanelsIsCapturedAndTheGalaxySideIsAsBefore) {
  WriteCompanions();
  test::ScopedEnvironment assets("QOR_HD_ASSET_DIR", assets_.c_str());
  ASSERT_TRUE(fixture_.StartGame(1));
  test::ScopedEnvironment folder("QOR_FORCES_TAB_REVIEW_DIR", folder_.c_str());
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(side_after_, side_before_);

  // The forces panel gives 2 sides x 5 tabs x 3 looks = 30 names, the fleet panel 2 passes x 4
  // tabs x 4 looks = 32, together the 62 checked below. Only fleet tabs have a selected look.
  std::set<std::string> expected;
  const char* forces[] = {"weapons", "shields", "fighters", "troops", "personnel"};
  const char* fleet_tabs[] = {"ships", "fighters", "troops", "personnel"};
  for (int32_t side = 1; side <= 2; ++side) {
    for (const char* tab : forces) {
      for (const char* look : {"-normal", "-pressed", "-dim"}) {
        expected.insert(ForcesTabCaptureName(side, tab, look) + ".bmp");
      }
    }
  }
  // Side 1's fleets only: pass 1 reviews them as its own, pass 2 as the other side's.
  for (const auto& [side, own] : {std::pair{1, true}, std::pair{2, false}}) {
    for (const char* tab : fleet_tabs) {
      for (const char* look : {"-normal", "-pressed", "-dim", "-selected"}) {
        expected.insert(FleetTabCaptureName(side, own, tab, look) + ".bmp");
      }
    }
  }
  ASSERT_EQ(expected.size(), 62u);
  // Comparing whole sets catches a surplus file as well as a missing one.
  EXPECT_EQ(test::FileNamesIn(folder_), expected);
  for (const std::string& name : test::FileNamesIn(folder_)) {
    // A 54-byte header and 2560 x 1920 pixels of three bytes: 54 + 14745600.
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(folder_) / name), 14745654u) << name;
  }
  const std::vector<uint8_t> capture =
      test::ReadFileBytes(std::filesystem::path(folder_) / "forces-side-1-weapons-normal.bmp");
  // The side-1 panel over the galaxy screen, its weapons tab in its full-tab HD picture listing the home's
  // ion battery by its name and its picture.
  EXPECT_EQ(Fnv1a64(std::span<const uint8_t>(capture)), 0x85274591ca611092ull);
}

TEST_F(ForcesTabReviewTest, WithoutExistingFleetsTheReviewFailsBeforeAnyPanelOpens) {
  ASSERT_TRUE(fixture_.StartGame(1));
  std::vector<GameObj*> hidden;
  {
    CampaignScope scope(fixture_.application().GetCampaign());
    // Hides the existing fleets and remembers them. Those already not existing are skipped, so the
    // loop at the end restores exactly what was changed here.
    for (GameObj* fleet = FirstMasterInTypeRange(lookup_range::kFleet); fleet != nullptr;
         fleet = NextObjectInTypeRange(fleet, lookup_range::kFleet, 1)) {
      if (fleet->GetExisting() == 0) continue;
      fleet->SetStateFlag(GameObjStateFlags::Existing, 0, NotifyContext{});
      hidden.push_back(fleet);
    }
  }
  // With nothing hidden, the error expected below would say nothing about hiding fleets.
  ASSERT_FALSE(hidden.empty());
  test::ScopedEnvironment folder("QOR_FORCES_TAB_REVIEW_DIR", folder_.c_str());
  EXPECT_EQ(Run(), "Native AI menu smoke: loaded game has a visible fleet for tab review");
  EXPECT_TRUE(test::FileNamesIn(folder_).empty());
  CampaignScope scope(fixture_.application().GetCampaign());
  for (GameObj* fleet : hidden) fleet->SetStateFlag(GameObjStateFlags::Existing, 1, NotifyContext{});
}

TEST_F(ForcesTabReviewTest, OneSidesControlledSystemServesBothSidesAndWithoutAnyTheReviewFailsAtOnce) {
  ASSERT_TRUE(fixture_.StartGame(1));
  // Side 2's systems given to side 1; then every system given control kind 3, which is neither side's.
  struct Case {
    const char* name;
    int32_t from;
    int32_t to;
    std::string error;
  };
  // The order matters, because both cases change the same game. The first hands side 2's systems
  // to side 1, so the second, by moving side 1's, takes the systems of both sides away. The first
  // case's error comes from the artwork check, which shows that the search for a controlled system
  // had already succeeded.
  const Case cases[] = {
      {"only side 1 controls systems", 2, 1, "Native AI menu smoke: defense tab normal artwork loads HD pixels"},
      {"no side controls a system", 1, 3, "Native AI menu smoke: loaded game has a controlled system for tab review"},
  };
  test::ScopedEnvironment folder("QOR_FORCES_TAB_REVIEW_DIR", folder_.c_str());
  for (const Case& c : cases) {
    {
      CampaignScope scope(fixture_.application().GetCampaign());
      int32_t changed = 0;
      for (GameObj* system = FirstMasterInTypeRange(lookup_range::kSystem); system != nullptr;
           system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
        if (system->GetControlKind() != c.from) continue;
        system->SetControlKind(c.to, NotifyContext{});
        ++changed;
      }
      // Guards against a case that finds no system to change and so tests the game as it was.
      ASSERT_GT(changed, 0) << c.name;
    }
    EXPECT_EQ(Run(), c.error) << c.name;
  }
}

TEST_F(ForcesTabReviewTest, AFleetTabWhoseDimImageHasNoHdPixelsFailsItsDimCheck) {
  WriteCompanions();
  // The dim image of side 1's fighters tab (103), the first fleet tab that has one.
  const std::vector<uint8_t>& dim = *fixture_.strategy_art().Bitmaps().at(10413);
  // The file name derives from the hash of the stored bitmap. Removal returns true only if the
  // file was there, so a wrongly derived name stops the test here.
  ASSERT_TRUE(
      std::filesystem::remove(std::filesystem::path(assets_) / ui::HdArtworkFileName(install::ResourceHash(install::StoredBitmap(dim)))));
  test::ScopedEnvironment assets("QOR_HD_ASSET_DIR", assets_.c_str());
  ASSERT_TRUE(fixture_.StartGame(1));
  test::ScopedEnvironment folder("QOR_FORCES_TAB_REVIEW_DIR", folder_.c_str());
  EXPECT_EQ(Run(), "Native AI menu smoke: fleet tab dim artwork loads HD pixels");
  // Every forces picture was taken; no fleet picture was.
  size_t forces = 0;
  for (const std::string& name : test::FileNamesIn(folder_)) {
    EXPECT_TRUE(name.starts_with("forces-side-")) << name;
    ++forces;
  }
  // 2 sides x 5 tabs x 3 looks: the forces panels of both sides are finished before the fleet
  // tab's dim check, which itself comes before the first fleet capture.
  EXPECT_EQ(forces, 30u);
}

}  // namespace
}  // namespace qor::smoke
