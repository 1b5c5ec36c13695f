// The mission selection window over an invented galaxy and the real window layer: the fixed order of the
// mission kinds, the split of the characters between members and decoys, and each way out (answered once).
// Over the invented galaxy alone no mission manager runs and the kind box stays empty; with the game's
// manager and mission classes it offers the kinds whose own checks accept the team and the target.
#include "ui/dialogs/mission_selection_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/check_result.h"
#include "core/base/refusal_reasons.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/object_type_db.h"
#include "core/tables/dat_record.h"
#include "core/tables/rule_param_ids.h"
#include "install/object_picture_art.h"
#include "install/rule_parameters.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "missions/mission.h"
#include "missions/mission_kinds.h"
#include "missions/mission_mgr.h"
#include "sim/orders/mission_order.h"
#include "support/battle_dialog_fixture.h"
#include "support/noting_galaxy_window.h"
#include "support/object_window_fixture.h"
#include "support/type_record_builder.h"
#include "ui/dialogs/encyclopedia_window.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_selection_box.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/character.h"
#include "world/role.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::dialogs {
namespace {

TEST(MissionKindPlaceTest, TheKindsStandInTheirFixedOrderAndOthersFollowInTheOrderMet) {
  struct Case {
    uint32_t code, record;
    int32_t place;
  };
  int32_t others = 100;
  for (const Case c : {Case{0x55, 1, 1}, Case{0x58, 7, 2}, Case{0x57, 0, 3}, Case{0x53, 32, 4}, Case{0x53, 33, 5},
                       Case{0x53, 34, 6}, Case{0x51, 3, 7}, Case{0x56, 0, 8}, Case{0x52, 0, 9}, Case{0x54, 0, 10},
                       Case{0x63, 0, 11}, Case{0x62, 0, 12}, Case{0x61, 0, 13}, Case{0x6a, 0, 14}, Case{0x69, 0, 15}}) {
    EXPECT_EQ(MissionKindPlace(c.code, c.record, others), c.place) << std::hex << c.code << " " << c.record;
  }
  EXPECT_EQ(others, 100) << "the table's kinds take no value of the others";
  EXPECT_EQ(MissionKindPlace(0x53, 31, others), 101) << "a research record outside 32-34";
  EXPECT_EQ(MissionKindPlace(0x70, 0, others), 102);
  EXPECT_EQ(MissionKindPlace(0x53, 35, others), 103);
}

class MissionSelectionWindowTest : public ::testing::Test {
 protected:
  test::FinderFixture& f() { return b_.f(); }

  // Two members and a decoy against the system, as the screen hands the order to the window; or the given
  // members without a decoy.
  MissionSelectionWindow& Open(std::vector<GameObj*> members = {}) {
    if (members.empty()) {
      members_ = {b_.Unit(0x30, 1, next_++, "Ana"), b_.Unit(0x30, 1, next_++, "Bel")};
      decoy_ = b_.Unit(0x30, 1, next_++, "Cor");
    } else {
      members_ = std::move(members);
    }
    auto order = std::make_unique<MissionOrder240>();
    order->SetSide(1);
    for (GameObj* member : members_) order->Objects().InsertValue(member->GetKey(), 0);
    if (decoy_ != nullptr) order->CoLocated().InsertValue(decoy_->GetKey(), 0);
    order->SetTarget(f().world().system()->GetKey());
    auto& window = test::ShowScreenDialog(
        f().screen(), new MissionSelectionWindow(nullptr, &f().screen(), kMissionSelectionWindowId, std::move(order)));
    f().Pump();
    return window;
  }
  static std::vector<ObjectKey> Keys(const ui::QorListItemList& items) {
    std::vector<ObjectKey> keys;
    for (const ui::QorListItem* item : items.AllItems()) keys.push_back(static_cast<const ui::ObjectListItem*>(item)->key);
    return keys;
  }
  static std::vector<ObjectKey> Keys(const ObjectKeyValueSet& set) {
    std::vector<ObjectKey> keys;
    for (const auto& [key, node] : set.GetItems()) keys.push_back(key);
    return keys;
  }
  void Command(MissionSelectionWindow& window, uint32_t command) {
    minwin::PostMessageA(window.Handle(), minwin::WM_COMMAND, command, 0);
  }

  test::BattleDialogFixture b_;
  std::vector<GameObj*> members_;
  GameObj* decoy_ = nullptr;
  uint16_t next_ = 0x101;
};

TEST_F(MissionSelectionWindowTest, TheWindowOpensOnTheKindsWithTheMembersAndTheDecoysInTheirLists) {
  MissionSelectionWindow& window = Open();
  EXPECT_EQ(window.Page(), kMissionKindPage);
  EXPECT_NE(window.DialogFlags() & ui::kDialogModal, 0u);
  const ui::RECT& map = f().screen().MapRect();
  EXPECT_EQ(window.X(), map.left + (map.right - map.left - MissionSelectionWindow::kWidth) / 2);
  EXPECT_EQ(Keys(window.MemberItems()), (std::vector<ObjectKey>{members_[0]->GetKey(), members_[1]->GetKey()}));
  EXPECT_EQ(Keys(window.DecoyItems()), std::vector<ObjectKey>{decoy_->GetKey()});
  EXPECT_TRUE(window.KindItems().AllItems().empty()) << "no mission manager, no kinds";
  ASSERT_NE(window.MemberList(), nullptr);
  EXPECT_EQ(minwin::IsWindowVisible(window.MemberList()->Handle()), 0) << "the lists wait on the team page";
  window.ShowPage(kMissionTeamPage);
  EXPECT_EQ(window.Page(), kMissionTeamPage);
  EXPECT_NE(minwin::IsWindowVisible(window.MemberList()->Handle()), 0);
  EXPECT_NE(minwin::IsWindowVisible(window.DecoyList()->Handle()), 0);
  EXPECT_NE(minwin::IsWindowVisible(window.FindControl(kMissionToDecoys)->Handle()), 0);
  EXPECT_EQ(minwin::IsWindowVisible(window.KindBox()->Handle()), 0);
}

// Each team list's scroll bar is the list's own: at its right edge, as tall as it, clear of the close button.
TEST_F(MissionSelectionWindowTest, TheTeamListsScrollBarsLieAtTheListsRightEdgesClearOfTheCloseButton) {
  MissionSelectionWindow& window = Open();
  window.ShowPage(kMissionTeamPage);
  f().Pump();
  ui::RECT close{};
  ASSERT_NE(window.FindControl(kMissionClose), nullptr);
  minwin::GetWindowRect(window.FindControl(kMissionClose)->Handle(), &close);
  for (ui::QorDragList* list : {window.MemberList(), window.DecoyList()}) {
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->VerticalBar(), nullptr);
    const ui::HWND bar_handle = list->VerticalBar()->Handle();
    EXPECT_EQ(minwin::GetParent(bar_handle), list->Handle());
    ui::RECT bar{};
    ui::RECT area{};
    minwin::GetWindowRect(bar_handle, &bar);
    minwin::GetWindowRect(list->Handle(), &area);
    EXPECT_GT(bar.right - bar.left, 0);
    EXPECT_EQ(bar.right, area.right);
    EXPECT_EQ(bar.top, area.top);
    EXPECT_EQ(bar.bottom, area.bottom);
    EXPECT_FALSE(bar.left < close.right && close.left < bar.right && bar.top < close.bottom && close.top < bar.bottom);
  }
}

TEST_F(MissionSelectionWindowTest, TheMoveButtonsCarryTheSelectedCharactersAcrossInTheOrderToo) {
  MissionSelectionWindow& window = Open();
  window.ShowPage(kMissionTeamPage);
  const_cast<ui::QorListItem*>(window.MemberItems().AllItems().front())->flags |= ui::kItemSelected;
  Command(window, kMissionToDecoys);
  f().Pump();
  EXPECT_EQ(Keys(window.MemberItems()), std::vector<ObjectKey>{members_[1]->GetKey()});
  EXPECT_EQ(Keys(window.DecoyItems()).size(), 2u);
  ASSERT_NE(window.Order(), nullptr);
  EXPECT_EQ(Keys(window.Order()->Objects()), std::vector<ObjectKey>{members_[1]->GetKey()});
  EXPECT_EQ(Keys(window.Order()->CoLocated()).size(), 2u);
  Command(window, kMissionToMembers);
  f().Pump();
  EXPECT_EQ(Keys(window.MemberItems()).size(), 1u) << "nothing selected among the decoys: nothing moves";
  for (const ui::QorListItem* item : window.DecoyItems().AllItems()) {
    const_cast<ui::QorListItem*>(item)->flags |= ui::kItemSelected;
  }
  Command(window, kMissionToMembers);
  f().Pump();
  EXPECT_EQ(Keys(window.MemberItems()).size(), 3u);
  EXPECT_TRUE(window.DecoyItems().AllItems().empty());
  EXPECT_EQ(Keys(window.Order()->Objects()).size(), 3u);
  EXPECT_TRUE(window.Order()->CoLocated().GetItems().empty());
}

// Accept, then every way out again before the screen has destroyed the window: one order goes.
TEST_F(MissionSelectionWindowTest, AcceptSubmitsTheOrderOnceWithItsTeamAndTheWindowCloses) {
  MissionSelectionWindow& window = Open();
  const ui::HWND handle = window.Handle();
  f().Press(*window.FindControl(kMissionAccept));
  for (const uint32_t again : {kMissionAccept, kMissionCancel, kMissionToDecoys}) {
    minwin::PostMessageA(handle, minwin::WM_COMMAND, again, 0);
  }
  f().Pump();
  ASSERT_EQ(b_.Human().submitted.size(), 1u);
  const auto& order = static_cast<const MissionOrder&>(*b_.Human().submitted[0]);
  EXPECT_EQ(Keys(order.Objects()).size(), 2u);
  EXPECT_EQ(Keys(order.CoLocated()), std::vector<ObjectKey>{decoy_->GetKey()});
  EXPECT_EQ(order.GetTarget(), f().world().system()->GetKey());
  EXPECT_EQ(f().Child(kMissionSelectionWindowId), nullptr);
}

TEST_F(MissionSelectionWindowTest, CancelTheCloseButtonAndEscapeDeleteTheOrder) {
  for (const int32_t way : {kMissionCancel, kMissionClose, 0}) {
    SCOPED_TRACE(way);
    MissionSelectionWindow& window = Open();
    if (way != 0) {
      f().Press(*window.FindControl(way));
    } else {
      f().Post(window, minwin::WM_KEYDOWN, 27, 0);
    }
    f().Pump();
    EXPECT_TRUE(b_.Human().submitted.empty());
    EXPECT_EQ(f().Child(kMissionSelectionWindowId), nullptr);
  }
}

// Right and Left switch between the pages; a double click in either list moves its character across.
TEST_F(MissionSelectionWindowTest, LeftAndRightSwitchPagesAndADoubleClickMovesItsCharacter) {
  MissionSelectionWindow& window = Open();
  for (const uint32_t key : {39u, 37u, 39u}) {
    const int32_t before = window.Page();
    f().Key(window, key);
    EXPECT_EQ(window.Page(), before == kMissionKindPage ? kMissionTeamPage : kMissionKindPage) << key;
  }
  ASSERT_EQ(window.Page(), kMissionTeamPage);
  // The first cell of a list (107 x 59) is at its top left.
  f().DoubleClick(*window.MemberList(), 53, 29);
  EXPECT_EQ(Keys(window.MemberItems()), std::vector<ObjectKey>{members_[1]->GetKey()});
  EXPECT_EQ(Keys(window.Order()->CoLocated()), (std::vector<ObjectKey>{members_[0]->GetKey(), decoy_->GetKey()}));
  f().DoubleClick(*window.DecoyList(), 53, 29);
  EXPECT_EQ(Keys(window.Order()->Objects()), (std::vector<ObjectKey>{members_[1]->GetKey(), decoy_->GetKey()}))
      << "the first decoy cell is the decoy the order came with; the moved member follows it";
}

// The two page tabs are 116 x 33, 130 apart along the strip at (7, 20). A press on the team tab turns the
// page when the button comes up within the tab, its bottom edge counting, and not one pixel below it.
TEST_F(MissionSelectionWindowTest, ThePageTabsAreOneSizeSideBySideAndAReleaseBelowATabTurnsNoPage) {
  MissionSelectionWindow& window = Open();
  ASSERT_NE(window.Tabs(), nullptr);
  ui::RECT dialog{};
  minwin::GetWindowRect(window.Handle(), &dialog);
  for (const int32_t at : {0, 1}) {
    SCOPED_TRACE(at);
    ui::QorStrobeButton* tab = window.Tabs()->Tab(kMissionKindPage + at);
    ASSERT_NE(tab, nullptr);
    ui::RECT rect{};
    minwin::GetWindowRect(tab->Handle(), &rect);
    EXPECT_EQ(rect.left - dialog.left, 7 + 130 * at);
    EXPECT_EQ(rect.top - dialog.top, 20);
    EXPECT_EQ(rect.right - rect.left, 116);
    EXPECT_EQ(rect.bottom - rect.top, 33);
  }
  struct Case {
    int32_t release_y;
    int32_t page;
  };
  for (const Case c : {Case{34, kMissionKindPage}, Case{33, kMissionTeamPage}}) {
    SCOPED_TRACE(c.release_y);
    ASSERT_EQ(window.Page(), kMissionKindPage);
    ui::QorStrobeButton& team = *window.Tabs()->Tab(kMissionTeamPage);
    f().Post(team, minwin::WM_LBUTTONDOWN, minwin::MK_LBUTTON, ui::PackPoint(3, 3));
    f().Post(team, minwin::WM_LBUTTONUP, 0, ui::PackPoint(3, c.release_y));
    EXPECT_EQ(window.Page(), c.page);
  }
}

// Enter submits from either page, with the flag that lets the order still be confirmed; on the team page
// the member list has the focus.
TEST_F(MissionSelectionWindowTest, EnterSubmitsTheOrderFromEitherPage) {
  for (const int32_t page : {kMissionKindPage, kMissionTeamPage}) {
    SCOPED_TRACE(page);
    b_.Human().submitted.clear();
    b_.Human().calls.clear();
    MissionSelectionWindow& window = Open();
    window.ShowPage(page);
    f().Key(window, 13);
    EXPECT_EQ(b_.Human().calls, std::vector<std::string>{"SubmitOrder 0"});
    EXPECT_EQ(b_.Human().submitted.size(), 1u);
    EXPECT_EQ(f().Child(kMissionSelectionWindowId), nullptr);
  }
}

// With the game's mission manager and the game's own mission classes: each kind's own check decides
// whether it is offered against the order's target, and the offered kinds stand in the window's fixed
// order whatever order the manager lists them in, those outside the table after them.
class MissionKindsTest : public MissionSelectionWindowTest {
 protected:
  // Every kind in the manager's order: records of one family are listed by their numbers, so recon comes
  // first and research last. The travel kind stands outside the window's table (its record here leaves it
  // unhidden, so the manager offers it).
  static constexpr TypeKey kTravel = TypeKey::Make(0x41, 1);
  static constexpr TypeKey kRecon = TypeKey::Make(0x54, 2);
  static constexpr TypeKey kEspionage = TypeKey::Make(0x52, 3);
  static constexpr TypeKey kIncite = TypeKey::Make(0x56, 4);
  static constexpr TypeKey kDiplomacy = TypeKey::Make(0x51, 5);
  static constexpr TypeKey kSubdue = TypeKey::Make(0x57, 6);
  static constexpr TypeKey kVelari = TypeKey::Make(0x58, 7);
  static constexpr TypeKey kRecruit = TypeKey::Make(0x55, 8);
  static constexpr TypeKey kSabotage = TypeKey::Make(0x69, 9);
  static constexpr TypeKey kStationSabotage = TypeKey::Make(0x6A, 10);
  static constexpr TypeKey kRescue = TypeKey::Make(0x61, 11);
  static constexpr TypeKey kAbduction = TypeKey::Make(0x62, 12);
  static constexpr TypeKey kAssassination = TypeKey::Make(0x63, 13);
  static constexpr TypeKey kShipyardResearch = TypeKey::Make(0x53, 32);
  static constexpr TypeKey kYardResearch = TypeKey::Make(0x53, 33);
  static constexpr TypeKey kTrainingResearch = TypeKey::Make(0x53, 34);
  static constexpr TypeKey kKinds[] = {kTravel,   kRecon,           kEspionage,     kIncite,
                                       kDiplomacy, kSubdue,          kVelari,        kRecruit,
                                       kSabotage, kStationSabotage, kRescue,        kAbduction,
                                       kAssassination, kShipyardResearch, kYardResearch, kTrainingResearch};

  // The kind's name text, which is also its picture number: 0x100 on in the manager's order.
  static uint16_t NameOf(TypeKey kind) {
    const auto* at = std::find(std::begin(kKinds), std::end(kKinds), kind);
    return static_cast<uint16_t>(0x100 + (at - std::begin(kKinds)));
  }

  void SetUp() override {
    auto& builder = f().world().galaxy().builder();
    builder.RunRoot();
    // The research and recruitment kinds consult the ordering side's record.
    ASSERT_NE(builder.AddFixed<Side>(FixedObject::kSide1, 1), nullptr);
    ASSERT_NE(builder.AddFixed<Side>(FixedObject::kSide2, 2), nullptr);
    // Either side may order every kind with characters, against an objective of any side in any state.
    const test::RecordWords words{{mission_word::kSide1May, 1},          {mission_word::kSide2May, 1},
                                  {mission_word::kCharacterKinds, MissionTeamSummary::kCharacterBit},
                                  {mission_word::kOwnSideObjective, 1},  {mission_word::kNeutralObjective, 1},
                                  {mission_word::kOpposingObjective, 1}, {mission_word::kUprisingObjective, 1},
                                  {mission_word::kCalmObjective, 1},     {mission_word::kCapturedObjective, 1},
                                  {mission_word::kFreeObjective, 1}};
    test::TypeRecords records;
    for (const TypeKey kind : kKinds) records.emplace_back(kind, words);
    builder.AddFamilies({{0x40, 0x80, records}});
    for (const TypeKey kind : kKinds) {
      auto* record = const_cast<DatRecord*>(FindTypeRecord(kind));
      ASSERT_NE(record, nullptr);
      ASSERT_TRUE(test::FillTypeRecord(*record, kind, words, NameOf(kind)));
    }
    ASSERT_NE(builder.AddFixed<MissionMgr>(FixedObject::kMissionMgr), nullptr);
    // Side 1 researches all three lines at the system.
    System* system = f().world().system();
    for (const uint32_t facility : {0x28u, 0x29u, 0x2Au}) {
      GameObj* made = f().world().Object(facility, 1, 0x100, 1, system);
      ASSERT_NE(made, nullptr);
      test::ObjectWindowFixture::Set(made, GameObjStateFlags::Usable | GameObjStateFlags::Existing);
    }
    // Two of side 1's major characters at the system with ratings in every line of research: one teaches
    // the Vyre (its record's discovery trait and Vyre enough), the other learns.
    const int32_t teaching = install::SyntheticParamValue(param::kVyreUserThreshold, 0, 0);
    Character* characters[2] = {};
    for (int i = 0; i < 2; ++i) {
      const char* name = i == 0 ? "Teacher" : "Pupil";
      characters[i] = dynamic_cast<Character*>(b_.Unit(0x30, 1, static_cast<uint16_t>(0x200 + i), name));
      ASSERT_NE(characters[i], nullptr);
      for (const int32_t line : {kResearchShipyard, kResearchConstructionYard, kResearchTrainingFacil}) {
        ASSERT_EQ(characters[i]->SetBaseResearchRating(line, 10, NotifyContext{}), 1);
      }
      agents_.push_back(characters[i]);
    }
    // Word 50 of a character's record: its discovery trait.
    const test::RecordWords discovers{{50, 1}};
    f().world().GiveRecord(characters[0], &discovers);
    ASSERT_EQ(characters[0]->SetVyreTraining(static_cast<int16_t>(teaching + 10), NotifyContext{}), 1);
    ASSERT_EQ(characters[1]->SetVyreTraining(1, NotifyContext{}), 1);
    ASSERT_GT(characters[0]->GetVyre(), characters[1]->GetVyre());
    // What the character kinds and the sabotage kinds may be aimed at: side 2's at the system.
    enemy_ = b_.Unit(0x38, 2, 0x210, "Spy");
    station_ = b_.Unit(0x18, 2, 0x211, "Station");
    regiment_ = b_.Unit(0x10, 2, 0x212, "Regiment");
    for (const GameObj* made : {enemy_, station_, regiment_}) ASSERT_NE(made, nullptr);
    f().screen().RefreshStatusPanel();
  }

  // The window over an order of the team's side aimed at the target.
  MissionSelectionWindow& OpenAt(const GameObj* target, const std::vector<GameObj*>& team) {
    auto order = std::make_unique<MissionOrder240>();
    order->SetSide(team.front()->GetControlKind());
    for (const GameObj* member : team) order->Objects().InsertValue(member->GetKey(), 0);
    order->SetTarget(target->GetKey());
    auto& window = test::ShowScreenDialog(
        f().screen(), new MissionSelectionWindow(nullptr, &f().screen(), kMissionSelectionWindowId, std::move(order)));
    f().Pump();
    return window;
  }

  // Each listed kind's picture is its name text's number plus `offset`, and not the other side's.
  static void ExpectPictures(const MissionSelectionWindow& window, uint16_t offset) {
    const std::vector<TypeKey> listed = window.ListedKinds();
    ASSERT_EQ(window.KindItems().AllItems().size(), listed.size());
    auto item = window.KindItems().AllItems().begin();
    for (const TypeKey kind : listed) {
      const uint16_t own = NameOf(kind);
      EXPECT_TRUE(Shows(**item, own + offset)) << std::hex << kind.Value();
      EXPECT_FALSE(Shows(**item, (own + offset) ^ 0x1000)) << std::hex << kind.Value();
      ++item;
    }
  }

  // Whether the item's picture cell holds the unit picture `id`: its own grey is somewhere in it.
  static bool Shows(const ui::QorListItem& item, uint32_t id) {
    const ui::DibBitmap* cell = item.NormalBitmap();
    if (cell == nullptr) return false;
    const uint8_t grey = install::ObjectPictureLevel(static_cast<uint16_t>(id));
    for (int32_t y = 0; y < cell->AbsHeight(); ++y) {
      for (int32_t x = 0; x < cell->Width(); ++x) {
        if (cell->PixelAt(x, y) == grey) return true;
      }
    }
    return false;
  }

  std::vector<GameObj*> agents_;
  GameObj* enemy_ = nullptr;
  GameObj* station_ = nullptr;
  GameObj* regiment_ = nullptr;
};

TEST_F(MissionKindsTest, EachTargetIsOfferedTheKindsThatAcceptItInTheFixedOrderAndOthersAfterThem) {
  const struct Case {
    const char* what;
    GameObj* target;
    std::vector<TypeKey> listed;
  } cases[] = {
      {"the system", f().world().system(),
       {kRecruit, kVelari, kSubdue, kShipyardResearch, kYardResearch, kTrainingResearch, kDiplomacy, kIncite,
        kEspionage, kRecon, kTravel}},
      {"a character", enemy_, {kAssassination, kAbduction, kRescue, kTravel}},
      {"a battle station", station_, {kStationSabotage, kTravel}},
      {"a regiment", regiment_, {kSabotage, kTravel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MissionSelectionWindow& window = OpenAt(c.target, agents_);
    EXPECT_EQ(window.ListedKinds(), c.listed);
    EXPECT_EQ(window.ShownKind(), c.listed.front()) << "the first kind is shown";
    // Side 1 sees each kind's own picture, its name text's number.
    ExpectPictures(window, 0);
    Command(window, kMissionCancel);
    f().Pump();
  }
}

// Side 2's screen shows each kind's picture 0x1000 on. Its two characters have no research ratings and
// no Vyre: those kinds are refused them.
TEST_F(MissionKindsTest, OnSideTwoTheKindsShowThePicturesOfTheirSide) {
  f().ReopenScreen(2);
  test::FinderFixture::Reveal(f().world().system(), 2);
  std::vector<GameObj*> team;
  for (int i = 0; i < 2; ++i) {
    team.push_back(b_.Unit(0x34, 2, static_cast<uint16_t>(0x220 + i), i == 0 ? "Regent" : "Aide"));
  }
  MissionSelectionWindow& window = OpenAt(f().world().system(), team);
  EXPECT_EQ(window.ListedKinds(),
            (std::vector<TypeKey>{kRecruit, kSubdue, kDiplomacy, kIncite, kEspionage, kRecon, kTravel}));
  ExpectPictures(window, 0x1000);
  Command(window, kMissionCancel);
  f().Pump();
}

TEST_F(MissionKindsTest, HelpOpensTheShownKindsArticleAndAcceptSubmitsTheShownKind) {
  ASSERT_NE(f().screen().TopicList(), nullptr);
  // The encyclopedia entry of a mission kind is its name text's number with 0x1000.
  const int32_t recruit_entry = 0x1000 | NameOf(kRecruit);
  auto* entry = new ui::ObjectListItem(recruit_entry, ObjectKey(kRecruit.Value()));
  entry->name = "Recruit";
  if (f().screen().TopicList()->Insert(entry) == 0) delete entry;
  MissionSelectionWindow& window = OpenAt(f().world().system(), agents_);
  ASSERT_EQ(window.ShownKind(), kRecruit);
  f().Press(*window.FindControl(kMissionHelp));
  auto* article = dynamic_cast<EncyclopediaWindow*>(f().Child(kEncyclopediaId));
  ASSERT_NE(article, nullptr);
  ASSERT_NE(article->CurrentEntry(), nullptr);
  EXPECT_EQ(article->CurrentEntry()->item_id, recruit_entry) << "the shown kind's article";
  EXPECT_NE(f().Child(kMissionSelectionWindowId), nullptr) << "the order waits";
  f().screen().CloseChild(kEncyclopediaId);
  Command(window, kMissionAccept);
  f().Pump();
  ASSERT_EQ(b_.Human().submitted.size(), 1u);
  auto& order = static_cast<MissionOrder&>(*b_.Human().submitted[0]);
  EXPECT_EQ(order.GetMissionTypeKey(), kRecruit);
  CheckResult verdict;
  EXPECT_EQ(order.ValidateForExecution(&verdict), 1);
  EXPECT_EQ(verdict, CheckResult::Accepted()) << verdict.domain << " " << verdict.reason;
}

// Enter on the team page stores the kind the box shows, not the first one, and submits the order.
TEST_F(MissionKindsTest, EnterOnTheTeamPageSubmitsTheKindTheBoxShows) {
  MissionSelectionWindow& window = OpenAt(f().world().system(), agents_);
  ASSERT_EQ(window.ListedKinds().size(), 11u);
  // The box keeps its own copies in the window's order: the sixth is the last research record.
  const ui::QorListItem* sixth = *std::next(window.KindBox()->Items().AllItems().begin(), 5);
  ASSERT_NE(window.KindBox()->SelectItemById(sixth->item_id), nullptr);
  ASSERT_EQ(window.ShownKind(), kTrainingResearch);
  f().Key(window, 39);
  ASSERT_EQ(window.Page(), kMissionTeamPage);
  f().Key(window, 13);
  EXPECT_EQ(b_.Human().calls, std::vector<std::string>{"SubmitOrder 0"});
  ASSERT_EQ(b_.Human().submitted.size(), 1u);
  EXPECT_EQ(static_cast<const MissionOrder&>(*b_.Human().submitted[0]).GetMissionTypeKey(), kTrainingResearch);
  EXPECT_EQ(f().Child(kMissionSelectionWindowId), nullptr);
}

// The window lets the whole team go to the decoys; the order it submits then has no members, and the
// order's own validation refuses it.
TEST_F(MissionKindsTest, ATeamMovedWhollyToTheDecoysIsSubmittedEmptyAndItsValidationRefusesIt) {
  MissionSelectionWindow& window = OpenAt(f().world().system(), agents_);
  window.ShowPage(kMissionTeamPage);
  for (const ui::QorListItem* item : window.MemberItems().AllItems()) {
    const_cast<ui::QorListItem*>(item)->flags |= ui::kItemSelected;
  }
  Command(window, kMissionToDecoys);
  Command(window, kMissionAccept);
  f().Pump();
  ASSERT_EQ(b_.Human().submitted.size(), 1u);
  auto& order = static_cast<MissionOrder&>(*b_.Human().submitted[0]);
  EXPECT_TRUE(order.Objects().GetItems().empty());
  EXPECT_EQ(order.CoLocated().Size(), 2u);
  CheckResult verdict;
  order.ValidateForExecution(&verdict);
  EXPECT_EQ(verdict, (CheckResult{kMissionDomain, kMissionNoTeam})) << verdict.domain << " " << verdict.reason;
}

}  // namespace
}  // namespace qor::dialogs
