// Object pictures over invented art: the main picture each kind of object takes in each size, the underlays
// and the under-way, damaged, unfinished and captured marks, the look-up of the key in the galaxy screen's
// side view, and a row of built pictures as a picture.
#include "ui/map/object_list_item_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/objects/game_obj.h"
#include "install/object_picture_art.h"
#include "support/game_window_fixture.h"
#include "support/object_window_fixture.h"
#include "support/synthetic_galaxy.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "ui/toolkit/qor_app.h"
#include "world/character.h"

namespace qor::map {
namespace {

using test::kCtx;

// Gives the grey value expected where a picture of this id is drawn. Ids have 16 bits and a pixel
// 8, so a match proves the level, not the id itself.
uint8_t Level(uint16_t id) { return install::ObjectPictureLevel(id); }
uint8_t At(const ui::DibBitmap& picture, install::PicturePixel pixel) { return picture.PixelAt(pixel.x, pixel.y); }

// Each test gets a fresh world from gtest, so flags set on an object in one test cannot reach the
// next. Objects made inside one test do share a world.
class ObjectListItemTest : public ::testing::Test {
 protected:
  // The number n is the object's own picture number, from which most expected ids below are
  // computed. The record picks the type, which matters for troops and special forces, and a null
  // parent leaves the placing to the world fixture.
  GameObj* Object(uint32_t code, int32_t side, uint16_t n, uint32_t record = 1, GameObj* parent = nullptr) {
    return world_.Object(code, side, n, record, parent);
  }
  // Switches the given flags on by default; passing 0 as the last argument clears them, which is
  // how an object becomes unfinished.
  static void Set(GameObj* object, uint32_t flags, int32_t on = 1) { test::ObjectWindowFixture::Set(object, flags, on); }
  // Passes the object together with its own key, so the builder uses that very object and no
  // galaxy window has to be open. The case of a key that differs from the object is tested on its
  // own further down.
  std::unique_ptr<ui::DibBitmap> Build(const GameObj* object, int32_t large, int32_t marks = 1) {
    return BuildObjectListItem(world_.units(), object->GetKey(), object, large, marks);
  }

  static constexpr uint16_t kMissionPicture = test::ObjectWindowFixture::kMissionPicture;
  test::ObjectWindowFixture world_;
};

// Fleets take fixed ids by side and size, while missions compute theirs from their own number.
// Side 2 adds 0x1000 and the small size adds 0x4000, so a small Empire mission is n + 0x5000. A
// mission of neither side uses plain n in both sizes.
TEST_F(ObjectListItemTest, FleetsTakeTheirSidesIconAndMissionsTheirNumberByAllegiance) {
  constexpr uint16_t n = kMissionPicture;
  struct Case {
    const char* what;
    uint32_t code;
    int32_t side;
    uint16_t small;
    uint16_t large;
  };
  for (const Case& c : {Case{"Alliance fleet", 0x08, 1, 10400, 10425}, Case{"Empire fleet", 0x08, 2, 10450, 10475},
                        Case{"Alliance mission", 0x40, 1, n + 0x4000, n},
                        Case{"Empire mission", 0x40, 2, n + 0x5000, n + 0x1000},
                        Case{"mission of neither side", 0x40, 3, n, n}}) {
    SCOPED_TRACE(c.what);
    // The fleet's own number names no picture at all: fleets never use it.
    GameObj* object = Object(c.code, c.side, c.code == 0x08 ? 0x0AB : n);
    ASSERT_NE(object, nullptr);
    const auto small = Build(object, 0);
    const auto large = Build(object, 1);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(At(*small, install::kMainPixel), Level(c.small));
    EXPECT_EQ(At(*large, install::kMainPixel), Level(c.large));
    EXPECT_EQ(small->Width(), install::kObjectPictureWidth);
    EXPECT_EQ(At(*small, install::kUnderwayPixel), 0) << "the rest is the main picture's transparent index";
  }
}

// Builds each object in both sizes and samples one pixel per mark. Each kind has its own rules for
// underlays and marks, so a change to one kind should only move the rows of that kind.
TEST_F(ObjectListItemTest, MarksAndUnderlaysFollowTheKindStateAndSize) {
  constexpr uint16_t n = 0x104;
  struct Case {
    const char* what;
    uint32_t code;
    int32_t side;
    uint32_t record;
    uint32_t flags_on;
    uint32_t flags_off;
    bool captured;
    int32_t marks;
    // Expected picture at the under-way, damaged, unfinished and captured pixels, small then large (0: none).
    uint16_t small[4];
    uint16_t large[4];
  };
  const uint32_t enroute = GameObjStateFlags::Enroute;
  const uint32_t damaged = GameObjStateFlags::Damaged;
  const uint32_t completed = GameObjStateFlags::Completed;
  const uint32_t destroyed = GameObjStateFlags::Destroyed;
  // Marks of an object's own are offsets from n = 0x104: under way is 0x5104 small and 0x1104
  // large, damaged 0x6104 and 0x2104, captured 0x7104. The five-digit ids are shared pictures.
  // Where an underlay exists it shows at each probe that no mark covers: a small troop under way
  // reads 11515 at the first probe and the underlay 11513 at the other three.
  const Case cases[] = {
      {"ship under way", 0x14, 1, 1, enroute, 0, false, 1, {n + 0x5000, 0, 0, 0}, {n + 0x1000, 0, 0, 0}},
      {"ship under way but destroyed", 0x14, 1, 1, enroute | destroyed, 0, false, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"damaged ship", 0x14, 1, 1, damaged, 0, false, 1, {0, n + 0x6000, 0, 0}, {0, n + 0x2000, 0, 0}},
      {"unfinished Alliance ship", 0x14, 1, 1, 0, completed, false, 1, {0, 0, 11570, 0}, {0, 0, 11571, 0}},
      {"unfinished Empire ship", 0x14, 2, 1, 0, completed, false, 1, {0, 0, 11572, 0}, {0, 0, 11573, 0}},
      {"all marks off", 0x14, 1, 1, enroute | damaged, completed, false, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"character under way", 0x30, 1, 0, enroute, 0, false, 1, {11501, 11500, 11500, 11500}, {0, 0, 0, 0}},
      {"damaged character", 0x30, 1, 0, damaged, 0, false, 1, {11500, 11502, 11500, 11500}, {0, 0, 0, 0}},
      {"captured character", 0x30, 1, 0, 0, 0, true, 1, {11500, 11500, 11500, n | 0x7000}, {0, 0, 0, 0}},
      {"captured character, marks off", 0x30, 1, 0, 0, 0, true, 0, {11500, 11500, 11500, 11500}, {0, 0, 0, 0}},
      {"troop under way", 0x10, 1, 1, enroute, 0, false, 1, {11515, 11513, 11513, 11513},
       {11516, 11514, 11514, 11514}},
      {"troop of type 2 under way", 0x10, 1, 2, enroute, 0, false, 1, {n + 0x5000, 11513, 11513, 11513},
       {n + 0x1000, 11514, 11514, 11514}},
      {"troop of type 8 under way", 0x10, 1, 8, enroute, 0, false, 1, {n + 0x5000, 11513, 11513, 11513},
       {n + 0x1000, 11514, 11514, 11514}},
      {"troop, marks off", 0x10, 1, 1, enroute | damaged, completed, false, 0, {11513, 11513, 11513, 11513},
       {11514, 11514, 11514, 11514}},
      {"special forces under way", 0x3C, 1, 1, enroute, 0, false, 1, {11501, 11500, 11500, 11500},
       {11520, 0, 0, 0}},
      {"special forces of type 3 under way", 0x3C, 1, 3, enroute, 0, false, 1, {n + 0x5000, 11500, 11500, 11500},
       {n + 0x1000, 0, 0, 0}},
      {"special forces of type 5 under way", 0x3C, 1, 5, enroute, 0, false, 1, {n + 0x5000, 11500, 11500, 11500},
       {n + 0x1000, 0, 0, 0}},
      {"damaged special forces", 0x3C, 1, 1, damaged, 0, false, 1, {11500, 11502, 11500, 11500}, {0, 0, 0, 0}},
      {"defence facility under way", 0x22, 1, 1, enroute, 0, false, 1, {11509, 0, 0, 0}, {11510, 0, 0, 0}},
      {"factory under way", 0x28, 1, 1, enroute, 0, false, 1, {11505, 0, 0, 0}, {11506, 0, 0, 0}},
      {"Alliance fleet under way and damaged", 0x08, 1, 1, enroute | damaged, 0, false, 1, {10423, 10424, 0, 0},
       {10426, 10427, 0, 0}},
      {"Empire fleet under way and damaged", 0x08, 2, 1, enroute | damaged, 0, false, 1, {10473, 10474, 0, 0},
       {10476, 10477, 0, 0}},
  };
  // The order here must stay that of the columns in small and large, because the probe index is
  // used for both arrays.
  const install::PicturePixel probes[] = {install::kUnderwayPixel, install::kDamagedPixel, install::kUnfinishedPixel,
                                          install::kCapturedPixel};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObj* object = Object(c.code, c.side, n, c.record);
    ASSERT_NE(object, nullptr);
    // A mask of 0 leaves the object as it was created. Objects start out completed, which is why
    // the rows that clear nothing expect no unfinished mark.
    if (c.flags_on != 0) Set(object, c.flags_on);
    if (c.flags_off != 0) Set(object, c.flags_off, 0);
    if (c.captured) {
      // The cast holds because the captured rows of the table all use code 0x30, the kind made as
      // a Character. A captured row of another kind would break it.
      ASSERT_EQ(static_cast<Character*>(object)->SetCaptured(1, kCtx), 1);
    }
    for (int32_t large = 0; large < 2; ++large) {
      SCOPED_TRACE(large != 0 ? "large" : "small");
      const auto picture = Build(object, large, c.marks);
      ASSERT_NE(picture, nullptr);
      const uint16_t* expected = large != 0 ? c.large : c.small;
      for (size_t probe = 0; probe < 4; ++probe) {
        // A 0 in the table means that nothing is drawn there, so it is compared as the bare pixel
        // value 0 and not turned into a level.
        EXPECT_EQ(At(*picture, probes[probe]), expected[probe] != 0 ? Level(expected[probe]) : 0) << "probe " << probe;
      }
      // Fleets are left out because their main picture does not come from n; their ids are checked
      // in the test above.
      if (c.code != 0x08) {
        // For n = 0x104 this expects 0x4104 in the small size and 0x104 in the large one, whatever
        // marks the row switches on.
        EXPECT_EQ(At(*picture, install::kMainPixel), Level(static_cast<uint16_t>(large != 0 ? n : n + 0x4000)))
            << "the object's own picture lies over every mark";
      }
    }
  }
}

// The key decides and the object passed along is only a shortcut when its key matches. Here the
// fleet is passed with the ship's key, so the builder has to find the ship through the galaxy
// window or give nothing.
TEST_F(ObjectListItemTest, AnObjectOfAnotherKeyIsIgnoredAndTheKeyLookedUpInTheGalaxySidesView) {
  GameObj* fleet = Object(0x08, 1, 0x101);
  GameObj* ship = Object(0x14, 1, 0x102, 1, fleet);
  ASSERT_NE(ship, nullptr);
  // The damage is set before the ship is shown to the sides, and it is looked for again in the
  // picture built from side 2's view.
  Set(ship, GameObjStateFlags::Damaged);
  EXPECT_EQ(BuildObjectListItem(world_.units(), ship->GetKey(), fleet, 1, 1), nullptr) << "no galaxy screen to ask";
  test::SyntheticGalaxy::ShowToBothSides(fleet);
  test::SyntheticGalaxy::ShowToBothSides(ship);
  // The window belongs to side 2 although the ship is side 1's, so the look-up is seen to go
  // through the viewing side.
  world_.OpenGalaxyWindow(2);
  const auto picture = BuildObjectListItem(world_.units(), ship->GetKey(), fleet, 1, 1);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(*picture, install::kMainPixel), Level(0x102)) << "the ship's picture, not the fleet's";
  // The large damaged mark is the ship's number plus 0x2000, so 0x102 gives 0x2102.
  EXPECT_EQ(At(*picture, install::kDamagedPixel), Level(0x2102)) << "from side 2's view, which follows the ship";
  EXPECT_EQ(BuildObjectListItem(world_.units(), ObjectKey::Make(0x14, 0x7777), nullptr, 1, 1), nullptr)
      << "no object under the key";
}

// The main picture is required and the marks are optional: without the first the result is null,
// without a mark the rest is still built.
TEST_F(ObjectListItemTest, AMainPictureThatDoesNotLoadGivesNothingAndMissingMarksAreSkipped) {
  // The art has no picture for 0x0AB, so neither size can load its main picture.
  GameObj* stray = Object(0x14, 1, 0x0AB);
  EXPECT_EQ(Build(stray, 0), nullptr);
  EXPECT_EQ(Build(stray, 1), nullptr);
  // The strategy library lacks a mark: the picture is built without it.
  GameObj* ship = Object(0x14, 1, 0x103);
  Set(ship, GameObjStateFlags::Enroute);
  // From here on the shared marks cannot load, while pictures numbered after the object still can.
  // This tells apart which library each picture is read from.
  ui::QorApp::UnloadResourceModuleIfRunning(7);
  const auto picture = Build(ship, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(*picture, install::kMainPixel), Level(0x4103));
  EXPECT_EQ(At(*picture, install::kUnderwayPixel), Level(0x5103)) << "the ship's own mark is the caller's";
  // An unfinished small Alliance ship would show 11570, but that shared picture is gone now, so
  // the pixel keeps the value 0.
  Set(ship, GameObjStateFlags::Completed, 0);
  EXPECT_EQ(At(*Build(ship, 0), install::kUnfinishedPixel), 0) << "the unfinished mark is the strategy library's";
}

// Checks whole pictures, not single pixels, so a shifted or wrongly layered mark is caught even
// where no probe lies.
TEST_F(ObjectListItemTest, ARowOfPicturesLooksAsCommitted) {
  GameObj* fleet = Object(0x08, 2, 0x100);
  Set(fleet, GameObjStateFlags::Enroute);
  GameObj* ship = Object(0x14, 1, 0x101, 1, nullptr);
  Set(ship, GameObjStateFlags::Damaged);
  Set(ship, GameObjStateFlags::Completed, 0);
  GameObj* officer = Object(0x30, 1, 0x102);
  Set(officer, GameObjStateFlags::Enroute);
  ASSERT_EQ(static_cast<Character*>(officer)->SetCaptured(1, kCtx), 1);
  // Record 2 makes this a troop whose under-way mark comes from its own number instead of the
  // shared one.
  GameObj* troop = Object(0x10, 2, 0x103, 2);
  Set(troop, GameObjStateFlags::Enroute);
  GameObj* mission = Object(0x40, 2, kMissionPicture);
  test::GreyPicture row;
  // The order gives the columns of the committed picture. Reordering or adding objects changes the
  // image, and its width too if the count changes.
  const std::vector<const GameObj*> objects{fleet, ship, officer, troop, mission};
  row.width = install::kObjectPictureWidth * static_cast<int32_t>(objects.size());
  row.height = install::kObjectPictureHeight * 2;
  row.pixels.assign(static_cast<size_t>(row.width * row.height), 255);
  for (size_t i = 0; i < objects.size(); ++i) {
    for (int32_t large = 0; large < 2; ++large) {
      const auto picture = Build(objects[i], large);
      ASSERT_NE(picture, nullptr);
      for (int32_t y = 0; y < install::kObjectPictureHeight; ++y) {
        for (int32_t x = 0; x < install::kObjectPictureWidth; ++x) {
          // Small pictures fill the upper half and large ones the lower. With picture width W and
          // height H, the first pixel of the large officer (i = 2) lands at H * 5W + 2W.
          const size_t at = static_cast<size_t>((large * install::kObjectPictureHeight + y) * row.width +
                                                static_cast<int32_t>(i) * install::kObjectPictureWidth + x);
          row.pixels[at] = picture->PixelAt(x, y);
        }
      }
    }
  }
  EXPECT_TRUE(test::MatchesPicture(row, test::SourceFolder("ui/map/pictures") + "/object_list_items.png",
                                   test::GameWindowFixture::OutputFolder()));
}

}  // namespace
}  // namespace qor::map
