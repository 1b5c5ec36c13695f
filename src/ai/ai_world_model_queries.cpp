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

// The fleet records that pass, scored by the counter; null for a counter outside the records.
template <class Passes>
std::unique_ptr<AiRankedList> RankFleetsByCounter(const AiFleetEvalSet& fleets, int32_t counter, int32_t order,
                                                  Passes passes) {
  // A bad counter gives null before any list exists, so a caller can tell it from a valid query
  // that no fleet passed, which gives an empty list.
  if (counter < 0 || counter >= AiFleetEval::kCounterCount) return nullptr;
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : fleets.GetItems()) {
    // The cast is unchecked: it relies on this set holding nothing but fleet evaluations.
    const auto& fleet = static_cast<const AiFleetEval&>(*node);
    if (passes(fleet)) list->Add(key, fleet.GetCounter(counter));
  }
  // Numbering comes after the last Add, because a fleet's place depends on the scores of all the
  // others.
  list->NumberPositions();
  return list;
}

// The fleet test of the fleet queries: ((required XOR excluded) AND flags) = required.
bool FleetPasses(const AiFleetEval& fleet, uint32_t required, uint32_t excluded) {
  // The XOR makes a mask of the bits that matter, and the fleet must show exactly the required
  // ones within it. With required 0x3 and excluded 0x4 the mask is 0x7: flags 0xB give 0x3 and
  // pass, flags 0x7 give 0x7 and fail. A bit named in both words drops out of the mask, so the
  // result can't equal required and no fleet passes. Two zero words pass every fleet.
  return ((required ^ excluded) & fleet.GetFlags()) == required;
}

// The fleets that pass, by the squared map distance of their systems (a fleet outside any evaluated system
// stands at 0, 0) from the place.
template <class Passes>
std::unique_ptr<AiRankedList> RankFleetsFrom(const AiFleetEvalSet& fleets, const AiWorldModel& model, int32_t x,
                                             int32_t y, int32_t order, Passes passes) {
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : fleets.GetItems()) {
    const auto& fleet = static_cast<const AiFleetEval&>(*node);
    // The test comes before the position lookup, which climbs the object tree, so rejected fleets
    // don't pay for the climb.
    if (!passes(fleet)) continue;
    // The position is taken as unsigned so that the shift below brings in zeros, not copies of the
    // sign bit.
    const uint32_t at = uint32_t(model.GetSystemPosition(fleet.GetLocation()));
    // The int16_t casts restore the signs lost in packing: a low half of 0xFFFB becomes x = -5
    // again, where a plain mask would give 65531 and a false distance.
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
      // The score is computed just for sectors that passed, so a score that draws a random number
      // uses one draw per listed sector and none for the rest.
      list->Add(key, score(sector));
    }
  }
  list->NumberPositions();
  return list;
}

}  // namespace

std::unique_ptr<AiRankedList> AiWorldModel::RankSectors(const AiEvalFilter& filter, int32_t column,
                                                        int32_t order) const {
  return RankSectorRecords(sector_evals_, filter, order,
                           [column](const AiSectorEval& sector) { return sector.GetColumn(column); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorsAtRandom(const AiEvalFilter& filter, int32_t order) const {
  // Scores run from 0 to 19, so two sectors can draw the same one. Each call draws afresh, and the
  // same query may rank differently the next time.
  return RankSectorRecords(sector_evals_, filter, order, [](const AiSectorEval&) { return RollBelow(20); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorsByClaimValue(const AiEvalFilter& filter,
                                                                    int32_t order) const {
  return RankSectorRecords(sector_evals_, filter, order, [](const AiSectorEval& sector) {
    // Id 0 means no assignment. Left as it is, it would score below id 1; as 100 it stands beyond
    // the ids under 100, so ids 0, 3 and 7 score 100, 3 and 7.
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
  // Null means the sector has no evaluation; the ranking itself is left to the evaluation, which
  // knows its own systems.
  return eval != nullptr ? eval->RankSystems(filter, column, order) : nullptr;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystemsAtRandom(ObjectKey sector, const AiEvalFilter& filter,
                                                                      int32_t order) const {
  const AiSectorEval* eval = FindSectorEval(sector);
  return eval != nullptr ? eval->RankSystemsRandomly(filter, order) : nullptr;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystemsByAge(ObjectKey sector, const AiEvalFilter& filter,
                                                                   int32_t order) const {
  const AiSectorEval* eval = FindSectorEval(sector);
  return eval != nullptr ? eval->RankSystemsByAge(filter, order) : nullptr;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystemsByDistance(ObjectKey sector, ObjectKey object,
                                                                        const AiEvalFilter& filter,
                                                                        int32_t order) const {
  const AiSectorEval* eval = FindSectorEval(sector);
  const AiSystemEval* from = HoldingSystemEval(object);
  // Both ends must be known: the sector whose systems are ranked and the system to measure from.
  // They are looked up independently, so the object may stand in a different sector from the one
  // being ranked.
  return eval != nullptr && from != nullptr ? eval->RankSystemsByDistance(*from, filter, order) : nullptr;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorsByDistance(ObjectKey object, const AiEvalFilter& filter,
                                                                  int32_t order) const {
  const AiSectorEval* from = HoldingSectorEval(object);
  if (from == nullptr) return nullptr;
  // The starting sector is not left out: if it passes the filter it is listed too, at distance 0.
  return RankSectorRecords(sector_evals_, filter, order, [from](const AiSectorEval& sector) {
    return SquaredMapDistance(from->GetMapX(), from->GetMapY(), sector.GetMapX(), sector.GetMapY());
  });
}

ObjectKey AiWorldModel::NearestSectorSystem(ObjectKey sector, const AiEvalFilter& filter) const {
  const AiSectorEval* own = FindSectorEval(sector);
  if (own == nullptr) return ObjectKey::Null();
  // Each nearer sector is tried with one decision of its own; a sector as far as the bound is never taken.
  int32_t best = 2000000000;
  ObjectKey found = ObjectKey::Null();
  // One selector serves the whole search, outside the loop, and makes a pick for each sector
  // tried.
  AiRankedSelector selector;
  for (const auto& [key, node] : sector_evals_.GetItems()) {
    const auto& other = static_cast<const AiSectorEval&>(*node);
    if (key == sector) continue;
    const int32_t distance = SquaredMapDistance(own->GetMapX(), own->GetMapY(), other.GetMapX(), other.GetMapY());
    // The distance test comes before the ranking, so farther sectors cost no random draws. With
    // sectors at 50, 80 and 20 in key order, the first is tried, the second skipped once 50 is
    // accepted, and the third tried.
    if (distance >= best) continue;
    const ObjectKey system = selector.PickBestOf(RankSectorSystemsAtRandom(key, filter, 1));
    // A sector with no passing system yields no system key. It must leave both the result and the
    // bound alone: if the sector at 20 has none, the system found at 50 stands and a later sector
    // at 30 can still replace it.
    if (!type_range::kSystems.Contains(system)) continue;
    found = system;
    best = distance;
  }
  return found;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankFleets(uint32_t required, uint32_t excluded, int32_t counter,
                                                       int32_t order) const {
  return RankFleetsByCounter(fleet_evals_, counter, order, [required, excluded](const AiFleetEval& fleet) {
    return FleetPasses(fleet, required, excluded);
  });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankFleetsByDistance(ObjectKey object, uint32_t required,
                                                                 uint32_t excluded, int32_t order) const {
  // Distances start at the sector's own map position, not at the object's system, so all objects
  // within one sector give the same ranking.
  const AiSectorEval* from = HoldingSectorEval(object);
  if (from == nullptr) return nullptr;
  return RankFleetsFrom(fleet_evals_, *this, from->GetMapX(), from->GetMapY(), order,
                        [=](const AiFleetEval& fleet) { return FleetPasses(fleet, required, excluded); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankFleetsByDistanceFromSystem(ObjectKey object, uint32_t required,
                                                                           uint32_t excluded,
                                                                           int32_t order) const {
  // Here the start is the system itself, so an object that lies in a sector but in no evaluated
  // system gives null, though the sector version may still answer.
  const AiSystemEval* from = HoldingSystemEval(object);
  if (from == nullptr) return nullptr;
  return RankFleetsFrom(fleet_evals_, *this, from->GetMapX(), from->GetMapY(), order,
                        [=](const AiFleetEval& fleet) { return FleetPasses(fleet, required, excluded); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankFleetsAbove(int32_t threshold, uint32_t required, uint32_t excluded,
                                                            int32_t order) const {
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : fleet_evals_.GetItems()) {
    const auto& fleet = static_cast<const AiFleetEval&>(*node);
    // The group value is both gate and score. The comparison is strict: a threshold of 5 drops a
    // fleet at 5 and lists one at 6.
    if (FleetPasses(fleet, required, excluded) && fleet.GetLevel() > threshold) list->Add(key, fleet.GetLevel());
  }
  list->NumberPositions();
  return list;
}

int32_t AiWorldModel::CountSectorsWithout(uint64_t bits) const {
  int32_t count = 0;
  for (const auto& [key, node] : sector_evals_.GetItems()) {
    // A sector counts when it has none of the bits; holding just one of several is enough to leave
    // it out. With bits 0 every sector counts.
    if ((static_cast<const AiSectorEval&>(*node).GetFlagWord() & bits) == 0) ++count;
  }
  return count;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankRecordFleets(int32_t record_id, uint32_t required, uint32_t excluded,
                                                             int32_t counter, int32_t order) const {
  return RankFleetsByCounter(fleet_evals_, counter, order, [record_id, required, excluded](const AiFleetEval& fleet) {
    // The owner test narrows the fleets to one system record's before the usual flag test; the
    // counter check and numbering are the shared helper's.
    return fleet.GetOwnerRecordId() == record_id && FleetPasses(fleet, required, excluded);
  });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankRecordFleetsByDistance(ObjectKey object, int32_t record_id,
                                                                       uint32_t required, uint32_t excluded,
                                                                       int32_t order) const {
  const AiSystemEval* from = HoldingSystemEval(object);
  if (from == nullptr) return nullptr;
  // The same owner and flag test as the counter version, with the score taken from the distance to
  // the object's system.
  return RankFleetsFrom(fleet_evals_, *this, from->GetMapX(), from->GetMapY(), order, [=](const AiFleetEval& fleet) {
    return fleet.GetOwnerRecordId() == record_id && FleetPasses(fleet, required, excluded);
  });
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
  // The pick goes into a local type key first, so a caller that wants just the cost may pass a
  // null product.
  TypeKey type;
  const int32_t cost =
      catalogue_.PickType(&type, FindSideView(side_, side_), family, class_filter, value_selector, order);
  // The type key's value is widened to an object key. It is written even when no class was found,
  // so the caller's old product does not survive a failed pick.
  if (product != nullptr) *product = ObjectKey(type.Value());
  return cost;
}

std::unique_ptr<AiRankedList> AiWorldModel::RankBuildableClasses(int32_t family, uint32_t class_filter,
                                                                 uint32_t value_selector, int32_t order) const {
  return catalogue_.RankTypes(FindSideView(side_, side_), family, class_filter, value_selector, order);
}

AiSectorEval* AiWorldModel::HoldingSectorEval(ObjectKey object) const {
  // The climb starts from the side's own view, so the answer follows where this side believes the
  // object to be. A sector key stops the climb at once, and an object with no view gives null.
  const GameObj* at = FindGameObjView(side_, object);
  while (at != nullptr && !type_range::kSectors.Contains(at->GetKey())) at = at->GetParent();
  // Reaching a sector isn't enough: one without an evaluation gives null as well.
  return at != nullptr ? FindSectorEval(at->GetKey()) : nullptr;
}

int32_t AiWorldModel::GetSystemPosition(ObjectKey object) const {
  const AiSystemEval* system = HoldingSystemEval(object);
  if (system == nullptr) return 0;
  // Each coordinate is cut to 16 bits before widening, or a negative x would spread its sign over
  // the y half. For x = -1, y = 2 the result is 0x0002FFFF; without the cut it would be
  // 0xFFFFFFFF. A system at 0, 0 packs to 0, the same as no system.
  return int32_t(uint32_t(uint16_t(system->GetMapX())) | uint32_t(uint16_t(system->GetMapY())) << 16);
}

AiSystemEval* AiWorldModel::HoldingSystemEval(ObjectKey object) const {
  // The same climb as for sectors, but it stops at the first system. A sector key has no system at
  // or above it and so gives null.
  const GameObj* at = FindGameObjView(side_, object);
  while (at != nullptr && !type_range::kSystems.Contains(at->GetKey())) at = at->GetParent();
  return at != nullptr ? FindSystemEval(at->GetKey()) : nullptr;
}

void AiWorldModel::CollectEnemyCharacters(ObjectKey place, uint32_t bits, ObjectKeySet* out) const {
  const GameObj* view = FindGameObjView(side_, place);
  // The set is not emptied here, so a caller can gather several places into one; on a missing view
  // or set nothing is added.
  if (view == nullptr || out == nullptr) return;
  for (GameObj* role : RoleIterator::Existing(view)) {
    const AiCharacterRecord* record = character_records_.FindRecord(role->GetKey());
    // A role without a character record has no flags to judge by and is skipped.
    if (record == nullptr) continue;
    const uint32_t flags = record->GetFlags();
    // Both bits of 0x20000004 are needed, 0x20 must be clear, and a single match with the caller's
    // bits is enough. With bits 0x300, flags 0x20000104 pass and 0x20000124 fail on 0x20. With
    // bits 0 nobody is collected.
    if ((flags & 0x20000004u) == 0x20000004u && (flags & 0x20) == 0 && (flags & bits) != 0) {
      out->InsertKey(role->GetKey());
    }
  }
}

}  // namespace qor
