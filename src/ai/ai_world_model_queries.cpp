// The world model's ranked queries over the sectors, over a sector's systems, over the fleets and a fleet's
// ships, and the collection of enemy persons a posture may take.
#include <algorithm>
#include <climits>

#include "ai/ai_character_record.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_world_model.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "sim/game_manager.h"
#include "world/side.h"

namespace qor {

namespace {

bool Holds(uint32_t word, uint32_t required, uint32_t excluded) {
  return (word & required) == required && (word & excluded) == 0;
}

// The fleet records that pass, scored by the counter; null for a counter outside the records.
template <class Passes>
std::unique_ptr<AiRankedList> RankFleetsByCounter(const AiFleetEvalSet& fleets, int32_t counter, int32_t order,
                                                  Passes passes) {
  if (counter < 0 || counter >= AiFleetEval::kCounterCount) return nullptr;
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : fleets.GetItems()) {
    const auto& fleet = static_cast<const AiFleetEval&>(*node);
    if (passes(fleet)) list->Add(key, fleet.GetCounter(counter));
  }
  list->NumberPositions();
  return list;
}

// The fleet test of the fleet queries: ((required XOR excluded) AND flags) = required.
bool FleetPasses(const AiFleetEval& fleet, uint32_t required, uint32_t excluded) {
  return ((required ^ excluded) & fleet.GetFlags()) == required;
}

// The fleets that pass, by the squared map distance of their systems (a fleet outside any evaluated system
// stands at 0, 0) from the place.
std::unique_ptr<AiRankedList> RankFleetsFrom(const AiFleetEvalSet& fleets, const AiWorldModel& model, int32_t x,
                                             int32_t y, uint32_t required, uint32_t excluded, int32_t order) {
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : fleets.GetItems()) {
    const auto& fleet = static_cast<const AiFleetEval&>(*node);
    if (!FleetPasses(fleet, required, excluded)) continue;
    const uint32_t at = uint32_t(model.GetSystemPosition(fleet.GetLocation()));
    list->Add(key, SquaredMapDistance(x, y, int16_t(at & 0xFFFFu), int16_t(at >> 16)));
  }
  list->NumberPositions();
  return list;
}

// The sector records passing the filter, scored by `score`.
template <class Score>
std::unique_ptr<AiRankedList> RankSectorRecords(const AiSectorEvalSet& sectors, const AiEvalFilter& filter,
                                                int32_t order, Score score) {
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : sectors.GetItems()) {
    const auto& sector = static_cast<const AiSectorEval&>(*node);
    if (filter.Passes(sector.GetFlagWord(), sector.GetRole())) {
      list->Add(key, score(sector));
    }
  }
  list->NumberPositions();
  return list;
}

// The masks as the one filter of the sector's system queries: the condition word is the flag word's low
// half, the opportunity word its high half.
AiEvalFilter FilterOf(const AiSystemMasks& masks) {
  return AiEvalFilter{uint64_t(masks.required_opportunity) << 32 | masks.required_condition,
                      uint64_t(masks.excluded_opportunity) << 32 | masks.excluded_condition, masks.required_control,
                      masks.excluded_control};
}

}  // namespace

std::unique_ptr<AiRankedList> AiWorldModel::RankSectors(const AiEvalFilter& filter, int32_t column,
                                                        int32_t order) const {
  return RankSectorRecords(sector_evals_, filter, order,
                           [column](const AiSectorEval& sector) { return sector.GetColumn(column); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorsAtRandom(const AiEvalFilter& filter, int32_t order) const {
  return RankSectorRecords(sector_evals_, filter, order, [](const AiSectorEval&) { return RollBelow(20); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorsByClaimValue(const AiEvalFilter& filter,
                                                                    int32_t order) const {
  return RankSectorRecords(sector_evals_, filter, order, [](const AiSectorEval& sector) {
    return sector.GetAssignmentId() == 0 ? 100 : sector.GetAssignmentId();
  });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorsByAge(const AiEvalFilter& filter, int32_t order) const {
  return RankSectorRecords(sector_evals_, filter, order,
                           [](const AiSectorEval& sector) { return sector.GetStaleness(); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystems(ObjectKey sector, const AiEvalFilter& filter,
                                                              int32_t column, int32_t order) const {
  const AiSectorEval* eval = FindSectorEval(sector);
  return eval != nullptr ? eval->RankSystems(filter, column, order) : nullptr;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystemsAtRandom(ObjectKey sector, const AiEvalFilter& filter,
                                                                      int32_t order) const {
  const AiSectorEval* eval = FindSectorEval(sector);
  return eval != nullptr ? eval->RankSystemsRandomly(filter, order) : nullptr;
}

bool AiSystemMasks::Passes(const AiSystemEval& system) const {
  return FilterOf(*this).Passes(system.GetFlagWord(), system.GetRole());
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystems(ObjectKey sector, const AiSystemMasks& masks,
                                                              int32_t column, int32_t order) const {
  return RankSectorSystems(sector, FilterOf(masks), column, order);
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystemsAtRandom(ObjectKey sector, const AiSystemMasks& masks,
                                                                      int32_t order) const {
  return RankSectorSystemsAtRandom(sector, FilterOf(masks), order);
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystemsByAge(ObjectKey sector, const AiSystemMasks& masks,
                                                                   int32_t order) const {
  const AiSectorEval* eval = FindSectorEval(sector);
  return eval != nullptr ? eval->RankSystemsByAge(FilterOf(masks), order) : nullptr;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystemsByDistance(ObjectKey sector, ObjectKey object,
                                                                        const AiSystemMasks& masks,
                                                                        int32_t order) const {
  const AiSectorEval* eval = FindSectorEval(sector);
  const AiSystemEval* from = HoldingSystemEval(object);
  return eval != nullptr && from != nullptr ? eval->RankSystemsByDistance(*from, FilterOf(masks), order) : nullptr;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorsByDistance(ObjectKey object, const AiEvalFilter& filter,
                                                                  int32_t order) const {
  const AiSystemEval* from = HoldingSystemEval(object);
  const AiSectorEval* sector = from != nullptr ? from->GetSector() : nullptr;
  if (sector == nullptr || sector->GetSystemCount() == 0) return nullptr;
  const AiSystemEval& origin = *sector->GetSystem(0);
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : sector_evals_.GetItems()) {
    const auto& other = static_cast<const AiSectorEval&>(*node);
    if (other.GetSystemCount() == 0 || !filter.Passes(other.GetFlagWord(), other.GetRole())) continue;
    list->Add(key, SquaredMapDistance(origin, *other.GetSystem(0)));
  }
  list->NumberPositions();
  return list;
}

ObjectKey AiWorldModel::NearestSectorSystem(ObjectKey sector, const AiSystemMasks& masks) const {
  const AiSectorEval* own = FindSectorEval(sector);
  const AiSystemEval* origin = own != nullptr ? own->GetSystem(0) : nullptr;
  const AiSectorEval* nearest = nullptr;
  int32_t best = INT32_MAX;
  for (const auto& [key, node] : sector_evals_.GetItems()) {
    const auto& other = static_cast<const AiSectorEval&>(*node);
    if (key == sector || other.GetSystemCount() == 0) continue;
    bool passes = false;
    for (int32_t i = 0; i < other.GetSystemCount() && !passes; ++i) passes = masks.Passes(*other.GetSystem(i));
    if (!passes) continue;
    const int32_t distance = origin != nullptr ? SquaredMapDistance(*origin, *other.GetSystem(0)) : 0;
    if (nearest == nullptr || distance < best) {
      nearest = &other;
      best = distance;
    }
  }
  if (nearest == nullptr) return ObjectKey::Null();
  std::unique_ptr<AiRankedList> list = RankSectorSystemsAtRandom(nearest->GetKey(), masks, 1);
  return list != nullptr && !list->Empty() ? list->GetItems().back()->GetKey() : ObjectKey::Null();
}

std::unique_ptr<AiRankedList> AiWorldModel::RankFleets(uint32_t required, uint32_t excluded, int32_t counter,
                                                       int32_t order) const {
  return RankFleetsByCounter(fleet_evals_, counter, order, [required, excluded](const AiFleetEval& fleet) {
    return Holds(fleet.GetFlags(), required, excluded);
  });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankFleetsByDistance(ObjectKey object, uint32_t required,
                                                                 uint32_t excluded, int32_t order) const {
  const AiSectorEval* from = HoldingSectorEval(object);
  if (from == nullptr) return nullptr;
  return RankFleetsFrom(fleet_evals_, *this, from->GetMapX(), from->GetMapY(), required, excluded, order);
}

std::unique_ptr<AiRankedList> AiWorldModel::RankFleetsByDistanceFromSystem(ObjectKey object, uint32_t required,
                                                                           uint32_t excluded,
                                                                           int32_t order) const {
  const AiSystemEval* from = HoldingSystemEval(object);
  if (from == nullptr) return nullptr;
  return RankFleetsFrom(fleet_evals_, *this, from->GetMapX(), from->GetMapY(), required, excluded, order);
}

std::unique_ptr<AiRankedList> AiWorldModel::RankFleetsAbove(int32_t threshold, uint32_t required, uint32_t excluded,
                                                            int32_t order) const {
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : fleet_evals_.GetItems()) {
    const auto& fleet = static_cast<const AiFleetEval&>(*node);
    if (FleetPasses(fleet, required, excluded) && fleet.GetLevel() > threshold) list->Add(key, fleet.GetLevel());
  }
  list->NumberPositions();
  return list;
}

int32_t AiWorldModel::CountSectorsWithout(uint64_t bits) const {
  int32_t count = 0;
  for (const auto& [key, node] : sector_evals_.GetItems()) {
    if ((static_cast<const AiSectorEval&>(*node).GetFlagWord() & bits) == 0) ++count;
  }
  return count;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankRecordFleets(int32_t record_id, uint32_t required, uint32_t excluded,
                                                             int32_t counter, int32_t order) const {
  return RankFleetsByCounter(fleet_evals_, counter, order, [record_id, required, excluded](const AiFleetEval& fleet) {
    return fleet.GetOwnerRecordId() == record_id && Holds(fleet.GetFlags(), required, excluded);
  });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankRecordFleetsByDistance(ObjectKey object, int32_t record_id,
                                                                       uint32_t required, uint32_t excluded,
                                                                       int32_t order) const {
  const AiSystemEval* from = HoldingSystemEval(object);
  if (from == nullptr) return nullptr;
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : fleet_evals_.GetItems()) {
    const auto& fleet = static_cast<const AiFleetEval&>(*node);
    if (fleet.GetOwnerRecordId() != record_id || !Holds(fleet.GetFlags(), required, excluded)) continue;
    const AiSystemEval* at = FindSystemEval(fleet.GetLocation());
    if (at != nullptr) list->Add(key, SquaredMapDistance(*from, *at));
  }
  list->NumberPositions();
  return list;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankFleetShips(ObjectKey fleet, uint32_t required, uint32_t excluded,
                                                           int32_t counter, int32_t order) const {
  const AiFleetEval* record = FindFleetEval(fleet);
  return record != nullptr ? record->RankShips(required, excluded, counter, order) : nullptr;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankCharacters(uint32_t required_low, uint32_t required_high,
                                                           uint32_t excluded_low, uint32_t excluded_high,
                                                           int32_t rating, int32_t minimum, int32_t maximum,
                                                           int32_t order) const {
  return character_records_.RankByRating(required_low, required_high, excluded_low, excluded_high, rating, minimum,
                                         maximum, order);
}

int32_t AiWorldModel::PickBuildableClass(ObjectKey* product, int32_t family, uint32_t class_filter,
                                         uint32_t value_selector, int32_t order) const {
  TypeKey type;
  const int32_t cost =
      catalogue_.PickType(&type, FindSideView(side_, side_), family, class_filter, value_selector, order);
  if (product != nullptr) *product = ObjectKey(type.Value());
  return cost;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankBuildableClasses(int32_t family, uint32_t class_filter,
                                                                 uint32_t value_selector, int32_t order) const {
  return catalogue_.RankTypes(FindSideView(side_, side_), family, class_filter, value_selector, order);
}

AiSectorEval* AiWorldModel::HoldingSectorEval(ObjectKey object) const {
  const GameObj* at = FindGameObjView(side_, object);
  while (at != nullptr && !type_range::kSectors.Contains(at->GetKey())) at = at->GetParent();
  return at != nullptr ? FindSectorEval(at->GetKey()) : nullptr;
}

int32_t AiWorldModel::GetSystemPosition(ObjectKey object) const {
  const AiSystemEval* system = HoldingSystemEval(object);
  if (system == nullptr) return 0;
  return int32_t(uint32_t(uint16_t(system->GetMapX())) | uint32_t(uint16_t(system->GetMapY())) << 16);
}

AiSystemEval* AiWorldModel::HoldingSystemEval(ObjectKey object) const {
  const GameObj* at = FindGameObjView(side_, object);
  while (at != nullptr && !type_range::kSystems.Contains(at->GetKey())) at = at->GetParent();
  return at != nullptr ? FindSystemEval(at->GetKey()) : nullptr;
}

void AiWorldModel::CollectEnemyCharacters(ObjectKey place, uint32_t bits, ObjectKeySet* out) const {
  const GameObj* view = FindGameObjView(side_, place);
  if (view == nullptr || out == nullptr) return;
  for (GameObj* role : RoleIterator::Existing(view)) {
    const AiCharacterRecord* record = character_records_.FindRecord(role->GetKey());
    if (record == nullptr) continue;
    const uint32_t flags = record->GetFlags();
    if ((flags & 0x20000004u) == 0x20000004u && (flags & 0x20) == 0 && (flags & bits) != 0) {
      out->InsertKey(role->GetKey());
    }
  }
}

}  // namespace qor
