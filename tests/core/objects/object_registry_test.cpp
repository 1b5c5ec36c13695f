// Tests of the object registry: filing the three copies, type-range walks, default placement,
// key expansion and the deleted-key set.
#include "core/objects/object_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/host_hooks.h"
#include "core/objects/master_walk.h"
#include "core/objects/object_factory.h"
#include "core/base/object_key_set.h"
#include "core/objects/object_type_db.h"
#include "core/base/save_stream.h"
#include "core/base/strstream.h"
#include "core/base/text_ref.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "support/factory_table_scope.h"
#include "support/test_host.h"

namespace qor {
namespace {

// The least game object: a type code, and optionally a fixed answer of CollectKeys.
class RegistryTestObj : public GameObj {
 public:
  RegistryTestObj(uint32_t type, int32_t id, int32_t view_index) : type_(type) {
    SetId(id);
    SetViewIndex(view_index);
  }

  uint32_t GetTypeCode() const override { return type_; }
  int32_t Read(io::istream&) override { return 1; }
  int32_t Write(io::ostream&) const override { return 1; }
  int32_t AddToCrc(Crc32&) const override { return 1; }
  int32_t Validate() const override { return 1; }
  int32_t SyncView(const NotifyContext&) override { return 1; }
  int32_t Initialize(int32_t, const NotifyContext&) override { return 1; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<RegistryTestObj>(type_, 1, 0); }

  int32_t CollectKeys(const OrderOrigin* origin, int32_t value, ObjectKeySet* out) override {
    last_value_ = value;
    if (!expands_) return GameObj::CollectKeys(origin, value, out);
    out->Clear();
    for (ObjectKey key : expansion_) out->InsertKey(key);
    return expand_answer_;
  }
  void ExpandTo(std::vector<ObjectKey> keys, int32_t answer) {
    expands_ = true;
    expansion_ = std::move(keys);
    expand_answer_ = answer;
  }
  int32_t LastValue() const { return last_value_; }

 private:
  uint32_t type_;
  bool expands_ = false;
  std::vector<ObjectKey> expansion_;
  int32_t expand_answer_ = 1;
  int32_t last_value_ = -1;
};

struct Copies {
  RegistryTestObj* at[3] = {nullptr, nullptr, nullptr};
  RegistryTestObj* master() const { return at[0]; }
  ObjectKey key() const { return at[0]->GetKey(); }
};

// Three trees as a running game has them: a GameRoot copy per view with its SideRoot copy
// under it. Objects are either placed under the GameRoot or parked under the SideRoot.
class ObjectRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateObjectRegistry();
    for (int32_t v = 0; v < 3; ++v) {
      roots_[v] = std::make_unique<RegistryTestObj>(type_code::kGameRoot, 4, v);
      EXPECT_EQ(RegisterObject(roots_[v].get()), 1);
    }
    side_roots_ = Add(type_code::kSideRoot, 3, Place::kUnderGameRoot);
  }
  void TearDown() override {
    DestroyObjectRegistry();
    DestroyDeletedObjectKeys();
  }

  enum class Place { kUnderGameRoot, kUnderSideRoot, kNowhere };

  // Makes, attaches and registers the three copies; `registered` views beyond it stay unfiled.
  Copies Add(uint32_t type, int32_t id, Place place, int registered = 3) {
    Copies copies;
    for (int32_t v = 0; v < 3; ++v) {
      auto object = std::make_unique<RegistryTestObj>(type, id, v);
      copies.at[v] = object.get();
      GameObj* parent = place == Place::kUnderGameRoot   ? roots_[v].get()
                        : place == Place::kUnderSideRoot ? side_roots_.at[v]
                                                         : nullptr;
      if (parent != nullptr && parent->AttachChild(object.get(), nullptr) == 1) {
        object.release();
      } else {
        loose_.push_back(std::move(object));
      }
      if (v < registered) {
        EXPECT_EQ(RegisterObject(copies.at[v]), 1);
      }
    }
    return copies;
  }

  // The keys a walk meets, from FirstInTypeRange on.
  static std::vector<uint32_t> Walk(TypeCodeRange range, int32_t view_index, int32_t skip) {
    std::vector<uint32_t> keys;
    for (GameObj* o = FirstInTypeRange(range, view_index, skip); o != nullptr; o = NextInTypeRange(o, range, skip)) {
      EXPECT_EQ(o->GetViewIndex(), view_index);
      keys.push_back(o->GetKey().Value());
    }
    return keys;
  }

  std::unique_ptr<RegistryTestObj> roots_[3];
  Copies side_roots_;
  std::vector<std::unique_ptr<RegistryTestObj>> loose_;

  test::TestHost host_;
};

TEST_F(ObjectRegistryTest, MasterAndViewsAreFoundByKeyAndView) {
  const Copies fleet = Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  const ObjectKey key = ObjectKey::Make(0x08, 1280);

  EXPECT_EQ(FindObject(key), fleet.master());
  for (int32_t v = 0; v < 3; ++v) {
    EXPECT_EQ(FindObjectCopy(key, v), fleet.at[v]) << v;
    EXPECT_EQ(fleet.at[v]->GetEntry(), fleet.master()->GetEntry()) << v;
  }
  EXPECT_EQ(FindObjectCopy(key, 3), nullptr);
  EXPECT_EQ(FindObjectCopy(key, -1), nullptr);
  EXPECT_EQ(FindObjectView(key, 1), fleet.at[1]);
  EXPECT_EQ(FindObjectView(key, 2), fleet.at[2]);
  EXPECT_EQ(FindObjectView(key, 0), nullptr);
  EXPECT_EQ(FindObjectView(key, 3), nullptr);

  EXPECT_EQ(FindObject(ObjectKey::Make(0x08, 1281)), nullptr);
  EXPECT_EQ(FindObject(ObjectKey::Null()), nullptr);

  const ObjectEntry* entry = fleet.master()->GetEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetKey(), key);
  EXPECT_EQ(entry->GetTypeCode(), 0x08);
  EXPECT_EQ(entry->GetCopy(3), nullptr);
  EXPECT_EQ(entry->IsComplete(), 1);
  EXPECT_EQ(fleet.master()->IsFullyRegistered(), 1);
  EXPECT_EQ(ValidateObjectRegistry(), 1);
}

TEST_F(ObjectRegistryTest, EveryOperationAnswersNothingWithoutARegistry) {
  const Copies fleet = Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  DestroyObjectRegistry();
  EXPECT_EQ(CurrentObjectRegistry(), nullptr);
  EXPECT_EQ(ValidateObjectRegistry(), 0);
  EXPECT_EQ(FindObject(fleet.key()), nullptr);
  EXPECT_EQ(FindObjectView(fleet.key(), 1), nullptr);
  EXPECT_EQ(FirstMasterInTypeRange(type_range::kFleets), nullptr);
  EXPECT_EQ(NextInTypeRange(fleet.master(), type_range::kFleets, 0), nullptr);
  RegistryTestObj other(type_code::kFleet, 1300, 0);
  EXPECT_EQ(RegisterObject(&other), 0);
  EXPECT_EQ(UnregisterObject(&other), 0);
}

TEST_F(ObjectRegistryTest, SecondCopyAtAFilledSlotIsRefused) {
  const Copies fleet = Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  RegistryTestObj intruder(type_code::kFleet, 1280, 0);
  EXPECT_EQ(RegisterObject(&intruder), 0);
  EXPECT_EQ(intruder.GetEntry(), nullptr);
  EXPECT_EQ(FindObject(fleet.key()), fleet.master());
  EXPECT_EQ(RegisterObject(fleet.master()), 0);  // the same copy twice
}

TEST_F(ObjectRegistryTest, ViewIndexThreeIsRefusedWithoutFilingAnEntry) {
  const Copies system = Add(0x90, 100, Place::kUnderGameRoot);
  const size_t entries = CurrentObjectRegistry()->GetEntries().size();
  RegistryTestObj bad(0x90, 99, 3);
  EXPECT_EQ(RegisterObject(&bad), 0);
  EXPECT_EQ(CurrentObjectRegistry()->GetEntries().size(), entries);
  // An empty entry at 0x90/99 would have ended the walk at once.
  EXPECT_EQ(FirstMasterInTypeRange(type_range::kSystems), system.master());
}

TEST_F(ObjectRegistryTest, RegistrationThatCannotFileItsEntryIsRefused) {
  ObjectRegistry& registry = *CurrentObjectRegistry();
  // The highest instance number leaves no next free number to give.
  RegistryTestObj highest(type_code::kFleet, -1, 0);
  ASSERT_EQ(RegisterObject(&highest), 1);
  EXPECT_EQ(registry.GetNextFreeInstance(), 0u);

  const size_t entries = registry.GetEntries().size();
  RegistryTestObj unnumbered(type_code::kFleet, 0, 0);
  EXPECT_EQ(RegisterObject(&unnumbered), 0);
  EXPECT_EQ(unnumbered.GetEntry(), nullptr);
  EXPECT_EQ(unnumbered.GetId(), 0);
  EXPECT_EQ(registry.GetEntries().size(), entries);
  EXPECT_EQ(UnregisterObject(&highest), 1);
}

TEST_F(ObjectRegistryTest, UnnumberedCopyTakesTheRegistrysNumber) {
  ObjectRegistry& registry = *CurrentObjectRegistry();
  EXPECT_EQ(registry.GetNextFreeInstance(), 5u);  // after the roots' 3 and 4
  RegistryTestObj fleet(type_code::kFleet, 0, 0);
  ASSERT_EQ(RegisterObject(&fleet), 1);
  EXPECT_EQ(fleet.GetId(), 5);
  EXPECT_EQ(FindObject(ObjectKey::Make(0x08, 5)), &fleet);
  EXPECT_EQ(registry.GetNextFreeInstance(), 6u);
  EXPECT_EQ(UnregisterObject(&fleet), 1);
  EXPECT_EQ(FindObject(ObjectKey::Make(0x08, 5)), nullptr);
}

TEST_F(ObjectRegistryTest, InsertEntryNumbersAndRefusesDuplicates) {
  ObjectRegistry registry;
  EXPECT_EQ(registry.InsertEntry(nullptr), 0u);
  auto numbered = std::make_unique<ObjectEntry>(0, 0x14);
  EXPECT_EQ(registry.InsertEntry(numbered.get()), 1u);
  numbered.release();
  auto high = std::make_unique<ObjectEntry>(40, 0x14);
  EXPECT_EQ(registry.InsertEntry(high.get()), 40u);
  high.release();
  EXPECT_EQ(registry.GetNextFreeInstance(), 41u);
  auto low = std::make_unique<ObjectEntry>(7, 0x14);
  EXPECT_EQ(registry.InsertEntry(low.get()), 7u);
  low.release();
  EXPECT_EQ(registry.GetNextFreeInstance(), 41u);  // a lower number never lowers it
  ObjectEntry duplicate(40, 0x14);
  EXPECT_EQ(registry.InsertEntry(&duplicate), 0u);
  EXPECT_EQ(registry.GetEntries().size(), 3u);
  EXPECT_EQ(registry.GetStatus(), 1);
}

TEST_F(ObjectRegistryTest, UnregisteringTheLastCopyRemovesTheEntry) {
  const Copies fleet = Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  ObjectRegistry& registry = *CurrentObjectRegistry();
  const size_t entries = registry.GetEntries().size();

  RegistryTestObj stranger(type_code::kFleet, 1280, 1);  // same key, not the filed copy
  EXPECT_EQ(UnregisterObject(&stranger), 0);

  EXPECT_EQ(UnregisterObject(fleet.at[0]), 1);
  EXPECT_EQ(fleet.at[0]->GetEntry(), nullptr);
  EXPECT_EQ(FindObject(fleet.key()), nullptr);
  EXPECT_EQ(FindObjectView(fleet.key(), 1), fleet.at[1]);
  EXPECT_EQ(UnregisterObject(fleet.at[0]), 0);  // its slot is already empty
  EXPECT_EQ(UnregisterObject(fleet.at[1]), 1);
  EXPECT_EQ(registry.GetEntries().size(), entries);
  EXPECT_EQ(UnregisterObject(fleet.at[2]), 1);
  EXPECT_EQ(registry.GetEntries().size(), entries - 1);
  for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(FindObjectCopy(fleet.key(), v), nullptr) << v;
  EXPECT_EQ(UnregisterObject(fleet.at[2]), 0);
}

// The registry uses an unfiled entry again: the next one filed starts with no copies but its own.
TEST_F(ObjectRegistryTest, AnEntryUsedAgainHoldsNothingOfTheOneBefore) {
  const Copies fleet = Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  for (int32_t v = 0; v < 3; ++v) ASSERT_EQ(UnregisterObject(fleet.at[v]), 1) << v;
  const Copies next = Add(type_code::kFleet, 1281, Place::kUnderGameRoot, 1);
  EXPECT_EQ(FindObject(next.key()), next.at[0]);
  EXPECT_EQ(FindObjectView(next.key(), 1), nullptr);
  EXPECT_EQ(FindObjectView(next.key(), 2), nullptr);
  EXPECT_EQ(FindObject(fleet.key()), nullptr);
  EXPECT_EQ(ValidateObjectRegistry(), 0);  // the new entry lacks its views
  EXPECT_EQ(RegisterObject(next.at[1]), 1);
  EXPECT_EQ(RegisterObject(next.at[2]), 1);
  EXPECT_EQ(ValidateObjectRegistry(), 1);
}

// Every entry listed once in key order, whatever order they were filed and unfiled in and however many type
// codes lie empty between them.
TEST_F(ObjectRegistryTest, TheEntriesAreListedInKeyOrder) {
  Add(0x92, 150, Place::kUnderGameRoot);
  const Copies gone = Add(0x90, 120, Place::kUnderGameRoot);
  Add(0x90, 101, Place::kUnderGameRoot);
  Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  Add(0x90, 130, Place::kUnderGameRoot);
  Add(0x90, 100, Place::kUnderGameRoot);
  for (int32_t v = 0; v < 3; ++v) ASSERT_EQ(UnregisterObject(gone.at[v]), 1);
  std::vector<uint32_t> keys;
  for (const auto& [key, entry] : CurrentObjectRegistry()->GetEntries()) {
    EXPECT_EQ(entry->GetKey(), key);
    keys.push_back(key.Value());
  }
  // The fleet, the systems, then the fixture's roots.
  const std::vector<uint32_t> want = {0x08000500, 0x90000064, 0x90000065, 0x90000082,
                                      0x92000096, 0xF1000004, 0xF2000003};
  EXPECT_EQ(keys, want);
  EXPECT_EQ(CurrentObjectRegistry()->GetEntries().size(), want.size());
}

TEST_F(ObjectRegistryTest, RemoveCopyKeepsTheEntryFiled) {
  const Copies fleet = Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  ObjectEntry* entry = fleet.master()->GetEntry();
  RegistryTestObj stranger(type_code::kFleet, 1280, 0);
  RegistryTestObj other_type(type_code::kTroopReg, 1280, 0);
  EXPECT_EQ(entry->RemoveCopy(nullptr), 0);
  EXPECT_EQ(entry->RemoveCopy(&stranger), 0);
  EXPECT_EQ(entry->RemoveCopy(&other_type), 0);
  for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(entry->RemoveCopy(fleet.at[v]), 1) << v;
  EXPECT_EQ(fleet.at[1]->GetEntry(), nullptr);
  EXPECT_EQ(CurrentObjectRegistry()->FindEntry(fleet.key()), entry);
  EXPECT_EQ(entry->IsComplete(), 0);
  EXPECT_EQ(ValidateObjectRegistry(), 0);
}

TEST_F(ObjectRegistryTest, ValidateWantsEveryEntryComplete) {
  Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  EXPECT_EQ(ValidateObjectRegistry(), 1);
  CreateObjectRegistry();
  EXPECT_EQ(ValidateObjectRegistry(), 1);  // empty
  EXPECT_EQ(FindObject(ObjectKey::Make(0x08, 1280)), nullptr);

  CreateObjectRegistry();
  Copies missing_view = Add(type_code::kFleet, 1300, Place::kUnderGameRoot, 2);
  EXPECT_EQ(ValidateObjectRegistry(), 0);
  ASSERT_EQ(RegisterObject(missing_view.at[2]), 1);
  EXPECT_EQ(ValidateObjectRegistry(), 1);

  Add(type_code::kFleet, 1301, Place::kNowhere);  // copies without a parent
  EXPECT_EQ(ValidateObjectRegistry(), 0);
}

TEST_F(ObjectRegistryTest, WalksFollowKeyOrderWithinTheRange) {
  // Filed out of key order on purpose.
  Add(0x92, 150, Place::kUnderGameRoot);
  Add(0x90, 101, Place::kUnderGameRoot);
  Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  Add(0x90, 100, Place::kUnderGameRoot);
  Add(type_code::kRoleContainer, 1088, Place::kUnderGameRoot);

  const std::vector<uint32_t> systems = {0x90000064, 0x90000065, 0x92000096};
  for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(Walk(type_range::kSystems, v, 1), systems) << v;
  EXPECT_EQ(Walk({0x91, 0x93}, 0, 1), std::vector<uint32_t>{0x92000096});
  EXPECT_EQ(Walk({0x08, 0x09}, 0, 1), std::vector<uint32_t>{0x08000500});
  EXPECT_EQ(Walk({0x10, 0x90}, 0, 1), std::vector<uint32_t>{});  // the first entry past 0x10 is a system
  EXPECT_EQ(Walk({0xFB, 0xFF}, 0, 1), std::vector<uint32_t>{});   // nothing filed past the range start

  EXPECT_EQ(FirstMasterInTypeRange(type_range::kSystems)->GetKey().Value(), 0x90000064u);
  EXPECT_EQ(FirstViewInTypeRange(type_range::kSystems, 2, 1), FindObjectView(ObjectKey(0x90000064), 2));
  EXPECT_EQ(FirstViewInTypeRange(type_range::kSystems, 0, 1), nullptr);
  EXPECT_EQ(FirstViewInTypeRange(type_range::kSystems, 3, 1), nullptr);
  EXPECT_EQ(FirstInTypeRange(type_range::kSystems, 3, 1), nullptr);
  EXPECT_EQ(NextInTypeRange(nullptr, type_range::kSystems, 1), nullptr);
}

TEST_F(ObjectRegistryTest, IncompleteEntriesEndFirstAndAreSkippedByNext) {
  Add(0x90, 100, Place::kUnderGameRoot, 2);  // no Empire view
  const Copies complete = Add(0x90, 101, Place::kUnderGameRoot);
  Add(0x90, 102, Place::kNowhere);  // copies without parents
  Add(0x90, 103, Place::kUnderGameRoot);

  EXPECT_EQ(FirstMasterInTypeRange(type_range::kSystems), nullptr);
  EXPECT_EQ(FirstViewInTypeRange(type_range::kSystems, 1, 0), nullptr);
  GameObj* next = NextInTypeRange(complete.master(), type_range::kSystems, 1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetKey().Value(), 0x90000067u);
  // An object whose own entry is incomplete has no successor.
  EXPECT_EQ(NextInTypeRange(FindObject(ObjectKey(0x90000064)), type_range::kSystems, 1), nullptr);
}

// The one-pass visit meets what the stepwise walk meets, in its order, for every view and range: an
// incomplete first entry ends both, a later incomplete entry is passed over by both.
TEST_F(ObjectRegistryTest, TheOnePassVisitMeetsWhatTheStepwiseWalkMeets) {
  Add(0x90, 100, Place::kUnderGameRoot, 2);  // incomplete: no Empire view
  Add(0x90, 101, Place::kUnderGameRoot);
  Add(0x90, 102, Place::kNowhere);  // incomplete: copies without parents
  Add(0x90, 103, Place::kUnderGameRoot);
  Add(0x92, 150, Place::kUnderGameRoot);
  Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  Add(type_code::kFleet, 1281, Place::kUnderGameRoot);
  const ObjectRegistry& registry = *CurrentObjectRegistry();
  const TypeCodeRange ranges[] = {type_range::kSystems, {0x91, 0x93}, type_range::kFleets, {0x08, 0x93}, {0xFB, 0xFF}};
  for (const TypeCodeRange range : ranges) {
    for (int32_t v = 0; v < 3; ++v) {
      std::vector<uint32_t> visited;
      registry.VisitTypeRange(range, v, [&](GameObj& copy) {
        EXPECT_EQ(copy.GetViewIndex(), v);
        visited.push_back(copy.GetKey().Value());
      });
      EXPECT_EQ(visited, Walk(range, v, 0)) << std::hex << range.lo << " view " << v;
      // A filter only takes away what it turns down, and asked first it still leaves the first
      // entry's completeness to end the walk.
      std::vector<uint32_t> kept;
      registry.VisitTypeRange(
          range, v, [](const GameObj& copy) { return copy.GetId() % 2 == 1; },
          [&](GameObj& copy) { kept.push_back(copy.GetKey().Value()); });
      std::vector<uint32_t> odd;
      for (const uint32_t key : Walk(range, v, 0)) {
        if (key % 2 == 1) odd.push_back(key);
      }
      EXPECT_EQ(kept, odd) << std::hex << range.lo << " view " << v;
    }
  }
  std::vector<uint32_t> fleets;
  registry.VisitTypeRange(type_range::kFleets, 0, [&](GameObj& copy) { fleets.push_back(copy.GetKey().Value()); });
  EXPECT_EQ(fleets, (std::vector<uint32_t>{0x08000500, 0x08000501}));
  int32_t visits = 0;
  registry.VisitTypeRange(type_range::kFleets, 3, [&](GameObj&) { ++visits; });
  EXPECT_EQ(visits, 0);
}

// The masters' one-pass walk meets the masters the stepwise walk meets, parked ones passed over at the
// start and later, and an incomplete first entry still ends it.
TEST_F(ObjectRegistryTest, TheMastersOnePassWalkMeetsWhatTheStepwiseWalkMeetsParkedCopiesPassedOver) {
  auto masters = [](TypeCodeRange range) {
    std::vector<uint32_t> keys;
    ForEachMasterInTypeRange(range, [&](GameObj& master) {
      EXPECT_EQ(master.GetViewIndex(), kMasterView);
      keys.push_back(master.GetKey().Value());
    });
    return keys;
  };
  Add(0x90, 100, Place::kUnderSideRoot);
  Add(0x90, 101, Place::kUnderGameRoot);
  Add(0x90, 102, Place::kUnderSideRoot);
  Add(0x90, 103, Place::kUnderGameRoot, 2);  // incomplete: no Empire view
  Add(0x90, 104, Place::kUnderGameRoot);
  Add(0x92, 150, Place::kUnderGameRoot);
  Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  const TypeCodeRange ranges[] = {type_range::kSystems, {0x91, 0x93}, type_range::kFleets, {0x08, 0x93}, {0xFB, 0xFF}};
  for (const TypeCodeRange range : ranges) EXPECT_EQ(masters(range), Walk(range, kMasterView, 1)) << std::hex << range.lo;
  EXPECT_EQ(masters(type_range::kSystems), (std::vector<uint32_t>{0x90000065, 0x90000068, 0x92000096}));

  Add(0x70, 10, Place::kUnderGameRoot, 2);  // an incomplete first entry ends both walks
  Add(0x70, 11, Place::kUnderGameRoot);
  EXPECT_EQ(masters({0x70, 0x71}), std::vector<uint32_t>{});
  EXPECT_EQ(Walk({0x70, 0x71}, kMasterView, 1), std::vector<uint32_t>{});
}

// The quick look sees every filed copy of its view in the range, incomplete entries too, and none outside.
TEST_F(ObjectRegistryTest, TheQuickLookFindsAnyFiledCopyOfTheRangeCompleteOrNot) {
  Add(0x90, 100, Place::kUnderGameRoot, 2);  // incomplete: no Empire view
  Add(0x92, 150, Place::kNowhere);           // incomplete: copies without parents
  Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  const ObjectRegistry& registry = *CurrentObjectRegistry();
  auto id_is = [](int32_t id) { return [id](const GameObj& copy) { return copy.GetId() == id; }; };
  struct Case {
    TypeCodeRange range;
    int32_t view;
    int32_t id;
    bool found;
  };
  const Case cases[] = {
      {type_range::kSystems, 0, 100, true}, {type_range::kSystems, 1, 100, true},
      {type_range::kSystems, 2, 100, false}, {type_range::kSystems, 2, 150, true},
      {{0x91, 0x93}, 0, 100, false},         {{0x91, 0x93}, 0, 150, true},
      {type_range::kSystems, 0, 1280, false}, {type_range::kFleets, 0, 1280, true},
      {type_range::kSystems, 3, 100, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registry.AnyInTypeRange(c.range, c.view, id_is(c.id)), c.found)
        << std::hex << c.range.lo << " view " << c.view << " id " << std::dec << c.id;
  }
}

TEST_F(ObjectRegistryTest, SkipFlagPassesOverCopiesParkedUnderTheSideRoot) {
  Add(0x90, 100, Place::kUnderSideRoot);
  Add(0x90, 101, Place::kUnderGameRoot);
  Add(0x90, 102, Place::kUnderSideRoot);
  Add(0x90, 103, Place::kUnderGameRoot);

  const std::vector<uint32_t> placed = {0x90000065, 0x90000067};
  const std::vector<uint32_t> all = {0x90000064, 0x90000065, 0x90000066, 0x90000067};
  for (int32_t v = 0; v < 3; ++v) {
    EXPECT_EQ(Walk(type_range::kSystems, v, 1), placed) << v;
    EXPECT_EQ(Walk(type_range::kSystems, v, 0), all) << v;
  }
  // The roots themselves are not under the SideRoot.
  EXPECT_EQ(FirstMasterInTypeRange({0xF2, 0xF3}), side_roots_.master());
}

TEST_F(ObjectRegistryTest, LongWalksVisitEveryEntryOnce) {
  std::vector<uint32_t> expected;
  for (int32_t i = 2999; i >= 0; --i) Add(0x90 + (i % 2) * 2, 1000 + i, Place::kUnderGameRoot);
  for (int32_t i = 0; i < 3000; i += 2) expected.push_back(ObjectKey::Make(0x90, 1000 + i).Value());
  for (int32_t i = 1; i < 3000; i += 2) expected.push_back(ObjectKey::Make(0x92, 1000 + i).Value());
  EXPECT_EQ(Walk(type_range::kSystems, 1, 1), expected);
}

// Type codes may share an instance number, and numbers run up to 24 bits: every key finds its own copies,
// before and after one of its neighbours goes, and a number no type files finds nothing.
TEST_F(ObjectRegistryTest, KeysThatShareAnInstanceNumberOrCarryAHighOneAreEachFound) {
  const Copies first = Add(0x90, 100, Place::kUnderGameRoot);
  const Copies second = Add(0x92, 100, Place::kUnderGameRoot);
  const Copies high = Add(0x90, 0xFFFFF0, Place::kUnderGameRoot);
  for (const Copies* copies : {&first, &second, &high}) {
    for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(FindObjectCopy(copies->key(), v), copies->at[v]) << v;
  }
  EXPECT_EQ(FindObject(ObjectKey::Make(0x91, 100)), nullptr);
  EXPECT_EQ(FindObject(ObjectKey::Make(0x90, 101)), nullptr);
  EXPECT_EQ(FindObject(ObjectKey::Make(0x90, 0xFFFFF1)), nullptr);

  for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(UnregisterObject(first.at[v]), 1) << v;
  EXPECT_EQ(FindObject(first.key()), nullptr);
  EXPECT_EQ(FindObject(second.key()), second.master());
  EXPECT_EQ(FindObject(high.key()), high.master());
  // A third type takes the number the first one let go of, beside the second.
  const Copies third = Add(0x91, 100, Place::kUnderGameRoot);
  EXPECT_EQ(FindObject(third.key()), third.master());
  EXPECT_EQ(FindObject(second.key()), second.master());
  for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(UnregisterObject(second.at[v]), 1) << v;
  EXPECT_EQ(FindObject(second.key()), nullptr);
  EXPECT_EQ(FindObject(third.key()), third.master());
}

// A load files its objects in tree order, not key order: between the filings every walk, lookup, refusal
// of a filed key and unfiling sees the entries as if each had been filed in its place, also where a shared
// instance number keeps an entry out of the instance index.
TEST_F(ObjectRegistryTest, EntriesFiledOutOfKeyOrderAreWalkedFoundAndRefusedInKeyOrder) {
  ObjectRegistry& registry = *CurrentObjectRegistry();
  std::vector<uint32_t> filed;
  std::vector<Copies> copies;
  auto sorted = [&filed] {
    std::vector<uint32_t> keys = filed;
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  auto visited = [&registry] {
    std::vector<uint32_t> keys;
    registry.VisitTypeRange(type_range::kSystems, 0, [&keys](GameObj& o) { keys.push_back(o.GetKey().Value()); });
    return keys;
  };
  for (int32_t i = 0; i < 64; ++i) {
    const int32_t instance = 100 + (i * 37) % 64;
    copies.push_back(Add(0x90, instance, Place::kUnderGameRoot));
    filed.push_back(ObjectKey::Make(0x90, instance).Value());
    if (i % 16 == 15) {
      EXPECT_EQ(Walk(type_range::kSystems, 0, 1), sorted()) << i;
      EXPECT_EQ(visited(), sorted()) << i;
    }
    ObjectEntry again(static_cast<uint32_t>(instance), 0x90);
    EXPECT_EQ(registry.InsertEntry(&again), 0u) << i;
  }
  for (const Copies& c : copies) {
    for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(FindObjectCopy(c.key(), v), c.at[v]);
  }
  // Unfiled from the middle, then more filed below the lowest key.
  for (int32_t v = 0; v < 3; ++v) ASSERT_EQ(UnregisterObject(copies[5].at[v]), 1);
  filed.erase(std::find(filed.begin(), filed.end(), copies[5].key().Value()));
  for (int32_t instance : {90, 70, 80}) {
    Add(0x90, instance, Place::kUnderGameRoot);
    filed.push_back(ObjectKey::Make(0x90, instance).Value());
  }
  EXPECT_EQ(Walk(type_range::kSystems, 0, 1), sorted());
  // A number the systems hold keeps a mine out of the index: later mines are searched for in their row.
  std::vector<uint32_t> mines;
  for (int32_t instance : {120, 400, 300, 350}) {
    Add(0x92, instance, Place::kUnderGameRoot);
    mines.push_back(ObjectKey::Make(0x92, instance).Value());
    ObjectEntry again(static_cast<uint32_t>(instance), 0x92);
    EXPECT_EQ(registry.InsertEntry(&again), 0u) << instance;
  }
  std::sort(mines.begin(), mines.end());
  EXPECT_EQ(Walk(TypeCodeRange{0x92, 0x93}, 2, 1), mines);
  std::vector<uint32_t> all = sorted();
  all.insert(all.end(), mines.begin(), mines.end());
  EXPECT_EQ(Walk(type_range::kSystems, 1, 1), all);
  EXPECT_EQ(ValidateObjectRegistry(), 1);
}

// A walk goes on from where its entry stands now, also after entries were filed and unfiled before it.
TEST_F(ObjectRegistryTest, AWalkGoesOnFromItsEntryAfterTheRowMovedUnderIt) {
  const Copies middle = Add(0x90, 200, Place::kUnderGameRoot);
  Add(0x90, 300, Place::kUnderGameRoot);
  EXPECT_EQ(NextInTypeRange(middle.master(), type_range::kSystems, 1)->GetKey().Value(), 0x9000012Cu);
  const Copies before = Add(0x90, 100, Place::kUnderGameRoot);
  Add(0x90, 150, Place::kUnderGameRoot);
  EXPECT_EQ(NextInTypeRange(middle.master(), type_range::kSystems, 1)->GetKey().Value(), 0x9000012Cu);
  for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(UnregisterObject(before.at[v]), 1) << v;
  EXPECT_EQ(NextInTypeRange(middle.master(), type_range::kSystems, 1)->GetKey().Value(), 0x9000012Cu);
  EXPECT_EQ(Walk(type_range::kSystems, 0, 1), (std::vector<uint32_t>{0x90000096, 0x900000C8, 0x9000012C}));
}

TEST_F(ObjectRegistryTest, NewCopiesArePlacedUnderTheirDefaultParent) {
  host_.next_game_root_serial = [](GameObj*) { return int32_t{1280}; };
  auto master = std::make_unique<RegistryTestObj>(type_code::kFleet, 1, 2);
  master->SetVisibilityMode(kVisibilityFrozen);
  ASSERT_EQ(PlaceNewMaster(master.get()), 1);
  RegistryTestObj* fleet = master.release();  // the SideRoot master owns it now
  EXPECT_EQ(fleet->GetId(), 1280);
  EXPECT_EQ(fleet->GetViewIndex(), 0);
  EXPECT_EQ(fleet->GetVisibilityMode(), kVisibilityFollows);
  EXPECT_EQ(fleet->GetParent(), side_roots_.master());

  for (int32_t v = 1; v < 3; ++v) {
    auto view = std::make_unique<RegistryTestObj>(type_code::kFleet, 1, 0);
    ASSERT_EQ(PlaceNewView(view.get(), fleet, v), 1);
    RegistryTestObj* placed = view.release();
    EXPECT_EQ(placed->GetId(), 1280);
    EXPECT_EQ(placed->GetViewIndex(), v);
    EXPECT_EQ(placed->GetVisibilityMode(), kVisibilityFrozen);
    EXPECT_EQ(placed->GetParent(), side_roots_.at[v]);
    EXPECT_EQ(RegisterObject(placed), 1);
  }
  EXPECT_EQ(RegisterObject(fleet), 1);
  EXPECT_EQ(ValidateObjectRegistry(), 1);
  EXPECT_EQ(fleet->IsUnderSideRoot(), 1);

  // An object that already has a number keeps it.
  auto numbered = std::make_unique<RegistryTestObj>(type_code::kFleet, 1400, 0);
  ASSERT_EQ(PlaceNewMaster(numbered.get()), 1);
  EXPECT_EQ(numbered->GetId(), 1400);
  numbered.release();

  EXPECT_EQ(PlaceNewMaster(nullptr), 0);
  EXPECT_EQ(PlaceNewView(nullptr, fleet, 1), 0);
}

TEST_F(ObjectRegistryTest, RootsArePlacedByTheirInstanceNumber) {
  // A fresh game: only the GameRoot copies are filed, so the SideRoot goes under them.
  CreateObjectRegistry();
  std::unique_ptr<RegistryTestObj> roots[3];
  for (int32_t v = 0; v < 3; ++v) roots[v] = std::make_unique<RegistryTestObj>(type_code::kGameRoot, 4, 0);
  ASSERT_EQ(PlaceNewMaster(roots[0].get()), 1);
  for (int32_t v = 1; v < 3; ++v) ASSERT_EQ(PlaceNewView(roots[v].get(), roots[0].get(), v), 1);
  for (int32_t v = 0; v < 3; ++v) {
    EXPECT_EQ(roots[v]->GetParent(), nullptr) << v;  // a GameRoot has no default parent
    ASSERT_EQ(RegisterObject(roots[v].get()), 1);
  }

  RegistryTestObj* side_root[3];
  auto master = std::make_unique<RegistryTestObj>(type_code::kSideRoot, 3, 0);
  ASSERT_EQ(PlaceNewMaster(master.get()), 1);
  side_root[0] = master.release();
  for (int32_t v = 1; v < 3; ++v) {
    auto view = std::make_unique<RegistryTestObj>(type_code::kSideRoot, 1, 0);
    ASSERT_EQ(PlaceNewView(view.get(), side_root[0], v), 1);
    side_root[v] = view.release();
  }
  for (int32_t v = 0; v < 3; ++v) {
    EXPECT_EQ(side_root[v]->GetParent(), roots[v].get()) << v;
    ASSERT_EQ(RegisterObject(side_root[v]), 1);
  }
  EXPECT_EQ(ValidateObjectRegistry(), 1);
  EXPECT_EQ(FirstMasterInTypeRange({0xF2, 0xF3}), side_root[0]);
  DestroyObjectRegistry();
}

TEST_F(ObjectRegistryTest, WithoutItsParentFiledANewCopyStaysUnattached) {
  CreateObjectRegistry();
  auto fleet = std::make_unique<RegistryTestObj>(type_code::kFleet, 1300, 0);
  EXPECT_EQ(PlaceNewMaster(fleet.get()), 1);
  EXPECT_EQ(fleet->GetParent(), nullptr);
  EXPECT_EQ(DetachForDeletion(fleet.get()), 1);
}

TEST_F(ObjectRegistryTest, DetachForDeletionLetsGoOfTheParent) {
  const Copies fleet = Add(type_code::kFleet, 1280, Place::kUnderSideRoot);
  const ObjectKey key = fleet.key();
  for (int32_t v = 0; v < 3; ++v) {
    ASSERT_EQ(UnregisterObject(fleet.at[v]), 1);
    ASSERT_EQ(DetachForDeletion(fleet.at[v]), 1);
    EXPECT_EQ(fleet.at[v]->GetParent(), nullptr) << v;
    EXPECT_EQ(side_roots_.at[v]->GetChildSet()->Find(key), nullptr) << v;
    delete fleet.at[v];
  }
  EXPECT_EQ(DetachForDeletion(nullptr), 0);

  // The GameRoot has no default parent: it is left as it is.
  EXPECT_EQ(DetachForDeletion(roots_[0].get()), 1);
}

class ExpandObjectKeysTest : public ObjectRegistryTest {};

TEST_F(ExpandObjectKeysTest, CollectsEachKeyOnceInKeyOrder) {
  const ObjectKey a = ObjectKey::Make(0x14, 7);
  const ObjectKey b = ObjectKey::Make(0x14, 8);
  const ObjectKey c = ObjectKey::Make(0x1C, 9);
  Copies fleet1 = Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  Copies fleet2 = Add(type_code::kFleet, 1281, Place::kUnderGameRoot);
  Copies system = Add(0x90, 100, Place::kUnderGameRoot);
  fleet1.master()->ExpandTo({b, a}, 1);
  fleet2.master()->ExpandTo({b, c}, 1);

  ObjectKeyValueSet in;
  in.InsertValue(fleet1.key(), 16);
  in.InsertValue(fleet2.key(), 4);
  in.InsertValue(system.key(), 0);
  ObjectKeySet out;
  out.InsertKey(ObjectKey::Make(0x08, 5000));  // emptied first
  CheckResult result;
  EXPECT_EQ(ExpandObjectKeys(nullptr, in, &out, &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(fleet1.master()->LastValue(), 16);
  EXPECT_EQ(fleet2.master()->LastValue(), 4);

  std::vector<uint32_t> keys;
  for (const auto& [key, node] : out.GetItems()) {
    keys.push_back(key.Value());
    const auto* valued = dynamic_cast<const ObjectKeyValueNode*>(node.get());
    ASSERT_NE(valued, nullptr);
    EXPECT_EQ(valued->GetValue(), 0);
  }
  // The system's base CollectKeys gives its own key.
  EXPECT_EQ(keys, (std::vector<uint32_t>{a.Value(), b.Value(), c.Value(), system.key().Value()}));
}

TEST_F(ExpandObjectKeysTest, MissingMastersAndFailedSteps) {
  Copies fleet = Add(type_code::kFleet, 1280, Place::kUnderGameRoot);
  Copies failing = Add(type_code::kFleet, 1290, Place::kUnderGameRoot);
  failing.master()->ExpandTo({ObjectKey::Make(0x14, 3)}, 0);
  ObjectKeySet out;
  CheckResult result;

  ObjectKeyValueSet empty;
  EXPECT_EQ(ExpandObjectKeys(nullptr, empty, &out, &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());

  ObjectKeyValueSet unknown;
  unknown.InsertValue(fleet.key(), 0);
  unknown.InsertValue(ObjectKey::Make(0x08, 1285), 0);
  EXPECT_EQ(ExpandObjectKeys(nullptr, unknown, &out, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x12));
  EXPECT_NE(out.Find(fleet.key()), nullptr);  // what came before the miss stays

  ObjectKeyValueSet with_failure;
  with_failure.InsertValue(failing.key(), 0);
  with_failure.InsertValue(ObjectKey::Make(0x08, 1299), 0);
  EXPECT_EQ(ExpandObjectKeys(nullptr, with_failure, &out, &result), 0);
  EXPECT_EQ(result, CheckResult::General(1));
  EXPECT_NE(out.Find(ObjectKey::Make(0x14, 3)), nullptr);

  DestroyObjectRegistry();
  EXPECT_EQ(ExpandObjectKeys(nullptr, unknown, &out, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x12));
}

// Four codes no class of the game uses (nor the other test classes), so no factory of the game's serves
// them and the refusals below are the ones each case names, whatever ran before.
constexpr uint32_t kListCode = 0xB8;       // the seed list's first code, the type of both its records
constexpr uint32_t kUnservedCode = 0xB9;   // in the list, without a factory
constexpr uint32_t kSiblingCode = 0xBA;    // in the list, with a factory, but no record of its own type
constexpr uint32_t kPastListCode = 0xBC;   // the first code past the list

std::unique_ptr<DatRecord> MakeTroopRecord() { return std::make_unique<TroopSD>(); }

// A type database holding one seed list for the codes 0xB8 to 0xBB with the records 0xB8/1 and 0xB8/2,
// and factories for the codes 0xB8 and 0xBA only: the object factory table is the case's own, and the
// record factories serve the list's family only while the case runs.
class CreateObjectFromKeyTest : public ::testing::Test {
 protected:
  static int EmptyName(TextRef, int size, char* buffer) {
    if (size > 0) buffer[0] = 0;
    return 1;
  }
  void SetUp() override {
    host_.load_text = &EmptyName;
    ASSERT_EQ(RegisterRecordFactory(kListCode, kPastListCode, &MakeTroopRecord), 1);
    RegisterGameObjFactory(kListCode, [] { return std::unique_ptr<GameObj>(new RegistryTestObj(kListCode, 1, 0)); });
    RegisterGameObjFactory(kSiblingCode, [] { return std::unique_ptr<GameObj>(new RegistryTestObj(kSiblingCode, 1, 0)); });
    const std::string text =
        "Troops,0xB8,0xBC\nFamily,0,0\nNames,1\n"
        "Label,Id,Type,Name,Side 1,Side 2,Cost,Upkeep,Level,Points,W26,W27,W28,W29,W30\n****\n"
        "First,1,0xB8,100,1,1,1,1,1,1,0,0,0,0,0\n"
        "Second,2,0xB8,200,1,1,1,1,1,1,0,0,0,0,0\n";
    auto file = std::make_unique<SeedListFile>();
    io::istrstream in(text.c_str());
    ASSERT_EQ(file->GetSeedList().ParseText(in), 1);
    auto* db = new ObjectTypeDb();
    InstallObjectTypeDb(db);
    ASSERT_EQ(db->AddSeedListFile(file.get()), 1);
    file.release();
    CreateObjectRegistry();
  }
  void TearDown() override {
    DestroyObjectRegistry();
    DestroyObjectTypeDb();
  }

  const test::FactoryTableScope<GameObjFactoryTable> objects_{GameObjFactories(), test::TableStart::kEmpty};
  const test::FactoryTableScope<RecordFactoryTable> records_{RecordFactories()};
  test::TestHost host_;
};

TEST_F(CreateObjectFromKeyTest, BuildsAnUnplacedObjectHoldingItsRecord) {
  std::unique_ptr<GameObj> object = CreateObjectFromKey(TypeKey::Make(kListCode, 2));
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetTypeCode(), kListCode);
  EXPECT_EQ(object->GetTypeRecord(), FindTypeRecord(TypeKey::Make(kListCode, 2)));
  EXPECT_EQ(object->GetTypeKey(), TypeKey::Make(kListCode, 2));
  EXPECT_EQ(object->GetId(), 1);  // numbered only when it is placed
  EXPECT_EQ(object->GetParent(), nullptr);
  EXPECT_EQ(object->GetEntry(), nullptr);
  EXPECT_EQ(CurrentObjectRegistry()->GetEntries().size(), 0u);
}

TEST_F(CreateObjectFromKeyTest, RefusesKeysItCannotServe) {
  struct Case {
    const char* what;
    uint32_t key;
  };
  const Case cases[] = {
      {"no type code", 0x00000005},
      {"empty key", 0},
      {"no such record", TypeKey::Make(kListCode, 3).Value()},
      {"no seed list for the code", TypeKey::Make(kPastListCode, 1).Value()},
      {"no factory for the code", TypeKey::Make(kUnservedCode, 1).Value()},
      {"record of another type code", TypeKey::Make(kSiblingCode, 1).Value()},
  };
  for (const Case& c : cases) EXPECT_EQ(CreateObjectFromKey(TypeKey(c.key)), nullptr) << c.what;
  // The last two fail past the record lookup: the list serves the codes 0xB8 to 0xBB.
  EXPECT_NE(FindTypeRecord(TypeKey::Make(kUnservedCode, 1)), nullptr);
  EXPECT_NE(FindTypeRecord(TypeKey::Make(kSiblingCode, 1)), nullptr);
  DestroyObjectTypeDb();
  EXPECT_EQ(CreateObjectFromKey(TypeKey::Make(kListCode, 1)), nullptr) << "no database";
}

std::vector<uint8_t> BytesOf(const io::MemoryWriter& writer) {
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

TEST_F(ObjectRegistryTest, DeletedKeysAreRememberedAndSaved) {
  io::MemoryWriter none(64);
  EXPECT_EQ(GetDeletedObjectKeys(), nullptr);
  EXPECT_EQ(WriteDeletedObjectKeys(none), 0);
  EXPECT_TRUE(none.GetBytes().empty());

  RegistryTestObj system(0x90, 1, 0);
  RegistryTestObj ship(0x14, 2, 0);
  EXPECT_EQ(system.RecordDeletedKey(), 0);  // no set yet

  CreateDeletedObjectKeys();
  ASSERT_NE(GetDeletedObjectKeys(), nullptr);
  EXPECT_EQ(system.RecordDeletedKey(), 1);
  EXPECT_EQ(ship.RecordDeletedKey(), 1);
  EXPECT_EQ(FindObject(ObjectKey(0x14000002)), nullptr);  // deleted keys are not looked up

  io::MemoryWriter out(64);
  EXPECT_EQ(WriteDeletedObjectKeys(out), 1);
  const std::vector<uint8_t> saved = BytesOf(out);
  EXPECT_EQ(saved, (std::vector<uint8_t>{2, 0, 0, 0, 0x02, 0, 0, 0x14, 0x01, 0, 0, 0x90}));

  CreateDeletedObjectKeys();
  EXPECT_TRUE(GetDeletedObjectKeys()->Empty());
  io::MemoryReader in(saved.data(), saved.size());
  EXPECT_EQ(ReadDeletedObjectKeys(in), 1);
  EXPECT_EQ(io::IsStreamGood(in), 1);
  EXPECT_EQ(GetDeletedObjectKeys()->Size(), 2u);
  EXPECT_NE(GetDeletedObjectKeys()->Find(ObjectKey(0x90000001)), nullptr);

  // A registry of a new game leaves the set alone; the set goes only with its own teardown.
  CreateObjectRegistry();
  EXPECT_EQ(GetDeletedObjectKeys()->Size(), 2u);
  DestroyDeletedObjectKeys();
  EXPECT_EQ(GetDeletedObjectKeys(), nullptr);
}

TEST_F(ObjectRegistryTest, BadDeletedKeyStreamsShowInTheFailBit) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t kept;
  };
  const Case cases[] = {
      {"truncated count", {1, 0}, 0},
      {"truncated key", {2, 0, 0, 0, 0x05, 0, 0, 0x14, 0x06, 0}, 1},
      {"null key", {2, 0, 0, 0, 0x05, 0, 0, 0x14, 0x02, 0, 0, 0}, 1},
      {"huge count", {0xFF, 0xFF, 0xFF, 0x7F}, 0},
  };
  for (const Case& c : cases) {
    CreateDeletedObjectKeys();
    GetDeletedObjectKeys()->InsertKey(ObjectKey(0x08000009));
    io::MemoryReader in(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(ReadDeletedObjectKeys(in), 1) << c.what;
    EXPECT_EQ(io::IsStreamGood(in), 0) << c.what;
    ASSERT_NE(GetDeletedObjectKeys(), nullptr) << c.what;
    EXPECT_EQ(GetDeletedObjectKeys()->Size(), c.kept) << c.what;
    EXPECT_EQ(GetDeletedObjectKeys()->Find(ObjectKey(0x08000009)), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace qor
