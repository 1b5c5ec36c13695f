// The world model's pools: the kinds they make, the missions' way to their planners, release, dropping
// records and the saved forms.
#include "ai/ai_pools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_agent.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_task_record.h"
#include "core/base/save_stream.h"
#include "missions/mission.h"
#include "missions/travel_missions.h"
#include "sim/order_base.h"
#include "support/plain_mission.h"
#include "support/saved_form.h"
#include "support/test_notify_context.h"
#include "support/world_builder.h"

namespace qor {
namespace {

using test::kCtx;

// A planner that only records what the pool tells it: the pools' routing is what is under test, and no
// planner kind is filed yet.
template <class Family>
class RecordingPlanner : public Family {
 public:
  // The type key is the same for each recording planner, so the tests tell planners apart by the
  // id that Insert gives them, not by their type.
  RecordingPlanner() : Family(TypeKey(0x51000010)) {}
  int32_t TeamStrength() const override { return 0; }
  int32_t RetryLimit() const override { return 0; }
  void OnTaskStatus(int32_t value) override { task_status = value; }
  void ChooseTeam() override {}
  void ChooseDecoys() override {}
  // Starts at -1, a value no test sends, so a planner that was never told a status can be told
  // from one that was given 2.
  int32_t task_status = -1;
};

class RecordingFreePlanner : public RecordingPlanner<AiFreePlanner> {
 public:
  // The index picks the model's planner counter that a release lowers: with counter 4 at 2,
  // releasing this planner leaves it at 1.
  int32_t KindIndex() const override { return 4; }
  int32_t DecoysWanted() override { return 0; }
  int32_t ChooseTarget() override { return 0; }
};
using RecordingSystemPlanner = RecordingPlanner<AiSystemPlanner>;

TEST(AiPoolsTest, UnknownKindsMakeNothing) {
  AiWorldModel model;
  model.SetSide(1);
  // The two calls report failure differently. MakePlanner answers null, while CreatePlanner hands
  // back the variant it was asked for, so {0x58, 6} answers 6 although no planner with that id
  // exists. A caller must not take the answer alone as proof of a new member.
  for (const auto& [type, variant] : std::vector<std::pair<int32_t, int32_t>>{
           {0x53, 4}, {0x58, 0}, {0x58, 6}, {0x58, AiPlannerKey::kAnyVariant}, {0x41, 0}}) {
    EXPECT_EQ(model.Planners().MakePlanner(type, variant), nullptr) << type << "/" << variant;
    EXPECT_EQ(model.Planners().CreatePlanner(type, variant), variant);
  }
  // Agents follow the same rule: kind 2 makes null and CreateAgent answers 2. Kind 1 does exist,
  // and there CreateAgent answers the new member's id instead.
  for (int32_t kind : {0, 2, 7, -1}) {
    EXPECT_EQ(model.Agents().MakeAgent(kind), nullptr) << kind;
    EXPECT_EQ(model.Agents().CreateAgent(kind), kind);
  }
  // A refused kind must not leave an empty entry behind in either pool.
  EXPECT_EQ(model.Planners().Size(), 0u);
  EXPECT_EQ(model.Agents().Size(), 0u);
}

// A pool of side 1 with one recording planner (id 1) and missions in a small world.
class AiPlannerPoolTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The side has to match that of the missions: with the model on side 1, a mission of side 2 is
    // passed over.
    model_.SetSide(1);
    // The pool takes ownership on Insert, and the raw pointer is kept only to look at the planner
    // afterwards. Its id must come out as 1, because the missions below name it by that number as
    // their user id.
    planner_ = new RecordingFreePlanner();
    ASSERT_EQ(model_.Planners().Insert(std::unique_ptr<IdNode>(planner_)), 1);
  }
  // A mission of the side, seen by both sides as it is after the changes.
  template <class Kind = test::PlainMission>
  Mission* NewMission(int32_t side, int32_t user_id, int32_t mandatory = 0) {
    auto* mission =
        static_cast<Mission*>(test::PlaceNewObject(std::make_unique<Kind>(), world_.world().GameRoot(), side));
    if (mission == nullptr) return nullptr;
    // Both values are set before the mission is shown, so that what the two sides get to see
    // already carries the user id and the mandatory mark by which the pool sorts missions.
    mission->SetUserID(user_id, kCtx);
    mission->SetMandatory(mandatory, kCtx);
    test::WorldBuilder::ShowToBothSides(mission);
    return mission;
  }

  // Declared before the model, so it is destroyed after it: the world still stands while the model
  // and its pools are torn down.
  test::WorldBuilder world_;
  AiWorldModel model_;
  RecordingFreePlanner* planner_ = nullptr;
};

TEST_F(AiPlannerPoolTest, AMissionCarryingAPlannersIdReachesThatPlanner) {
  Mission* mission = NewMission(1, 1);
  ASSERT_NE(mission, nullptr);
  // Cleared first, so that IsChanged below can be true only because NoteMission set the mark.
  model_.ClearFlagBits(AiWorldModel::kChangedMark);
  // Just the key is passed. The pool finds the mission behind it, reads user id 1 and hands the
  // key to planner 1.
  model_.Planners().NoteMission(mission->GetKey());
  EXPECT_EQ(planner_->GetMission(), mission->GetKey());
  EXPECT_EQ(planner_->IsIdle(), 0);
  EXPECT_TRUE(model_.IsChanged());
  EXPECT_EQ(model_.Planners().FindByMission(mission->GetKey()), planner_);
}

TEST_F(AiPlannerPoolTest, MissionsNoPlannerOfTheSideOrderedAreIgnored) {
  struct Case {
    const char* what;
    std::function<Mission*(AiPlannerPoolTest&)> make;
  };
  // Each case differs in one respect from NewMission(1, 1), which the test above shows being
  // accepted, so a failure points to the one condition that was not applied.
  const std::vector<Case> cases = {
      {"a travel kind below 0x50",
       [](AiPlannerPoolTest& t) { return t.NewMission<Mission41>(1, 1); }},
      {"a mandatory mission", [](AiPlannerPoolTest& t) { return t.NewMission(1, 1, 1); }},
      {"UserID 0", [](AiPlannerPoolTest& t) { return t.NewMission(1, 0); }},
      {"the other side's mission", [](AiPlannerPoolTest& t) { return t.NewMission(2, 1); }},
      {"an id no planner has", [](AiPlannerPoolTest& t) { return t.NewMission(1, 5); }},
  };
  for (const Case& c : cases) {
    // Missions are made one at a time against the same planner, which works because each ignored
    // mission leaves it idle and without a mission for the next case.
    Mission* mission = c.make(*this);
    ASSERT_NE(mission, nullptr) << c.what;
    model_.Planners().NoteMission(mission->GetKey());
    EXPECT_FALSE(planner_->GetMission().IsValid()) << c.what;
    EXPECT_EQ(planner_->IsIdle(), 1) << c.what;
  }
}

TEST_F(AiPlannerPoolTest, AFinishedMissionIsNotTakenUpAgain) {
  Mission* mission = NewMission(1, 1);
  model_.Planners().NoteMission(mission->GetKey());
  model_.Planners().NoteCompletion(mission->GetKey(), 3);
  EXPECT_EQ(planner_->IsIdle(), 1);
  EXPECT_NE(planner_->FinishedMissions().Find(mission->GetKey()), nullptr);
  // The planner's mission is emptied by hand, so that a valid key after the second NoteMission
  // could come only from that call. The entry among the finished missions is what keeps it out.
  planner_->SetMission(ObjectKey::Null());
  model_.Planners().NoteMission(mission->GetKey());
  EXPECT_FALSE(planner_->GetMission().IsValid());
}

TEST_F(AiPlannerPoolTest, StatusAndEndReachThePlannerOfTheMission) {
  // No mission object stands behind this key. It is given to the planner directly, since status
  // and end are routed by the key a planner holds.
  const ObjectKey mission = ObjectKey::Make(0x51, 9);
  planner_->NoteMission(mission);
  // Key 8 belongs to no planner, so the status goes nowhere and the recorded value stays at -1;
  // key 9 then delivers the 2.
  model_.Planners().NoteTaskStatus(ObjectKey::Make(0x51, 8), 2);
  EXPECT_EQ(planner_->task_status, -1);
  model_.Planners().NoteTaskStatus(mission, 2);
  EXPECT_EQ(planner_->task_status, 2);
  model_.Planners().NoteMissionGone(mission);
  EXPECT_EQ(planner_->IsIdle(), 1);
}

TEST_F(AiPlannerPoolTest, ReleaseAsksThePlannerAndSettlesItsCountOrRecord) {
  // Ids 0 and 9 name no planner and must leave counter 4 at 2. Id 1 names the free planner, whose
  // release takes it down to 1.
  model_.AddToPlannerCounter(4, 2);
  model_.Planners().ReleasePlanner(0);
  model_.Planners().ReleasePlanner(9);
  EXPECT_EQ(model_.GetPlannerCounter(4), 2);
  model_.Planners().ReleasePlanner(1);
  EXPECT_NE(planner_->GetFlags() & AiMissionPlanner::kReleaseRequested, 0u);
  EXPECT_EQ(model_.GetPlannerCounter(4), 1);

  const int32_t record_id = model_.SystemRecords().CreateRecord();
  AiSystemRecord* record = model_.SystemRecords().Find(record_id);
  ASSERT_NE(record, nullptr);
  record->SetKey(ObjectKey::Make(0x80, 1));
  auto* system_planner = new RecordingSystemPlanner();
  const int32_t id = model_.Planners().Insert(std::unique_ptr<IdNode>(system_planner));
  // The planner goes into the pool first, because the record is asked about it by the id that
  // Insert hands out. AddPlanner ties both ends: the record lists the planner and the planner
  // notes the record's id.
  record->AddPlanner(system_planner);
  EXPECT_EQ(system_planner->GetSystemRecordId(), record_id);
  model_.Planners().ReleasePlanner(id);
  EXPECT_EQ(record->HasPlanner(id), 0);
  EXPECT_EQ(system_planner->GetSystemRecordId(), 0);
  // A system planner is settled through its record, where the link is undone on both sides, so the
  // counter stays at the 1 left by the free planner's release.
  EXPECT_EQ(model_.GetPlannerCounter(4), 1);
}

TEST_F(AiPlannerPoolTest, RetiringMovesThePlannerToTheRetiredPool) {
  model_.ClearFlagBits(AiWorldModel::kChangedMark);
  // Id 7 names no planner, so nothing moves and the model is not marked as changed.
  model_.RetirePlanner(7);
  EXPECT_FALSE(model_.IsChanged());
  model_.RetirePlanner(1);
  EXPECT_TRUE(model_.IsChanged());
  EXPECT_EQ(model_.Planners().Size(), 0u);
  // The same object is found under its old id: retiring hands over ownership without making a copy
  // or giving a new number, so the raw pointer is still valid here.
  EXPECT_EQ(model_.RetiredPlanners().FindPlanner(1), planner_);
  // The summary step of the changed model's next pass lets it go.
  while (model_.Refresh() == 0) {
  }
  EXPECT_EQ(model_.RetiredPlanners().Size(), 0u);
}

// Writes each value as a four-byte word, which lets a test lay out a saved form by hand, damaged
// ones included.
std::vector<uint8_t> Words(const std::vector<int32_t>& words) {
  io::MemoryWriter writer(1 << 12);
  for (int32_t word : words) WriteInt32(writer.Stream(), word);
  return writer.TakeBytes();
}

// An entry of a kind no class makes: its body cannot be told from the next entry, so the load stops.
TEST(AiPoolsTest, ALoadStopsAtAnEntryOfNoKind) {
  AiWorldModel model;
  // The second word is the entry count, here 2, and the next two are the first entry's type and
  // variant: 0x58 with 0, a pair MakePlanner refuses. The words after it stand in for a body the
  // load cannot measure.
  const auto planners = Words({1, 2, 0x58, 0, 11, 12, 13});
  io::MemoryReader planner_reader(planners);
  EXPECT_EQ(model.Planners().Load(planner_reader.Stream()), 0);
  EXPECT_FALSE(io::IsStreamGood(planner_reader.Stream()));
  EXPECT_EQ(model.Planners().Size(), 0u);

  const auto agents = Words({1, 1, 2, 11, 12});
  io::MemoryReader agent_reader(agents);
  EXPECT_EQ(model.Agents().Load(agent_reader.Stream()), 0);
  EXPECT_FALSE(io::IsStreamGood(agent_reader.Stream()));

  // A negative count and one above kMaxLoadCount are refused as well. The stream is left bad, so
  // that reading on past the pool fails too.
  for (const auto& bytes : {Words({1, -1}), Words({1, int32_t(AiPlannerPool::kMaxLoadCount) + 1})}) {
    io::MemoryReader reader(bytes);
    EXPECT_EQ(model.Planners().Load(reader.Stream()), 0);
    EXPECT_FALSE(io::IsStreamGood(reader.Stream()));
  }
}

TEST(AiPoolsTest, PoolsRoundTrip) {
  AiWorldModel model;
  model.SetSide(2);
  // The three records get ids 1 to 3. The first stays blank, the second gets a key and the third
  // an agent id, so both untouched and filled fields make the trip. No agent 5 exists: a record
  // holds the bare number, and loading does not check it against the agent pool.
  for (int i = 0; i < 3; ++i) model.SystemRecords().CreateRecord();
  model.SystemRecords().Find(2)->SetKey(ObjectKey::Make(0x80, 4));
  model.SystemRecords().Find(3)->AddAgentId(5);
  model.TaskRecords().CreateRecord();
  model.TaskRecords().Find(1)->SetTargetSystem(ObjectKey::Make(0x90, 7));

  // The four forms lie one behind the other in a single stream, so the loads below must follow
  // this same order.
  const auto save_all = [](AiWorldModel& m) {
    return test::WrittenBytes([&](io::ostream& out) {
      return m.Planners().Save(out) && m.Agents().Save(out) && m.SystemRecords().Save(out) && m.TaskRecords().Save(out);
    });
  };
  const std::vector<uint8_t> bytes = save_all(model);
  AiWorldModel loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Planners().Load(reader.Stream()), 1);
  ASSERT_EQ(loaded.Agents().Load(reader.Stream()), 1);
  ASSERT_EQ(loaded.SystemRecords().Load(reader.Stream()), 1);
  ASSERT_EQ(loaded.TaskRecords().Load(reader.Stream()), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  // The loaded model was never given a side; the 2 comes out of the pool's saved form.
  EXPECT_EQ(loaded.Planners().GetSide(), 2);
  EXPECT_EQ(loaded.SystemRecords().Size(), 3u);
  EXPECT_EQ(loaded.SystemRecords().FindByKey(ObjectKey::Make(0x80, 4)), loaded.SystemRecords().Find(2));
  EXPECT_EQ(loaded.SystemRecords().Find(3)->HasAgent(5), 1);
  // The link to the model is not something a stream can carry, so loading must point each record
  // at the model that now owns it.
  EXPECT_EQ(loaded.SystemRecords().Find(1)->Model(), &loaded);
  EXPECT_EQ(loaded.TaskRecords().Find(1)->GetTargetSystem(), ObjectKey::Make(0x90, 7));
  // Saving again and comparing bytes catches a lost or altered field that the single checks above
  // do not name.
  EXPECT_EQ(save_all(loaded), bytes);
}

// The last member gone before a save: the loaded pool numbers its next member as the saved one does, not
// into the gap. An older form without the next id still loads (numbering from its members); a next id
// below the members' is damage.
TEST(AiPoolsTest, ALoadedPoolNumbersItsNextMemberAsTheSavedOneDoes) {
  AiWorldModel model;
  model.SetSide(1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(model.Agents().CreateAgent(1), i + 1);
  // With 3 taken out, the members are 1 and 2 but the next id is still 4. Numbering from the
  // members alone would give 3 a second time.
  ASSERT_NE(model.Agents().Detach(3), nullptr);
  for (int i = 0; i < 2; ++i) model.SystemRecords().CreateRecord();
  const std::vector<uint8_t> agents =
      test::WrittenBytes([&](io::ostream& out) { return model.Agents().Save(out); });
  const std::vector<uint8_t> records =
      test::WrittenBytes([&](io::ostream& out) { return model.SystemRecords().Save(out); });

  AiWorldModel loaded;
  loaded.SetSide(1);
  io::MemoryReader reader(agents);
  ASSERT_EQ(loaded.Agents().Load(reader.Stream()), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.Agents().CreateAgent(1), 4);
  EXPECT_EQ(model.Agents().CreateAgent(1), 4);

  // The older form: the members alone, then what follows the pool.
  std::vector<uint8_t> older(agents.begin(), agents.end() - 8);
  // Cutting eight bytes removes the two closing words that carry the next id. The 9 plays the
  // first word of whatever follows the pool, and the load must leave it unread for the next
  // reader.
  for (uint8_t byte : {9, 0, 0, 0}) older.push_back(byte);
  AiWorldModel old_loaded;
  old_loaded.SetSide(1);
  io::MemoryReader older_reader(older);
  ASSERT_EQ(old_loaded.Agents().Load(older_reader.Stream()), 1);
  int32_t next = 0;
  ReadInt32(older_reader.Stream(), &next);
  EXPECT_EQ(next, 9);
  // Without a saved next id the numbering goes on from the highest member, 2, and so gives 3.
  EXPECT_EQ(old_loaded.Agents().CreateAgent(1), 3);

  // A next id the members already hold, in either kind of pool.
  for (const std::vector<uint8_t>* form : {&agents, &records}) {
    std::vector<uint8_t> low = *form;
    // The next id is the last word, lowest byte first: 4 for the agents and 3 for the records.
    // Both pools hold members 1 and 2, so a next id of 2 would hand out a number already in use.
    low[low.size() - 4] = 2;
    for (size_t i = low.size() - 3; i < low.size(); ++i) low[i] = 0;
    AiWorldModel damaged;
    io::MemoryReader low_reader(low);
    const int32_t answer =
        form == &agents ? damaged.Agents().Load(low_reader.Stream()) : damaged.SystemRecords().Load(low_reader.Stream());
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(io::IsStreamGood(low_reader.Stream()));
  }
}

TEST(AiPoolsTest, DroppingTakesTheFirstRecordThatQualifies) {
  AiWorldModel model;
  model.SetSide(1);
  // 1: a sector without a positive claim balance; 2: a sector with one; 3: not a sector.
  for (int i = 0; i < 3; ++i) model.SystemRecords().CreateRecord();
  model.SystemRecords().Find(1)->SetKey(ObjectKey::Make(0x80, 1));
  model.SystemRecords().Find(2)->SetKey(ObjectKey::Make(0x81, 2));
  model.SectorEvals().AddEval(ObjectKey::Make(0x80, 1))->SetColumn(AiSectorEval::kClaimBalanceColumn, 0);
  model.SectorEvals().AddEval(ObjectKey::Make(0x81, 2))->SetColumn(AiSectorEval::kClaimBalanceColumn, 1);
  // Record 1 is passed over because its sector's claim balance is 0. Record 2 goes for its balance
  // of 1, then record 3 for having no sector key. After that nothing qualifies and the answer is
  // 0, with record 1 left.
  EXPECT_EQ(model.SystemRecords().DropOne(), 2);
  EXPECT_EQ(model.SystemRecords().DropOne(), 3);
  EXPECT_EQ(model.SystemRecords().DropOne(), 0);
  EXPECT_EQ(model.SystemRecords().Size(), 1u);

  EXPECT_EQ(model.TaskRecords().DropFirstIdle(), 0);
  model.TaskRecords().CreateRecord();
  model.TaskRecords().CreateRecord();
  model.TaskRecords().Find(1)->SetTargetSystem(ObjectKey::Make(0x90, 1));
  // Record 2 has no target, yet the answer is 0: a busy record at the front holds back the idle
  // ones behind it. Once record 1 loses its target, 1 and then 2 are dropped.
  EXPECT_EQ(model.TaskRecords().DropFirstIdle(), 0);
  model.TaskRecords().Find(1)->SetTargetSystem(ObjectKey::Null());
  EXPECT_EQ(model.TaskRecords().DropFirstIdle(), 1);
  EXPECT_EQ(model.TaskRecords().DropFirstIdle(), 2);
  EXPECT_EQ(model.TaskRecords().Size(), 0u);
}

}  // namespace
}  // namespace qor
