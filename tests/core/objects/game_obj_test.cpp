/*
 * Exercises the game object base class through plain test classes, mainly on a master object and
 * its Alliance and Empire views, which are separate copies under one key. Initialize gives the
 * master its id, registers the three copies and hangs them under the side roots; later changes on
 * the master reach a view that follows it, while a frozen view keeps its old state. Saving,
 * checksums, validation, destruction and reparenting are checked on that trio. A child set owns
 * what it holds, so a test releases its unique_ptr after a successful attach and takes the object
 * back after Detach.
 */
#include "core/objects/game_obj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/object_key_set.h"
#include "core/base/order_origin.h"
#include "core/base/save_stream.h"
#include "core/base/campaign.h"
#include "core/objects/destruction_watch.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_registry.h"
#include "core/objects/ui_notif_list.h"
#include "core/posting/owned_timer_event.h"
#include "core/tables/dat_record.h"
#include "support/saved_form.h"
#include "support/test_game_obj.h"
#include "support/test_notify_context.h"

namespace qor {
namespace {

using test::TestGameObj;
using test::TestWorld;

// The object model's own tests use plain test classes under codes no class of the game uses.
constexpr uint32_t kObjUnit = test::kTestUnitCode;
constexpr uint32_t kObjPlace = test::kTestPlaceCode;
constexpr uint32_t kObjHolder = test::kTestHolderCode;
using ::qor::test::kCtx;

// A static type record of the unit type, built from its binary form.
std::unique_ptr<BasicSD> MakeRecord(int32_t id, const std::string& name) {
  io::MemoryWriter writer(1024);
  // Five 32-bit words, the id first and the type code last, then two 16-bit zeros: 24 bytes in the
  // order BasicSD::Read takes them. The type code decides which objects accept the record in
  // SetTypeRecord.
  for (int32_t word : {id, 0, 0, 0, static_cast<int32_t>(kObjUnit)}) WriteInt32(writer, word);
  WriteUInt16(writer, uint16_t{0});
  WriteUInt16(writer, uint16_t{0});
  auto record = std::make_unique<BasicSD>();
  io::MemoryReader reader(writer.GetBytes());
  record->Read(reader);
  // The name is not among the bytes written above, so it is set on the finished record.
  record->SetName(name);
  return record;
}

// Reads the bytes from `from` on as 32-bit words in the machine's own byte order. A tail shorter
// than four bytes is dropped: with 23 bytes and `from` 20, 20 + 4 exceeds 23 and the result is
// empty.
std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes, size_t from = 0) {
  std::vector<uint32_t> words;
  for (size_t i = from; i + 4 <= bytes.size(); i += 4) {
    uint32_t word = 0;
    // Copied rather than read through a cast pointer, since `from` may leave the bytes misaligned
    // for a uint32_t.
    std::memcpy(&word, &bytes[i], 4);
    words.push_back(word);
  }
  return words;
}

// No world or registry is needed here: until Initialize or Read runs, an object is a lone master
// with no parent, registry entry or data record.
TEST(GameObjTest, NewObjectHasTheConstructorState) {
  TestGameObj object;
  EXPECT_EQ(object.GetStatusWord(), 0x800000C1u);
  EXPECT_EQ(object.GetId(), 1);
  EXPECT_EQ(object.GetControlKind(), 3);
  EXPECT_EQ(object.GetVisibilityMode(), kVisibilityFollows);
  EXPECT_EQ(object.IsMaster(), 1);
  EXPECT_EQ(object.GetStateFlags(), 0u);
  EXPECT_FALSE(object.GetBuilderKey().IsValid());
  EXPECT_FALSE(object.GetDestinationLocationAtDepartureKey().IsValid());
  EXPECT_EQ(object.GetCountersWord(), 0u);
  EXPECT_EQ(object.GetETA(), 0);
  EXPECT_EQ(object.GetParent(), nullptr);
  EXPECT_EQ(object.GetEntry(), nullptr);
  EXPECT_EQ(object.GetData(), nullptr);
  EXPECT_EQ(object.GetNameRef(), "");
  EXPECT_EQ(object.GetKey(), ObjectKey::Make(kObjUnit, 1));
}

TEST(GameObjTest, InitializeBaseRegistersThreeCopiesAndParksTheViews) {
  TestWorld world;
  auto record = MakeRecord(7, "Mine");
  auto owned = std::make_unique<TestGameObj>(kObjUnit);
  TestGameObj* master = owned.get();
  ASSERT_EQ(master->SetTypeRecord(record.get()), 1);
  ASSERT_EQ(master->Initialize(1, kCtx), 1);
  owned.release();  // the SideRoot's child set owns it now

  // The first object made in a fresh TestWorld gets id 1280, in place of the constructor's 1. The
  // saved-form test below counts on the same number.
  EXPECT_EQ(master->GetId(), 1280);
  EXPECT_EQ(master->IsFullyRegistered(), 1);
  EXPECT_EQ(FindObject(master->GetKey()), master);
  EXPECT_EQ(master->GetParent(), world.SideRoot(kMasterView));
  EXPECT_EQ(master->GetVisibilityMode(), kVisibilityFollows);
  EXPECT_NE(master->GetData(), nullptr);
  EXPECT_EQ(master->GetControlKind(), 1);
  // The record was the sole source of a name, yet the master now holds one of its own.
  EXPECT_EQ(master->HasOwnName(), 1);
  // Each view shares the master's id and type record but hangs under the side root of its own view
  // index, and the data record stays with the master.
  for (int32_t view_index : {kAllianceView, kEmpireView}) {
    SCOPED_TRACE(view_index);
    GameObj* view = master->GetView(view_index);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewIndex(), view_index);
    EXPECT_EQ(view->GetId(), master->GetId());
    EXPECT_EQ(view->GetTypeRecord(), record.get());
    EXPECT_EQ(view->GetParent(), world.SideRoot(view_index));
    EXPECT_EQ(view->GetData(), nullptr);
  }
  // Side 1 controls it, so the Alliance view follows from the start; the Empire view stays frozen.
  EXPECT_EQ(master->GetView(kAllianceView)->GetVisibilityMode(), kVisibilityFollows);
  EXPECT_EQ(master->GetView(kEmpireView)->GetVisibilityMode(), kVisibilityFrozen);
  EXPECT_EQ(master->GetView(kAllianceView)->GetControlKind(), 1);
  EXPECT_EQ(master->GetView(kEmpireView)->GetControlKind(), 3);
}

// A side outside the accepted values fails before anything lasting is done: the object comes back
// without a registry entry and stays the property of the test.
TEST(GameObjTest, InitializeBaseRefusesBadSidesAndViews) {
  TestWorld world;
  for (int32_t side : {0, 4, -1}) {
    TestGameObj object(kObjUnit);
    EXPECT_EQ(object.Initialize(side, kCtx), 0) << side;
    EXPECT_EQ(object.GetEntry(), nullptr);
  }
  TestGameObj* master = world.NewTestObject(kObjUnit);
  ASSERT_NE(master, nullptr);
  // The side is valid this time; the call fails because Initialize is meant for a master, and this
  // is a view.
  EXPECT_EQ(master->GetView(kAllianceView)->Initialize(1, kCtx), 0);
}

TEST(GameObjTest, InitializeBaseWithoutASideRootLeavesTheObjectUnattached) {
  // Only the registry exists, with no TestWorld and so no side roots to hang the copies under. The
  // failed Initialize must leave no registration behind.
  CreateObjectRegistry();
  {
    // The inner block ends the object's life before the registry is destroyed.
    TestGameObj object(kObjUnit);
    EXPECT_EQ(object.Initialize(1, kCtx), 0);  // the views would be owned by nothing
    EXPECT_EQ(object.GetParent(), nullptr);
    EXPECT_EQ(object.GetEntry(), nullptr);
  }
  DestroyObjectRegistry();
}

// The check returns 1 whether or not the order is refused; the answer is the second number of the
// result, with -1 for no objection. For example, control kind 3 against side 1 gives 0x14, and
// 0x201, which the probe was not told to allow, gives 0x17.
TEST(GameObjTest, CheckOrderForSideAnswersEachStep) {
  struct Case {
    const char* name;
    int32_t side;
    int32_t order_type;
    int32_t control;
    uint32_t flags;
    CheckResult expected;
  };
  const Case cases[] = {
      {"class refuses the command", 1, 0x201, 1, GameObjStateFlags::Completed, {1, 0x17}},
      {"neutral object", 1, 0x200, 3, GameObjStateFlags::Completed, {1, 0x14}},
      {"other side's object", 2, 0x200, 1, GameObjStateFlags::Completed, {1, 0x14}},
      {"not completed", 1, 0x200, 1, 0, {1, 0x10}},
      {"0x204 passes before completion", 1, 0x204, 1, 0, {1, -1}},
      {"destroyed", 1, 0x200, 1, GameObjStateFlags::Completed | GameObjStateFlags::Destroyed, {1, 0x12}},
      {"under way", 1, 0x200, 1, GameObjStateFlags::Completed | GameObjStateFlags::Enroute, {1, 0x11}},
      {"no objection", 1, 0x200, 1, GameObjStateFlags::Completed, {1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new probe for each case, so that flags and control kind from an earlier one cannot carry
    // over.
    TestGameObj probe(kObjUnit);
    probe.AllowCommand(0x200);
    probe.AllowCommand(0x204);
    probe.SetControlKind(c.control, kCtx);
    for (uint32_t mask : {GameObjStateFlags::Completed, GameObjStateFlags::Destroyed, GameObjStateFlags::Enroute}) {
      // A lone master has no views to sync, so the setters only store the flag and run hooks.
      if ((c.flags & mask) != 0) probe.SetStateFlag(mask, 1, kCtx);
    }
    // Hooks may derive further flags; keep exactly the ones the case names.
    probe.SetEnroute((c.flags & GameObjStateFlags::Enroute) != 0, kCtx);
    OrderOrigin origin;
    origin.side = c.side;
    origin.orderTypeId = c.order_type;
    CheckResult result;
    EXPECT_EQ(probe.CheckOrderForSide(origin, &result), 1);
    EXPECT_EQ(result, c.expected);
  }
}

TEST(GameObjTest, SavedFormHasTheFieldsInOrderAndTheDataOnTheMasterOnly) {
  TestWorld world;
  auto record = MakeRecord(9, "Yard");
  auto owned = std::make_unique<TestGameObj>(kObjUnit);
  TestGameObj* master = owned.get();
  master->SetTypeRecord(record.get());
  ASSERT_EQ(master->Initialize(2, kCtx), 1);
  owned.release();
  master->SetName("Ab", kCtx);
  master->SetBuilderKey(ObjectKey(0x14000005u), kCtx);
  master->SetDestroyedReason(6, kCtx);
  master->SetBattleIndex(77);
  master->MutableHyperdriveTimer()->SetBase(12);

  const std::vector<uint8_t> bytes = test::SavedBytes(*master);
  // id, status, record id, name flag; then the name as a 16-bit length and its bytes.
  const auto head = Words(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16));
  EXPECT_EQ(head, (std::vector<uint32_t>{1280u, master->GetStatusWord(), 9u, 1u}));
  ASSERT_GE(bytes.size(), 20u);
  // The length 2 is stored low byte first, as 2 and then 0.
  EXPECT_EQ(bytes[16], 2);
  EXPECT_EQ(bytes[17], 0);
  EXPECT_EQ(bytes[18], 'A');
  EXPECT_EQ(bytes[19], 'b');
  // The head takes 16 bytes, the length 2 and the name \"Ab\" 2, so the remaining words start at
  // offset 20. A name of another length would move them.
  const auto rest = Words(bytes, 20);
  const std::vector<uint32_t> expected = {
      master->GetStateFlags(), 0x14000005u, 2u, master->GetCountersWord(), 0u, 0u, 0u,
      // the data record: BattleSlot, LockCount, DeploymentLocationKey, HyperdriveTimer
      77u, 0u, master->GetDeploymentLocationKey().Value(), 1u, 12u << 16};
  // Seven common words come first, then five of the data record. The 2 after the builder key is a
  // key that was not set, as such keys hold 2 and not 0. The timer fills the last two words, with
  // its base in the upper half of the second: 12 << 16 is 0x000C0000.
  EXPECT_EQ(rest, expected);

  const std::vector<uint8_t> view_bytes = test::SavedBytes(*master->GetView(kAllianceView));
  // The frozen Alliance view never took a name of its own, and a view writes no data record.
  EXPECT_EQ(Words(view_bytes).size(), 11u);
  // Without a name, the view has four head words and seven common ones, 44 bytes in all. The
  // record id is still the third word, as on the master.
  EXPECT_EQ(Words(view_bytes)[2], 9u);
}

TEST(GameObjTest, RoundTripThroughTheSaveStream) {
  std::vector<uint8_t> master_bytes;
  std::vector<uint8_t> view_bytes;
  uint32_t master_crc = 0;
  {
    // This world ends with the block, so the same key can be registered again in the second world.
    TestWorld world;
    TestGameObj* master = world.NewTestObject(kObjUnit, 1);
    ASSERT_NE(master, nullptr);
    master->SetName("Outpost", kCtx);
    master->SetDeploymentCount(3, kCtx);
    master->SetBattleIndex(5);
    master_bytes = test::SavedBytes(*master);
    view_bytes = test::SavedBytes(*master->GetView(kAllianceView));
    master_crc = test::ObjectCrc(*master);
  }
  TestWorld world;
  TestGameObj master(kObjUnit);
  // Read fills and registers the object but does not attach it to a parent, which is why GetParent
  // is null below while FindObject already finds it.
  io::MemoryReader reader(master_bytes.data(), master_bytes.size());
  ASSERT_EQ(master.Read(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(master.GetNameRef(), "Outpost");
  EXPECT_EQ(master.GetDeploymentCount(), 3);
  int32_t battle_index = 0;
  EXPECT_EQ(master.GetBattleIndex(&battle_index), 1);
  EXPECT_EQ(battle_index, 5);
  EXPECT_EQ(master.GetParent(), nullptr);
  EXPECT_EQ(FindObject(master.GetKey()), &master);
  // Writing the restored object again must give the same bytes, which also covers fields that have
  // no check of their own here.
  EXPECT_EQ(test::SavedBytes(master), master_bytes);
  EXPECT_EQ(test::ObjectCrc(master), master_crc);

  TestGameObj view(kObjUnit);
  io::MemoryReader view_reader(view_bytes.data(), view_bytes.size());
  ASSERT_EQ(view.Read(view_reader), 1);
  // A new object starts as a master, so its place as the Alliance view comes from the saved bytes.
  EXPECT_EQ(view.IsView(), 1);
  EXPECT_EQ(view.GetData(), nullptr);
  EXPECT_EQ(FindObjectCopy(master.GetKey(), kAllianceView), &view);
  EXPECT_EQ(test::SavedBytes(view), view_bytes);
}

TEST(GameObjTest, TruncatedSavedFormFails) {
  std::vector<uint8_t> bytes;
  {
    TestWorld world;
    TestGameObj* master = world.NewTestObject(kObjUnit);
    master->SetName("Named", kCtx);
    bytes = test::SavedBytes(*master);
  }
  // The cuts fall at different fields: nothing at all, inside the id, after one of the two length
  // bytes at 16 and 17, and one byte short of the name, since \"Named\" ends at 16 + 2 + 5 = 23.
  // The last cut loses the final byte of the data record.
  for (size_t length : {size_t{0}, size_t{3}, size_t{17}, size_t{22}, bytes.size() - 1}) {
    SCOPED_TRACE(length);
    // A new world for each length keeps a partial read from leaving a registration in the way of
    // the next.
    TestWorld world;
    TestGameObj object(kObjUnit);
    io::MemoryReader reader(bytes.data(), length);
    EXPECT_EQ(object.Read(reader), 0);
  }
}

TEST(GameObjTest, ChecksumLeavesOutTheNameAndTheSpareByte) {
  TestWorld world;
  TestGameObj* object = world.NewTestObject(kObjUnit);
  ASSERT_NE(object, nullptr);
  object->SetETA(40, kCtx);
  const uint32_t before = test::ObjectCrc(*object);
  object->SetName("Another name", kCtx);
  EXPECT_EQ(test::ObjectCrc(*object), before);

  // The fields one by one, as 32-bit words, the counters as three zero-extended bytes.
  Crc32 expected;
  // The order is that of the saved form without the name flag and the name: id, status, record id
  // 0 as no record was set, state flags, two unset keys of value 2, three counter bytes, ETA 40,
  // two zeros and the five words of the data record.
  for (uint32_t word : {static_cast<uint32_t>(object->GetId()), object->GetStatusWord(), 0u,
                        object->GetStateFlags(), 2u, 2u, 0u, 0u, 0u, 40u, 0u, 0u, 0u, 0u,
                        object->GetDeploymentLocationKey().Value(), 0u, 0u}) {
    expected.AddUInt32(word);
  }
  EXPECT_EQ(before, expected.Value());

  // A saved form whose spare counters byte is set checksums as one whose byte is clear.
  std::vector<uint8_t> bytes = test::SavedBytes(*object);
  TestGameObj copy_a(kObjUnit);
  // This gives 16 + 2 + 12 + 12 = 42, so the spare byte, the highest of the counters word, is at
  // 45. The sum holds only for a 12-byte name such as \"Another name\".
  const size_t counters_at = 4 * 4 + 2 + 12 + 4 * 3;  // head, the 12-byte name, flags and keys
  bytes[counters_at + 3] = 0x5A;
  // The copy carries the same key, so the original must give up its master slot before the copy
  // reads itself in.
  UnregisterObject(object);
  io::MemoryReader reader(bytes.data(), bytes.size());
  ASSERT_EQ(copy_a.Read(reader), 1);
  EXPECT_EQ(copy_a.GetCountersWord() >> 24, 0x5Au);
  EXPECT_EQ(test::ObjectCrc(copy_a), before);
}

// A unit under a place, Enroute with valid travel data, for the validation cases.
class ValidateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_ = MakeRecord(3, "Depot");
    auto owned = std::make_unique<TestGameObj>(kObjUnit);
    object_ = owned.get();
    object_->SetTypeRecord(record_.get());
    ASSERT_EQ(object_->Initialize(1, kCtx), 1);
    // Released only after Initialize has succeeded; if the assertion fails, `owned` still deletes
    // the object.
    owned.release();
    object_->SetCreated(1, kCtx);
    object_->SetCompleted(1, kCtx);
  }

  // Declared before world_ and therefore destroyed after it, because objects filed in the world
  // hold a plain pointer to this record.
  std::unique_ptr<BasicSD> record_;
  TestWorld world_;
  TestGameObj* object_ = nullptr;
};

TEST_F(ValidateTest, ASettledObjectAndItsViewsValidate) {
  EXPECT_EQ(object_->Validate(), 1);
  EXPECT_EQ(object_->GetView(kAllianceView)->Validate(), 1);
  EXPECT_EQ(object_->GetView(kEmpireView)->Validate(), 1);
}

// Each step breaks one rule and mends it before the next, so a failure can be put down to a single
// cause. A new case should keep to that pattern.
TEST_F(ValidateTest, FailsForEachBrokenInvariant) {
  world_.SetGameDay(10);
  object_->SetEnrouteActive(1, kCtx);
  object_->SetHyperdriveActive(1, kCtx);
  object_->SetDestinationLocationAtDepartureKey(ObjectKey(0x90000101u), kCtx);
  // Enroute is not set directly but follows from the setters above. Without it, the ETA cases
  // would say nothing about an object under way.
  ASSERT_EQ(object_->GetEnroute(), 1);

  object_->SetETA(0, kCtx);
  EXPECT_EQ(object_->Validate(), 0) << "Enroute with ETA 0";
  object_->SetETA(9, kCtx);
  EXPECT_EQ(object_->Validate(), 0) << "ETA before the game day";
  // An ETA equal to the game day is the least that passes: on day 10, 9 fails and 10 is accepted.
  object_->SetETA(10, kCtx);
  EXPECT_EQ(object_->Validate(), 1);
  object_->SetAutorouting(1, kCtx);
  EXPECT_EQ(object_->Validate(), 0) << "Autorouting set";
  object_->SetAutorouting(0, kCtx);
  object_->SetHyperdriveActive(0, kCtx);
  EXPECT_EQ(object_->Validate(), 0) << "EnrouteActive without HyperdriveActive";
}

TEST_F(ValidateTest, FailsWithoutTypeRecordOrRegistration) {
  object_->SetTypeRecord(nullptr);
  EXPECT_EQ(object_->Validate(), 0);
  object_->SetTypeRecord(record_.get());
  // With the type record back in place, one unregistered view is enough to make the master fail.
  UnregisterObject(object_->GetView(kEmpireView));
  EXPECT_EQ(object_->Validate(), 0);
}

TEST_F(ValidateTest, FailsForAViewHoldingADataRecord) {
  // Read the master's saved form into a stand-in and file it as the Alliance view: it keeps the record.
  const std::vector<uint8_t> bytes = test::SavedBytes(*object_);
  GameObj* view = object_->GetView(kAllianceView);
  // Fetched before Detach, which clears the view's parent.
  GameObj* view_parent = view->GetParent();
  UnregisterObject(view);
  ASSERT_EQ(view->Detach(), 1);
  std::unique_ptr<GameObj> old_view(view);

  auto stand_in = std::make_unique<TestGameObj>(kObjUnit);
  io::MemoryReader reader(bytes.data(), bytes.size());
  stand_in->Read(reader);  // its master slot is taken, so only the record is made
  ASSERT_NE(stand_in->GetData(), nullptr);
  stand_in->SetViewIndex(kAllianceView);
  ASSERT_EQ(RegisterObject(stand_in.get()), 1);
  GameObj* old_parent = nullptr;
  ASSERT_EQ(view_parent->AttachChild(stand_in.get(), &old_parent), 1);
  GameObj* filed = stand_in.release();
  // Given a type record so that its absence cannot be what makes Validate fail.
  filed->SetTypeRecord(record_.get());

  // Rules out a gap in the registry, leaving the data record as the cause of the failure below.
  EXPECT_EQ(object_->IsFullyRegistered(), 1);
  EXPECT_EQ(filed->Validate(), 0);
}

// Follows one unit through its end: Destroy marks the master and the view that follows it, the
// move to the SideRoot retires the frozen view, the acknowledgements make it ready, and
// DeleteReadyObject removes the copies and files the key as deleted.
TEST(GameObjTest, LifeCycleFromDestroyToDeletion) {
  TestWorld world;
  TestGameObj* place = world.NewTestObject(kObjPlace, 1);
  ASSERT_NE(place, nullptr);
  place->SetCreated(1, kCtx);
  TestGameObj* unit = world.NewPlacedTestObject(kObjUnit, place, 1);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->GetParent(), place);
  GameObj* alliance = unit->GetView(kAllianceView);
  GameObj* empire = unit->GetView(kEmpireView);
  ASSERT_EQ(alliance->GetCreated(), 1);
  ASSERT_EQ(empire->GetCreated(), 0);  // the Empire side never saw it
  // Kept by value, because `unit` and its views no longer exist once DeleteReadyObject has run.
  const ObjectKey key = unit->GetKey();

  world.FinishSetup();
  ASSERT_EQ(unit->Destroy(12, kCtx), 1);
  EXPECT_EQ(unit->GetDestroyed(), 1);
  EXPECT_EQ(unit->GetExisting(), 0);
  EXPECT_EQ(alliance->GetDestroyed(), 1);
  EXPECT_EQ(empire->GetDestroyed(), 0);

  // The destroyed object goes to the SideRoot; the frozen Empire view is retired there.
  ASSERT_EQ(unit->SetParent(world.SideRoot(), kCtx), 1);
  EXPECT_EQ(empire->GetDestroyed(), 1);
  EXPECT_EQ(empire->GetParent(), world.SideRoot(kEmpireView));
  EXPECT_EQ(alliance->GetParent(), world.SideRoot(kAllianceView));

  // The master's own acknowledgement is not enough. That of the Alliance view completes it, and
  // the retired Empire view need not give one.
  EXPECT_EQ(unit->AcknowledgeDestroyed(kCtx), 1);
  EXPECT_EQ(unit->GetReadyForDelete(), 0);
  EXPECT_EQ(alliance->AcknowledgeDestroyed(kCtx), 1);
  EXPECT_EQ(unit->GetReadyForDelete(), 1);
  const std::vector<int32_t> codes = world.EventCodes();
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), 0x31A);

  EXPECT_EQ(unit->DeleteReadyObject(), 1);
  EXPECT_EQ(FindObject(key), nullptr);
  EXPECT_EQ(FindObjectCopy(key, kAllianceView), nullptr);
  ASSERT_NE(GetDeletedObjectKeys(), nullptr);
  EXPECT_NE(GetDeletedObjectKeys()->Find(key), nullptr);
  EXPECT_EQ(world.SideRoot()->GetChildSet()->Find(key), nullptr);
}

TEST(GameObjTest, NotReadyForDeleteWhileAViewHasNotAcknowledged) {
  TestWorld world;
  TestGameObj* unit = world.NewTestObject(kObjUnit, 1);
  unit->SetCreated(1, kCtx);
  unit->Destroy(4, kCtx);
  unit->AcknowledgeDestroyed(kCtx);
  EXPECT_EQ(unit->IsReadyForDeletion(), 0);
  // The result 1 does not mean that something was deleted, so the object has to be looked up to
  // find out.
  EXPECT_EQ(unit->DeleteReadyObject(), 1);  // nothing to do yet
  EXPECT_NE(FindObject(unit->GetKey()), nullptr);
}

TEST(GameObjTest, DestroyingAParentDestroysSettledChildrenWithItsReason) {
  TestWorld world;
  TestGameObj* fleet = world.NewTestObject(kObjHolder, 2);
  fleet->SetCreated(1, kCtx);
  fleet->SetCompleted(1, kCtx);
  TestGameObj* settled = world.NewPlacedTestObject(kObjUnit, fleet, 2);
  // Created but not completed, which sets it apart from the other child: when the fleet is
  // destroyed, it survives and is set to Autorouting.
  TestGameObj* unfinished = world.NewTestObject(kObjUnit, 2);
  unfinished->SetParent(fleet, kCtx);
  unfinished->SetCreated(1, kCtx);
  fleet->Destroy(14, kCtx);
  EXPECT_EQ(settled->GetDestroyedReason(), 14);
  EXPECT_EQ(settled->GetDestroyed(), 1);
  EXPECT_EQ(unfinished->GetDestroyed(), 0);
  EXPECT_EQ(unfinished->GetAutorouting(), 1);
}

// Records each master it is told of, with its reason.
class RecordingDestructionWatch : public DestructionWatch {
 public:
  void Destroyed(const GameObj& master, int32_t reason) override {
    told.emplace_back(master.GetKey(), reason);
    // IsView adds 1 for a view, so a total of 0 shows that masters alone were reported.
    views_told += master.IsView();
  }
  std::vector<std::pair<ObjectKey, int32_t>> told;
  int32_t views_told = 0;
};

TEST(GameObjTest, AnInstalledDestructionWatchHearsOfEachDestroyedMasterOnceWithItsReason) {
  TestWorld world;
  RecordingDestructionWatch watch;
  CurrentCampaign().Install<DestructionWatch>(&watch);
  TestGameObj* fleet = world.NewTestObject(kObjHolder, 2);
  fleet->SetCreated(1, kCtx);
  fleet->SetCompleted(1, kCtx);
  TestGameObj* settled = world.NewPlacedTestObject(kObjUnit, fleet, 2);
  TestGameObj* other = world.NewTestObject(kObjUnit, 2);
  other->SetCreated(1, kCtx);
  fleet->Destroy(14, kCtx);
  // A reason given again or changed is no second destruction.
  fleet->Destroy(21, kCtx);
  const std::vector<std::pair<ObjectKey, int32_t>> expected = {{settled->GetKey(), 14}, {fleet->GetKey(), 14}};
  std::vector<std::pair<ObjectKey, int32_t>> told = watch.told;
  // Both lists are sorted before they are compared, so the test does not depend on whether the
  // parent or the child is reported first.
  std::sort(told.begin(), told.end());
  std::vector<std::pair<ObjectKey, int32_t>> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(told, sorted);
  EXPECT_EQ(watch.views_told, 0);
  // The campaign holds a plain pointer to the local watch, so it is taken out before the watch
  // goes out of scope. The destruction of `other` that follows must then go unheard, leaving the
  // count at 2.
  CurrentCampaign().Install<DestructionWatch>(nullptr);
  other->Destroy(4, kCtx);
  EXPECT_EQ(watch.told.size(), 2u);
}

TEST(GameObjTest, ReparentFaultsLeaveTheTreeIntact) {
  TestWorld world;
  TestGameObj* a = world.NewTestObject(kObjHolder);
  TestGameObj* b = world.NewTestObject(kObjHolder);
  TestGameObj* child = world.NewPlacedTestObject(kObjUnit, a);
  ASSERT_EQ(child->GetParent(), a);

  // A clash in the new parent's child set: the move is refused and the child stays where it was.
  GameObj* old_parent = nullptr;
  auto clash = std::make_unique<TestGameObj>(kObjUnit);
  // The same type and id give the same key, so `clash` takes the place in b's child set that
  // `child` would need.
  clash->SetId(child->GetId());
  ASSERT_EQ(b->AttachChild(clash.get(), &old_parent), 1);
  clash.release();
  EXPECT_EQ(b->AttachChild(child, &old_parent), 0);
  // The refusal must come before the child leaves its old parent; otherwise it would end up in
  // neither child set.
  EXPECT_EQ(child->GetParent(), a);
  EXPECT_EQ(a->GetChildSet()->Find(child->GetKey()), child);

  // An object may not adopt itself or one of its ancestors.
  EXPECT_EQ(a->AttachChild(a, &old_parent), 0);
  EXPECT_EQ(child->AttachChild(a, &old_parent), 0);
  EXPECT_EQ(child->CanAdopt(a), 0);
  // SetParent has to refuse the cycle as AttachChild does, and both links must stay as they were.
  EXPECT_EQ(a->SetParent(child, kCtx), 0);
  EXPECT_EQ(a->GetParent(), world.SideRoot());
  EXPECT_EQ(child->GetParent(), a);

  // A GameRoot child and a copy of another view index are refused too.
  EXPECT_EQ(a->AttachChild(world.GameRoot(), &old_parent), 0);
  EXPECT_EQ(a->AttachChild(child->GetView(kAllianceView), &old_parent), 0);
}

TEST(GameObjTest, MovingAndDetachingChildren) {
  TestWorld world;
  TestGameObj* a = world.NewTestObject(kObjHolder);
  TestGameObj* b = world.NewTestObject(kObjHolder);
  TestGameObj* child = world.NewPlacedTestObject(kObjUnit, a);
  GameObj* old_parent = nullptr;
  ASSERT_EQ(b->AttachChild(child, &old_parent), 1);
  // AttachChild takes the child out of its former parent's set itself and hands that parent back,
  // so no Detach is needed before a move.
  EXPECT_EQ(old_parent, a);
  EXPECT_EQ(child->GetParent(), b);
  EXPECT_EQ(a->FirstChild(), nullptr);
  EXPECT_EQ(b->FirstChild(), child);
  // The upper bound of a range is excluded, so code to code + 1 matches exactly one type.
  EXPECT_EQ(b->FirstChildInRange(TypeCodeRange{kObjUnit, kObjUnit + 1}), child);
  EXPECT_EQ(b->FirstChildInRange(TypeCodeRange{kObjPlace, kObjPlace + 1}), nullptr);

  ASSERT_EQ(child->Detach(), 1);
  EXPECT_EQ(child->GetParent(), nullptr);
  // Detaching an object that has no parent succeeds and changes nothing.
  EXPECT_EQ(child->Detach(), 1);
  std::unique_ptr<GameObj> loose(child);  // Detach does not delete; the caller owns it now
  // Registration is separate from the place in the tree, so it is ended here before `loose`
  // deletes the object.
  UnregisterObject(child);
}

TEST(GameObjTest, LocksStopAtZeroTheDeploymentCountAt255AndANegativeEtaIsRefused) {
  TestWorld world;
  TestGameObj* unit = world.NewTestObject(kObjUnit);
  int32_t count = -1;
  // Releasing with no lock held still returns 1, and the count stays at 0 instead of going
  // negative.
  EXPECT_EQ(unit->ReleaseLock(kCtx), 1);
  unit->GetLockCount(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(unit->GetLocked(), 0);
  unit->AddLock(kCtx);
  EXPECT_EQ(unit->GetLocked(), 1);
  // Locks are counted: after two additions, one release leaves the unit locked and the second
  // frees it.
  unit->AddLock(kCtx);
  unit->ReleaseLock(kCtx);
  EXPECT_EQ(unit->GetLocked(), 1);
  unit->ReleaseLock(kCtx);
  EXPECT_EQ(unit->GetLocked(), 0);

  // The usable hook counts a new deployment place, stopping at 255.
  TestGameObj* place = world.NewTestObject(kObjPlace);
  unit->SetDeploymentCount(255, kCtx);
  unit->SetParent(place, kCtx);
  unit->SetCreated(1, kCtx);
  unit->SetCompleted(1, kCtx);
  EXPECT_EQ(unit->GetUsable(), 1);
  // One more would not fit in a byte, where 255 + 1 wraps to 0. The count holds, while the new
  // deployment place is still recorded.
  EXPECT_EQ(unit->GetDeploymentCount(), 255);
  EXPECT_EQ(unit->GetDeploymentLocationKey(), place->GetKey());
  EXPECT_EQ(unit->GetDeployed(), 1);

  // A refused ETA returns 0, and the largest 32-bit value is still accepted.
  EXPECT_EQ(unit->SetETA(-1, kCtx), 0);
  EXPECT_EQ(unit->SetETA(2147483647, kCtx), 1);
}

TEST(GameObjTest, NamesFallBackToTheTypeRecord) {
  auto record = MakeRecord(1, "Orbital Yard");
  TestGameObj object(kObjUnit);
  EXPECT_EQ(object.GetNameRef(), "");
  object.SetTypeRecord(record.get());
  EXPECT_EQ(object.GetNameRef(), "Orbital Yard");
  EXPECT_EQ(object.SetName("Orbital Yard", kCtx), 1);
  EXPECT_EQ(object.HasOwnName(), 0);  // the same text as the type's name creates nothing
  object.SetName("Dock 9", kCtx);
  std::string out;
  object.FormatName(out, 1, 0);
  object.FormatName(out, 3, 0);
  object.FormatName(out, 99, 0);
  // FormatName appends to the string: 1 adds the object's own name, 3 the type's name, and the
  // unknown form 99 nothing.
  EXPECT_EQ(out, "Dock 9Orbital Yard");
  TestGameObj other(kObjHolder);
  EXPECT_EQ(other.SetTypeRecord(record.get()), 0);  // a record of another type code
}

// Collects (view index, code) of every notification a view posts.
std::vector<std::pair<int32_t, int32_t>> g_notifications;

// Stands in for the host's notification hook. The hook takes a plain function, so the results go
// to a global list. A payload without a view index is noted under -1, and the payload itself is
// freed on return.
int32_t TakeNotification(std::unique_ptr<NotifPayload> payload) {
  const auto* keyed = dynamic_cast<const KeyedNotifPayload*>(payload.get());
  g_notifications.emplace_back(keyed != nullptr ? keyed->GetViewIndex() : -1, payload->GetCode());
  return 1;
}

class NotifyingWorld : public ::testing::Test {
 protected:
  NotifyingWorld() {
    RegisterObjectNotifPayloadClasses(NotifPayloadFactories());
    host_.post_notification = &TakeNotification;
    world_.FinishSetup();
    // The list is global and outlives a single test, so entries from earlier tests and from the
    // setup above are dropped here.
    g_notifications.clear();
  }

  // The codes one view posted, in order, limited to [lo, hi].
  static std::vector<int32_t> CodesFrom(int32_t view_index, int32_t lo = 0, int32_t hi = 0xFFFF) {
    std::vector<int32_t> codes;
    for (const auto& [view, code] : g_notifications) {
      if (view == view_index && code >= lo && code <= hi) codes.push_back(code);
    }
    return codes;
  }

  TestWorld world_;
  test::TestHost host_;
};

TEST_F(NotifyingWorld, AnExchangedOwnNameStaysOnItsCopyAndGoesBackAsItWas) {
  TestGameObj* unit = world_.NewTestObject(kObjUnit, 1);
  GameObj* alliance = unit->GetView(kAllianceView);
  // Copied into strings of their own, so that the exchanges below cannot change the values they
  // are compared with.
  const std::string master_name = unit->GetNameRef();
  const int32_t had_own_name = alliance->HasOwnName();
  const std::string shown = alliance->GetNameRef();
  g_notifications.clear();

  // The call swaps the name in and returns the one held before, null if there was none. Handing
  // `kept` back therefore restores both cases, and neither step posts a notification.
  std::unique_ptr<std::string> kept = alliance->ExchangeOwnName(std::make_unique<std::string>("Lent name"));
  EXPECT_EQ(alliance->GetNameRef(), "Lent name");
  EXPECT_EQ(unit->GetNameRef(), master_name);
  EXPECT_TRUE(g_notifications.empty());

  EXPECT_EQ(*alliance->ExchangeOwnName(std::move(kept)), "Lent name");
  EXPECT_EQ(alliance->HasOwnName(), had_own_name);
  EXPECT_EQ(alliance->GetNameRef(), shown);
  // A null name drops the copy's own: it shows its type's name, and no copy is told.
  unit->ExchangeOwnName(nullptr);
  EXPECT_EQ(unit->HasOwnName(), 0);
  EXPECT_EQ(alliance->GetNameRef(), shown);
  EXPECT_TRUE(g_notifications.empty());
}

TEST_F(NotifyingWorld, AChangeReachesOnlyTheViewsThatSeeTheObject) {
  TestGameObj* unit = world_.NewTestObject(kObjUnit, 1);
  GameObj* alliance = unit->GetView(kAllianceView);
  GameObj* empire = unit->GetView(kEmpireView);
  g_notifications.clear();

  unit->SetDamaged(1, kCtx);
  EXPECT_EQ(alliance->GetDamaged(), 1);
  EXPECT_EQ(empire->GetDamaged(), 0);
  EXPECT_EQ(CodesFrom(kAllianceView), std::vector<int32_t>{0x106});
  EXPECT_TRUE(CodesFrom(kEmpireView).empty());

  g_notifications.clear();
  // The post depends on a change of value, so setting the same value twice does not notify twice.
  unit->SetDamaged(1, kCtx);  // unchanged: no step, no post
  EXPECT_TRUE(g_notifications.empty());

  NotifyContext quiet;
  // Silences the posts for side 1 without stopping the change itself: the Alliance view still
  // becomes Completed.
  quiet.notifySide1 = 0;
  unit->SetCompleted(1, quiet);
  EXPECT_EQ(alliance->GetCompleted(), 1);
  EXPECT_TRUE(CodesFrom(kAllianceView).empty());

  // Once the Empire side sees the object, its frozen view takes everything in one pass.
  g_notifications.clear();
  // Unfreezing brings over what the view missed, including the Completed flag set under the quiet
  // context, and posts it for the Empire side with this call's context.
  unit->SetObservedByEmpire(1, kCtx);
  EXPECT_EQ(empire->GetVisibilityMode(), kVisibilityFollows);
  EXPECT_EQ(empire->GetDamaged(), 1);
  EXPECT_EQ(empire->GetCompleted(), 1);
  const std::vector<int32_t> codes = CodesFrom(kEmpireView);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 0x106), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 0x103), codes.end());
}

TEST_F(NotifyingWorld, DestroyingAnArrivingAutoscrappedObjectPostsThreeNotifications) {
  TestGameObj* place = world_.NewTestObject(kObjPlace, 1);
  place->SetCreated(1, kCtx);
  TestGameObj* unit = world_.NewPlacedTestObject(kObjUnit, place, 1);
  unit->SetEnrouteActive(1, kCtx);
  unit->SetHyperdriveActive(1, kCtx);
  unit->SetDestinationCount(2, kCtx);
  g_notifications.clear();
  unit->Destroy(kDestroyedAutoscrap, kCtx);
  // The range keeps other codes posted by Destroy out of the comparison, which checks the order as
  // well as the codes.
  EXPECT_EQ(CodesFrom(kAllianceView, 0x302, 0x306), (std::vector<int32_t>{0x302, 0x303, 0x304}));
  EXPECT_TRUE(CodesFrom(kEmpireView).empty());
  // Destroying a unit under way also ends its travel.
  EXPECT_EQ(unit->GetEnrouteActive(), 0);
}

}  // namespace
}  // namespace qor
