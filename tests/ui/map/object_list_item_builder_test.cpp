// Object pictures over invented art: the main picture each kind of object takes in each size, the underlays
// and the under-way, damaged, unfinished and captured marks, the look-up of the key in the galaxy screen's
// side view, and a row of built pictures as a picture.
#include "ui/map/object_list_item_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/tables/dat_record.h"
#include "minwin/config_store.h"
#include "minwin/window_lifetime.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/object_picture_art.h"
#include "support/rank_classes.h"
#include "support/strategy_screen_art.h"
#include "support/synthetic_galaxy.h"
#include "support/synthetic_parameters.h"
#include "support/test_platform.h"
#include "support/type_record_builder.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/text_ref_loader.h"
#include "world/character.h"
#include "world/system.h"

namespace qor::map {
namespace {

constexpr int32_t kArtSlot = 7;
constexpr int32_t kTextSlot = 2;
constexpr int32_t kUnitSlot = 10;
const NotifyContext kCtx{};

// The seed family of a type code's records.
struct Family {
  int32_t low;
  int32_t high;
};
Family FamilyOf(uint32_t code) {
  for (const Family& family : {Family{0x08, 0x10}, Family{0x10, 0x14}, Family{0x14, 0x1C}, Family{0x20, 0x22},
                               Family{0x22, 0x28}, Family{0x28, 0x2C}, Family{0x30, 0x38}, Family{0x38, 0x3C},
                               Family{0x3C, 0x40}, Family{0x40, 0x80}}) {
    if (static_cast<int32_t>(code) >= family.low && static_cast<int32_t>(code) < family.high) return family;
  }
  return Family{0, 0};
}

uint8_t Level(uint16_t id) { return test::ObjectPictureLevel(id); }
uint8_t At(const ui::DibBitmap& picture, test::PicturePixel pixel) { return picture.PixelAt(pixel.x, pixel.y); }

class ObjectListItemTest : public ::testing::Test {
 protected:
  ObjectListItemTest() {
    platform_.load_text = [](TextRef ref, int size, char* buffer) {
      return ui::TextRefLoaderCallback(ref, size, buffer);
    };
    test::AddStrategyScreenArt(art_, texts_);
    test::AddObjectMarkArt(art_);
    for (uint16_t n = test::kFirstPictureNumber; n <= test::kLastPictureNumber; ++n) {
      test::AddUnitPictures(units_, n, n == kMissionPicture);
    }
    EXPECT_NE(fixture_.OpenArt(art_, "strategy.dll", kArtSlot), nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", kTextSlot), nullptr);
    units_module_ = fixture_.OpenArt(units_, "units.dll", kUnitSlot);
    EXPECT_NE(units_module_, nullptr);
    previous_store_ = minwin::InstallConfigStore(&store_);
    test::RegisterClassesUpToMissions();
    EXPECT_EQ(galaxy_.LoadRules(test::RulesTablesBuilder()), 1);
    galaxy_.world().FinishSetup();
    system_ = galaxy_.AddSystem(0x90000064, 1);
    EXPECT_NE(system_, nullptr);
  }
  ~ObjectListItemTest() override {
    if (window_ != nullptr) window_->DestroyHandle();
    window_.reset();
    minwin::InstallConfigStore(previous_store_);
  }

  // A new object of the code under the parent with picture number n (its type record's name text) and the
  // type record id `record` (a character's record id is its instance number).
  GameObj* Object(uint32_t code, int32_t side, uint16_t n, uint32_t record = 1, GameObj* parent = nullptr) {
    GameObj* object = galaxy_.world().NewPlacedObject(code, parent != nullptr ? parent : system_, side);
    EXPECT_NE(object, nullptr);
    if (object == nullptr) return nullptr;
    if (code >= 0x30 && code <= 0x3B) record = static_cast<uint32_t>(object->GetId());
    const Family family = FamilyOf(code);
    const TypeKey type = TypeKey::Make(code, record);
    std::unique_ptr<DatRecord> made = test::MakeTypeRecord(family.low, family.high, type, {});
    EXPECT_NE(made, nullptr);
    EXPECT_TRUE(test::FillTypeRecord(*made, type, {}, n));
    // Copies made from a record share it; this object got its record after it was made.
    object->SetTypeRecord(made.get());
    for (int32_t side = 1; side <= 2; ++side) {
      if (GameObj* view = object->GetView(side)) view->SetTypeRecord(made.get());
    }
    records_.push_back(std::move(made));
    EXPECT_EQ(object->GetNameTextId(), n);
    return object;
  }
  // Sets or clears each state flag of `flags`.
  static void Set(GameObj* object, uint32_t flags, int32_t on = 1) {
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
      if ((flags & bit) != 0) ASSERT_EQ(object->SetStateFlag(bit, on, kCtx), 1);
    }
  }
  std::unique_ptr<ui::DibBitmap> Build(const GameObj* object, int32_t large, int32_t marks = 1) {
    return BuildObjectListItem(units_module_, object->GetKey(), object, large, marks);
  }
  void OpenGalaxyWindow(int32_t side) {
    window_ = std::make_unique<GalaxyWindow>(nullptr, 0, 0, 640, 480, &fixture_.app(), side, 0);
    ASSERT_TRUE(window_->Create(false));
    window_->Show(minwin::SW_SHOW);
    fixture_.Pump();
  }

  static constexpr uint16_t kMissionPicture = 0x10F;

  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  test::ArtLibrary units_;
  ui::HMODULE units_module_ = nullptr;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_store_ = nullptr;
  std::vector<std::unique_ptr<DatRecord>> records_;
  test::SyntheticGalaxy galaxy_;
  System* system_ = nullptr;
  std::unique_ptr<GalaxyWindow> window_;
};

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
    EXPECT_EQ(At(*small, test::kMainPixel), Level(c.small));
    EXPECT_EQ(At(*large, test::kMainPixel), Level(c.large));
    EXPECT_EQ(small->Width(), test::kObjectPictureWidth);
    EXPECT_EQ(At(*small, test::kUnderwayPixel), 0) << "the rest is the main picture's transparent index";
  }
}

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
  const test::PicturePixel probes[] = {test::kUnderwayPixel, test::kDamagedPixel, test::kUnfinishedPixel,
                                       test::kCapturedPixel};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObj* object = Object(c.code, c.side, n, c.record);
    ASSERT_NE(object, nullptr);
    if (c.flags_on != 0) Set(object, c.flags_on);
    if (c.flags_off != 0) Set(object, c.flags_off, 0);
    if (c.captured) ASSERT_EQ(static_cast<Character*>(object)->SetCaptured(1, kCtx), 1);
    for (int32_t large = 0; large < 2; ++large) {
      SCOPED_TRACE(large != 0 ? "large" : "small");
      const auto picture = Build(object, large, c.marks);
      ASSERT_NE(picture, nullptr);
      const uint16_t* expected = large != 0 ? c.large : c.small;
      for (size_t probe = 0; probe < 4; ++probe) {
        EXPECT_EQ(At(*picture, probes[probe]), expected[probe] != 0 ? Level(expected[probe]) : 0) << "probe " << probe;
      }
      if (c.code != 0x08) {
        EXPECT_EQ(At(*picture, test::kMainPixel), Level(static_cast<uint16_t>(large != 0 ? n : n + 0x4000)))
            << "the object's own picture lies over every mark";
      }
    }
  }
}

TEST_F(ObjectListItemTest, AnObjectOfAnotherKeyIsIgnoredAndTheKeyLookedUpInTheGalaxySidesView) {
  GameObj* fleet = Object(0x08, 1, 0x101);
  GameObj* ship = Object(0x14, 1, 0x102, 1, fleet);
  ASSERT_NE(ship, nullptr);
  Set(ship, GameObjStateFlags::Damaged);
  EXPECT_EQ(BuildObjectListItem(units_module_, ship->GetKey(), fleet, 1, 1), nullptr) << "no galaxy screen to ask";
  test::SyntheticGalaxy::ShowToBothSides(fleet);
  test::SyntheticGalaxy::ShowToBothSides(ship);
  OpenGalaxyWindow(2);
  const auto picture = BuildObjectListItem(units_module_, ship->GetKey(), fleet, 1, 1);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(*picture, test::kMainPixel), Level(0x102)) << "the ship's picture, not the fleet's";
  EXPECT_EQ(At(*picture, test::kDamagedPixel), Level(0x2102)) << "from side 2's view, which follows the ship";
  EXPECT_EQ(BuildObjectListItem(units_module_, ObjectKey::Make(0x14, 0x7777), nullptr, 1, 1), nullptr)
      << "no object under the key";
}

TEST_F(ObjectListItemTest, AMainPictureThatDoesNotLoadGivesNothingAndMissingMarksAreSkipped) {
  GameObj* stray = Object(0x14, 1, 0x0AB);
  EXPECT_EQ(Build(stray, 0), nullptr);
  EXPECT_EQ(Build(stray, 1), nullptr);
  // The strategy library lacks a mark: the picture is built without it.
  GameObj* ship = Object(0x14, 1, 0x103);
  Set(ship, GameObjStateFlags::Enroute);
  ui::QorApp::UnloadResourceModuleIfRunning(kArtSlot);
  const auto picture = Build(ship, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(At(*picture, test::kMainPixel), Level(0x4103));
  EXPECT_EQ(At(*picture, test::kUnderwayPixel), Level(0x5103)) << "the ship's own mark is the caller's";
  Set(ship, GameObjStateFlags::Completed, 0);
  EXPECT_EQ(At(*Build(ship, 0), test::kUnfinishedPixel), 0) << "the unfinished mark is the strategy library's";
}

TEST_F(ObjectListItemTest, ARowOfPicturesLooksAsCommitted) {
  GameObj* fleet = Object(0x08, 2, 0x100);
  Set(fleet, GameObjStateFlags::Enroute);
  GameObj* ship = Object(0x14, 1, 0x101, 1, nullptr);
  Set(ship, GameObjStateFlags::Damaged);
  Set(ship, GameObjStateFlags::Completed, 0);
  GameObj* officer = Object(0x30, 1, 0x102);
  Set(officer, GameObjStateFlags::Enroute);
  ASSERT_EQ(static_cast<Character*>(officer)->SetCaptured(1, kCtx), 1);
  GameObj* troop = Object(0x10, 2, 0x103, 2);
  Set(troop, GameObjStateFlags::Enroute);
  GameObj* mission = Object(0x40, 2, kMissionPicture);
  test::GreyPicture row;
  const std::vector<const GameObj*> objects{fleet, ship, officer, troop, mission};
  row.width = test::kObjectPictureWidth * static_cast<int32_t>(objects.size());
  row.height = test::kObjectPictureHeight * 2;
  row.pixels.assign(static_cast<size_t>(row.width * row.height), 255);
  for (size_t i = 0; i < objects.size(); ++i) {
    for (int32_t large = 0; large < 2; ++large) {
      const auto picture = Build(objects[i], large);
      ASSERT_NE(picture, nullptr);
      for (int32_t y = 0; y < test::kObjectPictureHeight; ++y) {
        for (int32_t x = 0; x < test::kObjectPictureWidth; ++x) {
          const size_t at = static_cast<size_t>((large * test::kObjectPictureHeight + y) * row.width +
                                                static_cast<int32_t>(i) * test::kObjectPictureWidth + x);
          row.pixels[at] = picture->PixelAt(x, y);
        }
      }
    }
  }
  EXPECT_TRUE(test::MatchesPicture(row, std::string(QOR_MAP_PICTURE_DIR) + "/object_list_items.png",
                                   test::GameWindowFixture::OutputFolder()));
}

}  // namespace
}  // namespace qor::map
