// What a posture advises its system record (the planners to add and drop, the agent to get or release)
// and the target choice of the record's system planners.
#include <vector>

#include "ai/ai_agent.h"
#include "ai/ai_evaluation_set.h"
#include "ai/ai_posture.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/object_key_set.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"

namespace qor {

namespace {

// Compares the planners and agents a system record holds with the role bits of its sector, answers
// what to add, drop or release, and picks the targets for its planners. The advice methods only
// read counts, so the caller has to carry out a change before asking again or it gets the same
// answer. The target choosers run a table of query rows through RunRows, keep the first system
// found, and let the row that found it decide which characters or objects there enter a draw.
constexpr int32_t kRecon = 0x54;
constexpr int32_t kEspionage = 0x52;
constexpr int32_t kSabotage = 0x69;
constexpr int32_t kAbductionVariant = 4;

// Rows are tried in order, so a system with control bit 0x4, ranked by the days since its last
// mission, goes before the random pick of the second row, which does not ask for that bit.
constexpr AiPostureQuery kTwoRowEspionage[] = {{1, AiEvalFilter::OfWords(0, 1u << 9, 0x4, 0, 0, 0), 0, 1, 0, 0},
                                               {2, AiEvalFilter::OfWords(0, 1u << 9, 0, 0, 0, 0), 0, 1, 0, 0}};
// The second row repeats the first without the bit 27 mask, so recon can still find a system when
// that mask leaves none.
constexpr AiPostureQuery kReconRows[] = {{1, AiEvalFilter::OfWords(0, 1u << 7, 0, 0, 1u << 27, 0), 0, 1, 0, 0},
                                         {1, AiEvalFilter::OfWords(0, 1u << 7, 0, 0, 0, 0), 0, 1, 0, 0}};

bool IsSectorRecord(const AiSystemRecord* record) {
  return record != nullptr && type_range::kSectors.Contains(record->GetKey());
}

// The candidate at RollBelow(n) in key order; null when there is none.
ObjectKey DrawOne(const ObjectKeySet& candidates) {
  // An empty set must leave here, since there is no position to roll for and no first item to
  // read.
  if (candidates.Empty()) return ObjectKey::Null();
  auto at = candidates.GetItems().begin();
  std::advance(at, RollBelow(int32_t(candidates.Size())));
  return at->first;
}

}  // namespace

// Settles at most one type to add and one to drop per call, testing recon, espionage, sabotage and
// abduction in that order; an earlier choice stands because later tests need add or drop to be 0
// still. With role bit 3 set, two recon, one espionage, no sabotage and two abduction planners,
// the first two need nothing, so it adds 0x69 and drops the side's abduction type with variant 4.
void AiPosture::WantedMissions(int32_t* add_type, int32_t* add_variant, int32_t* drop_type,
                               int32_t* drop_variant) const {
  *add_type = *add_variant = *drop_type = *drop_variant = 0;
  const AiSectorEval* sector = SectorRecord();
  if (sector == nullptr) return;
  const uint32_t mask = sector->GetRole();
  const bool bit3 = (mask & 0x8) != 0;
  const bool bit4 = (mask & 0x10) != 0;
  const bool bit18 = (mask & (1u << 18)) != 0;
  const int32_t a = record_->GetPlannersOfKind(AiSystemRecord::kAbductionPlanners);
  const int32_t e = record_->GetPlannersOfKind(AiSystemRecord::kEspionagePlanners);
  const int32_t r = record_->GetPlannersOfKind(AiSystemRecord::kReconPlanners);
  const int32_t s = record_->GetPlannersOfKind(AiSystemRecord::kSabotagePlanners);
  const int32_t abduction = side_ == 1 ? 0x62 : 0x63;
  int32_t add = 0;
  int32_t drop = 0;
  // The outputs are written from add and drop only here, so each path past the sector test must
  // end with this call.
  auto finish = [&] {
    *add_type = add;
    *drop_type = drop;
    if (add == abduction) *add_variant = kAbductionVariant;
    if (drop == abduction) *drop_variant = kAbductionVariant;
  };
  // Overwrites drop without looking, which is why its callers first test that drop is still 0.
  auto abduction_drop = [&] {
    if (a >= 2 || (!bit3 && !bit18 && a == 1)) drop = abduction;
  };
  const bool recon_first = r < 2 && (bit3 || bit4);
  bool espionage_first = false;
  if (recon_first) {
    add = kRecon;
  } else {
    // With role bit 3 or 4 set, two recon planners is the resting count: fewer adds one, more
    // drops one. With neither bit, even a single one is dropped.
    if (r > 2 || (!bit3 && !bit4 && r > 0)) drop = kRecon;
    espionage_first = e == 0;
    if (espionage_first) add = kEspionage;
  }
  // When espionage was just added, none is held to drop and add is already taken, so neither test
  // inside could succeed.
  if (!espionage_first) {
    if (drop == 0 && e >= 2) drop = kEspionage;
    if (add == 0 && bit3 && s == 0) {
      add = kSabotage;
      if (drop == 0) abduction_drop();
      return finish();
    }
  }
  if (drop == 0 && (s > 1 || (!bit3 && s == 1))) drop = kSabotage;
  if (add == 0 && a == 0 && (bit3 || bit18)) {
    add = abduction;
    return finish();
  }
  if (drop == 0) abduction_drop();
  finish();
}

// Names the first kind that is both missing and of use, in the order 4, 3, 5. A non-null answer
// does not mean an agent is wanted: the sector record also comes back with kind 0.
AiSectorEval* AiPosture::WantedAgentKind(int32_t* kind) const {
  *kind = 0;
  AiSectorEval* sector = SectorRecord();
  if (sector == nullptr) return nullptr;
  const uint32_t mask = sector->GetRole();
  if (KeepsAKind4Agent() && record_->GetAgentsOfKind(AiSystemRecord::kKind4Agents) <= 0 &&
      record_->GetCounter13Total() > 0 && (mask & 0x8) != 0) {
    *kind = 4;
  } else if (record_->GetAgentsOfKind(AiSystemRecord::kOtherAgents) <= 0 && !record_->Fleets().Empty()) {
    *kind = 3;
  } else if (record_->GetAgentsOfKind(AiSystemRecord::kKind5Agents) <= 0 && record_->GetCounter10Total() > 0 &&
             (mask & (0x8 | (1u << 18))) != 0) {
    *kind = 5;
  }
  return sector;
}

// The surplus starts at the second agent for a posture that keeps one and at the first for the
// others.
int32_t AiPosture::Kind4AgentSurplus() const {
  const int32_t kept = KeepsAKind4Agent() ? 1 : 0;
  return SectorRecord() != nullptr && record_->GetAgentsOfKind(AiSystemRecord::kKind4Agents) > kept ? 1 : 0;
}

// The answer rests on the record's counts, not on which agent is asked about: with two of kind 3
// held, either id gets 1, so the count must fall before the other id is asked or both go.
int32_t AiPosture::ShouldReleaseAgent(int32_t agent_id) const {
  const AiAgentBase* agent = model_ != nullptr ? model_->Agents().FindAgent(agent_id) : nullptr;
  if (agent == nullptr) return 1;
  switch (agent->Kind()) {
    case 5: {
      const int32_t count = record_->GetAgentsOfKind(AiSystemRecord::kKind5Agents);
      // A single agent goes only when counter 10 is 0, while WantedAgentKind asks for kind 5 only
      // above 0, so the two do not undo each other.
      return count > 1 || (count == 1 && record_->GetCounter10Total() == 0) ? 1 : 0;
    }
    case 4:
      return Kind4AgentSurplus();
    case 3: {
      const int32_t count = record_->GetAgentsOfKind(AiSystemRecord::kOtherAgents);
      return count > 1 || (count == 1 && record_->Fleets().Empty()) ? 1 : 0;
    }
    default:
      return 1;
  }
}

// ---- target choice ----

std::span<const AiPostureQuery> AiPosture::EspionageRows() const { return kTwoRowEspionage; }

void AiPosture::ChooseAbductionTarget(ObjectKey* system, ObjectKey* character) {
  *system = ObjectKey::Null();
  *character = ObjectKey::Null();
  if (!IsSectorRecord(record_)) return;
  const AiPostureQuery* row = nullptr;
  *system = RunRows(AbductionRows(), &row);
  // The system stays set even if no character is drawn, so the two outputs need separate tests.
  if (row != nullptr) PickTargetCharacter(*system, character, row->category, row->character);
}

void AiPosture::ChooseEspionageTarget(ObjectKey* system, ObjectKey* object) {
  *system = ObjectKey::Null();
  *object = ObjectKey::Null();
  if (!IsSectorRecord(record_)) return;
  const AiPostureQuery* row = nullptr;
  *system = *object = RunRows(EspionageRows(), &row);
}

ObjectKey AiPosture::ChooseReconTarget(ObjectKey* system, ObjectKey* object) {
  *system = ObjectKey::Null();
  *object = ObjectKey::Null();
  if (!IsSectorRecord(record_)) return ObjectKey::Null();
  const AiPostureQuery* row = nullptr;
  *system = *object = RunRows(kReconRows, &row);
  return *system;
}

void AiPosture::ChooseSabotageTarget(ObjectKey* system, ObjectKey* object) {
  *system = ObjectKey::Null();
  *object = ObjectKey::Null();
  if (!IsSectorRecord(record_)) return;
  const AiPostureQuery* row = nullptr;
  *system = RunRows(SabotageRows(), &row);
  if (row != nullptr) PickSabotageObject(*system, object, row->category);
}

void AiPosture::PickTargetCharacter(ObjectKey system, ObjectKey* character, uint32_t category, uint32_t bits) {
  const GameObj* view = FindSystemView<GameObj>(side_, system);
  const AiSystemEval* record = SystemRecordOf(system);
  if (view == nullptr || record == nullptr) return;
  ObjectKeySet candidates;
  if ((category & 0x400) != 0) model_->CollectEnemyCharacters(system, bits, &candidates);
  // The fleets are searched on the system record's own bit 11, not on the row's category. A row
  // with category 0x800 therefore skips the system's characters above and draws from ships alone,
  // while 0xC00 draws from one pool of both.
  if ((record->GetOpportunity() & (1u << 11)) != 0) {
    for (GameObj* fleet : FleetIterator::Usable(view)) {
      const AiFleetEval* fleet_record = model_->FindFleetEval(fleet->GetKey());
      if (fleet_record == nullptr || (fleet_record->GetFlags() & 0x600000) == 0 ||
          (fleet_record->GetFlags() & kFleetOwn) != 0) {
        continue;
      }
      for (const auto& [ship, node] : fleet_record->Ships().GetItems()) {
        if (FindCapShipView<GameObj>(side_, ship) != nullptr) model_->CollectEnemyCharacters(ship, bits, &candidates);
      }
    }
  }
  *character = DrawOne(candidates);
}

// Each category bit adds one group of objects to a shared pool, and one object is drawn from it.
// The sabotage rows carry a single bit each, so a row with a new bit needs a branch here or its
// object stays null.
void AiPosture::PickSabotageObject(ObjectKey system, ObjectKey* object, uint32_t category) {
  const GameObj* view = FindSystemView<GameObj>(side_, system);
  if (view == nullptr || SystemRecordOf(system) == nullptr) return;
  ObjectKeySet candidates;
  auto add_all = [&candidates](auto&& walk) {
    for (GameObj* found : walk) candidates.InsertKey(found->GetKey());
  };
  if ((category & 0x2000000) != 0) add_all(AllFacilityIterator::Usable(view));
  if ((category & 0x40000) != 0) add_all(DefenseFacility24Iterator::Usable(view));
  if ((category & 0x80000) != 0) add_all(DefenseFacility25Iterator::Usable(view));
  if ((category & 0x100000) != 0) {
    add_all(DefenseFacility23Iterator::Usable(view));
    add_all(DefenseFacility22Iterator::Usable(view));
  }
  if ((category & 0x200000) != 0) add_all(TroopRegIterator::Usable(view));
  if ((category & 0x400000) != 0) add_all(FightSquadIterator::Usable(view));
  if ((category & 0x800000) != 0) {
    for (GameObj* fleet : FleetIterator::Usable(view)) {
      const AiFleetEval* record = model_->FindFleetEval(fleet->GetKey());
      if (record == nullptr || (record->GetFlags() & kFleetOwn) != 0) continue;
      // The ships are the candidates, not the fleet that holds them.
      for (const auto& [ship, node] : record->Ships().GetItems()) candidates.InsertKey(ship);
    }
  }
  if ((category & 0x20000) != 0) {
    add_all(ManufacturingFacility29Iterator::Usable(view));
    add_all(ManufacturingFacility28Iterator::Usable(view));
    if ((model_->GetFlags() & (1u << 6)) == 0) add_all(ManufacturingFacility2AIterator::Usable(view));
  }
  if ((category & 0x10000) != 0) {
    add_all(ProductionFacilityType2DIterator::Usable(view));
    // Only the first 2C object enters the pool. With three 2D and five 2C objects it is one
    // candidate of four, where without the break the 2C objects would be five of eight.
    for (GameObj* first : ProductionFacilityType2CIterator::Usable(view)) {
      candidates.InsertKey(first->GetKey());
      break;
    }
  }
  *object = DrawOne(candidates);
}

}  // namespace qor
