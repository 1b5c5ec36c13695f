// The notice kinds about systems, sides, units and facilities over a real galaxy: which groups make a
// notice, and which templates, objects, pictures, sounds and advisor events it takes.
#include "ui/player/system_notices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "support/notice_fixture.h"
#include "ui/player/voice_lines.h"
#include "world/cap_ship.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor::player {
namespace {

using test::GroupBuilder;
using test::TemplateText;

// Builds a group of game events, constructs one notice kind from it for a viewing side, and
// compares what the notice shows with expected values. SetUp gives the tests two named systems,
// one held by side 1 and one by side 2, so the same event code can be tried on an own system and
// on the other side's. Groups carry keys and numbers, not names, so a test must put its objects,
// names and flags into the galaxy before it constructs the notice. ShownBy reduces a notice to a
// Shown, which the tables and single checks compare as one value.
class SystemNoticesTest : public test::NoticeGame {
 protected:
  void SetUp() override {
    NoticeGame::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this return the
    // lines below would go on to use a galaxy that was not set up.
    if (HasFatalFailure()) return;
    home_ = galaxy_->SystemAt(2, 0);
    away_ = galaxy_->SystemAt(2, 1);
    ASSERT_EQ(galaxy_->SetControl(home_, 1), 1);
    ASSERT_EQ(galaxy_->SetControl(away_, 2), 1);
    // Templates insert these names, so the expected texts further down can spell them out.
    Name(home_, "Orbis");
    Name(away_, "Kell");
  }

  // The system flag set on the master and shown to both views.
  void SetFlag(System* system, uint32_t mask, bool on) {
    const NotifyContext ctx;
    // Only this mask has a setter here. With another mask nothing is changed, and the check below
    // passes only if the view already has the wanted state.
    if (mask == SystemFlags::LoyaltyCausedCurrentControlKind) system->SetLoyaltyCausedCurrentControlKind(on, ctx);
    test::AiGalaxyBuilder::Show(system);
    // Reads side 1's view only. A failure here leaves this helper but not the calling test, which
    // runs on.
    ASSERT_EQ(HasSystemFlag(SystemViewOf(1, system->GetKey()), mask), on);
  }

  // Held by side 1 after SetUp.
  System* home_ = nullptr;
  // Held by side 2 after SetUp.
  System* away_ = nullptr;
};

// What a notice showed, for one comparison.
struct Shown {
  // Kept apart from the texts because a notice can be invalid and still have a title, text,
  // picture and sound.
  int32_t valid = 0;
  std::string title;
  std::string text;
  int32_t event = 0;
  int32_t picture = 0;
  int32_t sound = 0;
  // Compares member by member, so a field added to Shown is checked in the tables without further
  // code.
  bool operator==(const Shown&) const = default;
};

// The braces fill Shown by position. Event, picture and sound are all integers, so changing their
// order in one place only would still compile and compare the wrong values.
Shown ShownBy(const UiNotice& notice) {
  return {notice.IsValid(), notice.Title(), notice.Text(), notice.GetAdvisorEvent(), notice.GetMedia().main_picture,
          notice.GetMedia().sound};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown;
// without it a failed comparison would print raw bytes.
void PrintTo(const Shown& shown, std::ostream* out) {
  *out << "{valid " << shown.valid << ", \"" << shown.title << "\", \"" << shown.text << "\", event " << shown.event
       << ", picture " << shown.picture << ", sound " << shown.sound << "}";
}

TEST_F(SystemNoticesTest, EachKindMakesItsNoticeFromItsGroup) {
  Fleet* fleet = galaxy_->AddFleet(home_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  Name(fleet, "Vanguard");
  GameObj* ship = FirstUsableChild(fleet, type_range::kShipsAndStations);
  ASSERT_NE(ship, nullptr);
  Name(ship, "Resolve");
  // These belong to side 1 but stand in the system held by side 2, so the loss notice names Kell.
  std::vector<TroopReg*> regiments;
  for (const char* name : {"R1", "R2", "R3"}) {
    regiments.push_back(galaxy_->AddRegiment(away_, 1));
    ASSERT_NE(regiments.back(), nullptr);
    Name(regiments.back(), name);
  }
  const ObjectKey home = home_->GetKey();
  const ObjectKey away = away_->GetKey();

  struct Case {
    const char* name;
    // Returns the base type so that rows for different notice kinds fit in one table.
    std::function<std::unique_ptr<UiNotice>()> make;
    Shown shown;
  };
  // Value takes the new number before the old one: 20, 10 is a rise from 10 to 20, and 0, 1 on
  // code 0x106 is a repair. Smuggling that merely rises gives no notice, while starting from 0 or
  // returning to 0 does. For research, 0x12a is 298 and gets templates, but 0x12c is 300, one past
  // the range, so that notice is invalid with empty texts although its event, picture and sound
  // are set.
  const std::vector<Case> cases = {
      {"three regiments lost at one system",
       [&] {
         // Three entries with the same code go into one group and make one notice. The title and
         // the opening text 28841 name the first regiment, R1, and then 28842 is repeated for R1,
         // R2 and R3 in group order.
         GroupBuilder group;
         for (TroopReg* regiment : regiments) group.Keys(0x340, regiment->GetKey(), away);
         return std::make_unique<Notice19>(group.Close(), 1);
       },
       {1, TemplateText(28840, {"R1", "Kell"}),
        TemplateText(28841, {"R1", "Kell"}) + TemplateText(28842, {"R1", "Kell"}) + TemplateText(28842, {"R2", "Kell"}) +
            TemplateText(28842, {"R3", "Kell"}),
        16, 1031, 1120}},
      {"smuggling from 10 to 20 percent",
       [&] { return std::make_unique<Notice9>(GroupBuilder().Value(0x145, home, 20, 10).Close(), 1); },
       {0, "", "", 0, 0, 0}},
      {"smuggling begun on an own system",
       [&] { return std::make_unique<Notice9>(GroupBuilder().Value(0x145, home, 10, 0).Close(), 1); },
       {1, TemplateText(28768, {"Orbis"}), TemplateText(28772, {"Orbis"}), 0, 1004, 1103}},
      {"smuggling ended on the other side's system",
       [&] { return std::make_unique<Notice9>(GroupBuilder().Value(0x145, away, 0, -10).Close(), 1); },
       {1, TemplateText(28771, {"Kell"}), TemplateText(28775, {"Kell"}), 0, 1004, 0}},
      {"smuggling begun on the other side's system",
       [&] { return std::make_unique<Notice9>(GroupBuilder().Value(0x145, away, 10, 0).Close(), 1); },
       {1, TemplateText(28770, {"Kell"}), TemplateText(28774, {"Kell"}), 0, 1004, 1103}},
      {"a control change not caused by loyalty",
       [&] { return std::make_unique<Notice4>(GroupBuilder().Value(0x100, home, 1, 2).Close(), 1); },
       {0, "", "", 0, 0, 0}},
      {"a damaged ship", [&] { return std::make_unique<Notice6>(GroupBuilder().Value(0x106, ship->GetKey(), 1).Close(), 1); },
       {0, "", "", 0, 0, 0}},
      {"a repaired ship",
       [&] { return std::make_unique<Notice6>(GroupBuilder().Value(0x106, ship->GetKey(), 0, 1).Close(), 1); },
       {1, TemplateText(28737, {"Resolve", "Vanguard"}), TemplateText(28739, {"Resolve", "Vanguard"}), 8,
        ObjectPortraitId(ship), 1118}},
      {"a repaired ship seen by the other side",
       [&] { return std::make_unique<Notice6>(GroupBuilder().Value(0x106, ship->GetKey(), 0, 1).Close(), 2); },
       {0, "", "", 0, 0, 0}},
      {"research result 298",
       [&] { return std::make_unique<Notice44>(GroupBuilder().Value(0x12a, ObjectKey(), 1).Close(), 1); },
       {1, TemplateText(29208), TemplateText(29210), 4, 1017, 1113}},
      {"research results outside 297-299",
       [&] { return std::make_unique<Notice44>(GroupBuilder().Value(0x12c, ObjectKey(), 1).Close(), 1); },
       {0, "", "", 4, 1017, 1113}},
      {"an informant in the other side's system",
       [&] { return std::make_unique<Notice24>(GroupBuilder().Value(0x153, away, 1).Close(), 1); },
       {1, TemplateText(29008, {"Kell"}), TemplateText(29009, {"Kell"}), 28, 1000, 1100}},
      {"an informant in an own system is written but not shown",
       [&] { return std::make_unique<Notice24>(GroupBuilder().Value(0x153, home, 1).Close(), 1); },
       {0, TemplateText(29008, {"Orbis"}), TemplateText(29009, {"Orbis"}), 28, 1000, 1100}},
      {"a blockade of an own system",
       [&] { return std::make_unique<Notice7>(GroupBuilder().Value(0x14e, home, 1).Close(), 1); },
       {1, TemplateText(28834, {"Orbis"}),
        TemplateText(28835, {"Empire", "Orbis", FirstUsableChild(home_, type_range::kFleets)->GetName()}), 14, 1028,
        1118}},
      {"a group without the kind's code",
       [&] { return std::make_unique<Notice3>(GroupBuilder().Value(0x14e, home, 1).Close(), 1); },
       {0, "", "", 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The notice is constructed here, not when the table is filled. The lambdas hold references to
    // the locals above, so they must run before this test returns.
    const std::unique_ptr<UiNotice> notice = c.make();
    // A non-fatal check with the row's name, so one failing row is identified and the remaining
    // rows still run.
    EXPECT_EQ(ShownBy(*notice), c.shown) << c.name;
  }
}

TEST_F(SystemNoticesTest, UnitsLostScrappedOrDeployedAndIncidentsTakeTheirGroups) {
  TroopReg* regiment = galaxy_->AddRegiment(home_, 1);
  ASSERT_NE(regiment, nullptr);
  Name(regiment, "Guard");
  GameObj* mine = galaxy_->AddFacility(home_, test::ai_galaxy::kMine, 1);
  ASSERT_NE(mine, nullptr);
  Name(mine, "Pit");
  // Serves as the counterexample for deployment: its key goes into the same 0x107 entry as the
  // regiment's, and the notice comes out empty.
  Fleet* fleet = galaxy_->AddFleet(home_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  const ObjectKey home = home_->GetKey();
  const ObjectKey guard = regiment->GetKey();
  struct Case {
    const char* name;
    std::function<std::unique_ptr<UiNotice>()> make;
    Shown shown;
    // Checked beside Shown because it can depend on the outcome within one kind: Notice14 is 64
    // for the deployed regiment but 8 for the rejected fleet.
    int32_t category;
  };
  // The two autoscrap rows use the same group and differ only in the viewing side: side 2 gets the
  // same texts, event and sound, but no picture and an invalid notice. The last row shows the
  // reverse, where order 999 has no record and the notice is valid with empty texts.
  const std::vector<Case> cases = {
      {"an own regiment autoscrapped",
       [&] { return std::make_unique<Notice12>(GroupBuilder().Keys(0x304, guard, home).Close(), 1); },
       {1, TemplateText(28800), TemplateText(28801, {"Guard", "Orbis", "Orbis"}) + TemplateText(28802, {"Guard", "Orbis"}),
        12, 1013, 1110},
       8},
      {"the other side's regiment autoscrapped",
       [&] { return std::make_unique<Notice12>(GroupBuilder().Keys(0x304, guard, home).Close(), 2); },
       {0, TemplateText(28800), TemplateText(28801, {"Guard", "Orbis", "Orbis"}) + TemplateText(28802, {"Guard", "Orbis"}),
        12, 0, 1110},
       8},
      {"an own regiment sabotaged",
       [&] { return std::make_unique<Notice34>(GroupBuilder().Keys(0x305, guard, home).Close(), 1); },
       {1, TemplateText(28803, {"Guard", "Orbis", "Orbis"}),
        TemplateText(28804, {"Guard", "Orbis", "Orbis"}) + TemplateText(28805, {"Guard", "Orbis"}), 12, 1013, 1110},
       256},
      {"a regiment deployed at a system",
       [&] { return std::make_unique<Notice14>(GroupBuilder().Value(0x107, guard, 1).Close(), 1); },
       {1, TemplateText(28808, {"Guard", "Orbis"}),
        TemplateText(28809, {"Guard", "Orbis"}) + TemplateText(28799, {"Guard", "Orbis"}), 3, ObjectPortraitId(regiment),
        0},
       64},
      {"a fleet is no deployable unit",
       [&] { return std::make_unique<Notice14>(GroupBuilder().Value(0x107, fleet->GetKey(), 1).Close(), 1); },
       {0, "", "", 0, 0, 0},
       8},
      {"a disaster with facilities lost and energy changed",
       [&] {
         // The energy change from 10 to 5 and the lost mine share a group with the disaster entry
         // 0x154. The text begins with 29075 for the system and adds 29083 for Pit. The next row
         // leaves both changes out, which keeps the title but empties the text and makes the
         // notice invalid.
         return std::make_unique<Notice32>(GroupBuilder()
                                               .Value(0x154, home, 1)
                                               .Value(0x141, home, 5, 10)
                                               .Keys(0x302, mine->GetKey(), home)
                                               .Close(),
                                           1);
       },
       {1, TemplateText(29072, {"Orbis"}), TemplateText(29075, {"Orbis"}) + TemplateText(29083, {"Pit"}), 28, 1003, 1102},
       4},
      {"a disaster that changed nothing",
       [&] { return std::make_unique<Notice32>(GroupBuilder().Value(0x154, home, 1).Close(), 1); },
       {0, TemplateText(29072, {"Orbis"}), "", 28, 1003, 1102},
       4},
      {"a raw material find",
       [&] {
         // Code 0x155 alone does not settle the templates; the resource entry beside it does. Here
         // 0x143 goes from 5 to 10 and selects 29076 and 29082.
         return std::make_unique<Notice32>(
             GroupBuilder().Value(0x155, home, 1).Value(0x143, home, 10, 5).Close(), 1);
       },
       {1, TemplateText(29076, {"Orbis"}), TemplateText(29082, {"Orbis"}), 28, 1002, 1101},
       4},
      {"an energy find that fell",
       [&] {
         // With 0x141 in place of 0x143 the templates become 29078 and 29079. The value drops from
         // 10 to 5, yet the notice is still valid.
         return std::make_unique<Notice32>(
             GroupBuilder().Value(0x155, home, 1).Value(0x141, home, 5, 10).Close(), 1);
       },
       {1, TemplateText(29078, {"Orbis"}), TemplateText(29079, {"Orbis"}), 28, 1002, 1101},
       4},
      {"an incident seen by the other side",
       [&] { return std::make_unique<Notice32>(GroupBuilder().Value(0x155, home, 1).Close(), 2); },
       {0, "", "", 0, 0, 0},
       4},
      {"a research order without a record",
       [&] { return std::make_unique<Notice5>(GroupBuilder().Value(0x125, ObjectKey(), 999).Close(), 1); },
       {1, "", "", 0, 0, 0},
       8},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<UiNotice> notice = c.make();
    EXPECT_EQ(ShownBy(*notice), c.shown) << c.name;
    EXPECT_EQ(notice->GetCategory(), c.category) << c.name;
  }
  // Destroyed on arrival, from the group a destruction under way posts (0x302, then 0x303, both with the
  // object and the place): a facility makes the notice; another object does not.
  const Notice16 arrived(
      GroupBuilder().Keys(0x302, mine->GetKey(), home).Keys(0x303, mine->GetKey(), home).Close(), 1);
  EXPECT_EQ(ShownBy(arrived), (Shown{1, TemplateText(28848, {"Pit", "Orbis"}), TemplateText(28849, {"Pit", "Orbis"}), 3,
                                     1015, 0}));
  // The subject is the place taken from the group, not the destroyed mine.
  EXPECT_EQ(arrived.SubjectKey(), home);
  // Same codes and place as above with a regiment's key, so the kind of object is the only thing
  // that can reject it.
  const Notice16 not_a_facility(GroupBuilder().Keys(0x302, guard, home).Keys(0x303, guard, home).Close(), 1);
  EXPECT_EQ(not_a_facility.IsValid(), 0);
}

TEST_F(SystemNoticesTest, TroopsWithdrawnFromAGarrisonedSystemAreReportedToItsOwner) {
  // The owner's view must show the garrison flag for this scenario. Asserting it first separates a
  // changed fixture from a notice that fails.
  ASSERT_TRUE(HasSystemFlag(SystemViewOf(1, home_->GetKey()), SystemFlags::Garrisoned));
  const Notice11 withdrawn(GroupBuilder().Value(0x148, home_->GetKey(), 0, 3).Close(), 1);
  EXPECT_EQ(ShownBy(withdrawn), (Shown{1, TemplateText(28784, {"Orbis"}), TemplateText(28785, {"Orbis"}), 2, 1008, 1106}));
  // Three near misses, each changing one thing: side 2 is looking, 2 are still left instead of 0,
  // or the count was already 0 so nothing was withdrawn.
  EXPECT_EQ(Notice11(GroupBuilder().Value(0x148, home_->GetKey(), 0, 3).Close(), 2).IsValid(), 0);
  EXPECT_EQ(Notice11(GroupBuilder().Value(0x148, home_->GetKey(), 2, 3).Close(), 1).IsValid(), 0);
  EXPECT_EQ(Notice11(GroupBuilder().Value(0x148, home_->GetKey(), 0, 0).Close(), 1).IsValid(), 0);
}

TEST_F(SystemNoticesTest, AControlChangeCausedByLoyaltyNamesTheWinner) {
  // Must come before the notices are built: the same 0x100 entry without this flag gives an
  // invalid notice, as the first table checks.
  SetFlag(home_, SystemFlags::LoyaltyCausedCurrentControlKind, true);
  const Notice4 won(GroupBuilder().Value(0x100, home_->GetKey(), 1, 2).Close(), 1);
  EXPECT_EQ(ShownBy(won), (Shown{1, TemplateText(28728, {"Orbis", "Alliance"}), TemplateText(28731, {"Orbis", "Alliance"}),
                                 1, 1005, 1104}));
  EXPECT_EQ(won.GetNewControlSide(), 1);
  // The loser gets a notice from the same group. It still names the winner, Alliance, but uses
  // templates 28729 and 28732 and event 2 instead of 1.
  const Notice4 lost(GroupBuilder().Value(0x100, home_->GetKey(), 1, 2).Close(), 2);
  EXPECT_EQ(ShownBy(lost), (Shown{1, TemplateText(28729, {"Orbis", "Alliance"}),
                                  TemplateText(28732, {"Orbis", "Alliance"}), 2, 1005, 1104}));
  // The group names a side the system is not held by.
  const Notice4 stale(GroupBuilder().Value(0x100, home_->GetKey(), 2, 1).Close(), 1);
  // The entry says side 2 took over, but Orbis is still held by side 1, so the notice follows the
  // galaxy and rejects the group.
  EXPECT_EQ(stale.IsValid(), 0);
}

TEST_F(SystemNoticesTest, AFinishedProductionRunExpiresOnceItsManagerBuildsAgain) {
  GameObj* yard = galaxy_->AddFacility(home_, test::ai_galaxy::kShipyard, 1);
  ASSERT_NE(yard, nullptr);
  ManuMgr* manager = nullptr;
  for (GameObj* child : ChildIterator::AnyState(home_, type_range::kManuMgrs)) {
    // If several managers had kind 0, the last one would be taken. The assertion below catches the
    // case of none.
    if (static_cast<ManuMgr*>(child)->GetManufacturingKind() == 0) manager = static_cast<ManuMgr*>(child);
  }
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->GetRemainingGameObjCount(), 0);
  const Notice33 done(GroupBuilder().Value(0x160, manager->GetKey(), 0).Close(), 1);
  ASSERT_EQ(done.IsValid(), 1);
  EXPECT_EQ(done.Title(), TemplateText(29180, {"Orbis"}));
  EXPECT_EQ(done.Text(), TemplateText(29181, {"Orbis"}));
  // The group carries the manager's key, yet the notice points to the shipyard.
  EXPECT_EQ(done.SubjectKey(), yard->GetKey());
  EXPECT_EQ(done.GetFacilityKind(), 3);
  EXPECT_FALSE(done.IsExpired());
  EXPECT_EQ(Notice33(GroupBuilder().Value(0x160, manager->GetKey(), 0).Close(), 2).IsValid(), 0);
  // The notice object stays the same while its manager gets 4 objects to build, so the changed
  // answer of IsExpired must come from the current state and not from a value stored at
  // construction.
  ASSERT_EQ(manager->SetRemainingGameObjCount(4, NotifyContext()), 1);
  test::AiGalaxyBuilder::Show(manager);
  // Confirms that side 1's view has the new count before the notice is asked again.
  ASSERT_EQ(FindManuMgrView(1, manager->GetKey())->GetRemainingGameObjCount(), 4);
  EXPECT_TRUE(done.IsExpired());
}

TEST_F(SystemNoticesTest, TheAdvisorsTipTakesItsTemplatesFromTheTipValue) {
  // b = (tip >> 4) * 3, less 2048 for side 1: title b + 26625, text b + 26626.
  const Notice42 alliance(1, 0x2B00);
  EXPECT_EQ(alliance.Title(), TemplateText(26641));
  EXPECT_EQ(alliance.Text(), TemplateText(26642));
  EXPECT_EQ(ShownBy(alliance).picture, 1071);
  EXPECT_EQ(alliance.GetAdvisorEvent(), 42);
  EXPECT_EQ(alliance.GetCategory(), 512);
  // Side 2 keeps the full 2064, so the same tip gives title 28689 and text 28690.
  const Notice42 empire(2, 0x2B00);
  EXPECT_EQ(empire.Title(), TemplateText(28689));
  EXPECT_EQ(empire.Text(), TemplateText(28690));
  EXPECT_EQ(empire.GetMedia().sound, 1122);
}

TEST_F(SystemNoticesTest, AChatLineOfTheOtherSideIsShownAsReceived) {
  // The tilde and the control byte must come through unchanged. The last argument is 1 for a
  // received line and 0 for an own one; both titles name Empire, the other side from side 1's
  // view.
  const Notice10 received("meet at Kell~\x01", 1, 1);
  EXPECT_EQ(ShownBy(received), (Shown{1, TemplateText(29168, {"Empire"}), "meet at Kell~\x01", 41, 1041, 1122}));
  EXPECT_EQ(received.SubjectKind(), 8);
  const Notice10 own("hello", 1, 0);
  EXPECT_EQ(ShownBy(own), (Shown{1, TemplateText(29169, {"Empire"}), "hello", 0, 1040, 1121}));
}

TEST_F(SystemNoticesTest, AnUprisingNoticeNeedsTheFlagToMatchTheGroup) {
  // Sets the state that the notices compare with their group: a value of 1 agrees with it, while
  // the 0 used for the stale notice does not.
  ASSERT_EQ(galaxy_->SetUprising(home_, 1), 1);
  const Notice3 begun(GroupBuilder().Value(0x14b, home_->GetKey(), 1).Close(), 1);
  EXPECT_EQ(ShownBy(begun), (Shown{1, TemplateText(28720, {"Orbis"}), TemplateText(28723, {"Alliance", "Orbis"}), 2,
                                   1010, 1108}));
  EXPECT_EQ(begun.GetUprisingState(), 1);
  const Notice3 stale(GroupBuilder().Value(0x14b, home_->GetKey(), 0).Close(), 1);
  EXPECT_EQ(stale.IsValid(), 0);
  const Notice3 seen_by_other(GroupBuilder().Value(0x14b, home_->GetKey(), 1).Close(), 2);
  // The uprising is on side 1's system, so side 2 gets event 1 where the owner got event 2.
  EXPECT_EQ(seen_by_other.GetAdvisorEvent(), 1);
}

TEST_F(SystemNoticesTest, ArrivalsWriteTheirHeadingOnceAndALinePerShip) {
  Fleet* fleet = galaxy_->AddFleet(home_, 1, 2);
  ASSERT_NE(fleet, nullptr);
  Name(fleet, "Vanguard");
  std::vector<GameObj*> ships;
  for (GameObj* ship : ChildIterator::Usable(fleet, type_range::kShipsAndStations)) ships.push_back(ship);
  // Fatal, because the lines below index both elements.
  ASSERT_EQ(ships.size(), 2u);
  Name(ships[0], "S1");
  Name(ships[1], "S2");
  // Both entries go from 1 to 0 and share one group. The title and heading 28791 name only S1, the
  // first ship, and then 28798 is written once for S1 and once for S2.
  const Notice13 arrived(
      GroupBuilder().Value(0x105, ships[0]->GetKey(), 0, 1).Value(0x105, ships[1]->GetKey(), 0, 1).Close(), 1);
  EXPECT_EQ(ShownBy(arrived), (Shown{1, TemplateText(28790, {"S1", "Orbis"}),
                                     TemplateText(28791, {"S1", "Orbis"}) + TemplateText(28798, {"S1", "Orbis"}) +
                                         TemplateText(28798, {"S2", "Orbis"}),
                                     5, 1018, 1114}));
  EXPECT_EQ(arrived.GetUnitClass(), 2);
  EXPECT_EQ(arrived.GetCategory(), 128);
  // The other side's ships make no arrival notice.
  EXPECT_EQ(Notice13(GroupBuilder().Value(0x105, ships[0]->GetKey(), 0, 1).Close(), 2).IsValid(), 0);
}

TEST_F(SystemNoticesTest, ARegimentArrivingAtASystemIsFiledApartFromOneArrivingAboard) {
  TroopReg* landed = galaxy_->AddRegiment(home_, 1);
  Fleet* fleet = galaxy_->AddFleet(home_, 1, 1);
  ASSERT_NE(landed, nullptr);
  ASSERT_NE(fleet, nullptr);
  // Its parent is the ship and not the system, which is what sets it apart from the landed
  // regiment.
  TroopReg* aboard = galaxy_->AddRegiment(FirstUsableChild(fleet, type_range::kShipsAndStations), 1);
  ASSERT_NE(aboard, nullptr);
  const Notice13 at_system(GroupBuilder().Value(0x105, landed->GetKey(), 0, 1).Close(), 1);
  EXPECT_EQ(at_system.GetUnitClass(), 3);
  EXPECT_EQ(at_system.GetCategory(), 64);
  EXPECT_EQ(at_system.Title(), TemplateText(28794, {landed->GetName(), "Orbis"}));
  const Notice13 on_ship(GroupBuilder().Value(0x105, aboard->GetKey(), 0, 1).Close(), 1);
  // The same category as arriving ships, where the regiment at the system got 64.
  EXPECT_EQ(on_ship.GetCategory(), 128);
}

TEST_F(SystemNoticesTest, KindsWithExtraFieldsSaveAndLoadThem) {
  Fleet* fleet = galaxy_->AddFleet(home_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  // Here the fleet itself is the arriving object, giving unit class 1; a ship gives 2 and a
  // regiment 3.
  const Notice13 arrived(GroupBuilder().Value(0x105, fleet->GetKey(), 0, 1).Close(), 1);
  ASSERT_EQ(arrived.IsValid(), 1);
  io::MemoryWriter writer(1u << 20);
  ASSERT_EQ(arrived.Save(writer), 1);
  // Starts without a group or a side, so whatever it shows after Load comes from the stream or is
  // looked up through what was read.
  Notice13 loaded;
  io::MemoryReader reader(writer.GetBytes());
  ASSERT_EQ(loaded.Load(reader), 1);
  // Load must consume exactly the bytes Save wrote, or whatever follows in a longer stream would
  // be read from the wrong place.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.GetUnitClass(), 1);
  EXPECT_EQ(ShownBy(loaded), ShownBy(arrived));
  EXPECT_EQ(loaded.SubjectKey(), fleet->GetKey());
}

}  // namespace
}  // namespace qor::player
