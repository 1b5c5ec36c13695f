// The object registry, its type-range walks, default placement and the deleted-key set.
#include "core/objects/object_registry.h"

#include <algorithm>
#include <atomic>
#include <type_traits>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_factory.h"
#include "core/base/object_key_set.h"
#include "core/objects/object_type_db.h"

namespace qor {
namespace {

// Files game objects by key, type code above instance number, in entries that hold one copy per
// view. Register makes an entry with its first copy and Unregister frees it with the last. Rows of
// slots, one row per type code, serve the type-range walks; an array by instance number answers
// lookups directly, and unindexed_ counts the entries it cannot hold. Insertion may leave a row
// out of order, so rows are sorted before they are searched. The free functions for lookup, walks
// and registration use the current campaign's registry and answer null or 0 without one.
constexpr int32_t kSideRootInstance = 3;
constexpr TypeCodeRange kGameRootRange{type_code::kGameRoot, type_code::kGameRoot + 1};
constexpr TypeCodeRange kSideRootRange{type_code::kSideRoot, type_code::kSideRoot + 1};

bool IsValidViewIndex(int32_t view_index) { return view_index >= 0 && view_index < ObjectEntry::kCopyCount; }

ObjectKey KeyOf(uint32_t type_code, uint32_t instance) { return ObjectKey::Make(type_code, instance); }

// The SideRoot sits under the GameRoot, every other object but the GameRoot under the SideRoot;
// the parent copy is looked up at the moment of placement and may not exist yet.
GameObj* FindDefaultParent(const GameObj* object, int32_t view_index) {
  // The SideRoot is recognised by the low 24 bits of its id, not by its type code, so the id must
  // be set before an object is placed; another object numbered 3 would go under the GameRoot as
  // well.
  if ((static_cast<uint32_t>(object->GetId()) & 0xFFFFFFu) == kSideRootInstance) {
    return FirstInTypeRange(kGameRootRange, view_index, 1);
  }
  if (object->IsGameRoot()) return nullptr;
  return FirstInTypeRange(kSideRootRange, view_index, 1);
}

void AttachUnderDefaultParent(GameObj* object, int32_t view_index) {
  GameObj* parent = FindDefaultParent(object, view_index);
  // No parent copy yet: the object stays unattached and the callers are not told.
  if (parent == nullptr) return;
  GameObj* old_parent = nullptr;
  parent->AttachChild(object, &old_parent);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// ObjectEntry

ObjectEntry::ObjectEntry(uint32_t instance, int32_t type_code)
    : id_(static_cast<int32_t>(instance)), type_code_(type_code) {}

GameObj* ObjectEntry::GetCopy(int32_t view_index) const {
  return IsValidViewIndex(view_index) ? copies_[view_index] : nullptr;
}

int32_t ObjectEntry::IsComplete() const {
  // Holds only once each view has its copy, each copy points back here and all but the GameRoot
  // have a parent. Until the last copy is registered and placed the entry is incomplete, and the
  // range walks do not return it.
  for (GameObj* copy : copies_) {
    if (copy == nullptr || copy->GetEntry() != this) return 0;
    if (copy->GetParent() == nullptr && !copy->IsGameRoot()) return 0;
  }
  return 1;
}

ObjectKey ObjectEntry::GetKey() const { return KeyOf(static_cast<uint32_t>(type_code_), GetInstance()); }

int32_t ObjectEntry::RemoveCopy(GameObj* object) {
  if (object == nullptr) return 0;
  const int32_t view_index = object->GetViewIndex();
  if (!IsValidViewIndex(view_index)) return 0;
  if (static_cast<int32_t>(object->GetTypeCode()) != type_code_) return 0;
  // Another object with the same key and view is refused, so a duplicate cannot unfile the
  // registered copy.
  if (copies_[view_index] != object) return 0;
  // Must come before the slot is cleared: the check reads the master copy, and once that is gone
  // its removal would go uncounted.
  TouchUnitRosterIfWalked(this);
  copies_[view_index] = nullptr;
  object->SetEntry(nullptr);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// The units' roster stamp

namespace {
// Relaxed: each campaign is changed and read on one thread at a time; another thread's moves need not be
// seen in order, only counted.
std::atomic<uint64_t> g_unit_roster_stamp{1};
}  // namespace

// Two equal readings mean no counted change in between. The counter is shared by all campaigns, so
// a change in one also moves it for the others.
uint64_t UnitRosterStamp() { return g_unit_roster_stamp.load(std::memory_order_relaxed); }
void TouchUnitRoster() { g_unit_roster_stamp.fetch_add(1, std::memory_order_relaxed); }

void TouchUnitRosterIfWalked(const ObjectEntry* entry) {
  if (entry == nullptr || !kRosterUnitCodes.Contains(static_cast<uint32_t>(entry->GetTypeCode()))) return;
  // The master decides even when a side's copy is being filed or removed; without an existing
  // master nothing is counted.
  const GameObj* master = entry->GetCopy(kMasterView);
  if (master != nullptr && master->GetExisting()) TouchUnitRoster();
}

// ---------------------------------------------------------------------------------------------------------
// ObjectRegistry

namespace {

static_assert(std::is_trivially_copyable_v<ObjectRegistry::Slot>);

// lower_bound passes the slot first and upper_bound the key first, hence the two comparisons.
bool SlotKeyBelow(const ObjectRegistry::Slot& slot, ObjectKey key) { return slot.first < key; }
bool KeyBelowSlot(ObjectKey key, const ObjectRegistry::Slot& slot) { return key < slot.first; }

}  // namespace

ObjectRegistry::~ObjectRegistry() {
  // Only entries are freed, and of these only the ones made outside pool_, which frees its own.
  // The game objects are not deleted here.
  for (const Row& slots : rows_) {
    for (const Slot& slot : slots) {
      if (!slot.second->pooled_) delete slot.second;
    }
  }
}

ObjectEntry* ObjectRegistry::MakeEntry(uint32_t instance, int32_t type_code) {
  ObjectEntry* entry = nullptr;
  if (!unused_.empty()) {
    // A reused entry may still carry its former number, type and copies, so all three are reset;
    // row_hint_ is set by InsertEntry.
    entry = unused_.back();
    unused_.pop_back();
    entry->SetId(static_cast<int32_t>(instance));
    entry->type_code_ = type_code;
    for (GameObj*& copy : entry->copies_) copy = nullptr;
  } else {
    entry = &pool_.emplace_back(instance, type_code);
    entry->pooled_ = true;
  }
  return entry;
}

void ObjectRegistry::FreeEntry(ObjectEntry* entry) {
  // A pooled entry is kept for MakeEntry to reuse and may soon stand for another object, so
  // pointers to it must be dropped once it is freed.
  if (entry->pooled_) {
    unused_.push_back(entry);
  } else {
    delete entry;
  }
}

void ObjectRegistry::SortUnsortedRows() const {
  // A row is counted once in unsorted_rows_ when it is marked, so the loop can stop as soon as the
  // count is 0.
  for (uint32_t row = 0; row < kRowCount && unsorted_rows_ != 0; ++row) {
    if (!row_unsorted_[row]) continue;
    Row& slots = rows_[row];
    // The keys are unique: the order is the same whatever the sort.
    std::sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.first < b.first; });
    row_unsorted_[row] = false;
    --unsorted_rows_;
  }
}

ObjectRegistry::Iterator ObjectRegistry::UpperBound(ObjectKey key) const {
  SortRows();
  const uint32_t row = key.GetTypeCode();
  const Row& slots = rows_[row];
  const auto at = std::upper_bound(slots.begin(), slots.end(), key, KeyBelowSlot);
  return Iterator(&rows_, row, static_cast<size_t>(at - slots.begin()));
}

ObjectRegistry::Iterator ObjectRegistry::Find(ObjectKey key) const {
  SortRows();
  const uint32_t row = key.GetTypeCode();
  const Row& slots = rows_[row];
  const ObjectEntry* entry = FindEntry(key);
  if (entry == nullptr) return End();
  // row_hint_ is only a guess at the position: sorting, inserting or erasing moves slots without
  // updating it. A wrong one is noticed because the slot holds another entry or lies past the end,
  // and a binary search replaces it.
  size_t index = entry->row_hint_;
  if (index >= slots.size() || slots[index].second != entry) {
    index = static_cast<size_t>(std::lower_bound(slots.begin(), slots.end(), key, SlotKeyBelow) - slots.begin());
    entry->row_hint_ = static_cast<uint32_t>(index);
  }
  return Iterator(&rows_, row, index);
}

// An instance number has one place in the index, whatever the type. The first entry to take it is
// found directly; a second type with the same number, or a number of kIndexedInstances or more, is
// only counted in unindexed_ and must be searched for in its row.
void ObjectRegistry::IndexEntry(ObjectEntry* entry) {
  const uint32_t instance = entry->GetInstance();
  if (instance >= kIndexedInstances) {
    ++unindexed_;
    return;
  }
  if (instance >= by_instance_.size()) {
    // Grows at least to double, capped at kIndexedInstances: where the cap allows, number 150
    // takes 100 places to 200 and number 500 takes them to 501.
    by_instance_.resize(std::min<size_t>(kIndexedInstances, std::max<size_t>(instance + 1, by_instance_.size() * 2)));
  }
  if (by_instance_[instance] == nullptr) {
    by_instance_[instance] = entry;
  } else {
    ++unindexed_;
  }
}

void ObjectRegistry::UnindexEntry(const ObjectEntry* entry) {
  const uint32_t instance = entry->GetInstance();
  // Compares the pointer, not the number: an entry that shares its number with the indexed one was
  // counted instead. The emptied place is not handed to such an entry, which stays counted.
  if (instance < by_instance_.size() && by_instance_[instance] == entry) {
    by_instance_[instance] = nullptr;
  } else {
    --unindexed_;
  }
}

// One incomplete entry fails the whole registry; an empty registry passes.
int32_t ObjectRegistry::Validate() const {
  for (const auto& [key, entry] : GetEntries()) {
    if (!entry->IsComplete()) return 0;
  }
  return 1;
}

// Files the entry and answers its number, or 0 when nothing was filed: a null entry, no number
// left, or a key already present. On 0 the entry is still the caller's to free.
uint32_t ObjectRegistry::InsertEntry(ObjectEntry* entry) {
  if (entry == nullptr) return 0;
  uint32_t instance = entry->GetInstance();
  if (instance == 0) instance = next_free_instance_;
  if (instance == 0) return 0;
  const ObjectKey key = KeyOf(static_cast<uint32_t>(entry->GetTypeCode()), instance);
  const uint32_t row = key.GetTypeCode();
  Row& slots = rows_[row];
  // A new object's number is the highest yet, so it mostly goes at the end: looked at before searching.
  auto at = slots.end();
  // A sorted row whose last key is below the new one needs no check for duplicates, since nothing
  // in it can be equal or higher.
  if (!slots.empty() && (row_unsorted_[row] || !(slots.back().first < key))) {
    // While every filed entry is in the instance index (unindexed_ is 0), the index alone tells whether the
    // key is filed: a new one joins the end, its row sorted before it is next searched or walked.
    if (unindexed_ == 0 && instance < kIndexedInstances) {
      const ObjectEntry* indexed = instance < by_instance_.size() ? by_instance_[instance] : nullptr;
      if (indexed != nullptr && static_cast<uint32_t>(indexed->type_code_) == row) return 0;
      // With instances 5 and 9 filed, 7 goes behind 9 and marks the row; the order 5, 9, 7 becomes
      // 5, 7, 9 at the next sort.
      if (!row_unsorted_[row]) {
        row_unsorted_[row] = true;
        ++unsorted_rows_;
      }
    } else {
      // Here the index cannot rule out a duplicate, so the row is searched and the slot goes to
      // its sorted place.
      SortRows();
      at = std::lower_bound(slots.begin(), slots.end(), key, SlotKeyBelow);
      if (at != slots.end() && at->first == key) return 0;
    }
  }
  entry->SetId(static_cast<int32_t>(instance));
  entry->row_hint_ = static_cast<uint32_t>(at - slots.begin());
  slots.insert(at, Slot{key, entry});
  IndexEntry(entry);
  ++count_;
  // Keeps the next number above the highest one filed: at 5, filing 5 gives 6, filing 8 gives 9
  // and filing 3 changes nothing. A value of 0, meaning no numbers are left, wraps to the maximum
  // in the subtraction and so stays 0.
  if (next_free_instance_ - 1 < instance) next_free_instance_ = instance + 1;
  return instance;
}

int32_t ObjectRegistry::Register(GameObj* object) {
  if (object == nullptr) return 0;
  const int32_t view_index = object->GetViewIndex();
  // Refused before anything is filed: an empty entry left behind would end every walk over its range.
  if (!IsValidViewIndex(view_index)) return 0;
  const int32_t type_code = static_cast<int32_t>(object->GetTypeCode());
  // An unnumbered object finds nothing here, because number 0 is never filed, and so gets a new
  // entry. A further copy joins an existing entry only if it already carries that entry's number.
  ObjectEntry* entry = FindEntry(object->GetKey());
  if (entry == nullptr) {
    ObjectEntry* fresh = MakeEntry(static_cast<uint32_t>(object->GetId()), type_code);
    const uint32_t instance = InsertEntry(fresh);
    if (instance == 0) {
      // Not filed: the entry is freed here, the copy stays unregistered.
      FreeEntry(fresh);
      return 0;
    }
    entry = fresh;
    // A copy that came without a number takes the one the registry gave its entry, so it can be
    // found and unfiled under its own key.
    if (object->GetId() == 0) object->SetId(static_cast<int32_t>(instance));
  }
  // A view's place is not overwritten: a second object for the same key and view, or the same
  // object twice, is refused.
  if (entry->type_code_ != type_code || entry->copies_[view_index] != nullptr) return 0;
  entry->copies_[view_index] = object;
  object->SetEntry(entry);
  // Comes after the copy is stored, so that a master being filed is itself seen by the check.
  TouchUnitRosterIfWalked(entry);
  return 1;
}

int32_t ObjectRegistry::Unregister(GameObj* object) {
  if (object == nullptr) return 0;
  // The key is taken from the object as it is now, so its number and type must not have changed
  // since it was registered.
  const ObjectKey key = object->GetKey();
  SortRows();
  Row& slots = rows_[key.GetTypeCode()];
  const auto found = std::lower_bound(slots.begin(), slots.end(), key, SlotKeyBelow);
  if (found == slots.end() || found->first != key) return 0;
  ObjectEntry* entry = found->second;
  if (entry->RemoveCopy(object) == 0) return 0;
  for (GameObj* copy : entry->copies_) {
    if (copy != nullptr) return 1;
  }
  // Erasing keeps the row sorted but shifts the later slots down, which can leave their row hints
  // one too high until Find corrects them.
  slots.erase(found);
  // Reads the entry, so it must come before FreeEntry, which may delete it.
  UnindexEntry(entry);
  --count_;
  FreeEntry(entry);
  return 1;
}

ObjectEntry* ObjectRegistry::FindEntry(ObjectKey key) const {
  const uint32_t instance = key.GetInstance();
  if (instance < by_instance_.size()) {
    ObjectEntry* indexed = by_instance_[instance];
    if (indexed != nullptr && static_cast<uint32_t>(indexed->type_code_) == key.GetTypeCode()) return indexed;
  }
  // With no entry left out of the index, a miss there is final and no row has to be sorted.
  if (unindexed_ == 0) return nullptr;
  SortRows();
  const Row& slots = rows_[key.GetTypeCode()];
  const auto found = std::lower_bound(slots.begin(), slots.end(), key, SlotKeyBelow);
  return found == slots.end() || found->first != key ? nullptr : found->second;
}

GameObj* ObjectRegistry::FirstInTypeRange(TypeCodeRange range, int32_t view_index,
                                          int32_t skip_side_root) const {
  // The type code is the key's top byte: for lo 0x10 the search starts above 0x10000000, which is
  // instance 0 of that type. What it finds may belong to a later type, hence the test against hi,
  // which is itself outside the range.
  const Iterator first = UpperBound(ObjectKey(range.lo << 24));
  if (first == End()) return nullptr;
  const ObjectEntry* entry = first->second;
  if (static_cast<uint32_t>(entry->GetTypeCode()) >= range.hi) return nullptr;
  // An incomplete first entry ends the walk; later entries are not looked at.
  if (!entry->IsComplete()) return nullptr;
  if (!IsValidViewIndex(view_index)) return nullptr;
  GameObj* copy = entry->GetCopy(view_index);
  if (skip_side_root != 0 && copy != nullptr && copy->IsUnderSideRoot() != 0) {
    return NextInTypeRange(copy, range, skip_side_root);
  }
  return copy;
}

GameObj* ObjectRegistry::NextInTypeRange(const GameObj* object, TypeCodeRange range,
                                         int32_t skip_side_root) const {
  if (object == nullptr) return nullptr;
  const ObjectEntry* entry = object->GetEntry();
  // The walk goes on from the object's entry, which Unregister takes away, so a caller must fetch
  // the successor before unregistering the current object.
  if (entry == nullptr || !entry->IsComplete()) return nullptr;
  // The entry's own key gives its position; an entry that is not filed here has no successor.
  Iterator it = Find(entry->GetKey());
  if (it == End() || it->second != entry) return nullptr;
  const int32_t view_index = object->GetViewIndex();
  for (++it; it != End(); ++it) {
    const ObjectEntry* next = it->second;
    if (!range.Contains(static_cast<uint32_t>(next->GetTypeCode()))) return nullptr;
    // Unlike an incomplete first entry, a later one is passed over and the walk goes on.
    if (!next->IsComplete()) continue;
    GameObj* copy = next->GetCopy(view_index);
    if (skip_side_root != 0 && copy != nullptr && copy->IsUnderSideRoot() != 0) continue;
    return copy;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The running game's registry

ObjectRegistry* CurrentObjectRegistry() { return ObjectsOf(CurrentCampaign()).registry.get(); }

void CreateObjectRegistry() {
  CampaignObjects& objects = ObjectsOf(CurrentCampaign());
  objects.SetRegistry(nullptr);
  objects.SetRegistry(std::make_unique<ObjectRegistry>());
}

void DestroyObjectRegistry() { ObjectsOf(CurrentCampaign()).SetRegistry(nullptr); }

int32_t ValidateObjectRegistry() {
  ObjectRegistry* registry = CurrentObjectRegistry();
  return registry != nullptr ? registry->Validate() : 0;
}

int32_t RegisterObject(GameObj* object) {
  ObjectRegistry* registry = CurrentObjectRegistry();
  return registry != nullptr ? registry->Register(object) : 0;
}

int32_t UnregisterObject(GameObj* object) {
  ObjectRegistry* registry = CurrentObjectRegistry();
  return registry != nullptr ? registry->Unregister(object) : 0;
}

GameObj* FindObject(ObjectKey key) { return FindObjectCopy(key, kMasterView); }

GameObj* FindObjectCopy(ObjectKey key, int32_t view_index) {
  const ObjectRegistry* registry = CurrentObjectRegistry();
  if (registry == nullptr) return nullptr;
  const ObjectEntry* entry = registry->FindEntry(key);
  return entry == nullptr ? nullptr : entry->GetCopy(view_index);
}

GameObj* FindObjectView(ObjectKey key, int32_t side) {
  // The master copy is refused here, so a caller asking for a side's view cannot be given it.
  if (side != kAllianceView && side != kEmpireView) return nullptr;
  return FindObjectCopy(key, side);
}

GameObj* FirstInTypeRange(TypeCodeRange range, int32_t view_index, int32_t skip_side_root) {
  ObjectRegistry* registry = CurrentObjectRegistry();
  return registry != nullptr ? registry->FirstInTypeRange(range, view_index, skip_side_root) : nullptr;
}

GameObj* FirstViewInTypeRange(TypeCodeRange range, int32_t side, int32_t skip_side_root) {
  if (side != kAllianceView && side != kEmpireView) return nullptr;
  return FirstInTypeRange(range, side, skip_side_root);
}

GameObj* FirstMasterInTypeRange(TypeCodeRange range) { return FirstInTypeRange(range, kMasterView, 1); }

GameObj* NextInTypeRange(const GameObj* object, TypeCodeRange range, int32_t skip_side_root) {
  ObjectRegistry* registry = CurrentObjectRegistry();
  return registry != nullptr ? registry->NextInTypeRange(object, range, skip_side_root) : nullptr;
}

// Answers null for type code 0, a key without a type record, a type without a factory, or a
// refused record. The new object is neither registered nor placed here.
std::unique_ptr<GameObj> CreateObjectFromKey(TypeKey key) {
  if (key.GetTypeCode() == 0) return nullptr;
  const DatRecord* record = FindTypeRecord(key);
  if (record == nullptr) return nullptr;
  std::unique_ptr<GameObj> object = CreateGameObj(static_cast<int32_t>(key.GetTypeCode()));
  if (!object) return nullptr;
  // A refused record belongs to another class (a sibling type code of the same seed list). The object
  // would have no type record, so it would fail its validation, and a class numbered by its record would
  // lose its instance number: a refused record refuses the object.
  if (object->SetTypeRecord(record) == 0) return nullptr;
  return object;
}

int32_t ExpandObjectKeys(const OrderOrigin* origin, const ObjectKeyValueSet& in, ObjectKeySet* out,
                         CheckResult* result) {
  if (out == nullptr || result == nullptr) return 0;
  result->SetAccepted();
  out->Clear();
  int32_t answer = 1;
  ObjectKeySet scratch;
  for (const auto& [key, node] : in.GetItems()) {
    GameObj* master = FindObject(key);
    if (master == nullptr) {
      // A missing object ends the expansion but still answers 1: the caller must look in result to
      // learn of it, and out keeps the keys gathered so far.
      result->SetGeneral(kReasonObjectGone);
      return 1;
    }
    scratch.Clear();
    // A node that carries no value is passed on as 0.
    const auto* valued = dynamic_cast<const ObjectKeyValueNode*>(node.get());
    answer = master->CollectKeys(origin, valued != nullptr ? valued->GetValue() : 0, &scratch);
    for (const auto& [collected, ignored] : scratch.GetItems()) {
      // Keys shared by several objects enter once: {1, 2} and {2, 3} give 1, 2 and 3.
      if (out->Find(collected) == nullptr) out->InsertValue(collected, 0);
    }
    // The keys collected from the failing object are already in out at this point.
    if (answer == 0) {
      result->SetGeneral(kReasonCheckFailed);
      return 0;
    }
  }
  return answer;
}

// ---------------------------------------------------------------------------------------------------------
// Default placement

int32_t PlaceNewMaster(GameObj* object) {
  if (object == nullptr) return 0;
  // Id 1 marks an object still to be numbered, unless its class took the id from its type record.
  const bool record_id = object->TakesRecordId() && object->GetTypeRecord() != nullptr;
  // Numbered before it is attached, since the default parent is chosen by the id.
  if (object->GetId() == 1 && !record_id) object->SetId(NextGameRootSerial(object));
  object->SetViewIndex(kMasterView);
  object->SetVisibilityMode(kVisibilityFollows);
  AttachUnderDefaultParent(object, kMasterView);
  return 1;
}

int32_t PlaceNewView(GameObj* object, const GameObj* master, int32_t view_index) {
  if (object == nullptr || master == nullptr) return 0;
  object->SetTypeRecord(master->GetTypeRecord());
  // Copied after the record, so the master's number stands even where setting the record changed
  // the id. The shared number is what lets both copies be filed under one entry.
  object->SetId(master->GetId());
  object->SetViewIndex(view_index);
  object->SetVisibilityMode(kVisibilityFrozen);
  AttachUnderDefaultParent(object, view_index);
  return 1;
}

int32_t DetachForDeletion(GameObj* object) {
  if (object == nullptr) return 0;
  // Asks whether a default parent can be found, not whether the object has a parent; without one
  // the object is left as it is and the answer is still 1.
  if (FindDefaultParent(object, object->GetViewIndex()) != nullptr) object->Detach();
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Deleted keys

ObjectKeySet* GetDeletedObjectKeys() { return CurrentCampaign().GetDeletedKeys(); }

void CreateDeletedObjectKeys() { CurrentCampaign().ResetDeletedKeys(true); }

void DestroyDeletedObjectKeys() { CurrentCampaign().ResetDeletedKeys(false); }

int32_t WriteDeletedObjectKeys(io::ostream& out) {
  const ObjectKeySet* keys = GetDeletedObjectKeys();
  // Without a set nothing is written, not even an empty one, and only the answer tells.
  if (keys == nullptr) return 0;
  keys->Write(out);
  return 1;
}

int32_t ReadDeletedObjectKeys(io::istream& in) {
  // Resets the set first, so keys from before the load are dropped and there is a set to read
  // into.
  CreateDeletedObjectKeys();
  GetDeletedObjectKeys()->Read(in);
  return 1;
}

}  // namespace qor
