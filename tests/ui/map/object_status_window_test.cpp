// The object status window over an invented galaxy and the real window layer, opened as the galaxy screen
// opens it for a key notice: the victory conditions without an object and nothing for a key the side
// cannot see, the game root's tally with its idle encyclopedia button, the backgrounds by side and
// allegiance, the rows' alignment, the description's refresh, and a ship's page as a picture with
// enhancements on and off.
#include "ui/map/object_status_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "install/object_picture_art.h"
#include "install/strategy_screen_art.h"
#include "minwin/device_context.h"
#include "minwin/message_delivery.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "sim/campaign_game.h"
#include "sim/game_manager.h"
#include "support/art_library.h"
#include "support/object_window_fixture.h"
#include "support/picture_file.h"
#include "support/synthetic_galaxy.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "support/world_builder.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_status_pages.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/cap_ship.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::map {
namespace {

using test::kCtx;

// Gives a string resource its own number as its text, such as "#34689", so a test that compares
// texts is really checking which resource id the window picked.
std::string IdText(uint32_t id) { return "#" + std::to_string(id); }

// A picture whose grey rises along its rows, so that every part of it differs; pixel 0 is its key.
std::vector<uint8_t> Shaded(int32_t width, int32_t height, uint8_t base) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The grey runs from base to base + 15 and moves on by two with each row: with base 20, the
      // pixel at x 3, y 1 is 20 + 5 = 25. The largest base used below is 200, so the sum stays
      // under 256 and the cast cuts nothing.
      pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(base + (x + 2 * y) % 16);
    }
  }
  // Has to follow the loops, which leave base in this corner. The bases used below start at 20, so
  // this is then the only pixel of value 0.
  pixels[0] = 0;
  return install::GreyDib(width, height, pixels);
}

// Pictures and strings go into separate libraries because the fixture opens them in two different
// resource slots; it calls this before it opens either.
void AddStatusWindowArt(test::ArtLibrary& art, test::ArtLibrary& texts) {
  // Six backgrounds, three for each playing side, with bases 20, 30 up to 70 so that they differ
  // from each other in a picture comparison.
  for (uint16_t id = 11554; id <= 11559; ++id) {
    art.Bitmap(id, Shaded(379, 272, static_cast<uint8_t>(20 + 10 * (id - 11554))));
  }
  art.Bitmap(11590, Shaded(50, 40, 150));
  for (const uint16_t id : {11552, 11553, 11612, 10370, 10371}) {
    art.Bitmap(id, Shaded(48, 32, static_cast<uint8_t>(100 + id % 50)));
  }
  art.Bitmap(10234, Shaded(40, 30, 200));
  for (const uint16_t id : {11013, 11055, 904, 11028, 11032}) {
    art.Bitmap(id, Shaded(20, 16, static_cast<uint8_t>(170 + id % 30)));
  }
  // The whole range is filled, not just the ids the tests expect, so a wrong choice shows up in a
  // failure as another number instead of a missing text.
  for (uint32_t id = 34380; id <= 34740; ++id) texts.String(id, IdText(id));
  for (const uint32_t id : {34819u, 12356u, 12358u, 12360u, 14356u, 14368u, 12563u, 12564u, 5381u, 6484u}) {
    texts.String(id, IdText(id));
  }
}

// Sets up the art, the campaign's game manager and the enhancement setting that the window reads
// while it is built. A test first calls Galaxy for the playing side; Notice and CloseStatus use
// galaxy_ without a check and need that window to exist.
class ObjectStatusWindowTest : public ::testing::Test {
 protected:
  ObjectStatusWindowTest() {
    install::AddStrategyScreenArt(art_, texts_);
    install::AddObjectMarkArt(art_);
    install::AddFleetListArt(art_);
    AddStatusWindowArt(art_, texts_);
    // Remove hands over the DLL that held the slot, so it is deleted here before the test's own
    // art moves in. Deleting null does nothing.
    for (const int32_t slot : {ui::kStrategyScreenSlot, ui::kStrategyTextSlot})
      delete ui::GetResourceDllMap()->Remove(slot);
    EXPECT_NE(world_.windows().OpenArt(art_, "status_strategy.dll", ui::kStrategyScreenSlot), nullptr);
    EXPECT_NE(world_.windows().OpenArt(texts_, "status_texts.dll", ui::kStrategyTextSlot), nullptr);
    // The campaign now points at a member of this fixture, so the destructor has to clear the
    // pointer before manager_ goes away.
    GameOf(CurrentCampaign()).SetGameManager(&manager_, false);
    manager_.MutableCounters().step = 5;
    // The galaxy as both sides see it; objects made later are shown one by one.
    test::WorldBuilder::ShowTree(world_.galaxy().world().GameRoot());
    Enhance(true);
  }
  // The galaxy window is destroyed while the campaign still has its manager, and the manager is
  // taken out only afterwards, so nothing that runs during the window's teardown finds it gone.
  // The override is switched off because the toolkit state is shared with other tests.
  ~ObjectStatusWindowTest() override {
    ui::Toolkit().enhancements_override_set = false;
    if (galaxy_ != nullptr) galaxy_->DestroyHandle();
    galaxy_.reset();
    GameOf(CurrentCampaign()).SetGameManager(nullptr, false);
  }
  // Two fields work together: one holds the value and the other says that it counts. The
  // destructor clears only the second, which is enough to end the override.
  static void Enhance(bool on) {
    ui::Toolkit().enhancements_override_set = true;
    ui::Toolkit().enhancements_override = on;
  }
  GalaxyWindow& Galaxy(int32_t side) {
    // make_unique builds the new window before the assignment deletes the old one, so the old
    // handle is destroyed first to keep two galaxy windows from being open together. References
    // from an earlier call, and pointers to that window's children, are no good afterwards.
    if (galaxy_ != nullptr) galaxy_->DestroyHandle();
    galaxy_ = std::make_unique<GalaxyWindow>(nullptr, 0, 0, 640, 480, &world_.windows().app(), side, 0);
    EXPECT_TRUE(galaxy_->Create(false));
    galaxy_->Show(minwin::SW_SHOW);
    world_.windows().Pump();
    return *galaxy_;
  }
  // The key notice as the game posts it; the window it opened, or null.
  ObjectStatusWindow* Notice(ObjectKey key) {
    // The notice goes straight into the window procedure with the key's value as lParam; the pump
    // then handles whatever the opening left in the queue.
    galaxy_->WindowProc(1128, 26, static_cast<ui::LPARAM>(key.Value()));
    world_.windows().Pump();
    // The cast gives null both when no child has the id and when the child is of another type, so
    // a test for null covers either.
    return dynamic_cast<ObjectStatusWindow*>(galaxy_->Children().Find(kObjectStatusWindowId));
  }
  // The status window has one fixed id, so a window left open could be mistaken for the answer to
  // the next notice.
  void CloseStatus() {
    galaxy_->CloseChild(kObjectStatusWindowId);
    world_.windows().Pump();
  }
  // Ids come in the list's own order and are not sorted here, so comparing them checks the order
  // of the rows too.
  static std::vector<int32_t> ItemIds(const ObjectStatusWindow& window) {
    std::vector<int32_t> ids;
    for (const ui::QorListItem* item : window.DetailItems().AllItems()) ids.push_back(item->item_id);
    return ids;
  }
  static std::vector<std::string> ItemTexts(const ObjectStatusWindow& window) {
    std::vector<std::string> texts;
    for (const ui::QorListItem* item : window.DetailItems().AllItems()) texts.push_back(item->name);
    return texts;
  }
  void Give(GameObj* object, const test::RecordWords& words, const std::string& name = "") {
    world_.GiveRecord(object, &words, name);
  }
  // A new object both sides see.
  GameObj* Seen(uint32_t code, int32_t side, uint16_t n, GameObj* parent = nullptr) {
    GameObj* object = world_.Object(code, side, n, 1, parent);
    test::SyntheticGalaxy::ShowToBothSides(object);
    return object;
  }
  // Reads the screen, not the window's own surface, so anything lying over the window would be in
  // the picture. The galaxy window sits at 0, 0, which lets a position inside it serve as a screen
  // position.
  test::GreyPicture WindowPicture(const ObjectStatusWindow& window) {
    const minwin::POINT corner = ui::PositionInParent(window);
    return world_.windows().ScreenPicture(
        ui::RECT{corner.x, corner.y, corner.x + ObjectStatusWindow::kWidth, corner.y + ObjectStatusWindow::kHeight});
  }

  // Declared first and so destroyed last: the galaxy window is built on this fixture's app and
  // must not outlive it.
  test::ObjectWindowFixture world_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  GameManager manager_;
  std::unique_ptr<GalaxyWindow> galaxy_;
};

TEST_F(ObjectStatusWindowTest, ANullKeyOpensTheVictoryConditionsAndAnUnseenKeyNothing) {
  Galaxy(1);
  // Made without Seen, so it is never shown to side 1, for which the galaxy window was opened.
  GameObj* hidden = world_.Object(0x08, 2, 0x101);
  EXPECT_EQ(Notice(hidden->GetKey()), nullptr) << "the Alliance does not see that fleet";
  ObjectStatusWindow* window = Notice(ObjectKey::Null());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(minwin::IsWindowVisible(window->Handle()));
  EXPECT_EQ(ItemIds(*window), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ItemTexts(*window),
            (std::vector<std::string>{IdText(34689), IdText(34697), IdText(34701), IdText(34692), IdText(34708), IdText(34704)}))
      << "nothing met yet";
  EXPECT_STREQ(window->DescriptionLabel().Text(), IdText(12564).c_str());
  // Row 4 is the single condition. Its picture is expected to be 40 wide, the width that
  // AddStatusWindowArt gives to bitmap 10234.
  const ui::QorListItem* single = window->DetailItems().FindById(4);
  ASSERT_NE(single->NormalBitmap(), nullptr);
  EXPECT_EQ(single->NormalBitmap()->Width(), 40) << "the head's size";
  EXPECT_EQ(window->BackgroundArtId(), 11554);
}

TEST_F(ObjectStatusWindowTest, EachConditionTheSideHasMetShowsItsMetTextAndTheOthersStayOpen) {
  NotifyContext every_copy;
  // The value has the bits of both sides set, so the new conditions reach each side's copy of the
  // object as well as the master.
  every_copy.visibleSides = 3;
  struct Case {
    int32_t side;
    int32_t met;
    std::vector<std::string> texts;
  };
  // Side 1 has three bits set, and three rows differ from the unmet list of the test above: 34689
  // becomes 34690, 34692 becomes 34695 and 34708 becomes 34711. For side 2 the first and fourth
  // texts are the unmet ones, the same that the next test expects.
  const Case cases[] = {
      // One bit of the head's two is enough; in item-id order (the Empire's list starts with its single).
      {1, 0x100 | 0x1 | 0x10, {IdText(34690), IdText(34697), IdText(34701), IdText(34695), IdText(34711), IdText(34704)}},
      {2, 0x2000 | 0x20, {IdText(34693), IdText(34709), IdText(34706), IdText(34688), IdText(34699), IdText(34700)}},
  };
  const std::unique_ptr<DatRecord> record = test::MakeTypeRecord(0xF0, 0xFF, TypeKey::Make(type_code::kSide, 15), {});
  ASSERT_NE(record, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    Side* side = world_.galaxy().world().InitializeNewOf(std::make_unique<Side>(), c.side);
    ASSERT_NE(side, nullptr);
    // Each view is a separate copy with its own record pointer, so the master and both sides'
    // views are all given the record.
    for (int32_t view = kMasterView; view <= kEmpireView; ++view) side->GetView(view)->SetTypeRecord(record.get());
    ASSERT_EQ(side->SetVictoryConditions(c.met, every_copy), 1);
    test::SyntheticGalaxy::ShowToBothSides(side);
    // Confirms that the copy the playing side reads has received the bits; otherwise a wrong list
    // below could come from the setup and not from the window.
    ASSERT_EQ(FindSideView(c.side, c.side)->GetVictoryConditions(), c.met);
    Galaxy(c.side);
    ObjectStatusWindow* window = Notice(ObjectKey::Null());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ItemTexts(*window), c.texts);
    CloseStatus();
  }
}

TEST_F(ObjectStatusWindowTest, InAGameWonOneWayOnlyTheHeadAndTheSingleConditionShow) {
  auto root = std::make_unique<GameRoot>();
  // These settings cut the list from six rows to two. The fixture gives its manager no root, and
  // the tests that leave it so see all six.
  root->CopySettingsIn(GameSettings(1, 1, 7, 0));
  manager_.SetRoot(std::move(root));
  for (const int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    Galaxy(side);
    ObjectStatusWindow* window = Notice(ObjectKey::Null());
    ASSERT_NE(window, nullptr);
    // By item id: the Empire's list starts with the single.
    EXPECT_EQ(ItemIds(*window), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(ItemTexts(*window), side == 1 ? (std::vector<std::string>{IdText(34689), IdText(34692)})
                                            : (std::vector<std::string>{IdText(34693), IdText(34688)}));
    // Without an object the background is the one for the player's own side: 11554 and 11558 are
    // also what the allegiance test expects when player and owner are the same.
    EXPECT_EQ(window->BackgroundArtId(), side == 1 ? 11554 : 11558);
    CloseStatus();
  }
}

TEST_F(ObjectStatusWindowTest, TheGameRootTalliesTheSidesUnitsByTypeNameAndItsEncyclopediaButtonIdles) {
  GalaxyWindow& galaxy = Galaxy(1);
  // Seven regiments of one type name costing 120 in all, under two records.
  std::vector<GameObj*> regiments;
  for (int32_t i = 0; i < 7; ++i) regiments.push_back(Seen(0x10, 1, 0x101));
  // Only six of the seven get this record. Each adds 20 and the seventh adds nothing, so the row
  // must show 7 units and 6 x 20 = 120.
  for (int32_t i = 0; i < 6; ++i) Give(regiments[static_cast<size_t>(i)], {{23, 20}});
  Seen(0x1C, 1, 0x102);
  // The ship lies inside a fleet and still gets its row, while the fleet itself, code 0x08, gets
  // none in the list expected below.
  Seen(0x14, 1, 0x103, Seen(0x08, 1, 0x104));
  // A regiment of the other side with the same number; counting it would turn 007 into 008.
  Seen(0x10, 2, 0x101);
  GameObj* gone = Seen(0x1C, 1, 0x105);
  // Clears the created flag. The object stays visible to both sides but must drop out of the
  // tally, which is why the 0x1C row says 001 and not 002.
  test::ObjectWindowFixture::Set(gone, GameObjStateFlags::Created, 0);
  ObjectStatusWindow* window = Notice(lookup_key::kGameRoot);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ItemIds(*window), (std::vector<int32_t>{0x10, 0x14, 0x1C})) << "by type code";
  const std::string separator = ui::StartupText(ui::StartupAssetId::kTallySeparator);
  // The count is padded to three digits and the cost to four: 7 gives 007 and 120 gives 0120.
  EXPECT_EQ(ItemTexts(*window).front(), "007" + separator + "0120");
  EXPECT_EQ(ItemTexts(*window).back(), "001" + separator + "0000");
  EXPECT_EQ(window->TitleLabel().Text(), nullptr) << "no title";
  EXPECT_STREQ(window->DescriptionLabel().Text(), IdText(12563).c_str());
  auto* button = dynamic_cast<ui::QorStrobeButton*>(window->FindControl(kStatusEncyclopediaButton));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->StateImageId(ui::kFaceDisabled), 11612);
  EXPECT_NE(button->StyleFlags() & ui::kButtonDisabled, 0u);
  // Sent to the window itself, so the button's disabled state cannot hold it back. The window has
  // to ignore the command on its own when it shows the game root.
  minwin::SendMessageA(window->Handle(), minwin::WM_COMMAND, kStatusEncyclopediaButton, 0);
  world_.windows().Pump();
  EXPECT_EQ(galaxy.Children().Find(kObjectStatusWindowId), window) << "still open";
  minwin::SendMessageA(window->Handle(), minwin::WM_COMMAND, kStatusCloseButton, 0);
  world_.windows().Pump();
  EXPECT_EQ(galaxy.Children().Find(kObjectStatusWindowId), nullptr);
}

TEST_F(ObjectStatusWindowTest, TheBackgroundFollowsThePlayersSideAndTheObjectsAllegiance) {
  struct Case {
    int32_t player, owner;
    uint16_t background;
  };
  GameObj* fleets[3] = {Seen(0x08, 1, 0x101), Seen(0x08, 2, 0x101), Seen(0x08, 3, 0x101)};
  // The expected number is 11554 + 3 x (player - 1) + (owner - 1): player 2 looking at owner 3
  // gives 11554 + 3 + 2 = 11559. Owner 3 stands for an object of neither side.
  for (const Case& c : {Case{1, 1, 11554}, Case{1, 2, 11555}, Case{1, 3, 11556}, Case{2, 1, 11557},
                        Case{2, 2, 11558}, Case{2, 3, 11559}}) {
    SCOPED_TRACE(c.player * 10 + c.owner);
    Galaxy(c.player);
    ObjectStatusWindow* window = Notice(fleets[c.owner - 1]->GetKey());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->BackgroundArtId(), c.background);
    EXPECT_STREQ(window->TitleLabel().Text(), IdText(34616).c_str());
    CloseStatus();
  }
}

TEST_F(ObjectStatusWindowTest, AValueTallerThanItsLabelKeepsTheLabelAtTheTopAndAShorterOneSitsAtItsBottom) {
  StatusPage page;
  const std::string tall = "several words that wrap over three or more lines in a narrow column";
  page.Add(1, "label", tall);
  page.Add(2, tall, "value");
  page.Add(3, "", "");
  // The layout is static and needs a device context only to measure text, so a memory context does
  // and no window is opened.
  const minwin::HDC dc = minwin::CreateCompatibleDC(0);
  const std::vector<DetailRowPlace> places = ObjectStatusWindow::LayOutDetailRows(page, dc);
  // Freed before the first assertion, since a failed ASSERT leaves the function at once and would
  // skip it.
  minwin::DeleteDC(dc);
  ASSERT_EQ(places.size(), 3u);
  const DetailRowPlace& first = places[0];
  const DetailRowPlace& second = places[1];
  EXPECT_EQ(first.label.Rect().top, 0);
  EXPECT_EQ(first.value.Rect().top, 0);
  EXPECT_EQ(first.height, first.value.Rect().bottom);
  EXPECT_GT(first.height, first.label.Rect().bottom) << "the value wraps";
  // Rectangles are in page coordinates, not relative to their row: the second row starts where the
  // first one ends.
  EXPECT_EQ(second.label.Rect().top, first.height);
  EXPECT_EQ(second.value.Rect().bottom, second.label.Rect().bottom) << "bottom-aligned";
  EXPECT_GT(second.value.Rect().top, second.label.Rect().top);
  EXPECT_EQ(places[2].height, 10) << "an empty row keeps a least height";
}

TEST_F(ObjectStatusWindowTest, TheDescriptionFollowsItsObjectOnlyAndTheEncyclopediaOpensForIt) {
  Galaxy(1);
  GameObj* fleet = Seen(0x08, 1, 0x101);
  GameObj* other = Seen(0x08, 1, 0x102);
  ObjectStatusWindow* window = Notice(fleet->GetKey());
  ASSERT_NE(window, nullptr);
  // Copied into a string because the refreshes below may replace the label's text.
  const std::string before = window->DescriptionLabel().Text();
  // The name changes before either refresh. Text that is still the old one after the other fleet's
  // refresh therefore shows that the window compared the keys, and did not simply reread its own
  // object.
  ASSERT_EQ(fleet->Rename("Renamed", kCtx), 1);
  window->RefreshObject(other->GetKey(), other->GetView(1));
  EXPECT_EQ(window->DescriptionLabel().Text(), before) << "another object";
  // Goes through the galaxy window this time, without a view, so it also checks that the galaxy
  // window passes the refresh on to its status window.
  galaxy_->RefreshObject(fleet->GetKey(), nullptr);
  EXPECT_NE(window->DescriptionLabel().Text(), before);
  EXPECT_NE(std::string(window->DescriptionLabel().Text()).find("Renamed"), std::string::npos);
}

TEST_F(ObjectStatusWindowTest, AShipsPageLooksAsCommittedWithAndWithoutEnhancements) {
  GameObj* fleet = Seen(0x08, 1, 0x104);
  auto* ship = static_cast<CapShip*>(Seen(0x14, 1, 0x103, fleet));
  // Record, damage and names are fixed before the loop, so both runs show the same ship and the
  // two pictures differ through the enhancement setting alone.
  Give(ship, {{28, 40}, {29, 6}, {31, 2}, {52, 200}, {53, 8}, {57, 11}, {58, 9}, {60, 12}, {61, 3}, {62, 2},
              {33, 5}, {34, 4}, {35, 3}},
       "Cruiser");
  ASSERT_EQ(ship->SetHullValueDamage(50, kCtx), 1);
  ASSERT_EQ(fleet->Rename("Home Fleet", kCtx), 1);
  ASSERT_EQ(ship->Rename("Resolute", kCtx), 1);
  for (const bool enhanced : {true, false}) {
    SCOPED_TRACE(enhanced);
    // Set before the galaxy and status windows are made, so that everything they load or paint
    // already follows it.
    Enhance(enhanced);
    Galaxy(1);
    ObjectStatusWindow* window = Notice(ship->GetKey());
    ASSERT_NE(window, nullptr);
    world_.windows().Pump();
    EXPECT_TRUE(test::MatchesPicture(
        WindowPicture(*window),
        test::SourceFolder("ui/map/pictures") + "/" + (enhanced ? "status_ship_enhanced.png" : "status_ship_plain.png"),
        test::GameWindowFixture::OutputFolder()));
    CloseStatus();
  }
}

}  // namespace
}  // namespace qor::map
