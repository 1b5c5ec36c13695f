// The fleet window's fleet list over an invented galaxy: a unit's status flags, the merge of headers and
// ship rows with fleets and ships that come and go, the tree lines of an expanded fleet, the cell captions,
// and a fleet with its rows as a picture.
#include "ui/map/fleet_window_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/objects/game_obj.h"
#include "install/object_picture_art.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "support/object_window_fixture.h"
#include "support/test_folders.h"
#include "support/test_notify_context.h"
#include "ui/toolkit/qor_app.h"
#include "world/system.h"

namespace qor::map {
namespace {

using test::kCtx;
// Where the dotted white pen lands in the grey palette.
constexpr uint8_t kPenIndex = 255;

// Shared stage for the tests: a small invented galaxy, one item list, and the drawing tools a
// FleetTree borrows. A test first places fleets and ships, then calls Tree(), then Merge(), and
// reads the result back through Cells() and CellOf().
class FleetTreeTest : public ::testing::Test {
 protected:
  // Initialisation follows the order of declaration, so world_ is fully built before model_ asks
  // for the running app's resource module.
  FleetTreeTest()
      : model_(ui::DibBitmap::ConstructFromResourceId(ui::QorApp::ResourceModuleIfRunning(7), 10400, 10)),
        dc_(minwin::CreateCompatibleDC(0)),
        pen_(minwin::CreatePen(minwin::PS_DOT, 1, 0x02FFFFFF)) {}
  ~FleetTreeTest() override {
    // The tree was given the raw pen and device context handles, so it goes first. Left to the
    // member destructors, it would outlive both handles.
    tree_.reset();
    minwin::DeleteObject(pen_);
    minwin::DeleteDC(dc_);
  }

  // Builds a new tree over the same items_ and leaves the cells already there in place. A test
  // that changes the cell height must clear items_ itself. Merge and Toggle dereference tree_, so
  // this call has to come before either.
  FleetTree& Tree(bool enhancements = false, int32_t player_side = 1) {
    tree_ = std::make_unique<FleetTree>(items_, world_.units(), model_.get(), dc_, pen_, player_side, enhancements);
    return *tree_;
  }
  // Returns the side the tree chose to show. Reported keys pile up in watched_ over successive
  // merges, since nothing here empties it.
  int32_t Merge() { return tree_->Merge(*world_.system(), [this](ObjectKey key) { watched_.insert(key.Value()); }); }
  // Without a place the fleet ends up in world_.system(), the system that Merge reads. Pass
  // another system to keep it out of the list at first.
  GameObj* Fleet(int32_t side, GameObj* place = nullptr) { return world_.Object(0x08, side, 0x100, 1, place); }
  // The ship takes its fleet's side. The number n selects its picture, which matters to the tests
  // that compare pixels.
  GameObj* Ship(GameObj* fleet, uint16_t n = 0x101) { return world_.Object(0x14, fleet->GetControlKind(), n, 1, fleet); }
  // The cells in list order: "F<instance>" for a header, "s<instance>" for a row, "-" after a hidden one.
  std::vector<std::string> Cells() const {
    std::vector<std::string> cells;
    for (const ui::QorListItem* item : items_.AllItems()) {
      // The cast is unchecked and holds because the fleet tree alone fills items_, with
      // FleetListItem cells.
      const auto& cell = static_cast<const dialogs::FleetListItem&>(*item);
      std::string text = ((cell.flag_word & kFleetCellHeader) != 0 ? "F" : "s") + std::to_string(cell.item_id);
      if (!cell.IsVisible()) text += "-";
      cells.push_back(text);
    }
    return cells;
  }
  static std::string F(const GameObj* fleet) { return "F" + std::to_string(fleet->GetId()); }
  // Rows are hidden by default here because a new header starts collapsed. An expanded fleet's row
  // needs hidden = false.
  static std::string S(const GameObj* ship, bool hidden = true) {
    return "s" + std::to_string(ship->GetId()) + (hidden ? "-" : "");
  }
  // Looks a cell up by object key, so it works for headers and rows alike. The reference is good
  // only while that cell stays in the list; look it up again after a merge that may drop it.
  dialogs::FleetListItem& CellOf(const GameObj* object) {
    for (ui::QorListItem* item : items_.AllItems()) {
      auto& cell = static_cast<dialogs::FleetListItem&>(*item);
      if (cell.key == object->GetKey()) return cell;
    }
    // ADD_FAILURE records the failure without leaving the function, so a reference must still be
    // returned. The first cell stands in, which requires a list that is not empty.
    ADD_FAILURE() << "no cell";
    return static_cast<dialogs::FleetListItem&>(*items_.AllItems().front());
  }
  // Expands or collapses the fleet's header and updates its rows, as the window does on a double click.
  void Toggle(const GameObj* fleet) {
    dialogs::FleetListItem& header = CellOf(fleet);
    // The flag has to flip before the update below, because UpdateFleetRows gets no separate
    // argument saying whether the fleet is now open.
    header.flag_word ^= kFleetCellExpanded;
    ui::QorListItemList::Node position = items_.FindNode(&header);
    // The callback is empty, so keys reported during a toggle do not reach watched_.
    tree_->UpdateFleetRows(*fleet, position, [](ObjectKey) {});
  }
  // The cells' normal pictures in the left column and their selected ones in the right, one cell a row.
  static test::GreyPicture Sheet(const std::vector<const ui::QorListItem*>& cells, int32_t width, int32_t height) {
    test::GreyPicture sheet;
    sheet.width = 2 * width;
    sheet.height = static_cast<int32_t>(cells.size()) * height;
    // Sized up front so the loops can write by index. Four cells of height 50 give a sheet 200
    // rows high.
    sheet.pixels.assign(static_cast<size_t>(sheet.width * sheet.height), 0);
    for (size_t row = 0; row < cells.size(); ++row) {
      for (int32_t column = 0; column < 2; ++column) {
        const ui::DibBitmap* picture = column == 0 ? cells[row]->NormalBitmap() : cells[row]->SelectedBitmap();
        for (int32_t y = 0; y < height; ++y) {
          for (int32_t x = 0; x < width; ++x) {
            // The row offset counts whole sheet lines, each two cells wide. With width 10 and
            // height 50, pixel (2, 3) of row 1's selected picture goes to (50 + 3) * 20 + 10 + 2 =
            // 1072.
            sheet.pixels[(row * height + y) * sheet.width + column * width + x] = picture->PixelAt(x, y);
          }
        }
      }
    }
    return sheet;
  }
  // The pen's pixels in column 2 of the picture from row `from` down.
  static int32_t PenPixelsInTreeColumn(const ui::DibBitmap& picture, int32_t from) {
    // The pen is dotted, so callers compare the count with zero and not with a length. From 0 the
    // count covers the whole column; from 8 it skips the stub on row 6 and sees only a line that
    // runs on downwards.
    int32_t count = 0;
    for (int32_t y = from; y < picture.AbsHeight(); ++y) count += picture.PixelAt(2, y) == kPenIndex ? 1 : 0;
    return count;
  }

  // Declared first and therefore destroyed last, after the model picture, the items and the tree
  // that were built on it.
  test::ObjectWindowFixture world_;
  std::unique_ptr<ui::DibBitmap> model_;
  ui::HDC dc_ = 0;
  minwin::HPEN pen_ = 0;
  ui::QorListItemList items_{4};
  // Null until Tree() is called. It is declared after items_, so the list it refers to is still
  // there when it is destroyed.
  std::unique_ptr<FleetTree> tree_;
  // A set, so a key reported by several merges counts once.
  std::set<uint32_t> watched_;
};

// Each case changes one thing on a fresh ship and expects exactly one flag, which shows that the
// flags do not bleed into one another.
TEST_F(FleetTreeTest, AShipsStatusFlagsSayWhatItCarriesAndHowItStands) {
  GameObj* fleet = Fleet(1);
  struct Case {
    const char* what;
    uint32_t aboard;  // type code of a unit aboard, 0 for none
    uint32_t flags_on;
    uint32_t flags_off;
    int32_t expected;
  };
  const Case cases[] = {
      {"a squadron aboard", 0x1C, 0, 0, kCarriesSquadrons},
      {"a regiment aboard", 0x10, 0, 0, kCarriesTroops},
      {"a character aboard", 0x30, 0, 0, kCarriesCharacters},
      {"under way", 0, GameObjStateFlags::Enroute, 0, kUnitEnroute},
      {"damaged", 0, GameObjStateFlags::Damaged, 0, kUnitDamaged},
      {"unfinished", 0, 0, GameObjStateFlags::Completed, kUnitUnfinished},
  };
  GameObj* plain = Ship(fleet);
  // Whether a ship can travel depends on its travel time factor and not on the case being tested.
  // The bit is therefore checked once on a plain ship and masked out of the other comparisons.
  const int32_t travel = UnitStatusFlags(*plain) & kUnitCannotTravel;
  EXPECT_EQ(UnitStatusFlags(*plain) & ~kUnitCannotTravel, 0);
  EXPECT_EQ(travel != 0, plain->GetTravelTimeFactor(1) == 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new ship for every case; reusing one would add up the flags of the earlier cases.
    GameObj* ship = Ship(fleet);
    if (c.aboard != 0) {
      ASSERT_NE(world_.Object(c.aboard, 1, 0x102, 1, ship), nullptr);
    }
    if (c.flags_on != 0) test::ObjectWindowFixture::Set(ship, c.flags_on);
    // The third argument 0 clears the flag instead of setting it. A plain ship counts as
    // completed, so "unfinished" can only be reached by clearing.
    if (c.flags_off != 0) test::ObjectWindowFixture::Set(ship, c.flags_off, 0);
    EXPECT_EQ(UnitStatusFlags(*ship) & ~kUnitCannotTravel, c.expected);
  }
}

TEST_F(FleetTreeTest, HeadersFollowTheFleetsInKeyOrderWithTheirShipsHiddenUntilExpanded) {
  GameObj* own = Fleet(1);
  GameObj* enemy = Fleet(2);
  GameObj* own_ship = Ship(own);
  GameObj* enemy_ship = Ship(enemy);
  Tree();
  EXPECT_EQ(Merge(), 1) << "the player side has a fleet here";
  EXPECT_EQ(Cells(), (std::vector<std::string>{F(own), S(own_ship), F(enemy), S(enemy_ship)}));
  // Rows are reported for watching even while hidden, so a ship in a collapsed fleet is covered
  // too.
  EXPECT_EQ(watched_, (std::set<uint32_t>{own->GetKey().Value(), enemy->GetKey().Value(), own_ship->GetKey().Value(),
                                          enemy_ship->GetKey().Value()}));
  EXPECT_NE(CellOf(own).flag_word & kFleetCellOwnSide, 0u);
  EXPECT_EQ(CellOf(enemy).flag_word & kFleetCellOwnSide, 0u);
  EXPECT_NE(CellOf(own_ship).flag_word & kFleetCellOwnSide, 0u);
  EXPECT_EQ(CellOf(enemy_ship).flag_word & kFleetCellOwnSide, 0u);
  EXPECT_EQ(CellOf(own).item_id, own->GetId());
  ASSERT_NE(CellOf(own).NormalBitmap(), nullptr);
  EXPECT_EQ(CellOf(own).NormalBitmap()->Width(), kFleetCellWidth);
  EXPECT_EQ(CellOf(own).NormalBitmap()->AbsHeight(), 50);
  Toggle(own);
  // Only the toggled fleet's row loses its "-"; the other fleet stays collapsed.
  EXPECT_EQ(Cells(), (std::vector<std::string>{F(own), S(own_ship, false), F(enemy), S(enemy_ship)}));
  // The player side's fleet gone: the other side's is shown; no fleet at all: the system's side.
  ASSERT_EQ(own->SetParent(world_.galaxy().world().GameRoot(), kCtx), 1);
  EXPECT_EQ(Merge(), 2);
  EXPECT_EQ(Cells(), (std::vector<std::string>{F(enemy), S(enemy_ship)}));
  ASSERT_EQ(enemy->SetParent(world_.galaxy().world().GameRoot(), kCtx), 1);
  // With both fleets moved away no fleet is left to decide the side, so the result falls back to
  // the system's own.
  EXPECT_EQ(Merge(), world_.system()->GetControlKind());
  EXPECT_TRUE(Cells().empty());
}

TEST_F(FleetTreeTest, AFleetThatLeavesLosesItsCellsAndOneThatArrivesGetsAHeaderAtItsKeysPlace) {
  GameObj* elsewhere = world_.galaxy().AddSystem(0x92000065, 2);
  ASSERT_NE(elsewhere, nullptr);
  GameObj* first = Fleet(1);
  // Created second but placed in the other system, so its key lies between those of `first` and
  // `leaving`. Its header must later be inserted in the middle, not appended.
  GameObj* arriving = Fleet(2, elsewhere);
  GameObj* leaving = Fleet(1);
  GameObj* last = Fleet(2);
  GameObj* leaving_ship = Ship(leaving);
  GameObj* last_ship = Ship(last);
  GameObj* arriving_ship = Ship(arriving);
  Tree();
  Merge();
  EXPECT_EQ(Cells(), (std::vector<std::string>{F(first), F(leaving), S(leaving_ship), F(last), S(last_ship)}));
  // The address is taken before the second merge, so the last check can tell a kept cell from one
  // rebuilt with equal contents.
  dialogs::FleetListItem* kept = &CellOf(last);
  ASSERT_EQ(leaving->SetParent(elsewhere, kCtx), 1);
  ASSERT_EQ(arriving->SetParent(world_.system(), kCtx), 1);
  Merge();
  EXPECT_EQ(Cells(), (std::vector<std::string>{F(first), F(arriving), S(arriving_ship), F(last), S(last_ship)}));
  EXPECT_EQ(&CellOf(last), kept) << "a fleet that stays keeps its cell";
}

// Covers both ends of a fleet's run of rows: the last row, which has the next header after it, and
// the first, which directly follows its own header.
TEST_F(FleetTreeTest, AShipThatLeavesLosesItsRowWhereverItSorted) {
  GameObj* fleet = Fleet(1);
  GameObj* other = Fleet(1);
  GameObj* a = Ship(fleet);
  GameObj* b = Ship(fleet);
  GameObj* c = Ship(fleet);
  Tree();
  Merge();
  EXPECT_EQ(Cells(), (std::vector<std::string>{F(fleet), S(a), S(b), S(c), F(other)}));
  ASSERT_EQ(c->SetParent(other, kCtx), 1);
  Merge();
  EXPECT_EQ(Cells(), (std::vector<std::string>{F(fleet), S(a), S(b), F(other), S(c)})) << "the last ship";
  ASSERT_EQ(a->SetParent(other, kCtx), 1);
  Merge();
  // Ship a joined the other fleet after c yet is listed before it: rows follow key order, not
  // order of arrival.
  EXPECT_EQ(Cells(), (std::vector<std::string>{F(fleet), S(b), F(other), S(a), S(c)})) << "the first ship";
}

TEST_F(FleetTreeTest, AnExpandedFleetOfThreeShipsDrawsTheFullLineOnTheFirstTwoRowsAndTheShortOneOnTheLast) {
  GameObj* fleet = Fleet(1);
  GameObj* ships[] = {Ship(fleet), Ship(fleet), Ship(fleet)};
  // Damage on the second ship and a regiment on the third give the rows different status icons in
  // the compared picture.
  test::ObjectWindowFixture::Set(ships[1], GameObjStateFlags::Damaged);
  ASSERT_NE(world_.Object(0x10, 1, 0x103, 1, ships[2]), nullptr);
  for (bool enhancements : {false, true}) {
    SCOPED_TRACE(enhancements ? "enhancements on" : "enhancements off");
    // Tree() does not empty the list. Without this the second pass would meet cells drawn 50 high
    // and already expanded, and the toggle below would close the fleet.
    items_.Clear();
    Tree(enhancements);
    Merge();
    Toggle(fleet);
    const int32_t h = tree_->CellHeight();
    EXPECT_EQ(h, enhancements ? 70 : 50);
    for (int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const dialogs::FleetListItem& row = CellOf(ships[i]);
      EXPECT_TRUE(row.IsVisible());
      for (const ui::DibBitmap* picture : {row.NormalBitmap(), row.SelectedBitmap()}) {
        EXPECT_GT(PenPixelsInTreeColumn(*picture, 0), 0) << "the line from the top";
        // Rows 0 and 1 must still show the pen from row 8 down; row 2 must not, because no ship
        // follows it.
        EXPECT_EQ(PenPixelsInTreeColumn(*picture, 8) > 0, i < 2) << "the line on down to the next row";
      }
    }
    EXPECT_GT(PenPixelsInTreeColumn(*CellOf(fleet).NormalBitmap(), 8), 0) << "the expanded header's line down";
    // Collapsed again: the header's line is gone, the stub's first pixel with it.
    Toggle(fleet);
    EXPECT_EQ(PenPixelsInTreeColumn(*CellOf(fleet).NormalBitmap(), 0), 0);
    // Opened once more, since the stored picture shows the expanded state.
    Toggle(fleet);
    // Header then rows, stacked.
    const test::GreyPicture stack =
        Sheet({items_.AllItems().begin(), items_.AllItems().end()}, kFleetCellWidth, h);
    // The two cell heights, 50 and 70, give sheets of different size, so each has its own stored
    // picture.
    const std::string name = enhancements ? "fleet_list_expanded_70.png" : "fleet_list_expanded.png";
    EXPECT_TRUE(test::MatchesPicture(stack, test::SourceFolder("ui/map/pictures") + "/" + name,
                                     test::GameWindowFixture::OutputFolder()));
  }
}

TEST_F(FleetTreeTest, HeadersShowTheirShipsStatusAndRedrawWhenItChanges) {
  GameObj* fleet = Fleet(1);
  GameObj* ship = Ship(fleet);
  Tree();
  Merge();
  const dialogs::FleetListItem& header = CellOf(fleet);
  // Copied by value, because the header's sort_key changes with the next merge. A header keeps its
  // ships' status flags in sort_key, and a change there is what tells the tree to redraw it.
  const int32_t before = header.sort_key;
  EXPECT_EQ(before, UnitStatusFlags(*ship));
  // Pixel (5, 5) inside the icon slot that begins at column 25. It reads 0 while the slot is empty
  // and the icon's own level afterwards.
  EXPECT_EQ(header.NormalBitmap()->PixelAt(25 + 5, kFleetListIconRow + 5), 0) << "no squadron icon yet";
  ASSERT_NE(world_.Object(0x1C, 1, 0x102, 1, ship), nullptr);
  Merge();
  EXPECT_EQ(CellOf(fleet).sort_key, before | kCarriesSquadrons);
  EXPECT_EQ(CellOf(fleet).NormalBitmap()->PixelAt(25 + 5, kFleetListIconRow + 5), install::ObjectPictureLevel(10404));
  EXPECT_EQ(CellOf(ship).NormalBitmap()->PixelAt(25 + 5, kFleetListIconRow + 5), install::ObjectPictureLevel(10404));
  EXPECT_EQ(CellOf(ship).SelectedBitmap()->PixelAt(0, 20), install::ObjectPictureLevel(10401)) << "the overlay's frame";
}

TEST_F(FleetTreeTest, CaptionsAreTheNameWithoutEnhancementsAndTheDescriptionWithThem) {
  GameObj* fleet = Fleet(2);
  ASSERT_EQ(fleet->SetName("Red Wing", kCtx), 1);
  EXPECT_EQ(CellCaption(*fleet, false), "Red Wing");
  EXPECT_EQ(CellCaption(*fleet, true), "Red Wing") << "a fleet that is not under way has no second line";
  // Player side 2 makes this fleet the player's own, although its side number is not the default
  // 1.
  Tree(true, 2);
  Merge();
  EXPECT_EQ(CellOf(fleet).name, "Red Wing");
  EXPECT_EQ(CellOf(fleet).NormalBitmap()->AbsHeight(), 70);
  EXPECT_NE(CellOf(fleet).flag_word & kFleetCellOwnSide, 0u) << "the player side is 2";
}

TEST_F(FleetTreeTest, ContentsCellsShowTheSmallPictureAShipsIconsAndTheShownSidesFrame) {
  GameObj* fleet = Fleet(2);
  GameObj* ship = Ship(fleet, 0x104);
  ASSERT_NE(world_.Object(0x1C, 2, 0x105, 1, ship), nullptr);
  GameObj* troop = world_.Object(0x10, 2, 0x106, 1, ship);
  ASSERT_NE(troop, nullptr);
  ASSERT_EQ(troop->SetName("3rd Guard", kCtx), 1);
  const auto ship_cell = MakeContentsCell(world_.units(), *ship, 2, false);
  // The troop belongs to side 2 but is shown for side 1, so its frame below proves that the side
  // passed in decides, not the unit's owner.
  const auto troop_cell = MakeContentsCell(world_.units(), *troop, 1, false);
  EXPECT_EQ(ship_cell->key, ship->GetKey());
  EXPECT_EQ(troop_cell->name, "3rd Guard");
  EXPECT_EQ(ship_cell->NormalBitmap()->Width(), kContentsCellWidth);
  EXPECT_EQ(ship_cell->NormalBitmap()->AbsHeight(), kContentsCellHeight);
  // The ship was made with number 0x104, and its small picture is expected to be 0x4104.
  EXPECT_EQ(ship_cell->NormalBitmap()->PixelAt(28 + 8, 4 + 6), install::ObjectPictureLevel(0x4104));
  EXPECT_EQ(ship_cell->NormalBitmap()->PixelAt(25 + 5, kContentsIconRow + 5), install::ObjectPictureLevel(10454))
      << "side 2's squadron icon on the contents row";
  EXPECT_EQ(troop_cell->NormalBitmap()->PixelAt(28 + 8, 4 + 0), install::ObjectPictureLevel(11513))
      << "a troop's underlay, copied opaquely";
  EXPECT_EQ(troop_cell->NormalBitmap()->PixelAt(25 + 5, kContentsIconRow + 5), 0) << "no icons but a ship's";
  EXPECT_EQ(troop_cell->SelectedBitmap()->PixelAt(1, 20), install::ObjectPictureLevel(10420)) << "side 1's frame";
  // Side 2's frame number is 50 above side 1's: 10420 + 50 = 10470.
  EXPECT_EQ(ship_cell->SelectedBitmap()->PixelAt(1, 20), install::ObjectPictureLevel(10470));
  const test::GreyPicture cells = Sheet({ship_cell.get(), troop_cell.get()}, kContentsCellWidth, kContentsCellHeight);
  EXPECT_TRUE(test::MatchesPicture(cells, test::SourceFolder("ui/map/pictures") + "/fleet_contents_cells.png",
                                   test::GameWindowFixture::OutputFolder()));
}

TEST_F(FleetTreeTest, NewAndRedrawnHeadersCarryTheirStubOnTheFleetIconsSixthRow) {
  GameObj* empty = Fleet(1);
  GameObj* manned = Fleet(1);
  Ship(manned);
  Tree();
  Merge();
  EXPECT_EQ(CellOf(empty).sort_key, 0) << "drawn once, when made";
  // A plain ship can carry no status but kUnitCannotTravel, so that bit alone makes this value
  // non-zero and causes the redraw.
  EXPECT_NE(CellOf(manned).sort_key, 0) << "redrawn for its ship's status";
  for (const GameObj* fleet : {empty, manned}) {
    const ui::DibBitmap& header = *CellOf(fleet).NormalBitmap();
    // Columns 3 and 4 lie outside the part cleared for a collapsed header, so the stub must show
    // there on both fleets. Rows 5 and 7 are checked to pin it to a single line.
    for (int32_t x = 3; x <= 4; ++x) {
      EXPECT_EQ(header.PixelAt(x, 6), kPenIndex) << x;
      EXPECT_NE(header.PixelAt(x, 5), kPenIndex) << x;
      EXPECT_NE(header.PixelAt(x, 7), kPenIndex) << x;
    }
    // Collapsed, the three leftmost columns are cleared; the redraw for the ship comes after that.
    EXPECT_EQ(header.PixelAt(2, 6) == kPenIndex, fleet == manned);
  }
}

// Uses a picture whose transparent index is known, so the background of a cell can be told apart
// from a plain zero fill.
TEST_F(FleetTreeTest, CellsStartFromTheirPicturesTransparentIndex) {
  constexpr uint16_t n = test::ObjectWindowFixture::kKeyedPicture;
  constexpr uint8_t key = test::ObjectWindowFixture::kKeyedPictureKey;
  GameObj* fleet = Fleet(1);
  GameObj* ship = Ship(fleet, n);
  Tree();
  Merge();
  const auto contents = MakeContentsCell(world_.units(), *ship, 1, false);
  for (const ui::DibBitmap* picture : {CellOf(ship).NormalBitmap(), contents->NormalBitmap()}) {
    EXPECT_EQ(picture->KeyIndex(), key);
    // The top and bottom pixels of the rightmost column are expected to stay undrawn, so they
    // still hold the fill the cell started with.
    EXPECT_EQ(picture->PixelAt(picture->Width() - 1, 0), key);
    EXPECT_EQ(picture->PixelAt(picture->Width() - 1, picture->AbsHeight() - 1), key);
  }
}

// Redrawing a header replaces its picture, so the line down must be put back while the fleet is
// open. Losing it would cut the header off from its visible rows.
TEST_F(FleetTreeTest, AnExpandedHeaderRedrawnForANewStatusKeepsItsLineDown) {
  GameObj* fleet = Fleet(1);
  GameObj* ship = Ship(fleet);
  Tree();
  Merge();
  Toggle(fleet);
  ASSERT_GT(PenPixelsInTreeColumn(*CellOf(fleet).NormalBitmap(), 8), 0);
  const int32_t before = CellOf(fleet).sort_key;
  // Damaged only after the toggle, so the redraw happens on a header that is already expanded.
  test::ObjectWindowFixture::Set(ship, GameObjStateFlags::Damaged);
  Merge();
  EXPECT_EQ(CellOf(fleet).sort_key, before | kUnitDamaged) << "redrawn";
  EXPECT_GT(PenPixelsInTreeColumn(*CellOf(fleet).NormalBitmap(), 8), 0);
  EXPECT_GT(PenPixelsInTreeColumn(*CellOf(fleet).SelectedBitmap(), 8), 0);
}

}  // namespace
}  // namespace qor::map
