// The member walks: their order and filters, and walks that go on while members leave; the status notices.
#include "missions/mission_member_iterator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "missions/mission.h"
#include "support/plain_mission.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"
#include "world/role.h"

namespace qor {
namespace {

using ::qor::test::kCtx;
namespace cast = test::cast;

using test::MemberList;
using test::PlainMission;


// A side-1 mission and roles of every rank at one place: two major characters, a minor one, commandos.
class MissionMemberIteratorTest : public ::testing::Test {
 protected:
  // Everyone stands at one place on side 1, so any mix of them can go on the mission's lists. The
  // ASSERTs check all pointers before a test body runs: a fatal failure in SetUp makes gtest skip
  // the body.
  void SetUp() override {
    cast_.world().FinishSetup();
    GameObj* place = cast_.AddPlace(1);
    commander_ = cast_.Add<Role>(cast::kCommander, 1, place);
    imsa_ = cast_.Add<Role>(cast::kImsa, 1, place);
    officer_ = cast_.Add<Role>(cast::kOfficer, 1, place);
    commandos_ = cast_.Add<Role>(cast::kCommandos, 1, place);
    GameObj* made = test::PlaceNewObject(std::make_unique<PlainMission>(), cast_.world().GameRoot(), 1);
    mission_ = static_cast<Mission*>(made);
    ASSERT_NE(commander_, nullptr);
    ASSERT_NE(imsa_, nullptr);
    ASSERT_NE(officer_, nullptr);
    ASSERT_NE(commandos_, nullptr);
    ASSERT_NE(mission_, nullptr);
  }

  // What the First/Next pattern meets.
  static std::vector<Role*> Walk(MissionMemberIterator&& walk) {
    // Repeats are kept and the order is the order of meeting, so a comparison with the result
    // checks both. The rvalue parameter lets a test pass a temporary iterator.
    std::vector<Role*> met;
    for (Role* role = walk.First(); role != nullptr; role = walk.Next()) met.push_back(role);
    return met;
  }

  test::SyntheticCharacters cast_;
  Role* commander_ = nullptr;
  Role* imsa_ = nullptr;
  Role* officer_ = nullptr;
  Role* commandos_ = nullptr;
  Mission* mission_ = nullptr;
};

TEST_F(MissionMemberIteratorTest, EachKindWalksItsListsInOrderAndTakesItsTypes) {
  // Inserted out of order: each list is walked in key order.
  ASSERT_EQ(mission_->SetTeamSelectList(MemberList({commandos_, officer_, commander_}), kCtx), 1);
  // A major character goes on the decoy list, so the kinds that take majors give different results
  // for team and decoys.
  ASSERT_EQ(mission_->SetDecoySelectList(MemberList({imsa_}), kCtx), 1);
  using Walker = std::function<std::vector<Role*>()>;
  const Mission* m = mission_;
  struct Case {
    const char* what;
    Walker walk;
    std::vector<Role*> met;
  };
  // The persons row shows the two levels of order: keys sort members within a list, and the whole
  // team list comes before the decoys, which puts imsa_ last. The team, decoy and captured kinds
  // stay in their one list. An empty row means that no member of that type is on the list, even
  // where the list itself has entries.
  const Case cases[] = {
      {"persons", [m] { return Walk(MissionPersonIterator(m)); }, {commander_, officer_, commandos_, imsa_}},
      {"person team", [m] { return Walk(MissionPersonTeamIterator(m)); }, {commander_, officer_, commandos_}},
      {"characters", [m] { return Walk(MissionCharacterIterator(m)); }, {commander_, officer_, imsa_}},
      {"character decoys", [m] { return Walk(MissionCharacterDecoyIterator(m)); }, {imsa_}},
      {"major team", [m] { return Walk(MissionMajorTeamIterator(m)); }, {commander_}},
      {"major decoys", [m] { return Walk(MissionMajorDecoyIterator(m)); }, {imsa_}},
      {"minor team", [m] { return Walk(MissionMinorTeamIterator(m)); }, {officer_}},
      {"minor decoys", [m] { return Walk(MissionMinorDecoyIterator(m)); }, {}},
      {"special forces team", [m] { return Walk(MissionSpecialForcesTeamIterator(m)); }, {commandos_}},
      {"special forces decoys", [m] { return Walk(MissionSpecialForcesDecoyIterator(m)); }, {}},
      {"captured", [m] { return Walk(MissionPersonCapturedIterator(m)); }, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.walk(), c.met) << c.what;
  MissionPersonIterator persons(mission_);
  // Three team members and one decoy. Any answers 1 or 0, not a number of members.
  EXPECT_EQ(persons.Count(), 4);
  EXPECT_EQ(persons.Any(), 1);
  EXPECT_EQ(MissionSpecialForcesDecoyIterator(mission_).Any(), 0);
}

TEST_F(MissionMemberIteratorTest, AMemberInTwoListsIsMetOncePerList) {
  ASSERT_EQ(mission_->SetTeamSelectList(MemberList({imsa_}), kCtx), 1);
  ASSERT_EQ(mission_->SetCapturedSelectList(MemberList({imsa_}), kCtx), 1);
  // The walk does not remember whom it has met: imsa_ comes once from the team list and once from
  // the captured list. A caller that must act once per role has to allow for that.
  EXPECT_EQ(Walk(MissionPersonIterator(mission_)), (std::vector<Role*>{imsa_, imsa_}));
}

TEST_F(MissionMemberIteratorTest, AWalkGoesOnWhenTheCurrentMemberLeaves) {
  ASSERT_EQ(mission_->SetTeamSelectList(MemberList({commander_, officer_}), kCtx), 1);
  ASSERT_EQ(mission_->SetDecoySelectList(MemberList({imsa_}), kCtx), 1);
  // Every member leaves as it is met, as departures do.
  std::vector<Role*> met;
  MissionPersonIterator walk(mission_);
  for (Role* role = walk.First(); role != nullptr; role = walk.Next()) {
    met.push_back(role);
    // The getters' results are copied, changed and set back, so the lists shrink under a live
    // iterator. Each role is on one list only, and erasing its key from the other changes nothing
    // there.
    ObjectKeyValueSet team = mission_->GetTeamSelectList();
    ObjectKeyValueSet decoys = mission_->GetDecoySelectList();
    team.Erase(role->GetKey());
    decoys.Erase(role->GetKey());
    ASSERT_EQ(mission_->SetTeamSelectList(team, kCtx), 1);
    ASSERT_EQ(mission_->SetDecoySelectList(decoys, kCtx), 1);
  }
  // After commander_ the team holds only officer_, then nothing, and the walk still crosses over
  // to the decoys and meets imsa_. An iterator that kept a position by index would miss officer_
  // here.
  EXPECT_EQ(met, (std::vector<Role*>{commander_, officer_, imsa_}));
  EXPECT_EQ(mission_->CountPersonMembers(), 0);
}

TEST_F(MissionMemberIteratorTest, AMemberThatLeftBeforeItsTurnIsPassedOver) {
  ASSERT_EQ(mission_->SetTeamSelectList(MemberList({commander_, officer_, commandos_}), kCtx), 1);
  MissionPersonTeamIterator walk(mission_);
  ASSERT_EQ(walk.First(), commander_);
  // officer_ is next in line when it leaves, while commander_ is still the current member. The
  // walk must go by the list as it is now, not as it was at First.
  ASSERT_EQ(mission_->SetTeamSelectList(MemberList({commander_, commandos_}), kCtx), 1);
  EXPECT_EQ(walk.Next(), commandos_);
  EXPECT_EQ(walk.Next(), nullptr);
  // Once Next has returned null the walk has no current member, and its key is invalid too.
  EXPECT_FALSE(walk.CurrentKey().IsValid());
}

TEST_F(MissionMemberIteratorTest, AKeyWhoseObjectIsGoneIsSkipped) {
  ObjectKeyValueSet team = MemberList({officer_});
  // A major character's key below the others', naming no object.
  team.InsertValue(ObjectKey::Make(0x30, 1), 0);
  // The setter accepts a key that names no object, so the walks have to cope with one. Being the
  // lowest key, it stands first in the list, and First itself must step over it.
  ASSERT_EQ(mission_->SetTeamSelectList(team, kCtx), 1);
  ASSERT_EQ(mission_->SetDecoySelectList(MemberList({imsa_}), kCtx), 1);
  EXPECT_EQ(Walk(MissionPersonIterator(mission_)), (std::vector<Role*>{officer_, imsa_}));
  // Count follows the walk, not the list sizes: three keys are listed and two roles are found.
  EXPECT_EQ(MissionPersonIterator(mission_).Count(), 2);
}

// The status notices need the cast's notification sink: each seeing side hears the old and new task and
// completion statuses.
using MissionNoticeTest = MissionMemberIteratorTest;

TEST_F(MissionNoticeTest, StatusChangesReachBothSidesAsNotices) {
  test::SyntheticCharacters::ShowToBothSides(mission_);
  // Clearing after the mission is shown drops anything posted so far, so only the two status
  // changes below can be heard.
  cast_.ClearNotifications();
  ASSERT_EQ(mission_->SetTaskStatus(3, kCtx), 1);
  ASSERT_EQ(mission_->SetCompletionStatus(1, kCtx), 1);
  std::vector<std::vector<int32_t>> heard;
  for (const test::PostedNotif& notif : cast_.Notifications()) {
    if (notif.object != mission_->GetKey()) continue;
    // Each notice becomes a plain row of four numbers, so that one comparison covers content,
    // order and number of notices.
    heard.push_back({notif.code, notif.view_index, notif.old_value, notif.new_value});
  }
  // Order counts: the task change 0 to 3 is heard by both sides before the completion change 0 to
  // 1, and the Alliance comes before the Empire each time.
  const std::vector<std::vector<int32_t>> expected = {
      {0x1F0, kAllianceView, 0, 3},
      {0x1F0, kEmpireView, 0, 3},
      {0x1F1, kAllianceView, 0, 1},
      {0x1F1, kEmpireView, 0, 1},
  };
  EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace qor
