// The status window's detail pages over an invented galaxy: every text a page shows is its strategy string
// number here ("#34628"), so the rows read as the numbers the pages ask for. A fleet without ships, a ship
// without a type record, a squadron of size 0, the first state test of a character that wins, the short
// ratios and the hull row with and without enhancements, a build queue without its facility, the start-up
// texts of a localised library, the system's two resource pairs and a mission's members.
#include "ui/map/object_status_pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/tables/dat_record.h"
#include "missions/mission.h"
#include "support/object_window_fixture.h"
#include "support/synthetic_galaxy.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fight_squad.h"
#include "world/manu_mgr.h"
#include "world/role.h"
#include "world/system.h"

namespace qor::map {
namespace {

using test::kCtx;

using Rows = std::vector<std::pair<std::string, std::string>>;

// Labels and values on a page are both written this way, so an expected row names string ids and
// not wording.
std::string T(uint32_t id) { return "#" + std::to_string(id); }
std::string Startup(ui::StartupAssetId id) { return ui::StartupText(id); }
// The separator comes from the start-up texts, not from the numbered strings, so the tests ask for
// it instead of spelling it out.
std::string Sep() { return Startup(ui::StartupAssetId::kStatusSeparator); }

// Every strategy string the pages read, as its number.
void AddPageTexts(test::ArtLibrary& texts) {
  // Both ends of a range are included, so {6185, 6195} adds eleven strings and {34087, 34087} adds
  // one. A page that starts to read an id outside these ranges needs it added here.
  const std::pair<uint32_t, uint32_t> ranges[] = {{34380, 34740}, {34819, 34819}, {12356, 12360},
                                                  {14356, 14372}, {6185, 6195},   {34087, 34087}};
  for (const auto& [first, last] : ranges) {
    for (uint32_t id = first; id <= last; ++id) texts.String(id, T(id));
  }
}

// Gives each test a world whose strategy texts are replaced by numbered ones, with the
// enhancements switched on. The switches live in the global toolkit state, so they outlast the
// fixture unless it resets them.
class StatusPageTest : public ::testing::Test {
 protected:
  StatusPageTest() {
    AddPageTexts(texts_);
    // The slot is emptied first so that the numbered texts can take it. Remove hands the old
    // library to the caller, who deletes it; deleting null would do nothing.
    delete ui::GetResourceDllMap()->Remove(ui::kStrategyTextSlot);
    EXPECT_NE(world_.windows().OpenArt(texts_, "page_texts.dll", ui::kStrategyTextSlot), nullptr);
    Enhance(true);
  }
  // Takes back the global switches, including the text switch that only one test turns on. Without
  // this, later tests in the same process would run with them.
  ~StatusPageTest() override {
    ui::Toolkit().enhancements_override_set = false;
    ui::Toolkit().uses_built_in_texts = 0;
  }
  // The flag and the value belong together: the first says that the override counts, the second
  // what it is.
  static void Enhance(bool on) {
    ui::Toolkit().enhancements_override_set = true;
    ui::Toolkit().enhancements_override = on;
  }
  // The argument order differs from the world's own Object: the parent comes before the number,
  // and the record is fixed at 1.
  GameObj* Object(uint32_t code, int32_t side, GameObj* parent = nullptr, uint16_t n = 0x101) {
    return world_.Object(code, side, n, 1, parent);
  }
  // A null pointer for the words leaves the object without a type record.
  void Give(GameObj* object, const test::RecordWords* words) { world_.GiveRecord(object, words); }
  // The page is built from the given side's view of the object, so that view must exist. A failed
  // build is reported but does not stop the test; the rows are then whatever the page holds.
  static Rows Page(const GameObj* object, int32_t side = 1, std::string* title = nullptr) {
    StatusPage page;
    EXPECT_TRUE(BuildStatusPage(*object->GetView(side), side, page));
    if (title != nullptr) *title = page.title;
    return page.Texts();
  }
  // The value of the first row with the label.
  static std::string ValueOf(const Rows& rows, const std::string& label) {
    // Labels may repeat on a page, as the fleet page does with 14368, and then only the first row
    // is seen. Such rows have to be checked by index.
    for (const auto& [row_label, value] : rows) {
      if (row_label == label) return value;
    }
    // A missing row gives a text that names the label, so the comparison fails with a readable
    // message and is not mistaken for an empty value.
    return "<no row " + label + ">";
  }

  test::ObjectWindowFixture world_;
  test::ArtLibrary texts_;
};

// Compares the complete page, so an added, missing or reordered row fails here. It then builds the
// page again for the same fleet with the enhancements off.
TEST_F(StatusPageTest, AFleetWithoutShipsCountsNothingAndHasNoCommandersNorTravel) {
  GameObj* fleet = Object(0x08, 1);
  std::string title;
  const Rows rows = Page(fleet, 1, &title);
  EXPECT_EQ(title, T(34616));
  const Rows expected = {
      {T(34406), T(34632)},
      {T(12358) + Sep(), T(34658)},
      {T(12360) + Sep(), T(34658)},
      {T(12356) + Sep(), T(34658)},
      {T(34624), "0"},
      {T(34564), "Ready / assigned"},
      {T(14368) + Sep(), "0 / 0"},
      {T(34565) + Sep(), "0 / 0"},
      {T(34566), ""},
      {T(14368) + Sep(), "0"},
      {T(34565), "0"},
      {T(34567), "0"},
      {T(34625), "0"},
      {T(34387), T(34645)},
  };
  EXPECT_EQ(rows, expected);
  Enhance(false);
  // The indexes are those of the expected list above: 5 is the heading row 34564, and 6 and 7 are
  // the two count rows below it, whose pairs shrink to a single total.
  const Rows plain = Page(fleet);
  EXPECT_EQ(plain[5], (std::pair<std::string, std::string>{T(34564), ""}));
  EXPECT_EQ(plain[6].second, "0") << "totals only";
  EXPECT_EQ(plain[7].first, T(34565)) << "no separator";
}

// Only some texts switch to the start-up words: the label 34387 is still found under its number
// while its value changes. The squadron has no parent here, so it is shown as attached to the
// system.
TEST_F(StatusPageTest, WithTheLibrarysOwnTextsOffTheStartUpWordsAreUsed) {
  ui::Toolkit().uses_built_in_texts = 1;
  GameObj* fleet = Object(0x08, 1);
  EXPECT_EQ(ValueOf(Page(fleet), T(34387)), Startup(ui::StartupAssetId::kNoText));
  GameObj* squadron = Object(0x1C, 1);
  const Rows rows = Page(squadron);
  EXPECT_EQ(rows[0].first, Startup(ui::StartupAssetId::kAttachedText));
  EXPECT_EQ(rows[0].second, world_.system()->GetNameRef());
  GameObj* facility = Object(0x20, 1);
  EXPECT_EQ(Page(facility)[1].first, Startup(ui::StartupAssetId::kStatusText));
}

// With no record there are no maxima to read, yet every ratio row must still appear and read zero.
TEST_F(StatusPageTest, AShipWithoutATypeRecordReadsZeroForEveryRatio) {
  GameObj* fleet = Object(0x08, 1);
  GameObj* ship = Object(0x14, 1, fleet);
  Give(ship, nullptr);
  const Rows rows = Page(ship);
  const std::string zero = "0" + Sep() + "0";
  for (const uint32_t label : {34569u, 34578u, 34579u, 34580u, 34581u, 34577u, 34584u}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(ValueOf(rows, T(label)), zero);
  }
  // The hull row also has a percentage, which must read 0% when the maximum is 0 and there is
  // nothing to divide by.
  EXPECT_EQ(ValueOf(rows, T(34576)), zero + " (0%)");
}

TEST_F(StatusPageTest, ShortRatiosAndTheHullPercentageFollowTheEnhancements) {
  GameObj* fleet = Object(0x08, 1);
  auto* ship = static_cast<CapShip*>(Object(0x14, 1, fleet));
  // Each pair is a field of the type record and its value. Field 52 is the full hull, 30, 58 and
  // 60 feed the rows 34390, 34577 and 34578.
  const test::RecordWords words{{28, 40}, {30, 7}, {52, 200}, {58, 9}, {60, 12}};
  Give(ship, &words);
  // Damage is what is taken off the full value: 200 - 50 leaves 150, and 150 of 200 is 75%.
  ASSERT_EQ(ship->SetHullValueDamage(50, kCtx), 1);
  Enhance(true);
  Rows rows = Page(ship);
  EXPECT_EQ(ValueOf(rows, T(34576)), "150" + Sep() + "200 (75%)");
  EXPECT_EQ(ValueOf(rows, T(34577)), "9" + Sep() + "9");
  EXPECT_EQ(ValueOf(rows, T(34390)), "7" + Sep() + "7");
  EXPECT_EQ(ValueOf(rows, T(34578)), "12" + Sep() + "12") << "a whole ratio";
  Enhance(false);
  rows = Page(ship);
  EXPECT_EQ(ValueOf(rows, T(34576)), "150" + Sep() + "200") << "no percentage";
  // Undamaged values drop to one number in these two rows when the enhancements are off, while
  // 34578 keeps its pair in either mode.
  EXPECT_EQ(ValueOf(rows, T(34577)), "9");
  EXPECT_EQ(ValueOf(rows, T(34390)), "7");
  EXPECT_EQ(ValueOf(rows, T(34578)), "12" + Sep() + "12") << "whole ratios stay whole";
  // The grid is headed in the order 0, 1, 3, 2.
  std::vector<std::string> headings;
  // Gathers the four headings in page order and ignores the rows between them, so the check covers
  // order, absence and repetition but not the grid's contents.
  for (const auto& [label, value] : rows) {
    if (label == T(34583) || label == T(34592) || label == T(34593) || label == T(34594)) headings.push_back(label);
  }
  EXPECT_EQ(headings, (std::vector<std::string>{T(34583), T(34592), T(34593), T(34594)}));
}

// A squadron's figures are scaled by the share of its size that is left. Size 0 has no share to
// compute, so the full bombardment of 30 is shown instead.
TEST_F(StatusPageTest, ASquadronOfSizeZeroShowsItsWholeBombardmentAndNoLosses) {
  auto* squadron = static_cast<FightSquad*>(Object(0x1C, 1));
  const test::RecordWords empty{{54, 0}, {55, 30}, {28, 5}};
  Give(squadron, &empty);
  Rows rows = Page(squadron);
  EXPECT_EQ(ValueOf(rows, T(34392)), "30" + Sep() + "30");
  EXPECT_EQ(ValueOf(rows, T(34386)), "0" + Sep() + "0");
  const test::RecordWords twelve{{54, 12}, {55, 30}, {28, 5}};
  Give(squadron, &twelve);
  // A loss of 4 leaves 8 of 12. Field 28 counts per unit of size, so 8 * 5 = 40 stands against 12
  // * 5 = 60, and the bombardment of 30 shrinks to 30 * 8 / 12 = 20.
  ASSERT_EQ(squadron->SetSquadSizeDamage(4, kCtx), 1);
  rows = Page(squadron);
  EXPECT_EQ(ValueOf(rows, T(34386)), "8" + Sep() + "12");
  EXPECT_EQ(ValueOf(rows, T(34388)), "40" + Sep() + "60");
  EXPECT_EQ(ValueOf(rows, T(34392)), "20" + Sep() + "30");
}

// Several states can hold at once but the page has one state row, so the order of the tests behind
// it decides.
TEST_F(StatusPageTest, ACharactersFirstStateThatHoldsIsTheOneShown) {
  auto* character = static_cast<Character*>(Object(0x30, 1));
  ASSERT_EQ(character->SetCaptured(1, kCtx), 1);
  EXPECT_EQ(ValueOf(Page(character), T(34406)), T(34630)) << "captured";
  // Captured stays set while this flag is added, so both states hold and the row shows which one
  // is tested first.
  test::ObjectWindowFixture::Set(character, GameObjStateFlags::Enroute);
  EXPECT_EQ(ValueOf(Page(character), T(34406)), T(34628)) << "under way wins over captured";
  const Rows rows = Page(character);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{T(34596), T(34644)})) << "commands nothing";
  EXPECT_EQ(ValueOf(rows, T(34597)), T(34644)) << "Vyre 0";
}

TEST_F(StatusPageTest, ABuildQueueWithoutItsFacilityShowsNoCountRowsEvenWithAQueue) {
  System* system = world_.system();
  ManuMgr* shipyard = nullptr;
  for (int32_t kind = 0; kind < 3; ++kind) {
    // The managers are told apart by type code, not by their kind index. Masking the lowest bit
    // accepts both 0xA2 and 0xA3, and a kind without a manager is skipped.
    ManuMgr* manager = system->FindManuMgr(kind);
    if (manager != nullptr && (manager->GetKey().GetTypeCode() & 0xFE) == 0xA2) shipyard = manager;
  }
  ASSERT_NE(shipyard, nullptr);
  // The queue is filled before any facility exists, so the missing count row below is due to the
  // facility and not to an empty queue.
  ASSERT_EQ(shipyard->SetRemainingGameObjCount(3, kCtx), 1);
  std::string title;
  Rows rows = Page(shipyard, 1, &title);
  EXPECT_EQ(title, T(6185));
  EXPECT_EQ(rows, (Rows{{T(34404), system->GetNameRef()}, {T(34406), T(34674)}}));
  // The same queue of 3 now has a facility in the system, which changes the state text and brings
  // the count row in.
  Object(0x28, 1);
  rows = Page(shipyard);
  // Stops the test before rows[2] is read from a page that is too short.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1].second, T(34672));
  EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{T(34664), "3"}));
}

// The second number of a resource pair is the amount allocated, not what is left: 6 with 2
// allocated reads 6 and 2, not 6 and 4.
TEST_F(StatusPageTest, TheSystemPageShowsBothResourcePairsAndTheControllingSidesCounts) {
  System* system = world_.system();
  ASSERT_EQ(system->SetSystemEnergy(6, kCtx), 1);
  ASSERT_EQ(system->SetSystemEnergyAllocated(2, kCtx), 1);
  ASSERT_EQ(system->SetSystemRawMaterial(5, kCtx), 1);
  ASSERT_EQ(system->SetSystemRawMaterialAllocated(1, kCtx), 1);
  // Two of one kind and one of the other, so that swapped count rows would be noticed.
  Object(0x10, 1);
  Object(0x10, 1);
  Object(0x1C, 1);
  const Rows rows = Page(system);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{T(34406), T(34648)}));
  EXPECT_EQ(ValueOf(rows, T(34438)), "6" + Sep() + "2");
  EXPECT_EQ(ValueOf(rows, T(34439)), "5" + Sep() + "1");
  EXPECT_EQ(ValueOf(rows, T(34456)), "2");
  EXPECT_EQ(ValueOf(rows, T(34457)), "1");
  // Most rows are not compared one by one; the total catches one that is added or lost.
  EXPECT_EQ(rows.size(), 19u);
}

TEST_F(StatusPageTest, ASpecialForcesPageShowsWhereItIsWhatItIsDoingAndItsFourSkills) {
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  auto* force = static_cast<Role*>(Object(0x3C, 1));
  std::string title;
  Rows rows = Page(force, 1, &title);
  EXPECT_EQ(title, T(34416));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{T(34736), world_.system()->GetNameRef()}));
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{T(34406), T(34632)})) << "completed, on no mission";
  // These follow the place and state rows, hence the offset of 2 in the loop below.
  const std::vector<std::string> labels = {T(34385), T(34418), T(34419), T(34420), T(34421)};
  for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(rows[i + 2].first, labels[i]);
  struct Case {
    const char* what;
    std::function<void()> change;
    uint32_t state;
  };
  // The changes add up and are never undone, so the order matters. The force is still unfinished
  // when the mission wins over that, and still on the mission when being under way wins over both.
  const Case cases[] = {
      {"not completed", [&] { test::ObjectWindowFixture::Set(force, GameObjStateFlags::Completed, 0); }, 34647},
      {"on a mission", [&] { ASSERT_EQ(force->SetMissionKey(ObjectKey::Make(0x51, 900), every_copy), 1); }, 34629},
      {"under way wins", [&] { test::ObjectWindowFixture::Set(force, GameObjStateFlags::Enroute); }, 34628},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    test::SyntheticGalaxy::ShowToBothSides(force);
    EXPECT_EQ(ValueOf(Page(force), T(34406)), T(c.state));
  }
}

TEST_F(StatusPageTest, AMissionWithoutMembersHasItsTitleAndCountsButDoesNotNameItsObjective) {
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  // The checked cast gives null if the world makes another type for this code, and the next line
  // then ends the test.
  auto* mission = dynamic_cast<Mission*>(Object(0x51, 1));
  ASSERT_NE(mission, nullptr);
  // The objective is really set, so the text 34087 in its row shows that it is withheld and not
  // that there is none.
  ASSERT_EQ(mission->SetObjectiveKey(world_.system()->GetKey(), every_copy), 1);
  test::SyntheticGalaxy::ShowToBothSides(mission);
  std::string title;
  EXPECT_EQ(Page(mission, 1, &title), (Rows{{T(34423), T(34087)}, {T(34424), "0"}, {T(34425), "0"}}))
      << "no member of its side: the objective is not told";
  EXPECT_EQ(title, T(34422));
}

// Members are found through their own mission key, so the people are made apart from the mission
// and then pointed at it.
TEST_F(StatusPageTest, AMissionCountsTheRolesOnItAndItsDecoysAndNamesItsObjectiveToItsOwnSide) {
  NotifyContext every_copy;
  every_copy.visibleSides = 3;
  ASSERT_EQ(world_.system()->SetName("Vessa", every_copy), 1);
  // The side knows the sector: the system's people are not parked under its side root.
  test::SyntheticGalaxy::ShowToBothSides(world_.system()->GetParent());
  test::SyntheticGalaxy::ShowToBothSides(world_.system());
  auto* mission = dynamic_cast<Mission*>(Object(0x51, 1));
  // A second mission of the same side serves as the control: a count that ignored the mission key
  // would give 4 and 2 instead of 3 and 1.
  auto* elsewhere = dynamic_cast<Mission*>(Object(0x51, 1));
  ASSERT_TRUE(mission != nullptr && elsewhere != nullptr);
  ASSERT_EQ(mission->SetObjectiveKey(world_.system()->GetKey(), every_copy), 1);
  test::SyntheticGalaxy::ShowToBothSides(mission);
  // Makes a new person, sets the mission and if wanted the decoy mark, and shows the person to
  // both sides last, when these are in place.
  const auto join = [&](Mission* on, bool decoy) {
    auto* role = dynamic_cast<Role*>(Object(0x30, 1));
    EXPECT_NE(role, nullptr);
    EXPECT_EQ(role->SetMissionKey(on->GetKey(), every_copy), 1);
    if (decoy) {
      EXPECT_EQ(role->SetDecoy(1, every_copy), 1);
    }
    test::SyntheticGalaxy::ShowToBothSides(role);
  };
  join(mission, false);
  join(mission, true);
  join(elsewhere, true);
  join(mission, false);
  EXPECT_EQ(Page(mission), (Rows{{T(34423), "Vessa"}, {T(34424), "3"}, {T(34425), "1"}}))
      << "three members, one of them a decoy; the decoy on the other mission is not counted";
}

// An unsupported kind is reported by the return value, and the page passed in stays without rows.
TEST_F(StatusPageTest, KindsWithoutAPageBuildNothing) {
  StatusPage page;
  EXPECT_FALSE(BuildStatusPage(*world_.system()->GetParent(), 1, page)) << "a sector";
  EXPECT_TRUE(page.Texts().empty());
}

}  // namespace
}  // namespace qor::map
