// The mission selection window over an invented galaxy and the real window layer: the fixed order of the
// mission kinds, the split of the characters between members and decoys, and each way out (answered once).
// Over the invented galaxy alone no mission manager runs and the kind box stays empty; with the game's
// manager it offers the test's kinds.
#include "ui/dialogs/mission_selection_window.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_type_db.h"
#include "core/tables/dat_record.h"
#include "minwin/window.h"
#include "minwin/win32_messages.h"
#include "missions/mission_kinds.h"
#include "missions/mission_mgr.h"
#include "sim/orders/mission_order.h"
#include "support/battle_dialog_fixture.h"
#include "support/factory_table_scope.h"
#include "support/noting_galaxy_window.h"
#include "support/object_window_fixture.h"
#include "support/plain_mission.h"
#include "support/rank_classes.h"
#include "support/type_record_builder.h"
#include "ui/dialogs/encyclopedia_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_selection_box.h"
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

// With the mission manager of the game: the kinds it offers stand in the window's fixed order whatever
// order it lists them in, those outside the table after them; help opens the shown kind's article. The
// kinds are the test's plain kind under the game's type codes, so each is offered against the system.
class MissionKindsTest : public MissionSelectionWindowTest {
 protected:
  void SetUp() override {
    auto& builder = f().world().galaxy().builder();
    builder.RunRoot();
    // Side 1 may order them with characters, against a system of any side.
    const test::RecordWords words{{20, 1}, {21, 1}, {22, 0x0F}, {23, MissionTeamSummary::kCharacterBit}, {27, 0},
                                  {35, 1}, {36, 1}, {37, 1}};
    test::TypeRecords records;
    for (const TypeKey kind : kKinds) {
      RegisterGameObjFactory(static_cast<int32_t>(kind.GetTypeCode()), &MakeGameObj<test::PlainMission>);
      records.emplace_back(kind, words);
    }
    test::RegisterClassesUpToMissions();  // the game's other classes again, as the fixture filed them
    builder.AddFamilies({{0x40, 0x80, records}});
    // Two of side 1's characters of the game's class, in the system.
    for (int i = 0; i < 2; ++i) {
      GameObj* agent = f().world().Object(0x38, 1, static_cast<uint16_t>(0x200 + i), 1, f().world().system());
      ASSERT_NE(agent, nullptr);
      test::ObjectWindowFixture::Set(agent, GameObjStateFlags::Usable | GameObjStateFlags::Existing);
      agents_.push_back(agent);
    }
    // Each kind's name text is a picture number of the unit pictures, and its encyclopedia entry.
    for (size_t i = 0; i < std::size(kKinds); ++i) {
      auto* record = const_cast<DatRecord*>(FindTypeRecord(kKinds[i]));
      ASSERT_NE(record, nullptr);
      ASSERT_TRUE(test::FillTypeRecord(*record, kKinds[i], words, static_cast<uint16_t>(0x100 + i)));
    }
    ASSERT_NE(builder.AddFixed<MissionMgr>(FixedObject::kMissionMgr), nullptr);
    f().screen().RefreshStatusPanel();
    ASSERT_NE(f().screen().TopicList(), nullptr);
    auto* entry = new ui::ObjectListItem(kRecruitEntry, ObjectKey::Make(0x55, 2));
    entry->name = "Recruit";
    if (f().screen().TopicList()->Insert(entry) == 0) delete entry;
  }
  // In the manager's order (by key): sabotage, recruit, an unknown kind, research 33, subdue, research 32.
  // Records of one family are told apart by their numbers.
  static constexpr TypeKey kKinds[] = {TypeKey::Make(0x69, 1), TypeKey::Make(0x55, 2), TypeKey::Make(0x7F, 3),
                                       TypeKey::Make(0x53, 33), TypeKey::Make(0x57, 4), TypeKey::Make(0x53, 32)};
  // Recruit's name text is 0x101.
  static constexpr int32_t kRecruitEntry = 0x1000 | 0x101;
  std::vector<GameObj*> agents_;
  // Emptied, so the plain kind takes the codes of the game's mission classes.
  test::FactoryTableScope<GameObjFactoryTable> factories_{GameObjFactories(), test::TableStart::kEmpty};
};

TEST_F(MissionKindsTest, TheOfferedKindsStandInTheFixedOrderAndHelpOpensTheShownKindsArticle) {
  MissionSelectionWindow& window = Open(agents_);
  EXPECT_EQ(window.ListedKinds(), (std::vector<TypeKey>{kKinds[1], kKinds[4], kKinds[5], kKinds[3], kKinds[0],
                                                         kKinds[2]}));
  EXPECT_EQ(window.ShownKind(), kKinds[1]) << "the first kind is shown";
  f().Press(*window.FindControl(kMissionHelp));
  auto* article = dynamic_cast<EncyclopediaWindow*>(f().Child(kEncyclopediaId));
  ASSERT_NE(article, nullptr);
  ASSERT_NE(article->CurrentEntry(), nullptr);
  EXPECT_EQ(article->CurrentEntry()->item_id, kRecruitEntry) << "the shown kind's article";
  EXPECT_NE(f().Child(kMissionSelectionWindowId), nullptr) << "the order waits";
  f().screen().CloseChild(kEncyclopediaId);
  Command(window, kMissionAccept);
  f().Pump();
  ASSERT_EQ(b_.Human().submitted.size(), 1u);
  EXPECT_EQ(static_cast<const MissionOrder&>(*b_.Human().submitted[0]).GetMissionTypeKey(), kKinds[1]);
}

}  // namespace
}  // namespace qor::dialogs
