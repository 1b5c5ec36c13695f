// The mission repeats over a real galaxy with real missions and a human player whose desk holds the
// reports: which reports offer a repeat and against what, the request's answers and texts, the arrival
// report's text, cancellation by orders, and the saved block.
#include "ui/player/mission_repeater.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "missions/character_missions.h"
#include "missions/mission.h"
#include "missions/system_target_missions.h"
#include "sim/message_factory.h"
#include "sim/order_base.h"
#include "support/notice_fixture.h"
#include "support/player_test_parts.h"
#include "support/world_builder.h"
#include "ui/player/character_notices.h"
#include "ui/player/human_player.h"
#include "ui/player/mission_notices.h"
#include "ui/player/notice_desk.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::player {
namespace {

using test::GroupBuilder;

// A human with the real desk and repeats and a recording advisor.
class DeskParts : public HumanPlayerParts {
 public:
  // The advisor gets a pointer to this object's log, so the parts have to outlive the player built
  // from them.
  std::unique_ptr<AdvisorBase> MakeAdvisor(int32_t side, HumanPlayer&) override {
    return std::make_unique<test::RecordingAdvisor>(side, &log);
  }
  std::unique_ptr<NoticeQueue> MakeNoticeQueue() override { return std::make_unique<NoticeDesk>(); }
  std::unique_ptr<MissionRepeats> MakeMissionRepeats() override { return std::make_unique<MissionRepeater>(); }
  std::vector<std::string> log;
};

// The tests share one sequence: place a mission, poll so the repeater sees it, file its report,
// and poll again so the report can gain an offer. Requests, orders, deaths or saving come after
// that. Home belongs to side 1 and the target to side 2, where an enemy fleet of two ships
// supplies the sabotage objectives.
class MissionRepeaterTest : public test::NoticeGame {
 protected:
  void SetUp() override {
    NoticeGame::SetUp();
    if (HasFatalFailure()) return;
    home_ = galaxy_->SystemAt(2, 0);
    target_ = galaxy_->SystemAt(2, 1);
    ASSERT_EQ(galaxy_->SetControl(home_, 1), 1);
    ASSERT_EQ(galaxy_->SetControl(target_, 2), 1);
    Name(target_, "Kell");
    for (Character* character : test::AiGalaxyBuilder::CharactersOf(1)) {
      // The conditional picks which member to assign. The first character of type 0x38 becomes
      // agent_, and each later one overwrites second_agent_, so with three of them A, B and C the
      // agents are A and C.
      if (character->GetKey().GetTypeCode() != 0x38) continue;
      (agent_ == nullptr ? agent_ : second_agent_) = character;
    }
    ASSERT_NE(second_agent_, nullptr);
    ASSERT_NE(galaxy_->MoveCharacter(second_agent_->GetKey(), home_), nullptr);
    ASSERT_NE(agent_, nullptr);
    ASSERT_NE(galaxy_->MoveCharacter(agent_->GetKey(), home_), nullptr);
    Fleet* enemy = galaxy_->AddFleet(target_, 2, 2);
    ASSERT_NE(enemy, nullptr);
    // The two lists run in parallel: ships_[i] is the key of ship_objects_[i]. Tests use indexes 0
    // and 1, hence the fatal size check below.
    for (GameObj* ship : ChildIterator::AnyState(enemy, type_range::kCapitalShips)) {
      ships_.push_back(ship->GetKey());
      ship_objects_.push_back(ship);
    }
    ASSERT_EQ(ships_.size(), 2u);
    player_ = std::make_unique<HumanPlayer>(1, parts_);
    player_->SetLink(&link_);
  }
  void TearDown() override {
    // The player goes first, so that its desk and repeats are not destroyed after the base has
    // taken the game down.
    player_.reset();
    NoticeGame::TearDown();
  }

  // A sabotage of the first ship whose report offered a repeat, requested while the agent travels; the
  // report's id.
  uint32_t QueuedSabotage() {
    Mission* sabotage = NewMission(std::make_unique<MissionSabotage>(), ships_[0]);
    Poll();
    const uint32_t id = Report(*sabotage);
    Poll();
    // The agent starts travelling only after the second poll has made the offer. The request then
    // finds the team away and has to queue the repeat instead of sending it.
    SetOnBoth(agent_, GameObjStateFlags::Enroute, 1);
    EXPECT_EQ(Repeats().Request(*player_, static_cast<int32_t>(id)), MissionRepeater::kRepeatQueued);
    return id;
  }
  // The unchecked cast holds because DeskParts makes a MissionRepeater for every player in these
  // tests.
  MissionRepeater& Repeats() const { return static_cast<MissionRepeater&>(player_->Repeats()); }
  NoticeMap& Messages() const { return *player_->MessageStore(); }

  // A mission of the side against the objective in the target system, with the agent in its team.
  Mission* NewMission(std::unique_ptr<GameObj> kind, ObjectKey objective, const std::string& name = "Sabotage",
                      Character* member = nullptr) {
    GameObj* placed = test::PlaceNewObject(std::move(kind), GetGameRoot(), 1);
    EXPECT_NE(placed, nullptr);
    auto* mission = static_cast<Mission*>(placed);
    const NotifyContext ctx;
    mission->SetTargetLocationKey(target_->GetKey(), ctx);
    mission->SetObjectiveKey(objective, ctx);
    mission->SetName(name, ctx);
    ObjectKeyValueSet team;
    // The team always has exactly one member, the agent unless another character is given. The
    // check on the view further down confirms that side 1 sees that team of one.
    team.InsertValue((member != nullptr ? member : agent_)->GetKey(), 0);
    EXPECT_EQ(mission->SetTeamSelectList(team, ctx), 1);
    test::AiGalaxyBuilder::Show(mission);
    EXPECT_EQ(FindMissionView(1, mission->GetKey())->Team().Size(), 1u);
    return mission;
  }
  // The mission's report filed among the messages as a new notice; its id.
  uint32_t Report(const Mission& mission, int32_t status = 3) {
    auto report = std::make_unique<Notice22>(GroupBuilder().Value(0x1F0, mission.GetKey(), status).Close(), 1);
    // The message map takes the raw pointer over, hence release(). The report goes straight into
    // the map and not through the desk's filing, so no alert or advisor takes part.
    return Messages().Insert(report.release());
  }
  uint32_t Arrival(ObjectKey character) {
    // The 0x41 key is a move, so this is the report of a character arriving from an ordinary
    // journey and not from a mission.
    auto report = std::make_unique<Notice20>(GroupBuilder().Role(character, ObjectKey::Make(0x41, 1), 0).Close(), 1);
    return Messages().Insert(report.release());
  }
  // The id must belong to a message that is still filed, since the result is dereferenced
  // unchecked.
  std::string TextOf(uint32_t id) const { return Messages().FindNotice(id)->Text(); }
  // The character's arrival report, and what the next poll appends to its text.
  std::string ArrivalAddition(ObjectKey character) {
    const uint32_t report = Arrival(character);
    const std::string before = TextOf(report);
    Poll();
    // Relies on the poll only adding to the end of the text. Cutting off the old length leaves the
    // addition, or an empty string when nothing was added.
    return TextOf(report).substr(before.size());
  }
  // The next poll sees a new tick.
  void Poll() {
    // One call is one tick, so a lifetime counted in ticks can be tested by counting polls.
    ++step_;
    player_->Repeats().Poll(*player_);
  }
  void SetOnBoth(GameObj* object, uint32_t mask, int32_t on) {
    // The flag is changed on the object itself and then shown, so that side 1's view agrees with
    // it. Passing 0 for on clears the flag again.
    ASSERT_EQ(object->SetStateFlag(mask, on, NotifyContext()), 1);
    test::AiGalaxyBuilder::Show(object);
  }

  DeskParts parts_;
  test::RecordingLink link_{&parts_.log};
  std::unique_ptr<HumanPlayer> player_;
  System* home_ = nullptr;
  System* target_ = nullptr;
  Character* agent_ = nullptr;
  Character* second_agent_ = nullptr;
  std::vector<ObjectKey> ships_;
  std::vector<GameObj*> ship_objects_;
};

TEST_F(MissionRepeaterTest, ASabotageWhoseAgentCameBackOffersARepeatAgainstAnEnemyObjectOfTheSameType) {
  Mission* sabotage = NewMission(std::make_unique<MissionSabotage>(), ships_[0]);
  Poll();
  const uint32_t id = Report(*sabotage);
  Poll();
  const MissionRepeatPlan* plan = Repeats().FindOffer(static_cast<int32_t>(id));
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->mission, sabotage->GetKey());
  EXPECT_EQ(plan->team, std::vector<ObjectKey>{agent_->GetKey()});
  EXPECT_EQ(plan->name, "Sabotage");
  // Both ships qualify, with the original objective first.
  EXPECT_EQ(RepeatCandidates(1, *plan), ships_);

  // The objective gone, the other ship of its type is the target.
  SetOnBoth(ship_objects_[0], GameObjStateFlags::Destroyed, 1);
  EXPECT_EQ(RepeatCandidates(1, *plan), std::vector<ObjectKey>{ships_[1]});
}

TEST_F(MissionRepeaterTest, AReportWhoseOnlyAgentDiedOffersNothing) {
  Mission* sabotage = NewMission(std::make_unique<MissionSabotage>(), ships_[0]);
  Poll();
  // The agent dies after the repeater has seen the mission but before the report is filed, so the
  // team has nobody left to send when the offer would be made.
  SetOnBoth(agent_, GameObjStateFlags::Destroyed, 1);
  const uint32_t id = Report(*sabotage);
  Poll();
  EXPECT_EQ(Repeats().HasOffer(static_cast<int32_t>(id)), 0);
}

TEST_F(MissionRepeaterTest, EspionageThatEndedInStatusThreeIsNotOfferedButRecruitmentIs) {
  Mission* spying = NewMission(std::make_unique<MissionEspionage>(), target_->GetKey(), "Spying");
  Mission* recruiting = NewMission(std::make_unique<MissionRecruit>(), agent_->GetKey(), "Recruiting");
  for (Mission* mission : {spying, recruiting}) {
    // Both missions get the same task status and both reports the same default status 3, so the
    // status alone cannot explain why only one of them gains an offer.
    ASSERT_EQ(mission->SetTaskStatus(3, NotifyContext()), 1);
    test::AiGalaxyBuilder::Show(mission);
  }
  Poll();
  const uint32_t spied = Report(*spying);
  const uint32_t recruited = Report(*recruiting);
  Poll();
  EXPECT_EQ(Repeats().HasOffer(static_cast<int32_t>(spied)), 0);
  EXPECT_EQ(Repeats().HasOffer(static_cast<int32_t>(recruited)), 1);
}

TEST_F(MissionRepeaterTest, ARequestWhileTheTeamTravelsWaitsAndTheArrivalReportSaysItIsBeingRepeated) {
  Mission* sabotage = NewMission(std::make_unique<MissionSabotage>(), ships_[0]);
  Poll();
  const uint32_t id = Report(*sabotage);
  Poll();
  SetOnBoth(agent_, GameObjStateFlags::Enroute, 1);
  const std::string before = TextOf(id);
  EXPECT_EQ(Repeats().Request(*player_, static_cast<int32_t>(id)), MissionRepeater::kRepeatQueued);
  // The request itself adds this sentence to the mission report, with no poll in between.
  EXPECT_EQ(TextOf(id), before + "\nThe mission will be repeated as soon as the team is back.");
  ASSERT_EQ(Repeats().Waiting().size(), 1u);
  EXPECT_EQ(Repeats().Request(*player_, static_cast<int32_t>(id)), MissionRepeater::kCannotRepeat)
      << "the offer was used";

  // The agent is still marked as travelling during this poll. The announcement goes into the
  // arrival report now, but the repeat stays in the waiting list.
  EXPECT_EQ(ArrivalAddition(agent_->GetKey()), "\nNow repeating the Sabotage mission to Kell.");
  EXPECT_EQ(Repeats().Waiting().size(), 1u) << "sent by the next try, once the team rests";

  // Once the team rests the repeat goes; its arrival report already told of it, so no later one does.
  SetOnBoth(agent_, GameObjStateFlags::Enroute, 0);
  Poll();
  EXPECT_TRUE(Repeats().Waiting().empty());
  EXPECT_EQ(ArrivalAddition(agent_->GetKey()), "");
}

TEST_F(MissionRepeaterTest, OrderingTheAgentElsewhereDropsTheWaitingRepeatAndOtherOrdersLeaveIt) {
  QueuedSabotage();
  std::unique_ptr<OrderBase> other = player_->MakeOrder(kMoveOrder, ObjectKeyValueSet(), home_->GetKey());
  ASSERT_NE(other, nullptr);
  // This key is not in the waiting team, so the order must leave the repeat alone. Adding the
  // agent to the same order below is enough to drop it.
  other->Objects().InsertValue(ObjectKey::Make(0x38, 0xFFFF), 0);
  Repeats().OnPlayerOrder(other.get());
  EXPECT_EQ(Repeats().Waiting().size(), 1u);
  other->Objects().InsertValue(agent_->GetKey(), 0);
  Repeats().OnPlayerOrder(other.get());
  EXPECT_TRUE(Repeats().Waiting().empty());
}

TEST_F(MissionRepeaterTest, AGivenUpRepeatsTextReachesAnArrivalReportOnlyWithinItsLifetime) {
  Mission* first = NewMission(std::make_unique<MissionSabotage>(), ships_[0]);
  Mission* second = NewMission(std::make_unique<MissionSabotage>(), ships_[1], "Raid", second_agent_);
  Poll();
  const uint32_t first_id = Report(*first);
  const uint32_t second_id = Report(*second);
  Poll();
  for (Character* agent : {agent_, second_agent_}) SetOnBoth(agent, GameObjStateFlags::Enroute, 1);
  ASSERT_EQ(Repeats().Request(*player_, static_cast<int32_t>(first_id)), MissionRepeater::kRepeatQueued);
  ASSERT_EQ(Repeats().Request(*player_, static_cast<int32_t>(second_id)), MissionRepeater::kRepeatQueued);
  // Both agents die on the way: the next try gives both repeats up and keeps their texts for the agents'
  // reports.
  for (Character* agent : {agent_, second_agent_}) SetOnBoth(agent, GameObjStateFlags::Destroyed, 1);
  Poll();
  ASSERT_TRUE(Repeats().Waiting().empty());
  // Given up at this tick; a text lives 120 ticks.
  for (int32_t tick = 1; tick < MissionRepeater::kStatusLifetime; ++tick) Poll();
  EXPECT_EQ(ArrivalAddition(agent_->GetKey()), "\nThe Sabotage mission to Kell cannot be repeated.");

  // This poll is the 121st, one past the lifetime. The text belongs to the second agent and had
  // not been delivered before, so its absence comes from its age and not from having been used.
  EXPECT_EQ(ArrivalAddition(second_agent_->GetKey()), "");
}

TEST_F(MissionRepeaterTest, TheBlockSavesOffersUnderTheirReportsPlacesAndComesBack) {
  Mission* sabotage = NewMission(std::make_unique<MissionSabotage>(), ships_[0]);
  Poll();
  // The arrival report takes the first place, so the two mission reports are second and third.
  // Once the second is deleted, the remaining report moves from third to second, which makes its
  // place differ from its place at filing.
  Arrival(agent_->GetKey());
  const uint32_t gone = Report(*sabotage);
  const uint32_t id = Report(*sabotage);
  Poll();
  ASSERT_EQ(Repeats().Offers().size(), 2u);
  SetOnBoth(agent_, GameObjStateFlags::Enroute, 1);
  Messages().DeleteInPlay(gone);
  // The offer of the deleted report is not saved even before a poll drops it.
  io::MemoryWriter out(1u << 16);
  ASSERT_EQ(Repeats().Save(out), 1);
  // A copy, to be compared with the loaded plan at the end.
  const MissionRepeatPlan plan = *Repeats().FindOffer(static_cast<int32_t>(id));
  std::vector<uint8_t> expected;
  // Builds the expected block independently of the stream helpers, each word low byte first.
  const auto word = [&expected](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) expected.push_back(static_cast<uint8_t>(value >> shift));
  };
  // A plan is four keys (mission, mission type, objective, target system), the team count, the
  // member's key, one more word that is 0 here, and the name. The name has a two-byte length in
  // front: 8 for "Sabotage", stored as 8, 0.
  const auto plan_bytes = [&] {
    word(plan.mission.Value());
    word(plan.mission_type.Value());
    word(ships_[0].Value());
    word(target_->GetKey().Value());
    word(1);
    word(agent_->GetKey().Value());
    word(0);
    expected.insert(expected.end(), {8, 0, 'S', 'a', 'b', 'o', 't', 'a', 'g', 'e'});
  };
  // One offer is written although the repeater still holds two, because the other one's report is
  // gone.
  word(1);
  word(2);  // the report is the second message now
  plan_bytes();
  // The count of waiting repeats, which closes the block when there are none.
  word(0);
  EXPECT_EQ(std::vector<uint8_t>(out.GetBytes().begin(), out.GetBytes().end()), expected);

  MissionRepeater loaded;
  io::MemoryReader in(out.GetBytes());
  ASSERT_EQ(loaded.Load(in), 1);
  // The loaded offer is found under 2, the report's place among the messages, and not under the id
  // it had before the save.
  ASSERT_NE(loaded.FindOffer(2), nullptr);
  EXPECT_EQ(*loaded.FindOffer(2), plan);
}

TEST_F(MissionRepeaterTest, AWaitingRepeatComesBackAndDamagedBlocksFail) {
  QueuedSabotage();
  io::MemoryWriter out(1u << 16);
  ASSERT_EQ(Repeats().Save(out), 1);
  const std::vector<uint8_t> bytes(out.GetBytes().begin(), out.GetBytes().end());
  {
    MissionRepeater loaded;
    io::MemoryReader in(bytes);
    ASSERT_EQ(loaded.Load(in), 1);
    EXPECT_EQ(loaded.Waiting(), Repeats().Waiting());
  }
  // Offsets count bytes in the saved block: the offer count at 0, the waiting count at 4, four
  // keys at 8, 12, 16 and 20, and the team count at 24. Each case overwrites one of those words
  // and leaves the rest as saved.
  struct Damage {
    const char* name;
    std::size_t offset;
    uint32_t value;
  };
  // Offers 0, then the waiting count, then the plan: four keys, the team count, ...
  for (const Damage d : {Damage{"too many offers", 0, 4097}, Damage{"too many waiting", 4, 4097},
                         Damage{"an empty team", 24, 0}, Damage{"a team beyond the bound", 24, 4097},
                         Damage{"a negative count", 4, 0xFFFFFFFFu}}) {
    std::vector<uint8_t> damaged = bytes;
    for (int i = 0; i < 4; ++i) damaged[d.offset + i] = static_cast<uint8_t>(d.value >> (8 * i));
    MissionRepeater loaded;
    io::MemoryReader in(damaged);
    EXPECT_EQ(loaded.Load(in), 0) << d.name;
  }
  {
    // A waiting repeat whose team list is empty, the rest of the block well formed.
    io::MemoryWriter empty_team(1u << 10);
    // Setting the count to 0 in the saved bytes, as above, leaves the member's key behind to be
    // misread as the next field. Here the member is left out as well, so a refusal can only come
    // from the empty team.
    for (const uint32_t word : {0u, 1u, 0x69000001u, 0u, ships_[0].Value(), target_->GetKey().Value(), 0u, 0u}) {
      WriteInt32(empty_team, word);
    }
    WriteString(empty_team, std::string("Sabotage"));
    MissionRepeater loaded;
    io::MemoryReader in(empty_team.GetBytes());
    EXPECT_EQ(loaded.Load(in), 0) << "an empty team";
  }
  // The name ends the block, so cutting three bytes leaves five characters where the length
  // promises eight.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
  MissionRepeater loaded;
  io::MemoryReader in(cut);
  EXPECT_EQ(loaded.Load(in), 0) << "a cut name";
}

}  // namespace
}  // namespace qor::player
