// The running campaign's GameRoot: its stream's save, load and checksum, the validation of the whole
// campaign, its teardown, and the same campaign from the same settings and seed.
#include "core/objects/game_root.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/base/object_key_set.h"
#include "core/base/random_generator.h"
#include "core/base/save_stream.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "data/rules/rules_mgr.h"
#include "missions/travel_missions.h"
#include "os/calendar_clock.h"
#include "support/saved_form.h"
#include "support/test_campaign.h"
#include "support/world_builder.h"
#include "world/manu_mgr.h"

namespace qor {
namespace {

using test::TestCampaign;

using BytesGameRoot = std::vector<uint8_t>;

// Overwrites four bytes in place, in the machine's own byte order, and leaves the length as it
// was. memcpy lets the offset fall on an unaligned position. Nothing checks the range, so offset +
// 4 must not exceed bytes.size().
void PutWordAt(BytesGameRoot& bytes, size_t offset, int32_t word) {
  std::memcpy(bytes.data() + offset, &word, sizeof(word));
}

BytesGameRoot SaveCampaign(const GameRoot& root) {
  return test::WrittenBytes([&](io::ostream& out) { return SaveCampaignTree(root, out); });
}

// EXPECT rather than ASSERT, because the function returns a value: a failed walk marks the test as
// failed and still answers the value gathered so far.
uint32_t CampaignCrcGameRoot(const GameRoot& root) {
  Crc32 crc;
  EXPECT_EQ(AddCampaignTreeToCrc(root, crc), 1);
  return crc.Value();
}

// Loads the bytes into the campaign's holder; answers the load's result and leaves the reader's state.
int32_t LoadInto(TestCampaign& campaign, const BytesGameRoot& bytes, int* stream_good = nullptr) {
  // The old campaign is destroyed before the first byte is read, so the caller must have saved the
  // bytes and copied any values it wants to compare. Pointers and references into the old root
  // dangle from here on.
  campaign.root_holder().reset();
  io::MemoryReader reader(bytes.data(), bytes.size());
  const int32_t result = LoadCampaignTree(reader.Stream(), &campaign.root_holder());
  // Read after the load, so it also shows a fail bit that the load itself set on bytes it could
  // read but refused.
  if (stream_good != nullptr) *stream_good = io::IsStreamGood(reader);
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// A running campaign

class CampaignTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can use root() without
  // checking it first.
  void SetUp() override { ASSERT_EQ(campaign_.ok(), 1); }
  // Asks the campaign anew on each call and so follows a load that replaces the root. It
  // dereferences without a check; after a failed load the tests look at campaign_.root() instead.
  GameRoot& root() { return *campaign_.root(); }

  TestCampaign campaign_;
};

TEST_F(CampaignTest, BuiltCampaignValidatesAndNumbersFromItsRoot) {
  EXPECT_EQ(root().Validate(), 1);
  // The low part of a key is its instance number: 0x500 is 1280 and 0x501 is 1281. The three build
  // queues then take 1282 to 1284, which leaves 1285 as the next number expected below.
  EXPECT_EQ(campaign_.fleets(), (std::vector<ObjectKey>{ObjectKey(0x08000500u), ObjectKey(0x08000501u)}));
  // After the fleets the system's three build queues were numbered.
  EXPECT_EQ(root().GetNextInstanceNumber(), 1285);
  for (int32_t i = 0; i < kFixedObjectCount; ++i) {
    const auto which = static_cast<FixedObject>(i);
    ASSERT_NE(root().GetFixedObject(which), nullptr);
    EXPECT_EQ(root().GetFixedObject(which)->GetKey(), FixedObjectKey(which));
  }
}

TEST_F(CampaignTest, GettersAnswerTheRunningRootsFixedObjects) {
  EXPECT_EQ(GetGameRoot(), &root());
  const struct {
    GameObj* got;
    ObjectKey key;
  } cases[] = {
      {GetSideRoot(), ObjectKey(0xF2000003u)},    {GetMissionMgr(), ObjectKey(0xF8000006u)},
      {GetRulesMgr(), ObjectKey(0xF9000007u)},    {GetCharacterMgr(), ObjectKey(0xFA000008u)},
      {GetSide(1), ObjectKey(0xF300000Fu)},       {GetSide(2), ObjectKey(0xF3000010u)},
      {GetRoleContainer1153(), ObjectKey(0x98000481u)},
  };
  // The low digits of the expected keys are instance numbers too: 0x481 in the role container's
  // key is 1153, the number in its getter's name.
  for (const auto& c : cases) {
    ASSERT_NE(c.got, nullptr) << std::hex << c.key.Value();
    EXPECT_EQ(c.got->GetKey(), c.key);
  }
  // Sides are numbered 1 and 2; the numbers just outside that range answer null.
  EXPECT_EQ(GetSide(0), nullptr);
  EXPECT_EQ(GetSide(3), nullptr);
}

TEST_F(CampaignTest, SaveAndLoadRoundTrip) {
  // The values differ from one another, so a field that is skipped or read into its neighbour
  // shows up after the load.
  root().SetBattleInProgress(1);
  root().SetVictoryWord(6);
  root().SetStepStamp(40);
  root().SetPerStepCounter(2, -7);
  root().SetCurrentBattleSystem(ObjectKey(0x90000109u));
  root().BattleContext().causeCode = 550;
  // Without this roll, a load that merely seeded the generator again from the settings could pass
  // the state comparison below.
  RollInRange(1, 100);  // the generator moves on from its seed
  ASSERT_TRUE(GetDeletedObjectKeys()->InsertKey(ObjectKey(0x08000400u)));
  ASSERT_NE(FindRulesMgr(), nullptr);
  EXPECT_EQ(FindRulesMgr()->GetNeighbourTable(), nullptr);  // set-up builds it after the fixed objects
  // Settings, state, next number, checksum and bytes are taken by value, since LoadInto destroys
  // the root they come from.
  const GameSettings settings = root().GetSettings();
  const int32_t state = root().GetRandomGenerator()->GetState();
  const int32_t next = root().GetNextInstanceNumber();
  const uint32_t crc = CampaignCrcGameRoot(root());
  const BytesGameRoot saved = SaveCampaign(root());

  int good = 0;
  ASSERT_EQ(LoadInto(campaign_, saved, &good), 1);
  EXPECT_EQ(good, 1);
  EXPECT_EQ(GetSetupStage(), kSetupStageFinished);
  EXPECT_EQ(root().IsRunningRoot(), 1);
  EXPECT_EQ(root().GetSettings(), settings);
  EXPECT_EQ(GetParamColumn(), settings.difficulty);  // the rules were loaded for the saved difficulty
  EXPECT_EQ(root().GetBattleInProgress(), 1);
  EXPECT_EQ(root().GetVictoryWord(), 6);
  EXPECT_EQ(root().GetStepStamp(), 40);
  EXPECT_EQ(root().GetPerStepCounter(2), -7);
  EXPECT_EQ(root().GetCurrentBattleSystem(), ObjectKey(0x90000109u));
  EXPECT_EQ(root().BattleContext().causeCode, 550);
  ASSERT_NE(root().GetRandomGenerator(), nullptr);
  EXPECT_EQ(root().GetRandomGenerator()->GetState(), state);
  ASSERT_NE(GetDeletedObjectKeys(), nullptr);
  EXPECT_NE(GetDeletedObjectKeys()->Find(ObjectKey(0x08000400u)), nullptr);
  // The loaded rules manager rebuilt its neighbour table.
  ASSERT_NE(FindRulesMgr(), nullptr);
  EXPECT_EQ(FindRulesMgr()->GetKey(), ObjectKey(0xF9000007u));
  EXPECT_NE(FindRulesMgr()->GetNeighbourTable(), nullptr);
  for (int32_t i = 0; i < kFixedObjectCount; ++i) {
    const auto which = static_cast<FixedObject>(i);
    ASSERT_NE(root().GetFixedObject(which), nullptr) << i;
    EXPECT_EQ(root().GetFixedObject(which)->GetKey(), FixedObjectKey(which));
  }
  // Fleets are looked up by key because the load creates new objects; a pointer kept from before
  // would dangle.
  for (const ObjectKey fleet : campaign_.fleets()) EXPECT_NE(FindObject(fleet), nullptr);
  EXPECT_EQ(root().Validate(), 1);
  // The neighbour table was null when the first checksum and stream were taken and exists now, yet
  // both must come out equal. The table therefore belongs in neither of them.
  EXPECT_EQ(CampaignCrcGameRoot(root()), crc);
  EXPECT_EQ(SaveCampaign(root()), saved);

  // Objects made after the load continue the saved numbering.
  EXPECT_EQ(root().GetNextInstanceNumber(), next);
  // With next at 1285, which is 0x505, the new fleet's key is 0x08000505. A counter that started
  // over could hand out a key that a loaded object already has.
  GameObj* fleet = campaign_.AddObject(type_code::kFleet, campaign_.system(), 1);
  ASSERT_NE(fleet, nullptr);
  EXPECT_EQ(fleet->GetKey(), ObjectKey::Make(type_code::kFleet, static_cast<uint32_t>(next)));
}

TEST_F(CampaignTest, StreamWritesTheDeletedKeysBeforeTheTrees) {
  GetDeletedObjectKeys()->InsertKey(ObjectKey(0x08000400u));
  GetDeletedObjectKeys()->InsertKey(ObjectKey(0x08000401u));
  const BytesGameRoot keys = test::WrittenBytes([](io::ostream& out) { return WriteDeletedObjectKeys(out); });
  const BytesGameRoot master = test::WrittenBytes([&](io::ostream& out) { return root().Write(out); });
  const BytesGameRoot saved = SaveCampaign(root());
  // Makes sure that something follows the master, and keeps the iterator offsets below inside the
  // saved bytes.
  ASSERT_GT(saved.size(), keys.size() + master.size());
  EXPECT_TRUE(std::equal(keys.begin(), keys.end(), saved.begin()));
  EXPECT_TRUE(
      std::equal(master.begin(), master.end(), saved.begin() + static_cast<std::ptrdiff_t>(keys.size())));

  // The load reads them in the same order: the trees alone do not load.
  const BytesGameRoot trees_only(saved.begin() + static_cast<std::ptrdiff_t>(keys.size()), saved.end());
  // This failed load destroys the campaign, but the saved bytes are a separate copy, so the
  // complete stream can still be loaded next.
  EXPECT_EQ(LoadInto(campaign_, trees_only), 0);
  ASSERT_EQ(LoadInto(campaign_, saved), 1);
  ASSERT_NE(GetDeletedObjectKeys(), nullptr);
  EXPECT_EQ(GetDeletedObjectKeys()->Size(), 2u);
}

TEST_F(CampaignTest, SavedGeneratorStateMustBeUnseededOrInRange) {
  const BytesGameRoot keys = test::WrittenBytes([](io::ostream& out) { return WriteDeletedObjectKeys(out); });
  const BytesGameRoot master = test::WrittenBytes([&](io::ostream& out) { return root().Write(out); });
  const BytesGameRoot saved = SaveCampaign(root());
  // The generator state is the master's last word.
  const size_t state_offset = keys.size() + master.size() - 4;
  // Confirms the computed offset before anything is patched. If the master gained a field after
  // the state, this would fail here instead of the cases corrupting some other word.
  ASSERT_EQ(test::WordAt(saved, state_offset), root().GetRandomGenerator()->GetState());

  // The cases sit on both sides of each limit: 1 and 0x7FFFFFFE load, while their neighbours 0 and
  // 0x7FFFFFFF are refused. -1 is the unseeded mark, and -2 shows that other negative values do
  // not pass with it.
  const struct {
    int32_t state;
    int32_t loads;
  } cases[] = {{0, 0}, {0x7FFFFFFF, 0}, {-2, 0}, {-1, 1}, {1, 1}, {0x7FFFFFFE, 1}};
  for (const auto& c : cases) {
    // Each case patches a fresh copy, so a refused word never carries over into the next one.
    BytesGameRoot patched = saved;
    PutWordAt(patched, state_offset, c.state);
    int good = 0;
    EXPECT_EQ(LoadInto(campaign_, patched, &good), c.loads) << c.state;
    EXPECT_EQ(good, c.loads) << c.state;  // a refused state sets the fail bit
    if (c.loads) {
      EXPECT_EQ(GetSetupStage(), kSetupStageFinished);
      ASSERT_NE(campaign_.root(), nullptr);
      EXPECT_EQ(root().GetRandomGenerator()->GetState(), c.state);
    } else {
      // LoadInto discarded the campaign first: after a failed load nothing runs and nothing is handed over.
      EXPECT_NE(GetSetupStage(), kSetupStageFinished);
      EXPECT_EQ(campaign_.root(), nullptr);
    }
  }
}

TEST_F(CampaignTest, TruncatedOrTangledStreamsFailTheLoad) {
  const BytesGameRoot saved = SaveCampaign(root());
  // The sizes cover an empty stream, a single word, a cut in the middle and one missing byte. The
  // last shows that the load needs the stream right to its end.
  for (const size_t size : {size_t{0}, size_t{4}, saved.size() / 2, saved.size() - 1}) {
    const BytesGameRoot truncated(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(size));
    // Starts at the opposite of the expected value, so the check below fails if the state is never
    // reported.
    int good = 1;
    EXPECT_EQ(LoadInto(campaign_, truncated, &good), 0) << size;
    EXPECT_EQ(good, 0);
    // Nothing ran before (LoadInto discarded the campaign), so the failed load leaves nothing running.
    EXPECT_NE(GetSetupStage(), kSetupStageFinished);
    EXPECT_EQ(campaign_.root(), nullptr);
    EXPECT_EQ(CurrentObjectRegistry(), nullptr);
  }
  // The complete stream still loads after four failures in a row, so a failed load leaves nothing
  // behind that blocks the next.
  ASSERT_EQ(LoadInto(campaign_, saved), 1);
}

TEST_F(CampaignTest, MasterSavedWithAViewIndexIsRefused) {
  const BytesGameRoot keys = test::WrittenBytes([](io::ostream& out) { return WriteDeletedObjectKeys(out); });
  BytesGameRoot saved = SaveCampaign(root());
  // The master's status word (its second word) claims to be the Alliance view.
  const size_t status_offset = keys.size() + 4;
  const int32_t status = test::WordAt(saved, status_offset);
  // The view index sits in bits 4 and 5. The mask clears both and 0x10 puts 1 there; the other
  // status bits stay as saved, so the refusal can come from the view index alone.
  PutWordAt(saved, status_offset, (status & ~0x30) | 0x10);
  int good = 1;
  EXPECT_EQ(LoadInto(campaign_, saved, &good), 0);
  EXPECT_EQ(good, 0);
}

// Takes the rules manager's three copies out of the campaign and deletes them.
void RemoveRulesMgr(GameRoot& root) {
  const ObjectKey key = FixedObjectKey(FixedObject::kRulesMgr);
  // The root's slot is emptied first, so it no longer points at an object that is about to be
  // deleted.
  root.SetFixedObject(FixedObject::kRulesMgr, nullptr);
  // The copies are looked up by key while they are still registered; from here on the function
  // works with the pointers.
  GameObj* copies[3] = {FindObjectCopy(key, kMasterView), FindObjectCopy(key, kAllianceView),
                        FindObjectCopy(key, kEmpireView)};
  // Every copy leaves the registry before the first delete, so the registry never holds a pointer
  // to a deleted copy.
  for (GameObj* copy : copies) UnregisterObject(copy);
  for (GameObj* copy : copies) {
    DetachForDeletion(copy);
    delete copy;
  }
}

TEST_F(CampaignTest, LoadNeedsTheNeighbourTable) {
  // Without a rules manager nothing can build the neighbour table.
  RemoveRulesMgr(root());
  ASSERT_EQ(FindObject(FixedObjectKey(FixedObject::kRulesMgr)), nullptr);
  const BytesGameRoot saved = SaveCampaign(root());
  std::string failure;
  // Repeats the steps of LoadInto by hand, because that helper does not pass on the failure text
  // checked below.
  campaign_.root_holder().reset();
  io::MemoryReader reader(saved.data(), saved.size());
  EXPECT_EQ(LoadCampaignTree(reader.Stream(), &campaign_.root_holder(), &failure), 0);
  EXPECT_EQ(failure, "the system neighbour table could not be built");
  EXPECT_EQ(campaign_.root(), nullptr);
}

TEST_F(CampaignTest, ViewsWriteAndChecksumOnlyTheirGameObjPart) {
  // Each view's own overrides are compared with the base-class versions, for the stream and for
  // the checksum. Equal results mean that the view adds nothing of its own.
  for (int32_t side = kAllianceView; side <= kEmpireView; ++side) {
    GameRoot* view = root().GetOwnedView(side);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewIndex(), side);
    EXPECT_EQ(test::WrittenBytes([&](io::ostream& out) { return view->Write(out); }),
              test::WrittenBytes([&](io::ostream& out) { return view->WriteBase(out); }));
    Crc32 own;
    Crc32 base;
    EXPECT_EQ(view->AddToCrc(own), 1);
    view->AddToCrcBase(base);
    EXPECT_EQ(own.Value(), base.Value());
  }
  // The master is not among its own views, so index 0 answers null, as does 3 beyond the last
  // view.
  EXPECT_EQ(root().GetOwnedView(0), nullptr);
  EXPECT_EQ(root().GetOwnedView(3), nullptr);
}

TEST_F(CampaignTest, ChecksumLeavesOutTheGeneratorState) {
  const uint32_t before = CampaignCrcGameRoot(root());
  RollInRange(1, 100);
  EXPECT_EQ(CampaignCrcGameRoot(root()), before);
  // The counter-check: a changed step stamp must change the checksum, so the equality above does
  // not come from a checksum that ignores everything.
  root().SetStepStamp(root().GetStepStamp() + 1);
  EXPECT_NE(CampaignCrcGameRoot(root()), before);
}

TEST_F(CampaignTest, TeardownOfTheRunningRootReleasesTheGame) {
  {
    GameRoot bystander;  // never began a game: destroying it releases nothing of the running one
  }
  EXPECT_NE(CurrentObjectRegistry(), nullptr);
  // Without a generator this same call answers 1, as the end of the test shows. Any other number
  // means that the bystander's destructor left the running generator in place.
  EXPECT_NE(RollInRange(1, 1000000), 1);  // the campaign's generator draws

  campaign_.root_holder().reset();
  EXPECT_EQ(CurrentObjectRegistry(), nullptr);
  EXPECT_EQ(GetDeletedObjectKeys(), nullptr);
  EXPECT_EQ(GetObjectTypeDb(), nullptr);
  EXPECT_EQ(GetGDataTables(), nullptr);
  EXPECT_EQ(GetSetupStage(), 1);
  EXPECT_EQ(RollInRange(1, 1000000), 1);  // no generator installed for the rules
}

// ---------------------------------------------------------------------------------------------------------
// Validation of the whole campaign

// A trip of side 1 under the root aimed at the object, which takes its lock.
void AimTrip(TestCampaign& c, ObjectKey objective) {
  // A failed ASSERT in this helper leaves the helper only; the calling case goes on to its
  // validation.
  auto* trip = dynamic_cast<Mission41*>(test::PlaceNewObject(std::make_unique<Mission41>(), c.root(), 1));
  ASSERT_NE(trip, nullptr);
  ASSERT_EQ(trip->SetObjectiveKey(objective, NotifyContext()), 1);
}

TEST(CampaignValidationTest, EveryStepIsChecked) {
  // The lambdas below capture this context by reference, so it has to outlive the loop that runs
  // them.
  const NotifyContext ctx;
  const struct Case {
    const char* what;
    std::function<void(TestCampaign&)> change;
    int32_t valid;
  } cases[] = {
      {"a role container missing",
       [](TestCampaign& c) { c.root()->SetFixedObject(FixedObject::kRoleContainer1153, nullptr); }, 0},
      {"the rules manager missing",
       [](TestCampaign& c) { c.root()->SetFixedObject(FixedObject::kRulesMgr, nullptr); }, 0},
      {"an Existing object parked under the master SideRoot",
       [](TestCampaign& c) { c.AddObject(type_code::kFleet, nullptr, 1); }, 0},
      {"a mission without the lock its objective holds",
       [&](TestCampaign& c) {
         AimTrip(c, c.fleets()[0]);
         // The trip still names the fleet as its objective, but the one lock it took is gone: one
         // mission against no lock.
         FindObject(c.fleets()[0])->ReleaseLock(ctx);
       },
       0},
      {"a lock nobody holds", [&](TestCampaign& c) { FindObject(c.fleets()[0])->AddLock(ctx); }, 0},
      {"a lock held by a mission's objective",
       [&](TestCampaign& c) {
         AimTrip(c, c.fleets()[0]);
       },
       1},
      {"a unit in production whose builder is no build queue",
       [&](TestCampaign& c) {
         GameObj* unit = c.AddObject(0x10, c.system(), 1);
         unit->SetCompleted(0, ctx);
         // The builder key resolves to an existing object, but that object is a fleet. A key that
         // can be found is not enough for an unfinished unit.
         unit->SetBuilderKey(c.fleets()[0], ctx);
       },
       0},
      {"a unit in production on its build queue's books",
       [&](TestCampaign& c) {
         auto* queue = dynamic_cast<ManuMgr*>(c.AddObject(0xA0, c.system(), 1));
         GameObj* unit = c.AddObject(0x10, c.system(), 1);
         unit->SetCompleted(0, ctx);
         unit->SetBuilderKey(queue->GetKey(), ctx);
         // Comes after the unit is marked unfinished and names the queue, so both sides of the
         // link agree by the time the campaign is validated.
         ASSERT_EQ(queue->UpdateQueueMembership(unit->GetKey(), ctx), 1);
       },
       1},
      {"a finished unit keeps its builder key",
       [&](TestCampaign& c) { c.AddObject(0x10, c.system(), 1)->SetBuilderKey(c.fleets()[0], ctx); }, 1},
  };
  for (const Case& c : cases) {
    // Each case gets its own campaign, because the changes are not undone and would otherwise add
    // up.
    TestCampaign campaign;
    ASSERT_EQ(campaign.ok(), 1);
    c.change(campaign);
    EXPECT_EQ(campaign.root()->Validate(), c.valid) << c.what;
  }
}

}  // namespace
}  // namespace qor

// ---------------------------------------------------------------------------------------------------------
// Determinism: the same data, settings and seed give the same campaign

namespace qor {
namespace {

struct CampaignPrint {
  BytesGameRoot saved;
  uint32_t crc = 0;
};

// Builds a campaign, lets its generator run a fixed set of rule rolls, and answers its stream and checksum.
CampaignPrint BuildAndPrint(const GameSettings& settings) {
  test::TestCampaign campaign(settings, 3);
  EXPECT_EQ(campaign.ok(), 1);
  // An empty print is the sign of a failed build; the test checks for it before comparing.
  if (!campaign.ok()) return {};
  // Moves the state away from the seed, so the comparison covers the sequence of draws as well as
  // the starting point.
  for (int i = 0; i < 50; ++i) RollInRange(1, 1000);
  return {SaveCampaign(*campaign.root()), CampaignCrcGameRoot(*campaign.root())};
}

TEST(CampaignDeterminismTest, SameSettingsAndSeedGiveTheSameCampaign) {
  const GameSettings settings(2, 1, 5, 12345);
  const CampaignPrint first = BuildAndPrint(settings);
  // The first campaign was destroyed when its function returned, so this one is built after a
  // complete teardown. Global state left over from the first would show up as a difference.
  const CampaignPrint second = BuildAndPrint(settings);
  // Two failed builds would give equal empty streams and pass the comparisons below.
  ASSERT_FALSE(first.saved.empty());
  EXPECT_EQ(first.saved, second.saved);
  EXPECT_EQ(first.crc, second.crc);

  // Another seed leaves another generator state in the saved campaign.
  const CampaignPrint other = BuildAndPrint(GameSettings(2, 1, 5, 54321));
  // Compares the streams and not the checksums, since the checksum leaves out the generator state.
  EXPECT_NE(other.saved, first.saved);
}

}  // namespace
}  // namespace qor
