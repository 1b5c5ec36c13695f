// The new-game stages of the galaxy map: the sectors of the chosen size, the systems dealt to the sides'
// shares, their creation in batches, and their initial facilities one system per call.
#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <vector>

#include "core/objects/game_root.h"
#include "campaign/new_game_setup.h"
#include "campaign/new_game_setup_stages.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/tables/rule_formulas.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::setup_stage {

namespace {

// Record words: a sector's minimum galaxy size, a system's sector.
constexpr int kSectorMinimumGalaxySizeWord = 21;
constexpr int kSystemSectorWord = 20;
// The sector group whose systems are dealt to the sides; the other groups' systems start neutral.
constexpr int32_t kCoreSectorGroup = 1;

ObjectKey SectorKeyOf(const DatRecord& system_record) {
  return ObjectKey::Make(type_code::kSector, static_cast<uint32_t>(system_record.GetWord(kSystemSectorWord)));
}

// ---- setup lists: entries keep the number they got in the list they were first added to (the node's
// value); a list is taken in ascending number, equal numbers in the order they were added (node id) ----

void AddEntry(ObjectRefList& list, TypeKey key, int32_t number) {
  if (ObjectRefNode* node = list.AddObjectRef(ObjectKey(key.Value()))) node->SetValue(number);
}

// The entries in processing order.
std::vector<ObjectRefNode*> Ordered(const ObjectRefList& list) {
  std::vector<ObjectRefNode*> nodes;
  for (const auto& [id, node] : list.GetItems()) nodes.push_back(static_cast<ObjectRefNode*>(node.get()));
  std::stable_sort(nodes.begin(), nodes.end(), [](const ObjectRefNode* a, const ObjectRefNode* b) {
    return a->GetValue() < b->GetValue();
  });
  return nodes;
}

// The entry at 0-based position `position` in processing order; null outside the list.
ObjectRefNode* EntryAt(const ObjectRefList& list, int32_t position) {
  const std::vector<ObjectRefNode*> nodes = Ordered(list);
  return position >= 0 && static_cast<size_t>(position) < nodes.size() ? nodes[static_cast<size_t>(position)]
                                                                       : nullptr;
}

ObjectRefNode* FindEntry(const ObjectRefList& list, ObjectKey key) {
  for (const auto& [id, node] : list.GetItems()) {
    auto* entry = static_cast<ObjectRefNode*>(node.get());
    if (entry->GetKey() == key) return entry;
  }
  return nullptr;
}

// Moves the entry to the end of `to`, keeping its number. 0 for a null entry or a refused insertion.
int32_t MoveEntry(ObjectRefList& from, ObjectRefNode* entry, ObjectRefList& to) {
  if (entry == nullptr) return 0;
  from.Remove(static_cast<uint32_t>(entry->GetId()));
  entry->SetId(0);
  if (to.Insert(entry) == 0) {
    delete entry;
    return 0;
  }
  return 1;
}

// ---- stage 11's shares ----

// The dealing order of the core systems and, for stage 12, the side and stronghold flag of each list.
struct ShareList {
  SetupSystemList list;
  int32_t side;
  bool second_group;
};
constexpr ShareList kShares[] = {
    {SetupSystemList::kSide1ShareA, 1, false},
    {SetupSystemList::kSide1ShareB, 1, true},
    {SetupSystemList::kSide2ShareA, 2, false},
    {SetupSystemList::kSide2ShareB, 2, true},
};

// ---- stage 12's creation order ----

struct CreationList {
  SetupSystemList list;
  int32_t side;  // 0: side 2 for the capital system, else side 1
  int32_t initial_stronghold;
};
constexpr CreationList kCreationOrder[] = {
    {SetupSystemList::kSide1ShareA, 1, 0},         {SetupSystemList::kSide1ShareB, 1, 1},
    {SetupSystemList::kSide2ShareA, 2, 0},         {SetupSystemList::kSide2ShareB, 2, 1},
    {SetupSystemList::kNeutralShare, 3, 0},        {SetupSystemList::kOtherSectorSystems, 3, 0},
    {SetupSystemList::kHeadquartersSystems, 0, 0},
};

// Creates the system of the record in its sector for the side and gives it its new-game values.
int32_t CreateSystem(GameRoot& root, TypeKey key, int32_t side, int32_t initial_stronghold,
                     const NotifyContext& ctx) {
  const DatRecord* record = FindTypeRecord(key);
  if (record == nullptr) return 0;
  Sector* sector = FindSector(SectorKeyOf(*record));
  if (sector == nullptr) return 0;
  auto* system = dynamic_cast<System*>(sector->CreateChild(key, side, ctx, 1, 1));
  if (system == nullptr) return 0;
  // The flag comes first: the new-game loyalty of a system depends on it.
  int32_t ok = system->SetInitialStronghold(initial_stronghold);
  ok = system->InitAtUnitPlacement(ctx) && ok;
  ok = system->SetPlaced(1) && ok;
  if (key == root.GetStartSystemType()) root.SetStartSystem(system->GetKey());
  return ok;
}

}  // namespace

int32_t CreateSectors(GameRoot& root) {
  NotifyContext ctx(root.BattleContext());
  ctx.syncMode = 1;
  ctx.visibleSides = 2;
  const int32_t galaxy_size = root.GetSettings().galaxy_size;
  int32_t ok = 1;
  for (const DatRecord* record : ListTypeRecords(type_code::kSector)) {
    if (record->GetWord(kSectorMinimumGalaxySizeWord) > galaxy_size) continue;
    if (root.CreateChild(record->GetTypeKey(), 3, ctx, 1, 1) == nullptr) ok = 0;
  }
  return ok;
}

int32_t DealSystemShares(GameRoot& root) {
  if (!ValidateObjectRegistry()) return 0;
  for (int32_t i = 0; i < kSetupSystemListCount; ++i)
    root.GetSetupSystemList(static_cast<SetupSystemList>(i)).Clear();
  ObjectRefList& other = root.GetSetupSystemList(SetupSystemList::kOtherSectorSystems);
  ObjectRefList& headquarters = root.GetSetupSystemList(SetupSystemList::kHeadquartersSystems);
  ObjectRefList& neutral = root.GetSetupSystemList(SetupSystemList::kNeutralShare);

  // 1-2: the systems of the sectors that exist, by their sector's group.
  std::map<ObjectKey, const Sector*> sectors;
  for (GameObj* sector = FirstMasterInTypeRange(type_range::kSectors); sector != nullptr;
       sector = NextInTypeRange(sector, type_range::kSectors, 1)) {
    sectors[sector->GetKey()] = static_cast<const Sector*>(sector);
  }
  ObjectRefList core;
  int32_t core_numbers = 0;
  int32_t other_numbers = 0;
  int32_t total = 0;
  for (const DatRecord* record : ListTypeRecords(type_code::kSystemType90)) {
    const auto sector = sectors.find(SectorKeyOf(*record));
    if (sector == sectors.end()) continue;
    if (sector->second->GetSectorGroup() == kCoreSectorGroup) {
      AddEntry(core, record->GetTypeKey(), ++core_numbers);
    } else {
      AddEntry(other, record->GetTypeKey(), ++other_numbers);
    }
    ++total;
  }

  // The sides learn the galaxy's size whatever the dealing below answers (even when the rules' checked
  // arithmetic gives up on a share).
  int32_t ok = 1;
  for (const FixedObject which : {FixedObject::kSide1, FixedObject::kSide2}) {
    auto* side = dynamic_cast<Side*>(root.GetFixedObject(which));
    if (side == nullptr) {
      ok = 0;
      continue;
    }
    side->SetResearchCostScale(total);
  }

  // 3: the share counts of the core systems; the neutral share takes the rest. The percentages come from
  // the data, so the rest is reckoned in 64 bits: shares that add up past int32 cannot wrap it.
  const int32_t n = static_cast<int32_t>(core.Size());
  std::array<int64_t, std::size(kShares) + 1> quota{};
  int64_t neutral_quota = n;
  for (size_t i = 0; i < std::size(kShares); ++i) {
    quota[i] = CheckedPercentOf(n, InitialControlShare(kShares[i].side, kShares[i].second_group));
    neutral_quota -= quota[i];
  }
  // The capital system is side 2's first-group system before any dealing.
  quota[2] -= 1;
  quota[std::size(kShares)] = neutral_quota;

  // 4: the two headquarters systems.
  const int32_t m = static_cast<int32_t>(other.Size());
  MoveEntry(core, FindEntry(core, kCapitalSystemKey), headquarters);
  MoveEntry(other, FindEntry(other, kSide1HomeSystemKey), headquarters);

  // 5: side 1's start system, drawn among the other sectors' systems.
  if (ObjectRefNode* start = EntryAt(other, RollUpTo(m - 2))) {
    root.SetStartSystemType(TypeKey(start->GetKey().Value()));
    MoveEntry(other, start, headquarters);
  }

  // 6: the remaining core systems, drawn one by one into the first share with room left.
  std::array<int64_t, std::size(kShares) + 1> dealt{};
  for (int32_t i = 0; i < n - 1; ++i) {
    ObjectRefNode* entry = EntryAt(core, RollUpTo(static_cast<int32_t>(core.Size()) - 1));
    if (entry == nullptr) {
      ok = 0;
      continue;
    }
    size_t share = 0;
    while (share < std::size(kShares) && dealt[share] >= quota[share]) ++share;
    ObjectRefList& to = share < std::size(kShares) ? root.GetSetupSystemList(kShares[share].list) : neutral;
    ++dealt[share];
    ok = MoveEntry(core, entry, to) && ok;
  }

  // 7: every share used up exactly and every listed system in one of the seven lists.
  for (size_t i = 0; i < quota.size(); ++i) {
    if (dealt[i] != quota[i]) ok = 0;
  }
  size_t listed = 0;
  for (int32_t i = 0; i < kSetupSystemListCount; ++i)
    listed += root.GetSetupSystemList(static_cast<SetupSystemList>(i)).Size();
  if (listed != static_cast<size_t>(total) || total == 0) ok = 0;
  return ok;
}

int32_t CreateSystems(GameRoot& root, bool* done) {
  const NotifyContext ctx = root.BattleContext();
  *done = false;
  int32_t ok = 1;
  for (int32_t made = 0; made < kSystemsPerSetupCall; ++made) {
    const CreationList* from = nullptr;
    for (const CreationList& list : kCreationOrder) {
      if (!root.GetSetupSystemList(list.list).Empty()) {
        from = &list;
        break;
      }
    }
    if (from == nullptr) {
      *done = true;
      return ok;
    }
    ObjectRefList& list = root.GetSetupSystemList(from->list);
    ObjectRefNode* entry = EntryAt(list, 0);
    const TypeKey key(entry->GetKey().Value());
    // Taken off the list before the creation, so a failed system is not tried again.
    delete list.Remove(static_cast<uint32_t>(entry->GetId()));
    const int32_t side = from->side != 0 ? from->side : (key.Value() == kCapitalSystemKey.Value() ? 2 : 1);
    ok = CreateSystem(root, key, side, from->initial_stronghold, ctx) && ok;
  }
  return ok;
}

int32_t StartFacilitySeeding(GameRoot& root) {
  root.SetSetupCursor(FirstSystem<GameObj>());
  return 1;
}

int32_t SeedNextSystemFacilities(GameRoot& root, bool* done) {
  GameObj* cursor = root.GetSetupCursor();
  *done = cursor == nullptr;
  if (cursor == nullptr) return 1;
  // The cursor moves on first, so a system whose seeding fails is not seeded again.
  root.SetSetupCursor(NextInTypeRange(cursor, type_range::kSystems, 1));
  auto* system = dynamic_cast<System*>(cursor);
  return system != nullptr ? system->CreateInitialFacilities(root.BattleContext()) : 0;
}

}  // namespace qor::setup_stage
