// The notice desk over a real galaxy: which notice a notification group makes, where each notice is filed,
// the battle question and result cycle, alerts holding the step, pruning and strobing, the categories,
// and the saved record.
#include "ui/player/notice_desk.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"
#include "core/objects/typed_lookup.h"
#include "sim/ai_notice_group.h"
#include "sim/order_base.h"
#include "support/notice_fixture.h"
#include "support/player_test_host.h"
#include "support/player_test_parts.h"
#include "ui/player/battle_notices.h"
#include "ui/player/character_notices.h"
#include "ui/player/mission_notices.h"
#include "ui/player/system_notices.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor::player {
namespace {

using test::GroupBuilder;
using test::LogLine;

// A message notice whose subject kind and title the test sets, and that counts its acceptances.
class ProbeNotice final : public NoticeKind<ProbeNotice, UiTextNotice, 99, 3, 8, false> {
 public:
  ProbeNotice() = default;
  // The base arguments put the probe in category 8, the value the strobe checks look for. The
  // counter may be null; otherwise it has to outlive the notice, which the desk may hold until the
  // end of the test.
  ProbeNotice(int32_t subject, std::string title, int32_t* accepted = nullptr)
      : NoticeKind(1), subject_(subject), accepted_(accepted) {
    TitleText() = std::move(title);
  }
  int32_t SubjectKind() const override { return subject_; }
  void OnAccepted() override {
    if (accepted_ != nullptr) ++*accepted_;
  }

 private:
  int32_t subject_ = 3;
  int32_t* accepted_ = nullptr;
};

std::unique_ptr<NotifPayload> KeyPayload(int32_t code, ObjectKey key) {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code);
  // Only codes whose payload is a KeyPairPayload can be used here, as 0x302 and 0x305 are. The
  // cast pointer is a plain view into the payload, whose ownership goes to the caller.
  auto* pair = dynamic_cast<KeyPairPayload*>(payload.get());
  EXPECT_NE(pair, nullptr);
  if (pair != nullptr) pair->SetObjectKey(key);
  return payload;
}

// The desk runs here without a player around it. What it says goes to the advisor's log_, what it
// does on the screen goes to the window's own log, and what it hands back shows up in released_,
// so each effect can be checked apart from the others.
class NoticeDeskTest : public test::NoticeGame {
 protected:
  void SetUp() override {
    NoticeGame::SetUp();
    if (HasFatalFailure()) return;
    host_ = std::make_unique<test::PlayerTestHost>();
    host_->window = &window_;
    advisor_ = std::make_unique<test::RecordingAdvisor>(1, &log_);
    desk_ = std::make_unique<NoticeDesk>();
    desk_->SetSide(1);
    // The desk is given a raw pointer, so the advisor has to outlive it. Both TearDown and the
    // order of the members keep to that.
    desk_->LinkAdvisor(advisor_.get());
    system_ = galaxy_->SystemAt(2, 1);
    ASSERT_EQ(galaxy_->SetControl(system_, 1), 1);
    Name(system_, "Kell");
  }
  void TearDown() override {
    desk_.reset();
    host_.reset();
    NoticeGame::TearDown();
  }

  // A chat line of the other side: a valid message notice (category 32, advisor event 41).
  void Chat(const std::string& text = "hello") {
    MpChatMsg chat;
    chat.SetSide(2);
    chat.SetText(text);
    desk_->PostChat(chat);
  }
  std::vector<std::string> Window(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : window_.log()) {
      // A match at position 0 only, so "Strobe" does not pick up the "StopStrobe" lines.
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  std::vector<std::string> log_;
  test::RecordingGalaxyWindow window_;
  std::unique_ptr<test::PlayerTestHost> host_;
  std::unique_ptr<test::RecordingAdvisor> advisor_;
  std::unique_ptr<NoticeDesk> desk_;
  System* system_ = nullptr;
};

TEST_F(NoticeDeskTest, TheFirstDecidingPayloadOrTheFallbackChoosesTheKind) {
  // These keys are written by hand and not taken from placed objects. The cases that use them turn
  // on the key's type, or on the object being out of side 1's sight.
  const ObjectKey character = ObjectKey::Make(0x38, 7);
  const ObjectKey special = ObjectKey::Make(0x3C, 7);
  const ObjectKey move = ObjectKey::Make(0x41, 3);
  const ObjectKey fleet = ObjectKey::Make(0x08, 4);
  const ObjectKey station = ObjectKey::Make(0x19, 4);
  const ObjectKey lost_system = ObjectKey::Make(0x90, 0x7777);
  Fleet* arrived = galaxy_->AddFleet(system_, 1);
  Fleet* deployed = galaxy_->AddFleet(system_, 1);
  ASSERT_NE(deployed, nullptr);
  ASSERT_NE(arrived, nullptr);
  // The two fleets differ in their deployment count, which decides whether the end of a journey is
  // reported: 2 gives kind 13 and 1 gives none. The assertions check the count in side 1's view as
  // well as setting it on the object.
  for (const auto& [unit, count] : {std::pair<Fleet*, int32_t>{arrived, 2}, {deployed, 1}}) {
    unit->SetDeploymentCount(count, NotifyContext());
    test::AiGalaxyBuilder::Show(unit);
    ASSERT_NE(FindGameObjView(1, unit->GetKey()), nullptr);
    ASSERT_EQ(FindGameObjView(1, unit->GetKey())->GetDeploymentCount(), count);
  }
  // The fill function adds payloads one after another, because their order is part of what is
  // tested. A kind of 0 means that the group makes no notice.
  struct Case {
    const char* name;
    std::function<void(AiNoticeGroup&)> fill;
    int32_t kind;
  };
  // The payloads of a builder's group moved into the case's group.
  const auto moved = [](AiNoticeGroup& group, const GroupBuilder& builder) {
    // The builder gives only const access to its group. Casting that away is allowed because the
    // builders passed in are not const objects themselves, and they are temporaries that nobody
    // reads after being emptied.
    for (auto& payload : const_cast<AiNoticeGroup&>(builder.group()).TakePayloads()) group.Add(std::move(payload));
  };
  const auto value = [moved](int32_t code, ObjectKey key, int32_t new_value, int32_t old_value = 0) {
    // Everything is captured by value, since the returned function runs after this call has ended
    // and references to its parameters would dangle.
    return [=](AiNoticeGroup& group) { moved(group, GroupBuilder().Value(code, key, new_value, old_value)); };
  };
  const auto role = [moved](ObjectKey who, ObjectKey mission, int32_t new_value) {
    return [=](AiNoticeGroup& group) { moved(group, GroupBuilder().Role(who, mission, new_value)); };
  };
  // In the 0x128 cases only newly set bits count. From 0 to 0x101 both bits are new and bit 0 wins
  // with kind 31. From 1 to 0x101 only bit 8 is new, giving 30. From 0x101 to 0x101 nothing is
  // new, giving 0.
  const Case cases[] = {
      {"an arrival from a move, then a fleet destroyed",
       [&](AiNoticeGroup& g) {
         // The role call returns a filler, which is applied to the group at once. An arrival leads
         // to kind 20, and the destroyed fleet behind it does not change that.
         role(character, move, 0)(g);
         g.Add(KeyPayload(0x302, fleet));
       },
       20},
      {"an arrival from a move, then a system destroyed",
       [&](AiNoticeGroup& g) {
         // The same arrival followed by the destruction of a system gives 21 instead of 20.
         role(character, move, 0)(g);
         g.Add(KeyPayload(0x302, system_->GetKey()));
       },
       21},
      {"special forces arriving make no arrival report",
       [&](AiNoticeGroup& g) {
         // A key of type 0x3C makes no arrival report, and a 0x302 naming a fleet makes no notice
         // by itself, so nothing remains.
         role(special, move, 0)(g);
         g.Add(KeyPayload(0x302, fleet));
       },
       0},
      {"an arrival keeps an earlier fallback",
       [&](AiNoticeGroup& g) {
         // The sabotage of a fleet sets the fallback 34. The arrival is a fallback too and does
         // not replace one that is already set.
         g.Add(KeyPayload(0x305, fleet));
         role(character, move, 0)(g);
       },
       34},
      {"a palace mission departing", role(character, ObjectKey::Make(0x64, 1), 1), 40},
      {"a battle station sabotaged", [&](AiNoticeGroup& g) { g.Add(KeyPayload(0x305, station)); }, 35},
      {"something else sabotaged falls back", [&](AiNoticeGroup& g) { g.Add(KeyPayload(0x305, fleet)); }, 34},
      {"a later deciding payload beats the fallback",
       [&](AiNoticeGroup& g) {
         // Payload 0x14B decides the kind outright, so it gives 3 although the fallback 34 was set
         // before it.
         g.Add(KeyPayload(0x305, fleet));
         value(0x14B, system_->GetKey(), 1)(g);
       },
       3},
      {"a bombardment under way", value(0x14F, system_->GetKey(), 1), 0},
      {"a bombardment ended", value(0x14F, system_->GetKey(), 0), 15},
      {"a bombardment of a system out of sight", value(0x14F, lost_system, 0), 15},
      {"both victory bits: bit 0 wins", value(0x128, ObjectKey(), 0x101, 0), 31},
      {"bit 8 alone", value(0x128, ObjectKey(), 0x100, 0), 30},
      {"bit 0 already set", value(0x128, ObjectKey(), 0x101, 1), 30},
      {"nothing new", value(0x128, ObjectKey(), 0x101, 0x101), 0},
      {"a system changes hands", value(0x100, system_->GetKey(), 1, 2), 4},
      {"a fleet changes hands", value(0x100, fleet, 1, 2), 0},
      {"a build queue runs empty", value(0x160, ObjectKey::Make(0xA0, 1), 0, 2), 33},
      {"a build queue still busy", value(0x160, ObjectKey::Make(0xA0, 1), 1, 2), 0},
      {"a character hurt", value(0x106, character, 1), 26},
      {"a ship repaired", value(0x106, fleet, 0, 1), 6},
      {"a ship damaged", value(0x106, fleet, 1), 0},
      {"an assault", value(0x150, system_->GetKey(), 1, 2), 15},
      {"a code of no notice", value(0x141, system_->GetKey(), 1), 0},
      {"a fleet's journey ends", value(0x105, arrived->GetKey(), 0, 1), 13},
      {"a fleet sets off", value(0x105, arrived->GetKey(), 1, 0), 0},
      {"a fleet of one deployment arrives", value(0x105, deployed->GetKey(), 0, 1), 0},
      {"a fleet out of sight arrives", value(0x105, fleet, 0, 1), 0},
  };
  for (const Case& c : cases) {
    // A fresh group for each case, so no payload carries over from the one before.
    AiNoticeGroup group;
    c.fill(group);
    EXPECT_EQ(NoticeDesk::ClassifyGroup(group, 1), c.kind) << c.name;
  }
}

TEST_F(NoticeDeskTest, TheStoryAssaultOfTheAllianceHeldSystemMakesNoNotice) {
  const ObjectKey story = ObjectKey(0x90000109u);
  System* master = nullptr;
  for (Sector* sector : galaxy_->Sectors()) {
    for (System* system : test::AiGalaxyBuilder::SystemsOf(sector)) {
      if (system->GetKey() == story) master = system;
    }
  }
  // The test depends on one particular system key, so a galaxy built without it skips the test
  // instead of failing it.
  if (master == nullptr) GTEST_SKIP() << "the galaxy has no system 0x90000109";
  ASSERT_EQ(galaxy_->SetControl(master, 1), 1);
  // The notice is suppressed only for the change from 2 to 1. An unchanged 1, or a change to 0,
  // gives the ordinary kind 15, and so does the change from 2 to 1 for the ordinary system in the
  // table above.
  EXPECT_EQ(NoticeDesk::ClassifyGroup(GroupBuilder().Value(0x150, story, 1, 2).Close(), 1), 0);
  EXPECT_EQ(NoticeDesk::ClassifyGroup(GroupBuilder().Value(0x150, story, 1, 1).Close(), 1), 15);
  EXPECT_EQ(NoticeDesk::ClassifyGroup(GroupBuilder().Value(0x150, story, 0, 2).Close(), 1), 15);
}

TEST_F(NoticeDeskTest, AGroupThatMakesNoNoticeStillReleasesTheObjectsItReportsDestroyed) {
  Fleet* fleet = galaxy_->AddFleet(system_, 1);
  ASSERT_NE(fleet, nullptr);
  AiNoticeGroup group;
  group.Add(KeyPayload(0x302, fleet->GetKey()));
  ASSERT_EQ(NoticeDesk::ClassifyGroup(group, 1), 0);
  // Although no notice takes the payload over, the fleet's key still has to be released, and
  // exactly once.
  desk_->TakeGroup(group);
  ASSERT_EQ(released_.size(), 1u);
  EXPECT_EQ(released_[0].second, fleet->GetKey());
  EXPECT_TRUE(desk_->Messages().Empty());
}

// A facility destroyed under way reaches the player as "destroyed on arrival": the group's 0x303 chooses
// the kind and is the notice's own notification, so the message is filed with its texts.
TEST_F(NoticeDeskTest, AFacilityDestroyedOnArrivalIsFiledAsItsMessage) {
  GameObj* mine = galaxy_->AddFacility(system_, test::ai_galaxy::kMine, 1);
  ASSERT_NE(mine, nullptr);
  Name(mine, "Pit");
  GroupBuilder destroyed;
  // The 0x302 comes first but decides nothing on its own, so the 0x303 behind it gets to choose
  // kind 16.
  destroyed.Keys(0x302, mine->GetKey(), system_->GetKey()).Keys(0x303, mine->GetKey(), system_->GetKey()).Close();
  ASSERT_EQ(NoticeDesk::ClassifyGroup(destroyed, 1), 16);
  desk_->TakeGroup(const_cast<AiNoticeGroup&>(destroyed.group()));
  ASSERT_EQ(desk_->Messages().Size(), 1u);
  // The type is checked as well as the count, since a message of another kind could be filed just
  // as well.
  const auto* notice = dynamic_cast<const Notice16*>(desk_->Messages().GetItems().begin()->second.get());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->Title(), test::TemplateText(28848, {"Pit", "Kell"}));
  EXPECT_EQ(notice->SubjectKey(), system_->GetKey());
  EXPECT_EQ(log_, std::vector<std::string>{LogLine("NoticeEvent", {3})}) << "the advisor hears of it";
}

TEST_F(NoticeDeskTest, AMessageOfAShownCategorySpeaksAndOneOfAHiddenCategoryOnlyStrobes) {
  Chat();
  ASSERT_EQ(desk_->Messages().Size(), 1u);
  EXPECT_EQ(log_, std::vector<std::string>{LogLine("NoticeEvent", {41})});
  EXPECT_EQ(desk_->GetStrobeMask(), 32);
  // Filing one message sends the strobe to the window twice, with the same mask both times.
  EXPECT_EQ(Window("Strobe"), (std::vector<std::string>{LogLine("Strobe", {32}), LogLine("Strobe", {32})}));
  EXPECT_EQ(Window("RefreshMessageIndex").size(), 1u);

  log_.clear();
  window_.ClearLog();
  // Hiding the category silences the advisor, but the message is still filed and the category
  // still strobes.
  desk_->SetCategoryBits(32, NoticeQueue::kHiddenBit);
  Chat();
  EXPECT_EQ(desk_->Messages().Size(), 2u);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Window("Strobe").front(), LogLine("Strobe", {32}));
}

TEST_F(NoticeDeskTest, FilingFollowsTheSubjectKind) {
  // The message index is refreshed even though the titleless notice is not kept.
  desk_->FileNotice(std::make_unique<ProbeNotice>(3, ""));
  EXPECT_TRUE(desk_->Messages().Empty()) << "a titleless message is deleted";
  EXPECT_EQ(Window("RefreshMessageIndex").size(), 1u);

  window_.ClearLog();
  auto report = std::make_unique<ProbeNotice>(7, "Report");
  // The address is taken before the move, which leaves the unique_ptr empty. The window is
  // expected to be posted this very pointer.
  const UiNotice* shown = report.get();
  desk_->FileNotice(std::move(report));
  ASSERT_EQ(desk_->Messages().Size(), 1u);
  EXPECT_EQ(Window("Post 1128"),
            std::vector<std::string>{LogLine("Post", {1128, 28, reinterpret_cast<intptr_t>(shown)})});

  // A notice with subject kind 9 is not filed among the messages even though it has a title.
  desk_->FileNotice(std::make_unique<ProbeNotice>(9, "Lost"));
  EXPECT_EQ(desk_->Messages().Size(), 1u);
  // Notice31 goes to the alerts, and the message count stays at 1.
  desk_->FileNotice(std::make_unique<Notice31>(GroupBuilder().Value(0x128, ObjectKey(), 0x101).Close(), 1));
  EXPECT_EQ(desk_->Alerts().Size(), 1u);
  EXPECT_EQ(desk_->Messages().Size(), 1u);
}

TEST_F(NoticeDeskTest, ClearingTheNoticesDropsMessagesAndBattleNoticesAndHandsBackWhatTheyKept) {
  Fleet* fleet = galaxy_->AddFleet(system_, 2);
  ASSERT_NE(fleet, nullptr);
  Chat();
  desk_->PostBattleQuestion(system_->GetKey(), 0);
  AiNoticeGroup group;
  GroupBuilder builder;
  builder.Value(0x1F0, ObjectKey::Make(0x69, 1), 3);
  for (auto& payload : const_cast<AiNoticeGroup&>(builder.group()).TakePayloads()) group.Add(std::move(payload));
  // The 0x302 entry gives the mission notice an object to keep. It is inserted into the message
  // map directly, and nothing is released as long as the notice stands.
  group.Add(KeyPayload(0x302, fleet->GetKey()));
  ASSERT_NE(desk_->MessageStore()->Insert(new Notice22(group, 1)), 0u);
  ASSERT_TRUE(released_.empty());
  desk_->ClearNotices();
  EXPECT_TRUE(desk_->Messages().Empty());
  EXPECT_TRUE(desk_->BattleNotices().Empty());
  // Clearing drops the chat, the mission notice and the battle question, and the one key the
  // mission notice kept is handed back.
  ASSERT_EQ(released_.size(), 1u);
  EXPECT_EQ(released_[0].second, fleet->GetKey());
}

TEST_F(NoticeDeskTest, CategoryZeroTakesTheNumberAboveTheLargest) {
  // With no categories yet, the number above the largest is 1. After 64 has been added below, the
  // next zero becomes 65.
  desk_->SetCategoryBits(0, 7);
  EXPECT_EQ(desk_->Categories(), (std::map<uint32_t, int32_t>{{1, 7}}));
  desk_->SetCategoryBits(64, 1);
  desk_->SetCategoryBits(0, 2);
  EXPECT_EQ(desk_->GetCategoryBits(65), 2);
  // As an unsigned key, -1 is the largest there is, so the zero that follows has no number above
  // it and is ignored. The four entries are 1, 64, 65 and 0xFFFFFFFF.
  desk_->SetCategoryBits(-1, 3);
  desk_->SetCategoryBits(0, 9);
  EXPECT_EQ(desk_->Categories().size(), 4u) << "nothing above the largest category";
  // Resetting empties the map and sets the value returned for categories that have no entry, which
  // is why 64 now reads 5.
  desk_->ResetCategories(5);
  EXPECT_TRUE(desk_->Categories().empty());
  EXPECT_EQ(desk_->GetCategoryBits(64), 5);
}

TEST_F(NoticeDeskTest, HeldMessagesOutliveTheirTimeAndReleasingTheHoldPrunesAtOnce) {
  int32_t unseen = 0;
  int32_t seen = 0;
  int32_t fresh = 0;
  desk_->SetHold(1);
  desk_->FileNotice(std::make_unique<ProbeNotice>(3, "unseen", &unseen));
  desk_->FileNotice(std::make_unique<ProbeNotice>(3, "seen", &seen));
  // The map is ordered by id and ids grow with filing, so the last entry is the notice titled
  // "seen".
  static_cast<UiNotice*>(desk_->Messages().GetItems().rbegin()->second.get())->MarkSeen();
  // At this step the first two messages have outlived their time, but the hold keeps them, so
  // three are present until it is released.
  step_ = 301;
  desk_->FileNotice(std::make_unique<ProbeNotice>(3, "fresh", &fresh));
  EXPECT_EQ(desk_->Messages().Size(), 3u);
  window_.ClearLog();
  desk_->SetHold(0);
  ASSERT_EQ(desk_->Messages().Size(), 1u);
  EXPECT_EQ(unseen, 1) << "an expired message never seen is accepted";
  // The expired message that was already seen goes without being accepted, and the fresh one stays
  // in place unaccepted.
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(fresh, 0);
  EXPECT_EQ(desk_->GetStrobeMask(), 8);
  // The mask ~8 stops the strobing of every category but 8, which is then strobed again for the
  // fresh message.
  EXPECT_EQ(window_.log(), (std::vector<std::string>{LogLine("StopStrobe", {~8}), LogLine("Strobe", {8})}));
}

TEST_F(NoticeDeskTest, ReadingACategoryStopsItsStrobingAndClearsItsUnreadMarks) {
  Chat();
  desk_->FileNotice(std::make_unique<ProbeNotice>(3, "probe"));
  // Chat is category 32 and the probe category 8, so the mask is 32 + 8 = 40.
  ASSERT_EQ(desk_->GetStrobeMask(), 40);
  window_.ClearLog();
  desk_->ClearUnread(32);
  EXPECT_EQ(desk_->GetStrobeMask(), 8);
  EXPECT_EQ(window_.log(), std::vector<std::string>{LogLine("StopStrobe", {32})});
  for (const auto& [id, node] : desk_->Messages().GetItems()) {
    const auto* notice = static_cast<const UiNotice*>(node.get());
    // Flag 0x10 marks a message as unread. After category 32 has been read, only the probe in
    // category 8 may still carry it.
    EXPECT_EQ((notice->GetFlags() & 0x10u) != 0, notice->GetCategory() == 8) << id;
  }
  window_.ClearLog();
  // Zero stands for all categories at once: the whole mask is cleared, and the window is told with
  // a 0.
  desk_->ClearUnread(0);
  EXPECT_EQ(desk_->GetStrobeMask(), 0);
  EXPECT_EQ(window_.log(), std::vector<std::string>{LogLine("StopStrobe", {0})});
}

TEST_F(NoticeDeskTest, TheBattleQuestionIsShownAnsweredAndConsumedByTheResult) {
  desk_->TakeGroup(const_cast<AiNoticeGroup&>(GroupBuilder().Value(0x14D, system_->GetKey(), 1).Close().group()));
  EXPECT_TRUE(desk_->BattleNotices().Empty()) << "no result without an answered question";

  desk_->PostBattleQuestion(ObjectKey::Make(0x08, 1), 1);
  EXPECT_TRUE(desk_->BattleNotices().Empty()) << "a battle key that is no system";
  desk_->PostBattleQuestion(system_->GetKey(), 1);
  ASSERT_EQ(desk_->BattleNotices().Size(), 1u);
  auto* question = static_cast<Notice2*>(desk_->BattleNotices().GetItems().begin()->second.get());
  EXPECT_EQ(question->GetChoiceValue(), 1);
  EXPECT_EQ(desk_->GetQueueFlags(), NoticeDesk::kQuestionWaits);

  // Two conditions have to meet before the question is shown: the desk's battle-window flag and
  // the screen's own readiness. With only the first set, ShowNext posts nothing and the question
  // keeps waiting.
  window_.ready = false;
  desk_->SetBattleWindowReady(1);
  desk_->ShowNext();
  EXPECT_TRUE(Window("Post 1128").empty()) << "not before the screen is ready";
  window_.ready = true;
  desk_->ShowNext();
  EXPECT_EQ(Window("Post 1128"), std::vector<std::string>{LogLine("Post", {1128, 6, question->GetId()})})
      << "the question by its id";
  EXPECT_EQ(desk_->FindBattleNotice(question->GetId()), question) << "which the screen finds it by";
  // Showing the question uses the ready flag up, so it has to be set again before the result can
  // appear.
  EXPECT_EQ(desk_->GetBattleWindowReady(), 0);

  // The id is kept apart, because the question leaves the list when it is answered and the lookup
  // below has to show that it is no longer found there.
  const int32_t id = question->GetId();
  desk_->OnAnswered(question);
  // The answered question moves to its own list, where it waits for the result of its battle.
  EXPECT_TRUE(desk_->BattleNotices().Empty());
  EXPECT_EQ(desk_->FindBattleNotice(id), nullptr) << "the answered question is no longer found";
  ASSERT_EQ(desk_->AnsweredQuestions().Size(), 1u);

  GroupBuilder builder;
  builder.Value(0x14D, system_->GetKey(), 1).Close();
  // The same kind of group was ignored at the start of this test. Now there is an answered
  // question for the system, so it is consumed and a result notice, type 1, takes its place.
  desk_->TakeGroup(const_cast<AiNoticeGroup&>(builder.group()));
  EXPECT_TRUE(desk_->AnsweredQuestions().Empty());
  ASSERT_EQ(desk_->BattleNotices().Size(), 1u);
  UiNotice* outcome = static_cast<UiNotice*>(desk_->BattleNotices().GetItems().begin()->second.get());
  EXPECT_EQ(outcome->NoticeType(), 1);
  // Only the result bit is checked, so other queue flags may be set beside it.
  EXPECT_EQ(desk_->GetQueueFlags() & NoticeDesk::kResultWaits, NoticeDesk::kResultWaits);

  window_.ClearLog();
  desk_->SetBattleWindowReady(1);
  desk_->ShowNext();
  EXPECT_EQ(Window("BattleWindow"),
            std::vector<std::string>{LogLine("BattleWindow", {reinterpret_cast<intptr_t>(outcome)})});
  EXPECT_EQ(desk_->GetBattleWindowReady(), 0);
  desk_->OnAnswered(outcome);
  EXPECT_TRUE(desk_->BattleNotices().Empty());
}

TEST_F(NoticeDeskTest, AnAlertHoldsTheStepUntilAnsweredAndASecondWaitsItsTurn) {
  EXPECT_EQ(desk_->IsIdle(), 1);
  for (int i = 0; i < 2; ++i) {
    desk_->FileNotice(std::make_unique<Notice31>(GroupBuilder().Value(0x128, ObjectKey(), 0x101).Close(), 1));
  }
  ASSERT_EQ(desk_->Alerts().Size(), 2u);
  EXPECT_EQ(desk_->IsIdle(), 0);
  EXPECT_EQ(desk_->GetQueueFlags(), NoticeDesk::kAlertWaits);
  desk_->ShowNext();
  // The second call must do nothing, because the first alert has not been answered yet.
  desk_->ShowNext();
  ASSERT_EQ(Window("KeepAlert").size(), 1u) << "one alert on the screen at a time";
  // With an alert on the screen the waiting bit is off, even though the second alert is still
  // queued. The step is held either way.
  EXPECT_EQ(desk_->GetQueueFlags(), NoticeDesk::kAlertShown);
  EXPECT_EQ(desk_->IsIdle(), 0);

  UiNotice* first = static_cast<UiNotice*>(desk_->Alerts().GetItems().begin()->second.get());
  EXPECT_EQ(Window("KeepAlert")[0], LogLine("KeepAlert", {reinterpret_cast<intptr_t>(first)}));
  desk_->OnAnswered(first);
  EXPECT_EQ(desk_->Alerts().Size(), 1u);
  EXPECT_EQ(desk_->IsIdle(), 0) << "the second alert waits";
  desk_->ShowNext();
  EXPECT_EQ(Window("KeepAlert").size(), 2u);
  // The first alert is gone from the map, so its first entry is now the second one. Answering it
  // lets the step go on.
  desk_->OnAnswered(static_cast<UiNotice*>(desk_->Alerts().GetItems().begin()->second.get()));
  EXPECT_EQ(desk_->IsIdle(), 1);
}

// No galaxy screen (a headless run): nothing could play an alert's movie or answer it, so each passes in
// its turn as shown and answered, and the step is not held.
TEST_F(NoticeDeskTest, WithNoScreenEachAlertPassesInItsTurn) {
  // The window object still exists, but the host no longer offers it, so its log has to stay empty
  // to the end.
  host_->window = nullptr;
  for (int i = 0; i < 2; ++i) {
    desk_->FileNotice(std::make_unique<Notice31>(GroupBuilder().Value(0x128, ObjectKey(), 0x101).Close(), 1));
  }
  ASSERT_EQ(desk_->IsIdle(), 0);
  desk_->ShowNext();
  EXPECT_EQ(desk_->Alerts().Size(), 1u) << "one at a time";
  EXPECT_EQ(desk_->IsIdle(), 0) << "the second alert waits its turn";
  desk_->ShowNext();
  EXPECT_TRUE(desk_->Alerts().Empty());
  EXPECT_EQ(desk_->IsIdle(), 1);
  EXPECT_EQ(desk_->GetQueueFlags(), 0u);
  EXPECT_TRUE(window_.log().empty());
}

TEST_F(NoticeDeskTest, TheRecordComesBackWholeWithoutItsAlerts) {
  Chat("one");
  Chat("two");
  desk_->PostBattleQuestion(system_->GetKey(), 0);
  desk_->SetCategoryBits(16, 4);
  desk_->SetCategoryBits(1, 0);
  // The reset wipes both categories set above, so the saved map holds only the 16 that is set
  // again afterwards.
  desk_->ResetCategories(0);
  desk_->SetCategoryBits(16, 4);
  desk_->SetBattleWindowReady(1);
  desk_->FileNotice(std::make_unique<Notice31>(GroupBuilder().Value(0x128, ObjectKey(), 0x101).Close(), 1));
  // This shows the alert. The battle question keeps waiting and the ready flag stays set, as the
  // checks on the loaded desk confirm.
  desk_->ShowNext();
  ASSERT_NE(desk_->GetQueueFlags() & NoticeDesk::kAlertShown, 0u);

  io::MemoryWriter first(1u << 20);
  ASSERT_EQ(desk_->Save(first), 1);
  NoticeDesk loaded;
  io::MemoryReader reader(first.GetBytes());
  ASSERT_EQ(loaded.Load(reader), 1);
  EXPECT_EQ(loaded.Messages().Size(), 2u);
  EXPECT_EQ(loaded.BattleNotices().Size(), 1u);
  EXPECT_TRUE(loaded.Alerts().Empty());
  EXPECT_EQ(loaded.IsIdle(), 1) << "no alert holds a loaded game";
  EXPECT_EQ(loaded.GetQueueFlags(), NoticeDesk::kQuestionWaits);
  EXPECT_EQ(loaded.GetCategoryBits(16), 4);
  EXPECT_EQ(loaded.GetBattleWindowReady(), 1);
  EXPECT_EQ(loaded.GetStrobeMask(), 32);

  // The same desk saved again gives the same bytes, but for the cleared alert bits.
  io::MemoryWriter second(1u << 20);
  ASSERT_EQ(loaded.Save(second), 1);
  std::vector<uint8_t> expected(first.GetBytes().begin(), first.GetBytes().end());
  // The queue flags are the second word of the record, bytes 4 to 7, low byte first. The two masks
  // clear bit 3 in byte 4 and bit 5 in byte 7, which together are 0x20000008 of the word.
  expected[4] &= 0xF7;
  expected[7] &= 0xDF;
  EXPECT_EQ(std::vector<uint8_t>(second.GetBytes().begin(), second.GetBytes().end()), expected);

  // An alert that was waiting to be shown does not hold the loaded game either.
  NoticeDesk waiting;
  waiting.FileNotice(std::make_unique<Notice31>(GroupBuilder().Value(0x128, ObjectKey(), 0x101).Close(), 1));
  ASSERT_EQ(waiting.IsIdle(), 0);
  // ShowNext has not run on this desk, so the saved bit is the waiting one and not the shown one
  // as above.
  ASSERT_EQ(waiting.GetQueueFlags(), NoticeDesk::kAlertWaits);
  io::MemoryWriter third(1u << 20);
  ASSERT_EQ(waiting.Save(third), 1);
  NoticeDesk reloaded;
  io::MemoryReader again(third.GetBytes());
  ASSERT_EQ(reloaded.Load(again), 1);
  EXPECT_EQ(reloaded.GetQueueFlags(), 0u);
}

TEST_F(NoticeDeskTest, ALoadRefusesADuplicateCategoryAndNumbersCategoryZero) {
  // Writes a record by hand so that it can hold category pairs that setting categories on a desk
  // would not leave behind, such as zeros and duplicates. Apart from the pairs it is an empty
  // desk: three empty notice maps and zero words, with a 16-bit count in front of the pairs.
  const auto record = [](std::vector<std::pair<uint32_t, int32_t>> pairs) {
    io::MemoryWriter out(1u << 16);
    WriteInt32(out, 1);
    WriteInt32(out, 0);
    NoticeMap().Save(out);
    NoticeMap().Save(out);
    WriteUInt16(out, static_cast<uint16_t>(pairs.size()));
    for (const auto& [category, bits] : pairs) {
      WriteInt32(out, category);
      WriteInt32(out, bits);
    }
    for (int i = 0; i < 3; ++i) WriteInt32(out, 0);
    NoticeMap().Save(out);
    return std::vector<uint8_t>(out.GetBytes().begin(), out.GetBytes().end());
  };
  {
    // Zeros are numbered in reading order. The first becomes 1 in the empty map, and the one after
    // 8 becomes 9.
    const std::vector<uint8_t> bytes = record({{0, 1}, {8, 2}, {0, 3}});
    io::MemoryReader in(bytes);
    NoticeDesk desk;
    ASSERT_EQ(desk.Load(in), 1);
    EXPECT_EQ(desk.Categories(), (std::map<uint32_t, int32_t>{{1, 1}, {8, 2}, {9, 3}}));
  }
  {
    // The second zero becomes 2, before the explicit 3 is read, so the two do not clash, and the
    // last zero becomes 4.
    const std::vector<uint8_t> bytes = record({{0, 1}, {0, 2}, {3, 3}, {0, 4}});
    io::MemoryReader in(bytes);
    NoticeDesk desk;
    ASSERT_EQ(desk.Load(in), 1);
    EXPECT_EQ(desk.Categories(), (std::map<uint32_t, int32_t>{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
  }
  {
    const std::vector<uint8_t> bytes = record({{8, 1}, {8, 2}});
    io::MemoryReader in(bytes);
    NoticeDesk desk;
    EXPECT_EQ(desk.Load(in), 0);
  }
  {
    // Above 0xFFFFFFFF the next number would wrap to 0. Setting a category on a running desk
    // ignores such a zero, but a load fails on it.
    const std::vector<uint8_t> bytes = record({{0xFFFFFFFFu, 1}, {0, 2}});
    io::MemoryReader in(bytes);
    NoticeDesk desk;
    EXPECT_EQ(desk.Load(in), 0) << "the next number wrapped";
  }
}

TEST_F(NoticeDeskTest, ACategoryMapBeyondTheSixteenBitCountFailsTheSave) {
  // This makes 65536 entries, one more than a 16-bit count can hold; the count would be stored as
  // 0. At eight bytes each they take 524288 bytes, well below the 4194304 given to the writer, so
  // lack of room is not why the save fails.
  for (int32_t category = 1; category <= 0x10000; ++category) desk_->SetCategoryBits(category, 0);
  io::MemoryWriter out(1u << 22);
  EXPECT_EQ(desk_->Save(out), 0);
}

}  // namespace
}  // namespace qor::player
