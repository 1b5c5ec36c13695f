// The saved object tree: its byte form, the round trip of a world's three trees, the checksum, and
// the failures of a load (unknown codes, failed children, bounds), which never leave the registry
// filing freed copies.
#include "core/objects/object_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/game_root.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "support/test_game_obj.h"
#include "support/test_object_classes.h"

namespace qor {
namespace {

using test::FieldTestObj;
using test::TestGameObj;

constexpr uint64_t kWriterLimit = 1 << 24;

std::vector<uint8_t> WordsObjectTree(std::initializer_list<uint32_t> words) {
  io::MemoryWriter writer(kWriterLimit);
  for (uint32_t word : words) WriteInt32(writer, static_cast<int32_t>(word));
  return writer.TakeBytes();
}

void CollectTree(const GameObj* object, std::set<const GameObj*>* out) {
  out->insert(object);
  if (const GameObjChildSet* children = object->GetChildSet()) {
    for (const auto& item : children->GetItems()) CollectTree(item.second.get(), out);
  }
}

// Every copy the registry files is an object of the given trees and points back at its entry.
// Pointers are compared before anything is dereferenced, so a freed copy is caught by the test itself.
void ExpectRegistryFilesOnlyLiveCopies(std::initializer_list<const GameObj*> roots) {
  std::set<const GameObj*> live;
  for (const GameObj* root : roots) CollectTree(root, &live);
  ASSERT_NE(CurrentObjectRegistry(), nullptr);
  for (const auto& [key, entry] : CurrentObjectRegistry()->GetEntries()) {
    for (int32_t view = 0; view < ObjectEntry::kCopyCount; ++view) {
      const GameObj* copy = entry->GetCopy(view);
      if (copy == nullptr) continue;
      ASSERT_TRUE(live.count(copy) != 0) << std::hex << key.Value() << " view " << view;
      EXPECT_EQ(copy->GetEntry(), entry);
    }
  }
}

// Codes of the plain and the field test classes (no class of the game uses them); the roots are the
// game's own GameRoot.
constexpr uint32_t kTreeHolder = test::kTestHolderCode;
constexpr uint32_t kTreeUnit = test::kTestUnitCode;
constexpr uint32_t kTreeFieldPlace = test::kFieldTestCodes[0];
constexpr uint32_t kTreeFieldUnit = test::kFieldTestCodes[1];
constexpr uint32_t kTreeFieldHolder = test::kFieldTestCodes[2];

// A copy of a side view of the code's registered class: views carry no data record, so they can be
// built and written by hand.
std::unique_ptr<GameObj> NewView(uint32_t type_code, int32_t id, int32_t view = kAllianceView) {
  std::unique_ptr<GameObj> object = CreateGameObj(static_cast<int32_t>(type_code));
  EXPECT_NE(object, nullptr) << type_code;
  if (object == nullptr) object = std::make_unique<TestGameObj>(type_code);
  object->SetId(id);
  object->SetViewIndex(view);
  return object;
}

std::unique_ptr<FieldTestObj> NewFieldView(uint32_t type_code, int32_t id, int32_t field) {
  auto object = std::make_unique<FieldTestObj>(type_code);
  object->SetId(id);
  object->SetViewIndex(kAllianceView);
  object->SetField(field);
  return object;
}

template <class T>
T* Adopt(GameObj* parent, std::unique_ptr<T> child) {
  T* raw = child.get();
  EXPECT_EQ(parent->AttachChild(raw, nullptr), 1);
  child.release();
  return raw;
}

// A child tree written by hand: the head, then each child in the order given (duplicates allowed),
// without children of its own.
void WriteListHead(io::ostream& out, uint32_t count) {
  WriteInt32(out, 1);
  WriteInt32(out, 1);
  WriteCount(out, count);
  if (count != 0) WritePositionMarker(out);
}

void WriteEntry(io::ostream& out, const GameObj& child) {
  WriteInt32(out, static_cast<int32_t>(child.GetTypeCode()));
  EXPECT_EQ(child.Write(out), 1);
  WriteInt32(out, 0);
}

void WriteChildList(io::ostream& out, const std::vector<const GameObj*>& children) {
  WriteListHead(out, static_cast<uint32_t>(children.size()));
  for (const GameObj* child : children) WriteEntry(out, *child);
}

// A chain of `levels` fleets, each the only child of the one before.
std::vector<uint8_t> ChainBytes(int32_t levels) {
  io::MemoryWriter writer(kWriterLimit);
  for (int32_t level = 0; level < levels; ++level) {
    WriteListHead(writer, 1);
    WriteInt32(writer, static_cast<int32_t>(kTreeHolder));
    NewView(kTreeHolder, 2000 + level)->Write(writer);
  }
  WriteInt32(writer, 0);
  return writer.TakeBytes();
}

int32_t Depth(const GameObj* object) {
  int32_t deepest = 0;
  for (const GameObj* child = object->FirstChild(); child != nullptr;
       child = child->NextSiblingInRange(TypeCodeRange{0, 0x100})) {
    deepest = std::max(deepest, 1 + Depth(child));
  }
  return deepest;
}

class ObjectTreeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::RegisterTestObjectFactories(); }
  void SetUp() override { CreateObjectRegistry(); }
  void TearDown() override { DestroyObjectRegistry(); }

  // Reads the bytes as the child tree of `root`; reports whether the stream's fail bit came up.
  int32_t Read(GameObj* root, std::span<const uint8_t> bytes, bool* failed = nullptr, bool* at_end = nullptr) {
    io::MemoryReader reader(bytes);
    const int32_t result = ReadTree(root, reader);
    if (failed != nullptr) *failed = reader.Stream().fail() != 0;
    if (at_end != nullptr) *at_end = reader.AtEnd() != 0;
    return result;
  }

  std::vector<uint8_t> Write(const GameObj& root) {
    io::MemoryWriter writer(kWriterLimit);
    EXPECT_EQ(WriteTree(root, writer), 1);
    return writer.TakeBytes();
  }
};

TEST_F(ObjectTreeTest, AnObjectWithoutAChildSetWritesOnlyTheFlag) {
  auto root = NewView(type_code::kGameRoot, 4);
  EXPECT_EQ(Write(*root), WordsObjectTree({0}));

  auto loaded = NewView(type_code::kGameRoot, 4);
  bool at_end = false;
  EXPECT_EQ(Read(loaded.get(), WordsObjectTree({0}), nullptr, &at_end), 1);
  EXPECT_TRUE(at_end);
  EXPECT_EQ(loaded->GetChildSet(), nullptr);
}

TEST_F(ObjectTreeTest, AnEmptyChildSetWritesFlagVersionAndCountWithoutAMarker) {
  auto root = NewView(type_code::kGameRoot, 4);
  GameObj* child = Adopt(root.get(), NewView(kTreeHolder, 1300));
  ASSERT_EQ(child->Detach(), 1);
  std::unique_ptr<GameObj> owned(child);  // detached children are not deleted by their old parent
  ASSERT_NE(root->GetChildSet(), nullptr);
  EXPECT_EQ(Write(*root), WordsObjectTree({1, 1, 0}));

  root->GetChildSet()->SetVersion(7);
  EXPECT_EQ(Write(*root), WordsObjectTree({1, 7, 0}));

  auto loaded = NewView(type_code::kGameRoot, 4);
  bool at_end = false;
  EXPECT_EQ(Read(loaded.get(), WordsObjectTree({1, 7, 0}), nullptr, &at_end), 1);
  EXPECT_TRUE(at_end);
  ASSERT_NE(loaded->GetChildSet(), nullptr);
  EXPECT_TRUE(loaded->GetChildSet()->Empty());
  EXPECT_EQ(loaded->GetChildSet()->GetVersion(), 7);
}

TEST_F(ObjectTreeTest, ChildrenStoredOutOfKeyOrderAreFiledUnderTheirOwnKeys) {
  auto late_system = NewFieldView(kTreeFieldPlace, 200, 5);
  auto fleet = NewView(kTreeHolder, 1300);
  auto early_system = NewFieldView(kTreeFieldPlace, 150, 7);
  io::MemoryWriter writer(kWriterLimit);
  WriteChildList(writer, {late_system.get(), fleet.get(), early_system.get()});

  auto root = NewView(type_code::kGameRoot, 4);
  ASSERT_EQ(Read(root.get(), writer.GetBytes()), 1);
  std::vector<uint32_t> keys;
  for (const auto& item : root->GetChildSet()->GetItems()) {
    keys.push_back(item.first.Value());
    EXPECT_EQ(FindObjectCopy(item.first, kAllianceView), item.second.get());
    EXPECT_EQ(item.second->GetParent(), root.get());
  }
  EXPECT_EQ(keys, (std::vector<uint32_t>{0xB2000514, 0xB4000096, 0xB40000C8}));
  auto* system = dynamic_cast<FieldTestObj*>(FindObjectCopy(ObjectKey(0xB4000096), kAllianceView));
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetField(), 7);
}

// Builds a world with objects of several classes in all three trees and saves the trees.
struct SavedWorld {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  ObjectKey system, fleet, ship, squad, parked;
};

FieldTestObj* NewFieldObject(uint32_t type_code, GameObj* parent, int32_t field) {
  const NotifyContext ctx;
  auto object = std::make_unique<FieldTestObj>(type_code);
  object->SetIsPlace(type_code == kTreeFieldPlace);
  const int32_t initialized = object->Initialize(3, ctx);
  if (object->GetParent() == nullptr || initialized == 0) return nullptr;
  FieldTestObj* placed = object.release();  // the SideRoot's child set owns it now
  placed->SetField(field);
  placed->SetParent(parent, ctx);
  placed->SetCreated(1, ctx);
  placed->SetCompleted(1, ctx);
  return placed;
}

SavedWorld SaveWorld() {
  SavedWorld saved;
  test::TestWorld world;
  const NotifyContext ctx;
  FieldTestObj* system = NewFieldObject(kTreeFieldPlace, world.GameRoot(), 11);
  EXPECT_NE(system, nullptr);
  if (system == nullptr) return saved;
  // Objects of the plain test codes stand in for the world's fleet, ship and headquarters.
  GameObj* fleet = world.NewPlacedObject(test::kTestHolderCode, system, 1);
  GameObj* ship = fleet != nullptr ? world.NewPlacedObject(test::kTestUnitCode, fleet, 1) : nullptr;
  FieldTestObj* squad = ship != nullptr ? NewFieldObject(kTreeFieldUnit, ship, 3) : nullptr;
  EXPECT_NE(NewFieldObject(kTreeFieldHolder, system, 0), nullptr);
  GameObj* hq = world.NewPlacedObject(test::kTestPlaceCode, system, 2);
  GameObj* parked = world.NewObject(test::kTestHolderCode, 2);
  EXPECT_TRUE(fleet != nullptr && ship != nullptr && squad != nullptr && hq != nullptr && parked != nullptr);
  if (fleet == nullptr || squad == nullptr || parked == nullptr) return saved;
  fleet->SetName("Red Wing", ctx);
  saved.system = system->GetKey();
  saved.fleet = fleet->GetKey();
  saved.ship = ship->GetKey();
  saved.squad = squad->GetKey();
  saved.parked = parked->GetKey();

  io::MemoryWriter writer(kWriterLimit);
  Crc32 crc;
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    EXPECT_EQ(WriteTree(*world.GameRoot(view), writer), 1);
    EXPECT_EQ(AddTreeToCrc(*world.GameRoot(view), crc), 1);
  }
  saved.bytes = writer.TakeBytes();
  saved.crc = crc.Value();
  return saved;
}

std::unique_ptr<GameObj> NewGameRoot(int32_t view) {
  return NewView(type_code::kGameRoot, GameRoot::kInstance, view);
}

TEST_F(ObjectTreeTest, AWorldsThreeTreesLoadAndSaveAndChecksumToTheSameBytes) {
  const SavedWorld saved = SaveWorld();
  ASSERT_FALSE(saved.bytes.empty());

  CreateObjectRegistry();
  std::unique_ptr<GameObj> roots[3];
  io::MemoryReader reader(saved.bytes);
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    roots[view] = NewGameRoot(view);
    ASSERT_EQ(ReadTree(roots[view].get(), reader), 1) << view;
  }
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(ValidateObjectRegistry(), 1);
  ExpectRegistryFilesOnlyLiveCopies({roots[0].get(), roots[1].get(), roots[2].get()});

  io::MemoryWriter writer(kWriterLimit);
  Crc32 crc;
  for (const auto& root : roots) {
    ASSERT_EQ(WriteTree(*root, writer), 1);
    AddTreeToCrc(*root, crc);
  }
  EXPECT_EQ(std::vector<uint8_t>(writer.GetBytes().begin(), writer.GetBytes().end()), saved.bytes);
  EXPECT_EQ(crc.Value(), saved.crc);

  // The masters hang where they were placed; the views the sides never saw stay parked.
  auto* system = dynamic_cast<FieldTestObj*>(FindObject(saved.system));
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetField(), 11);
  EXPECT_EQ(system->GetParent(), roots[kMasterView].get());
  ASSERT_NE(FindObject(saved.squad), nullptr);
  EXPECT_EQ(FindObject(saved.squad)->GetParent(), FindObject(saved.ship));
  EXPECT_EQ(FindObject(saved.fleet)->GetNameRef(), "Red Wing");
  EXPECT_TRUE(FindObject(saved.parked)->GetParent()->IsSideRoot());
  EXPECT_TRUE(FindObjectCopy(saved.squad, kEmpireView)->GetParent()->IsSideRoot());
  EXPECT_NE(FindObject(saved.squad)->GetData(), nullptr);
  EXPECT_EQ(FindObjectCopy(saved.squad, kAllianceView)->GetData(), nullptr);
}

TEST_F(ObjectTreeTest, EveryTruncationFailsAndLeavesOnlyLiveCopiesFiled) {
  const SavedWorld saved = SaveWorld();
  ASSERT_FALSE(saved.bytes.empty());
  // The master tree alone: it holds every class and the data records.
  CreateObjectRegistry();
  auto whole = NewGameRoot(kMasterView);
  io::MemoryReader whole_reader(saved.bytes);
  ASSERT_EQ(ReadTree(whole.get(), whole_reader), 1);
  const std::vector<uint8_t> master = Write(*whole);
  whole.reset();

  for (size_t size = 0; size < master.size(); ++size) {
    CreateObjectRegistry();
    auto root = NewGameRoot(kMasterView);
    bool failed = false;
    EXPECT_EQ(Read(root.get(), std::span<const uint8_t>(master.data(), size), &failed), 0) << size;
    EXPECT_TRUE(failed) << size;
    ExpectRegistryFilesOnlyLiveCopies({root.get()});
  }
}

TEST_F(ObjectTreeTest, TheChecksumFeedsTheCountAfterTheChildren) {
  auto root = NewView(type_code::kGameRoot, 4);
  FieldTestObj* system = Adopt(root.get(), NewFieldView(kTreeFieldPlace, 150, 7));
  GameObj* fleet = Adopt(system, NewView(kTreeHolder, 1300));
  GameObj* ship = Adopt(root.get(), NewView(kTreeUnit, 1290));
  root->GetChildSet()->SetVersion(3);

  Crc32 expected;
  expected.AddUInt32(3);
  expected.AddUInt32(kTreeUnit);
  ship->AddToCrc(expected);
  expected.AddUInt32(kTreeFieldPlace);
  system->AddToCrc(expected);
  expected.AddUInt32(1);  // the system's set: version, its one child, count
  expected.AddUInt32(kTreeHolder);
  fleet->AddToCrc(expected);
  expected.AddUInt32(1);
  expected.AddUInt32(2);

  Crc32 crc;
  EXPECT_EQ(AddTreeToCrc(*root, crc), 1);
  EXPECT_EQ(crc.Value(), expected.Value());

  Crc32 untouched;
  EXPECT_EQ(AddTreeToCrc(*ship, untouched), 1);
  EXPECT_EQ(untouched.Value(), Crc32().Value());
}

TEST_F(ObjectTreeTest, AnUnknownTypeCodeSetsTheFailBit) {
  for (uint32_t code : {0x40u, 0x91u, 0xFFFFFFFFu}) {
    CreateObjectRegistry();
    auto fleet = NewView(kTreeHolder, 1300);
    io::MemoryWriter writer(kWriterLimit);
    WriteListHead(writer, 2);
    WriteEntry(writer, *fleet);
    WriteInt32(writer, static_cast<int32_t>(code));
    fleet->Write(writer);  // a body the reader never reaches
    WriteInt32(writer, 0);

    auto root = NewView(type_code::kGameRoot, 4);
    bool failed = false;
    EXPECT_EQ(Read(root.get(), writer.GetBytes(), &failed), 0) << code;
    EXPECT_TRUE(failed);
    ASSERT_EQ(root->GetChildSet()->Size(), 1u);
    EXPECT_NE(FindObjectCopy(fleet->GetKey(), kAllianceView), nullptr);
    ExpectRegistryFilesOnlyLiveCopies({root.get()});
  }
}

// The saved form of a FieldTestObj master written word by word (a master built in a test has no data
// record to write): the GameObj part with a zero data record, then the field.
void WriteFieldMaster(io::ostream& out, uint32_t type_code, int32_t id, int32_t field) {
  WriteInt32(out, static_cast<int32_t>(type_code));
  for (uint32_t word : {static_cast<uint32_t>(id), 0x800000C1u, 0u, 0u, 0u, 2u, 2u, 0u, 0u, 0u, 0u,  // GameObj
                        0u, 0u, 2u, 0u, 0u,                                                       // data record
                        static_cast<uint32_t>(field), 0u}) {                                      // field, no tree
    WriteInt32(out, static_cast<int32_t>(word));
  }
}

// A child that was read (filing itself in the registry) but fails, or is refused by its parent, is
// deleted; nothing filed may point at it afterwards.
TEST_F(ObjectTreeTest, AFailedChildIsUnfiledBeforeItIsDeleted) {
  struct Case {
    const char* name;
    void (*write_bad)(io::ostream&);
    ObjectKey key;
    int32_t view;
  };
  const Case cases[] = {
      {"Read fails after filing a view",
       [](io::ostream& out) { WriteEntry(out, *NewFieldView(kTreeFieldPlace, 150, -1)); }, ObjectKey(0xB4000096),
       kAllianceView},
      {"Read fails after filing a master", [](io::ostream& out) { WriteFieldMaster(out, kTreeFieldUnit, 1400, -1); },
       ObjectKey(0xB5000578), kMasterView},
      {"a master under a view", [](io::ostream& out) { WriteFieldMaster(out, kTreeFieldUnit, 1400, 0); },
       ObjectKey(0xB5000578), kMasterView},
      {"another view's copy", [](io::ostream& out) { WriteEntry(out, *NewView(kTreeUnit, 1290, kEmpireView)); },
       ObjectKey(0xB000050A), kEmpireView},
      {"a GameRoot child", [](io::ostream& out) { WriteEntry(out, *NewView(type_code::kGameRoot, 9)); },
       ObjectKey(0xF1000009), kAllianceView},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreateObjectRegistry();
    auto good = NewView(kTreeHolder, 1300);
    io::MemoryWriter writer(kWriterLimit);
    WriteListHead(writer, 2);
    WriteEntry(writer, *good);
    c.write_bad(writer);

    auto root = NewView(type_code::kGameRoot, 4);
    bool failed = false;
    EXPECT_EQ(Read(root.get(), writer.GetBytes(), &failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(FindObjectCopy(c.key, c.view), nullptr);
    ASSERT_EQ(root->GetChildSet()->Size(), 1u);
    EXPECT_EQ(FindObjectCopy(good->GetKey(), kAllianceView), root->FirstChild());
    ExpectRegistryFilesOnlyLiveCopies({root.get()});
  }
}

TEST_F(ObjectTreeTest, ASiblingWithTheSameKeyIsDeletedAndTheFirstStaysFiled) {
  auto first = NewFieldView(kTreeFieldPlace, 150, 1);
  auto second = NewFieldView(kTreeFieldPlace, 150, 2);
  io::MemoryWriter writer(kWriterLimit);
  WriteChildList(writer, {first.get(), second.get()});

  auto root = NewView(type_code::kGameRoot, 4);
  bool failed = false;
  EXPECT_EQ(Read(root.get(), writer.GetBytes(), &failed), 0);
  EXPECT_TRUE(failed);
  auto* filed = dynamic_cast<FieldTestObj*>(FindObjectCopy(ObjectKey(0xB4000096), kAllianceView));
  ASSERT_NE(filed, nullptr);
  EXPECT_EQ(filed, root->FirstChild());
  EXPECT_EQ(filed->GetField(), 1);
  ExpectRegistryFilesOnlyLiveCopies({root.get()});
}

TEST_F(ObjectTreeTest, ReadingReplacesChildrenTheObjectAlreadyHad) {
  auto root = NewView(type_code::kGameRoot, 4);
  GameObj* old_child = Adopt(root.get(), NewView(kTreeHolder, 1300));
  GameObj* old_grandchild = Adopt(old_child, NewView(kTreeUnit, 1301));
  ASSERT_EQ(RegisterObject(old_child), 1);
  ASSERT_EQ(RegisterObject(old_grandchild), 1);

  auto system = NewFieldView(kTreeFieldPlace, 150, 4);
  io::MemoryWriter writer(kWriterLimit);
  WriteChildList(writer, {system.get()});
  ASSERT_EQ(Read(root.get(), writer.GetBytes()), 1);
  EXPECT_EQ(FindObjectCopy(ObjectKey(0xB2000514), kAllianceView), nullptr);
  EXPECT_EQ(FindObjectCopy(ObjectKey(0xB0000515), kAllianceView), nullptr);
  ASSERT_EQ(root->GetChildSet()->Size(), 1u);
  EXPECT_EQ(root->FirstChild()->GetKey(), ObjectKey(0xB4000096));
  ExpectRegistryFilesOnlyLiveCopies({root.get()});
}

TEST_F(ObjectTreeTest, LoadingStopsPastTheDepthBound) {
  auto root = NewView(type_code::kGameRoot, 4);
  ASSERT_EQ(Read(root.get(), ChainBytes(kMaxTreeDepth)), 1);
  EXPECT_EQ(Depth(root.get()), kMaxTreeDepth);

  CreateObjectRegistry();
  auto deep = NewView(type_code::kGameRoot, 4);
  bool failed = false;
  EXPECT_EQ(Read(deep.get(), ChainBytes(kMaxTreeDepth + 1), &failed), 0);
  EXPECT_TRUE(failed);
  EXPECT_EQ(Depth(deep.get()), kMaxTreeDepth);
  ExpectRegistryFilesOnlyLiveCopies({deep.get()});
}

TEST_F(ObjectTreeTest, WritingRefusesATreeTheReaderWouldRefuse) {
  auto root = NewView(type_code::kGameRoot, 4);
  GameObj* tip = root.get();
  for (int32_t level = 0; level < kMaxTreeDepth; ++level) tip = Adopt(tip, NewView(kTreeHolder, 2000 + level));
  EXPECT_EQ(Write(*root), ChainBytes(kMaxTreeDepth));

  // An empty set below the deepest object holds no object too deep; one child does.
  GameObj* extra = Adopt(tip, NewView(kTreeUnit, 1290));
  io::MemoryWriter writer(kWriterLimit);
  EXPECT_EQ(WriteTree(*root, writer), 0);
  EXPECT_NE(writer.Stream().fail(), 0);
  ASSERT_EQ(extra->Detach(), 1);
  delete extra;
  io::MemoryWriter again(kWriterLimit);
  EXPECT_EQ(WriteTree(*root, again), 1);
}

TEST_F(ObjectTreeTest, AChildCountPastTheBoundFailsAtOnce) {
  // A valid list of one fleet whose count is then raised past the bound: the fleet that follows is not read.
  auto fleet = NewView(kTreeHolder, 1300);
  io::MemoryWriter writer(kWriterLimit);
  WriteChildList(writer, {fleet.get()});
  const std::vector<uint8_t> one_child = writer.TakeBytes();
  for (uint32_t count : {kMaxTreeChildren + 1, 0x80000000u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> bytes = one_child;
    for (int b = 0; b < 4; ++b) bytes[8 + b] = static_cast<uint8_t>(count >> (8 * b));  // after flag and version
    auto root = NewView(type_code::kGameRoot, 4);
    bool failed = false;
    EXPECT_EQ(Read(root.get(), bytes, &failed), 0) << count;
    EXPECT_TRUE(failed);
    EXPECT_TRUE(root->GetChildSet()->Empty()) << count;
    EXPECT_TRUE(CurrentObjectRegistry()->GetEntries().empty()) << count;
  }
}

TEST_F(ObjectTreeTest, AWrongPositionMarkerFailsTheRead) {
  auto fleet = NewView(kTreeHolder, 1300);
  io::MemoryWriter writer(kWriterLimit);
  WriteChildList(writer, {fleet.get()});
  std::vector<uint8_t> bytes = writer.TakeBytes();
  bytes[12] ^= 1;  // the marker follows flag, version and count

  auto root = NewView(type_code::kGameRoot, 4);
  bool failed = false;
  EXPECT_EQ(Read(root.get(), bytes, &failed), 0);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(root->GetChildSet()->Empty());
  EXPECT_TRUE(CurrentObjectRegistry()->GetEntries().empty());
}

// The kept runs: what a copy adds to the checksum is summed once and appended again until a write marks it.
uint32_t KeptSum(const GameObj& root) {
  Crc32 crc;
  EXPECT_EQ(AddTreeToCrc(root, crc), 1);
  return crc.Value();
}

uint32_t WholeSum(const GameObj& root) {
  Crc32 crc;
  EXPECT_EQ(AddWholeTreeToCrc(root, crc), 1);
  return crc.Value();
}

TEST_F(ObjectTreeTest, KeptRunsSumAsTheWholeTreeAndAWriteThatMarksNothingShowsAsAStaleRun) {
  auto root = NewView(type_code::kGameRoot, 4);
  FieldTestObj* system = Adopt(root.get(), NewFieldView(kTreeFieldPlace, 150, 7));
  FieldTestObj* fleet = Adopt(system, NewFieldView(kTreeFieldHolder, 1300, 2));
  GameObj* ship = Adopt(root.get(), NewView(kTreeUnit, 1290));
  const uint32_t first = KeptSum(*root);
  EXPECT_EQ(first, WholeSum(*root));
  for (const GameObj* copy : std::initializer_list<const GameObj*>{system, fleet, ship}) {
    EXPECT_TRUE(copy->HasKeptRun());
  }
  EXPECT_EQ(FindStaleRun(*root), nullptr);

  // Past the marking the kept run stands for the old value, and the check names the copy.
  fleet->StoreFieldUnmarked(3);
  EXPECT_EQ(KeptSum(*root), first);
  EXPECT_NE(WholeSum(*root), first);
  EXPECT_EQ(FindStaleRun(*root), fleet);

  // Marked, it is summed again: the same bytes as the whole tree.
  fleet->MarkChanged();
  EXPECT_FALSE(fleet->HasKeptRun());
  EXPECT_FALSE(system->HasKeptRun());
  EXPECT_TRUE(ship->HasKeptRun());
  EXPECT_EQ(KeptSum(*root), WholeSum(*root));
  EXPECT_EQ(FindStaleRun(*root), nullptr);
  fleet->SetField(2);
  EXPECT_EQ(KeptSum(*root), first);
}

TEST_F(ObjectTreeTest, EveryChangeOfTheTreeMarksTheSetsItTouches) {
  auto root = NewView(type_code::kGameRoot, 4);
  FieldTestObj* system = Adopt(root.get(), NewFieldView(kTreeFieldPlace, 150, 7));
  FieldTestObj* other = Adopt(root.get(), NewFieldView(kTreeFieldPlace, 151, 8));
  GameObj* fleet = Adopt(system, NewView(kTreeHolder, 1300));
  std::unique_ptr<GameObj> detached;
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a move to another parent", [&] { EXPECT_EQ(other->AttachChild(fleet, nullptr), 1); }},
      {"a move back", [&] { EXPECT_EQ(system->AttachChild(fleet, nullptr), 1); }},
      {"a detach", [&] {
         EXPECT_EQ(fleet->Detach(), 1);
         detached.reset(fleet);
       }},
      {"a new child numbered on insertion", [&] { Adopt(other, NewView(kTreeUnit, 0)); }},
      {"the emptied set dropped", [&] { system->DropChildSet(); }},
      {"an empty set made again", [&] { EXPECT_EQ(system->AttachChild(nullptr, nullptr), 0); }},
      {"the visibility mode", [&] { other->SetVisibilityMode(kVisibilityFrozen); }},
      {"a field written by its setter", [&] { system->SetField(70); }},
  };
  for (const auto& [what, change] : changes) {
    const uint32_t before = KeptSum(*root);
    change();
    EXPECT_EQ(KeptSum(*root), WholeSum(*root)) << what;
    EXPECT_NE(WholeSum(*root), before) << what;
    EXPECT_EQ(FindStaleRun(*root), nullptr) << what;
  }
}

// A set of many children (a side root's parked copies) keeps the runs of blocks of them as well: every
// change inside a block, below one of its children, or to the set's membership sums that block again.
TEST_F(ObjectTreeTest, ALargeSetSumsAsTheWholeTreeAfterEveryChangeToABlockOfIt) {
  auto root = NewView(type_code::kGameRoot, 4);
  FieldTestObj* holder = Adopt(root.get(), NewFieldView(kTreeFieldPlace, 150, 7));
  std::vector<FieldTestObj*> children;
  for (int32_t id = 1; id <= 200; ++id) children.push_back(Adopt(holder, NewFieldView(kTreeFieldHolder, 2 * id, id)));
  FieldTestObj* grandchild = Adopt(children[90], NewFieldView(kTreeFieldUnit, 5, 1));
  FieldTestObj* other = Adopt(root.get(), NewFieldView(kTreeFieldPlace, 151, 8));
  FieldTestObj* side = nullptr;
  std::vector<std::unique_ptr<GameObj>> detached;
  const auto take = [&](FieldTestObj* child) {
    EXPECT_EQ(child->Detach(), 1);
    detached.emplace_back(child);
  };
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"a child's field in the middle", [&] { children[100]->SetField(1000); }},
      {"the first child's field", [&] { children[0]->SetField(1001); }},
      {"the last child's field", [&] { children[199]->SetField(1002); }},
      {"a grandchild's field", [&] { grandchild->SetField(2); }},
      {"a new child between two", [&] { Adopt(holder, NewFieldView(kTreeFieldHolder, 101, 3)); }},
      {"a new child below the first", [&] { Adopt(holder, NewFieldView(kTreeFieldHolder, 1, 4)); }},
      {"a new child past the last", [&] { Adopt(holder, NewFieldView(kTreeFieldHolder, 999, 5)); }},
      {"forty new children in one block", [&] {
         for (int32_t i = 0; i < 40; ++i) Adopt(holder, NewFieldView(kTreeFieldHolder, 201 + 2 * i, i));
       }},
      {"a block's children all detached", [&] {
         for (int32_t i = 20; i < 40; ++i) take(children[i]);
       }},
      {"a child moved to another parent", [&] { EXPECT_EQ(other->AttachChild(children[150], nullptr), 1); }},
      {"a child summed every time", [&] { side = Adopt(holder, NewFieldView(type_code::kSide, 15, 1)); }},
      {"that child written unmarked", [&] { side->StoreFieldUnmarked(2); }},
      {"the set shrunk past the blocks' end", [&] {
         for (int32_t i = 40; i < 200; ++i) {
           if (i != 90 && i != 150) take(children[i]);
         }
       }},
      {"a field of the small set", [&] { children[90]->SetField(8); }},
  };
  for (const auto& [what, change] : changes) {
    const uint32_t before = KeptSum(*root);
    EXPECT_EQ(before, WholeSum(*root)) << what;
    change();
    EXPECT_EQ(KeptSum(*root), WholeSum(*root)) << what;
    EXPECT_NE(WholeSum(*root), before) << what;
    EXPECT_EQ(KeptSum(*root), WholeSum(*root)) << what;
  }
  // A write past the marking stays unseen in a kept block, as in a kept run.
  KeptSum(*root);
  const uint32_t kept = KeptSum(*root);
  children[5]->StoreFieldUnmarked(77);
  EXPECT_EQ(KeptSum(*root), kept);
  EXPECT_NE(WholeSum(*root), kept);
}

// A block that grew past its size is split without touching the others' kept runs, and a set that has
// shrunk to under half the size that makes blocks gives them up.
TEST_F(ObjectTreeTest, ALargeSetKeepsTheBlocksAChangeDidNotTouchAndGivesThemUpWhenItShrinks) {
  auto root = NewView(type_code::kGameRoot, 4);
  FieldTestObj* holder = Adopt(root.get(), NewFieldView(kTreeFieldPlace, 150, 7));
  std::vector<FieldTestObj*> children;
  for (int32_t id = 1; id <= 200; ++id) children.push_back(Adopt(holder, NewFieldView(kTreeFieldHolder, 10 * id, id)));
  KeptSum(*root);
  const std::size_t blocks = holder->GetChildSet()->RunBlocks().size();
  ASSERT_GT(blocks, 8u);
  // Forty between the children of one block (the seventh, from 970 on), which then holds too many.
  for (int32_t i = 0; i < 40; ++i) Adopt(holder, NewFieldView(kTreeFieldHolder, 971 + (i / 9) * 10 + i % 9, i));
  const uint32_t split = KeptSum(*root);
  EXPECT_EQ(split, WholeSum(*root));
  EXPECT_GT(holder->GetChildSet()->RunBlocks().size(), blocks);
  // Far from the split block, the first block's run was kept through the split.
  EXPECT_TRUE(holder->GetChildSet()->RunBlocks().front().kept);
  children[5]->StoreFieldUnmarked(77);
  EXPECT_EQ(KeptSum(*root), split);
  children[5]->MarkChanged();
  EXPECT_EQ(KeptSum(*root), WholeSum(*root));

  std::vector<std::unique_ptr<GameObj>> detached;
  while (holder->GetChildSet()->Size() > 25) {
    GameObj* last = holder->GetChildSet()->GetItems().back().second.get();
    ASSERT_EQ(last->Detach(), 1);
    detached.emplace_back(last);
  }
  EXPECT_EQ(KeptSum(*root), WholeSum(*root));
  EXPECT_TRUE(holder->GetChildSet()->RunBlocks().empty());
}

TEST_F(ObjectTreeTest, SidesAndManagersAreSummedEveryTimeAndKeepNoRun) {
  auto root = NewView(type_code::kGameRoot, 4);
  FieldTestObj* side = Adopt(root.get(), NewFieldView(type_code::kSide, 15, 1));
  FieldTestObj* manager = Adopt(root.get(), NewFieldView(type_code::kCharacterMgr, 8, 1));
  GameObj* ship = Adopt(root.get(), NewView(kTreeUnit, 1290));
  const uint32_t first = KeptSum(*root);
  EXPECT_FALSE(side->HasKeptRun());
  EXPECT_FALSE(manager->HasKeptRun());
  EXPECT_TRUE(ship->HasKeptRun());
  // Their writes show without any marking.
  side->StoreFieldUnmarked(2);
  EXPECT_EQ(KeptSum(*root), WholeSum(*root));
  EXPECT_NE(KeptSum(*root), first);
  manager->StoreFieldUnmarked(2);
  EXPECT_EQ(KeptSum(*root), WholeSum(*root));

  // A parent of one keeps no run either: its run would hold theirs.
  FieldTestObj* place = Adopt(root.get(), NewFieldView(kTreeFieldPlace, 150, 7));
  FieldTestObj* below = Adopt(place, NewFieldView(type_code::kSide, 16, 1));
  KeptSum(*root);
  EXPECT_FALSE(place->HasKeptRun());
  below->StoreFieldUnmarked(5);
  EXPECT_EQ(KeptSum(*root), WholeSum(*root));
}

}  // namespace
}  // namespace qor
