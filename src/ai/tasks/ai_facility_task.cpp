// The system facility and fighter squadron tasks.
#include "ai/tasks/ai_facility_task.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>

#include "ai/ai_sector_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_force_tasks.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "sim/orders/object_orders.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {

namespace {

// How far a system's column `over` stands above its column `under`, worked in 64 bits and kept at the edge
// of the int range.
int32_t CounterSurplus(const AiSystemEval& system, int32_t over, int32_t under) {
  // With 5 in `over` and 8 in `under` this gives -3, and AddUpTo adds nothing for a limit of 0 or
  // less, so callers pass a deficit on without a test of their own.
  return static_cast<int32_t>(std::clamp<int64_t>(
      int64_t{ai_build::SystemCounter(system, over)} - ai_build::SystemCounter(system, under), INT32_MIN, INT32_MAX));
}

// The last activity in both tasks' cycles; their dispatchers hand it to the shared BuildStep.
constexpr int32_t kBuildActivity = 1004;
constexpr uint32_t kFleetType = 0x08;

// The evaluation of a system key; null for another key or without one.
AiSystemEval* SystemEval(const AiWorldModel& model, ObjectKey key) {
  // The type test comes before the lookup because the tasks' key fields may hold a sector, a fleet
  // or null when a pick fails; those give null here.
  return ai_build::IsSystemKey(key) ? model.FindSystemEval(key) : nullptr;
}

const GameObj* SystemView(int32_t side, ObjectKey key) {
  return ai_build::IsSystemKey(key) ? FindSystemView<GameObj>(side, key) : nullptr;
}

// Adds up to n of the iterator's objects, in its order; answers how many.
GameObj* FirstOf(ChildIterator&& iterator) { return iterator.First()->GetCurrent(); }

// Objects already in the set are passed over and not counted, so several calls can fill one set.
// With n = 2 and three objects of which the first is already in, the second and third are added
// and the answer is 2.
int32_t AddUpTo(ChildIterator&& iterator, int32_t n, ObjectKeyValueSet* out) {
  int32_t added = 0;
  for (GameObj* object : iterator) {
    if (added >= n) break;
    if (out->Find(object->GetKey()) != nullptr) continue;
    out->InsertValue(object->GetKey(), 0);
    ++added;
  }
  return added;
}

// The largest int as the limit leaves the iterator's end as the bound.
int32_t AddAll(ChildIterator&& iterator, ObjectKeyValueSet* out) {
  return AddUpTo(std::move(iterator), std::numeric_limits<int32_t>::max(), out);
}

// An empty set gives no order, so a stage can hand the result straight to Leave or Counted when it
// found nothing to scrap.
std::unique_ptr<OrderBase> ScrapOf(int32_t side, const ObjectKeyValueSet& objects) {
  return objects.Empty() ? nullptr : MakeAiOrder(ScrapOrder::kTypeId, side, objects);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared base

int32_t AiFacilityTaskBase::Save(io::ostream& out) const {
  // Load reads these fields back by position, so any change of order or width here has to be made
  // there as well. The product key stays last because its reader must be able to find it absent at
  // the end of the form.
  if (AiStagedTask::Save(out) == 0) return 0;
  WriteActivity(out);
  WriteInt32(out, count_);
  WriteInt32(out, limit_);
  WriteInt32(out, cap_);
  selector_.Save(out);
  builder_key_.Write(out);
  working_system_.Write(out);
  site_key_.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  WriteProductKey(out);
  return io::IsStreamGood(out);
}

int32_t AiFacilityTaskBase::Load(io::istream& in) {
  // Nothing of this class is read when the base form or the activity fails, so the fields below
  // keep their values then.
  if (AiStagedTask::Load(in) == 0 || ReadActivity(in) == 0) return 0;
  ReadInt32(in, &count_);
  ReadInt32(in, &limit_);
  ReadInt32(in, &cap_);
  selector_.Load(in);
  builder_key_.Read(in);
  working_system_.Read(in);
  site_key_.Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  return ReadProductKey(in);
}

// ---------------------------------------------------------------------------------------------
// AiTask3

std::unique_ptr<OrderBase> AiTask3::NextOrder() {
  // The cycle runs from surplus defences to facilities to the build activity. An activity number
  // without a case goes to the first activity at stage 0, and that activity's own default then
  // sets its first working stage, so neither of these two calls gives an order.
  if (StopUnlessReady()) return nullptr;
  switch (GetActivity()) {
    case kSurplusDefences: return SurplusDefences();
    case kFacilities: return Facilities();
    case kBuildActivity: return BuildStep();
    default:
      SetActivity(kSurplusDefences);
      SetStage(0);
      return nullptr;
  }
}

// Stage 1 picks a system with more defences than it should hold, and stage 2 scraps the excess
// there. Both ways out lead to the facilities activity, with or without an order.
std::unique_ptr<OrderBase> AiTask3::SurplusDefences() {
  AiWorldModel* model = Model();
  if (model == nullptr) return Leave(kFacilities);
  switch (GetStage()) {
    case 1: {
      // The field holds the picked sector for a moment, then the system picked inside that sector.
      // If either pick fails, SystemEval below finds no system and the activity is skipped.
      working_system_ = ai_build::PickOf(selector_, model->RankSectors(AiEvalFilter{0x10000}, 29, 1));
      working_system_ =
          ai_build::PickOf(selector_, model->RankSectorSystems(working_system_, AiEvalFilter{0, 1}, 37, 1));
      const AiSystemEval* system = SystemEval(*model, working_system_);
      if (system != nullptr && ai_build::SystemCounter(*system, 36) > 0) {
        SetStage(2);
      } else {
        // Activity and stage are set directly, as GoTo does, so the move to the facilities does
        // not end the turn as Leave would.
        SetActivity(kFacilities);
        SetStage(0);
      }
      return nullptr;
    }
    case 2: {
      const AiSystemEval* system = SystemEval(*model, working_system_);
      // In 64 bits, kept at the edge of the int range: a saved evaluation's columns may be any int.
      const int32_t surplus = system != nullptr ? CounterSurplus(*system, 6, 8) : 0;
      const int32_t surplus_22 = system != nullptr ? CounterSurplus(*system, 10, 12) : 0;
      ObjectKeyValueSet scrap;
      if (const GameObj* view = SystemView(GetSide(), working_system_); view != nullptr) {
        // Type 24 is measured by its own pair of columns, while types 22 and 23 share one surplus,
        // with 22 taken first. For a shared surplus of 3 and one usable 22, up to two of type 23
        // follow. For a surplus of -1, found is 0, which is not below -1, so type 23 is left
        // alone.
        AddUpTo(DefenseFacility24Iterator::Usable(view), surplus, &scrap);
        const int32_t found = AddUpTo(DefenseFacility22Iterator::Usable(view), surplus_22, &scrap);
        if (found < surplus_22) AddUpTo(DefenseFacility23Iterator::Usable(view), surplus_22 - found, &scrap);
      }
      return Leave(kFacilities, ScrapOf(GetSide(), scrap));
    }
    default: SetStage(1); return nullptr;
  }
}

// The stages run out of number order: 4 finds the yard, 1 the system to defend, 6 clears a slot, 5
// sizes the defence, 11 and 12 order it. Stage 9 is the other branch, which picks a mine or
// refinery site and goes through 10 to 11. Stage 7 scraps a defence when the allowance is
// negative.
std::unique_ptr<OrderBase> AiTask3::Facilities() {
  AiWorldModel* model = Model();
  if (model == nullptr) return Leave(kBuildActivity);
  const AiBuildProfile& profile = Profile();
  AiBuildContext context = Context();
  switch (GetStage()) {
    case 4: {
      // The mask and value ask for bit 0x800 set and bits 0 and 1 clear in flag word A, with
      // counter 5 as the room to build. No fallback targets are given and, with -1, the system
      // found is not recorded in the model.
      const ObjectKey yard = ManagerAt(FindPlannedBuilder(0x803, 0x800, 5, -1, {}), 1);
      if (yard.IsValid()) {
        builder_key_ = yard;
        SetStage(1);
      } else {
        // The later stages rank by distance from the builder and order from it, so without a yard
        // the whole activity is skipped.
        builder_key_.SetNull();
        SetActivity(kBuildActivity);
        SetStage(0);
      }
      return nullptr;
    }
    // A system short of defences leads to the defence stages; otherwise stage 9 looks for a mine
    // or refinery site and overwrites whatever system was left here.
    case 1: SetStage(ChooseWorkingSystem() ? 6 : 9); return nullptr;
    // The stage moves on before the scrap is worked out, so the sizing in stage 5 follows whether
    // or not there was anything to clear.
    case 6: SetStage(5); return Counted(ClearingScrap());
    case 5: {
      count_ = 0;
      // The sign picks the branch: below 0 the side is over its means and a defence is scrapped,
      // at 0 no defence is bought and production is tried, above 0 the defence is priced.
      const int32_t allowance = context.WorldAllowance(profile);
      if (allowance < 0) {
        SetStage(7);
        return nullptr;
      }
      if (allowance == 0) {
        SetStage(9);
        return nullptr;
      }
      const AiSystemEval* system = SystemEval(*model, working_system_);
      if (system != nullptr) {
        const int32_t cost = DefenceCost(*system, &product_key_);
        // A product counts as found when its key has a type in the top byte: 0x2c000001 passes,
        // while 0x00ffffff or a null key does not.
        const bool affordable = cost != 0 && cost <= allowance && product_key_.Value() > 0xffffff;
        // Counter 14 is the system's free slots, so an affordable defence is ordered at once when
        // one is open.
        if (affordable && ai_build::SystemCounter(*system, 14) > 0) {
          count_ = 1;
        } else if (affordable) {
          // The clearing scrap is freeing a slot for this defence: a mine or refinery put in it now would
          // only be scrapped again. The next turn builds the defence there.
          SetActivity(kBuildActivity);
          SetStage(0);
          return nullptr;
        }
      }
      // Count is still 0 when the system has no evaluation or the defence is too dear; a mine or
      // refinery is tried instead.
      SetStage(count_ > 0 ? 11 : 9);
      return nullptr;
    }
    case 7: {
      std::unique_ptr<OrderBase> order = DefenceScrap();
      // A scrap order ends the activity. With nothing to scrap, production is still tried.
      if (order != nullptr) return Leave(kBuildActivity, std::move(order));
      SetStage(9);
      return nullptr;
    }
    case 9: {
      bool found = false;
      // A mine is chosen on a tie: 5 against 5 gives a mine, and summary 20 has to fall below
      // summary 19 for a refinery. ClearingScrap compares the same two summaries when it decides
      // which of the two kinds goes first.
      if (model->GetSummary(20) >= model->GetSummary(19)) {
        product_key_ = ObjectKey(0x2c000001u);
        found = ChooseProductionSite(256, AiEvalFilter{128, 0, 0x3e00003});
      } else {
        product_key_ = ObjectKey(0x2d000002u);
        found = ChooseProductionSite(512, AiEvalFilter{256, 1, 0x3e00003});
      }
      if (found) {
        count_ = 1;
        SetStage(10);
      } else {
        SetActivity(kBuildActivity);
        SetStage(0);
      }
      return nullptr;
    }
    case 10: {
      ObjectKeyValueSet scrap;
      if (const GameObj* view = SystemView(GetSide(), working_system_); view != nullptr) {
        // No flags are tested here because the site filter of stage 9 already excludes 0x3e00000,
        // which is the sum of the three masks (0x200000, 0x400000 and 0x3800000) that make
        // ClearingScrap spare these facilities. Narrowing that filter would let this step scrap
        // facilities that are marked as wanted.
        AddAll(ManufacturingFacility28Iterator::Usable(view), &scrap);
        AddAll(ManufacturingFacility29Iterator::Usable(view), &scrap);
        AddAll(ManufacturingFacility2AIterator::Usable(view), &scrap);
      }
      SetStage(11);
      return Counted(ScrapOf(GetSide(), scrap));
    }
    // The builder type 0xa0 has to match the one in stage 12. Both branches meet here, with the
    // product and a count of 1 set by stage 5 or stage 9.
    case 11: return PrepareFor(12, kBuildActivity, context.MakeDestinationOrder(working_system_, 0xa0, 0x90, 0x98));
    case 12: return Leave(kBuildActivity, context.MakeManufactureOrder(528, 0xa0));
    default: SetStage(4); return nullptr;
  }
}

// Tries the fixed system first, then the sectors flagged 0x4000, then the fixed system again if it
// is short, then the sectors flagged 0x8000. True means the working system is to get a defence;
// false may still leave a system in the field, which the caller must not build a defence on.
bool AiTask3::ChooseWorkingSystem() {
  AiWorldModel& model = *Model();
  const ObjectKey fixed(kFixedSystem);
  // A system qualifies with bit 0 of flag word B set and bit 1 of flag word A clear, the same
  // conditions that the filters below pass to the rankings.
  const auto usable = [](const AiSystemEval* system) {
    return system != nullptr && (ai_build::FlagsB(*system) & 1u) != 0 && (ai_build::FlagsA(*system) & 2u) == 0;
  };
  working_system_ = fixed;
  const AiSystemEval* capital = model.FindSystemEval(fixed);
  if (!usable(capital)) {
    // The fixed system wins without any ranking when it carries 0x40000000 or its counter 6 is
    // below summary 122. If it is usable but needs neither, the key left in the field is replaced
    // by the sector pick below.
    working_system_.SetNull();
  } else if ((ai_build::FlagsA(*capital) & 0x40000000u) != 0 || ai_build::SystemCounter(*capital, 6) < model.GetSummary(122)) {
    return true;
  }
  working_system_ = ai_build::PickOf(
      selector_, [&] { return model.RankSectors(AiEvalFilter{0x4000}, 28, 1); },
      [&] { return model.RankSectorsByDistance(builder_key_, AiEvalFilter{0x4000}, 2); });
  working_system_ = ai_build::PickOf(
      selector_, model.RankSectorSystems(working_system_, AiEvalFilter{0x4000, 1, 0x4000003}, 37, 2));
  bool fallback = false;
  if (!ai_build::IsSystemKey(working_system_)) {
    working_system_ = fixed;
    // A negative counter 36 is a shortage of defences. Without one the field is cleared, which is
    // what opens the 0x8000 search below.
    fallback = usable(capital) && ai_build::SystemCounter(*capital, 36) < 0;
    if (!fallback) working_system_.SetNull();
  }
  if (!ai_build::IsSystemKey(working_system_)) {
    working_system_ =
        ai_build::PickOf(selector_, model.RankSectorsByDistance(builder_key_, AiEvalFilter{0x8000}, 2));
    working_system_ = ai_build::PickOf(
        selector_, model.RankSectorSystems(working_system_, AiEvalFilter{0x4000, 1, 3}, 37, 2));
    if (!ai_build::IsSystemKey(working_system_)) {
      // No system was found at all. Quota 4 is raised only while the side has allowance left and
      // summary 124 is at most 1, so a side without means does not widen its plans.
      if (Context().WorldAllowance(Profile()) > 0 && model.GetSummary(124) <= 1) {
        model.RaiseQuota(4);
      }
      return fallback;
    }
  }
  const AiSystemEval* system = model.FindSystemEval(working_system_);
  if (system == nullptr) return fallback;
  // A system found by ranking still has to be short of defences; with counter 36 at 0 or above the
  // caller turns to production.
  return fallback || ai_build::SystemCounter(*system, 36) < 0;
}

// Needs the builder key from stage 4, since both the sector and the system are ranked by distance
// from it. The working system is overwritten even when the search fails.
bool AiTask3::ChooseProductionSite(uint64_t sector_flags, const AiEvalFilter& systems) {
  AiWorldModel& model = *Model();
  working_system_ =
      ai_build::PickOf(selector_, model.RankSectorsByDistance(builder_key_, AiEvalFilter{sector_flags}, 2));
  working_system_ = ai_build::PickOf(
      selector_, model.RankSectorSystemsByDistance(working_system_, builder_key_, systems, 2));
  return ai_build::IsSystemKey(working_system_);
}

int32_t AiTask3::DefenceCost(const AiSystemEval& system, ObjectKey* product) const {
  const uint32_t flags = ai_build::FlagsA(system);
  // Flag 0x40000000 outranks 0x8000 for the class filter, but either one gives selector 0x10000. A
  // system with just 0x8000 asks for filter 0x20000 and selector 0x10000, and one with neither for
  // 0x80000 and 0x40000. Stage 5 and ClearingScrap both price through here, so they judge the same
  // defence.
  const uint32_t filter = (flags & 0x40000000u) != 0 ? 0x40000u : (flags & 0x8000u) != 0 ? 0x20000u : 0x80000u;
  const uint32_t selector = (flags & 0x40008000u) != 0 ? 0x10000u : 0x40000u;
  return Model()->PickBuildableClass(product, 42, filter, selector, 1);
}

// Works in two passes: first the manufacturing facilities of each type the system's flags do not
// mark, all together; then, if there were none and no slot is free, a single facility that gives
// up its slot for the planned defence.
std::unique_ptr<OrderBase> AiTask3::ClearingScrap() {
  const AiWorldModel& model = *Model();
  const AiSystemEval* system = SystemEval(model, working_system_);
  const GameObj* view = SystemView(GetSide(), working_system_);
  if (system == nullptr || view == nullptr) return nullptr;
  const uint32_t flags = ai_build::FlagsA(*system);
  ObjectKeyValueSet scrap;
  if ((flags & 0x200000u) == 0) AddAll(ManufacturingFacility28Iterator::Usable(view), &scrap);
  if ((flags & 0x400000u) == 0) AddAll(ManufacturingFacility29Iterator::Usable(view), &scrap);
  if ((flags & 0x3800000u) == 0) AddAll(ManufacturingFacility2AIterator::Usable(view), &scrap);
  if (scrap.Empty() && ai_build::SystemCounter(*system, 14) == 0) {
    const bool refineries_first = model.GetSummary(19) < model.GetSummary(20);
    GameObj* facility = nullptr;
    // Refineries are tried when the side wants them scrapped first or when counter 1 is 0. Mines
    // follow if none was found, except when refineries go first and counter 2 is not 0; then the
    // search skips the mines and goes on to the manufacturing facilities.
    if (refineries_first || ai_build::SystemCounter(*system, 1) == 0) {
      facility = FirstOf(ProductionFacilityType2DIterator::Usable(view));
    }
    if (facility == nullptr && !(refineries_first && ai_build::SystemCounter(*system, 2) != 0)) {
      facility = FirstOf(ProductionFacilityType2CIterator::Usable(view));
    }
    // The first pass came up empty, so a manufacturing facility found here is of a type the flags
    // had spared. It is the last resort, after mines and refineries.
    if (facility == nullptr) facility = FirstOf(ManufacturingFacility28Iterator::Usable(view));
    if (facility == nullptr) facility = FirstOf(ManufacturingFacility29Iterator::Usable(view));
    if (facility == nullptr) facility = FirstOf(ManufacturingFacility2AIterator::Usable(view));
    // A facility gives up its slot only for a defence the size step can pay for and the side's upkeep can
    // carry without it: else the slot stays empty, or the next step puts a mine or refinery back in it, and
    // the side has only lost upkeep.
    ObjectKey product;
    const int32_t allowance = Context().WorldAllowance(Profile());
    const int32_t cost = facility != nullptr && allowance > 0 ? DefenceCost(*system, &product) : 0;
    if (cost > 0 && cost <= allowance && product.Value() > 0xffffff &&
        ai_build::CarriesUpkeep(model, ai_build::UpkeepCapacityOf(*facility), cost)) {
      scrap.InsertValue(facility->GetKey(), 0);
    }
  }
  return ScrapOf(GetSide(), scrap);
}

// Gives up one defence when the side is over its means. A system with surplus defences is
// preferred, and the search then widens in two passes until some system is found.
std::unique_ptr<OrderBase> AiTask3::DefenceScrap() {
  AiWorldModel& model = *Model();
  working_system_ = ai_build::PickOf(selector_, model.RankSectors(AiEvalFilter{0x10000}, 29, 1));
  working_system_ =
      ai_build::PickOf(selector_, model.RankSectorSystems(working_system_, AiEvalFilter{0, 1}, 37, 1));
  // The first pass leaves out systems with any of the 0x3e00000 marks and asks more of the
  // sector's flags; the second drops both conditions. The test at the top of the loop keeps a
  // system found earlier from being replaced.
  for (const uint64_t excluded : {uint64_t(0x3e00000), uint64_t(0)}) {
    if (ai_build::IsSystemKey(working_system_)) break;
    const ObjectKey sector = ai_build::PickOf(
        selector_, model.RankSectors(AiEvalFilter{excluded != 0 ? 0x200e0u : 0x20000u}, 3, 1));
    const AiEvalFilter systems = AiEvalFilter{0, 1, excluded, 0x40000000};
    working_system_ = ai_build::PickOf(
        selector_, [&] { return model.RankSectorSystems(sector, systems, 7, 1); },
        [&] { return model.RankSectorSystems(sector, systems, 11, 1); });
  }
  const GameObj* view = SystemView(GetSide(), working_system_);
  if (view == nullptr) return nullptr;
  ObjectKeyValueSet scrap;
  // The short circuit holds the scrap to one facility: type 23 is tried only if no 22 was added,
  // and 24 only if neither was.
  if (AddUpTo(DefenseFacility22Iterator::Usable(view), 1, &scrap) == 0 &&
      AddUpTo(DefenseFacility23Iterator::Usable(view), 1, &scrap) == 0) {
    AddUpTo(DefenseFacility24Iterator::Usable(view), 1, &scrap);
  }
  return ScrapOf(GetSide(), scrap);
}

// ---------------------------------------------------------------------------------------------
// AiTask7

std::unique_ptr<OrderBase> AiTask7::NextOrder() {
  // Same cycle as the facility task: place squadrons, build squadrons, then the build activity,
  // with unknown activity numbers sent to the start.
  if (StopUnlessReady()) return nullptr;
  switch (GetActivity()) {
    case kPlaceSquadrons: return PlaceSquadrons();
    case kBuildSquadrons: return BuildSquadrons();
    case kBuildActivity: return BuildStep();
    default:
      SetActivity(kPlaceSquadrons);
      SetStage(0);
      return nullptr;
  }
}

// Looks for a fleet first, then (if allowed) a system, then a staging place from the system
// records, and leaves the result in the working system field, which may therefore hold a fleet
// key. The builder key must be set beforehand, as distances are measured from it.
bool AiTask7::ChooseSquadronDestination(bool with_systems) {
  AiWorldModel& model = *Model();
  // The two flag sets share 0x100001 and differ in bit 8 against bit 4; fleets with bit 8 are
  // served before those with bit 4 are looked at.
  for (const uint32_t required : {0x100009u, 0x100005u}) {
    working_system_ = ai_build::PickOf(
        selector_, [&] { return model.RankFleetsByDistance(builder_key_, required, 2, 2); },
        [&] { return model.RankFleets(required, 2, 23, 1); });
    if (working_system_.GetTypeCode() == kFleetType) return true;
  }
  if (with_systems) {
    working_system_ =
        ai_build::PickOf(selector_, model.RankSectorsByDistance(builder_key_, AiEvalFilter{0x10000000}, 2));
    working_system_ = ai_build::PickOf(
        selector_, model.RankSectorSystems(working_system_, AiEvalFilter{0x140000, 1, 2}, 38, 2));
    if (ai_build::IsSystemKey(working_system_)) return true;
  }
  // Both rankings go into one selector, and sectors are drawn from it until one's owner has a
  // record that reports a fighter shortfall. The room that comes with the shortfall is not used,
  // as the move stage works out its own.
  selector_.AddList(model.RankSectorsByClaimValue(AiEvalFilter{0, 0x8000000}, 2));
  selector_.AddList(model.RankSectorsByDistance(builder_key_, AiEvalFilter{0, 0x8000000}, 2));
  working_system_.SetNull();
  bool found = false;
  for (ObjectKey sector = selector_.PickBest(); ai_build::IsSectorKey(sector); sector = selector_.PickBest()) {
    const AiSectorEval* eval = model.FindSectorEval(sector);
    AiSystemRecord* record = eval != nullptr ? model.FindSystemRecord(eval->GetOwner()) : nullptr;
    int32_t room = 0;
    const ObjectKey staging = record != nullptr ? ai_force::FighterShortfall(*record, &room) : ObjectKey();
    if (staging.IsValid()) {
      working_system_ = staging;
      found = true;
      break;
    }
  }
  // The loop can stop with sectors still in the selector, and they would otherwise mix with the
  // next pick's candidates.
  selector_.Clear();
  return found;
}

// Stage 1 picks the system to take squadrons from, 2 a destination, 3 moves them, and 4 scraps the
// excess when there is no destination or nothing could be moved.
std::unique_ptr<OrderBase> AiTask7::PlaceSquadrons() {
  AiWorldModel* model = Model();
  if (model == nullptr) return Leave(kBuildSquadrons);
  switch (GetStage()) {
    case 1: {
      // The builder key holds the source system in this activity, not a manager, so that the
      // destination search measures distance from where the squadrons stand. BuildSquadrons sets
      // it afresh in its stage 5.
      builder_key_ = ai_build::PickOf(selector_, model->RankSectors(AiEvalFilter{0x2000000}, 34, 1));
      builder_key_ = ai_build::PickOf(
          selector_, model->RankSectorSystems(builder_key_, AiEvalFilter{0, 1, 2, 0x40000}, 53, 1));
      const AiSystemEval* system = SystemEval(*model, builder_key_);
      if (system != nullptr && ai_build::SystemCounter(*system, 52) > 0) {
        SetStage(2);
      } else {
        SetActivity(kBuildSquadrons);
        SetStage(0);
      }
      return nullptr;
    }
    case 2: SetStage(ChooseSquadronDestination(true) ? 3 : 4); return nullptr;
    case 3: {
      int32_t room = 0;
      if (working_system_.GetTypeCode() == kFleetType) {
        const AiFleetEval* fleet = model->FindFleetEval(working_system_);
        room = fleet != nullptr ? fleet->GetCounter(29) : 0;
      } else if (const AiSystemEval* destination = SystemEval(*model, working_system_); destination != nullptr) {
        // A negative counter 37 is a system's shortage of squadrons, so -3 means room for 3. With
        // 2 stationed at the source, the smaller number, 2, is moved.
        room = -ai_build::SystemCounter(*destination, 37);
      }
      const AiSystemEval* source = SystemEval(*model, builder_key_);
      const int32_t stationed = source != nullptr ? ai_build::SystemCounter(*source, 52) : 0;
      ObjectKeyValueSet squadrons;
      ai_force::CollectWeakestSquadrons(GetSide(), builder_key_, std::min(room, stationed), &squadrons);
      if (!squadrons.Empty()) {
        return Leave(kBuildSquadrons, MakeAiOrder(MoveOrder::kTypeId, GetSide(), squadrons, working_system_));
      }
      SetStage(4);
      return nullptr;
    }
    case 4: {
      const AiSystemEval* source = SystemEval(*model, builder_key_);
      ObjectKeyValueSet squadrons;
      if (source != nullptr) {
        // The same counter read with its plain sign: above 0 it is the source's excess, and that
        // many of its weakest squadrons are scrapped.
        ai_force::CollectWeakestSquadrons(GetSide(), builder_key_, ai_build::SystemCounter(*source, 37), &squadrons);
      }
      return Leave(kBuildSquadrons, ScrapOf(GetSide(), squadrons));
    }
    default: SetStage(1); return nullptr;
  }
}

// Normal order is 5 (shipyard), 2 (system in need), 6 (size), 11 and 12 (order). A failed search
// goes to stage 10, which checks the budget and sends an overspent side to stage 7 to move or
// scrap one squadron.
std::unique_ptr<OrderBase> AiTask7::BuildSquadrons() {
  AiWorldModel* model = Model();
  if (model == nullptr) return Leave(kBuildActivity);
  const AiBuildProfile& profile = Profile();
  AiBuildContext context = Context();
  switch (GetStage()) {
    case 5: {
      limit_ = 0;
      // Cleared before the search because FindPlannedBuilder writes target key 2 when it succeeds;
      // an old shipyard would otherwise remain there after a failure.
      model->SetTargetKey(2, ObjectKey());
      const ObjectKey shipyard = FindPlannedBuilder(0x203, 0x200, 3, 2, {3, 4});
      if (const AiSystemEval* system = SystemEval(*model, shipyard); system != nullptr) {
        // The counter tested for room to build becomes the upper limit on the order in stage 6.
        limit_ = ai_build::SystemCounter(*system, 3);
      }
      builder_key_ = ManagerAt(shipyard, 0);
      SetStage(builder_key_.IsValid() ? 2 : 10);
      return nullptr;
    }
    case 2: {
      struct Search {
        uint64_t sector_flags;
        uint64_t excluded_flags;
      };
      // The searches run in order of preference and stop at the first system found. The first also
      // excludes systems that carry 0x4000000 themselves.
      for (const Search& search : {Search{0x4000000, 0x4000003}, Search{0x40000000, 3}, Search{0x1000000, 3}}) {
        working_system_ = ai_build::PickOf(
            selector_, model->RankSectorsByDistance(builder_key_, AiEvalFilter{search.sector_flags}, 2));
        working_system_ = ai_build::PickOf(
            selector_, model->RankSectorSystems(working_system_,
                                                   AiEvalFilter{0x40000, 1, search.excluded_flags}, 38, 2));
        if (ai_build::IsSystemKey(working_system_)) break;
      }
      if (ai_build::IsSystemKey(working_system_)) {
        const AiSystemEval* system = model->FindSystemEval(working_system_);
        SetStage(system != nullptr && ai_build::SystemCounter(*system, 37) < 0 ? 6 : 10);
        return nullptr;
      }
      // No system wants squadrons, so the quotas are raised to create demand for later, but only
      // when there is allowance to pay for it.
      if (context.WorldAllowance(profile) > 0) {
        for (int32_t quota : {9, 10, 11}) model->RaiseQuota(quota);
      }
      SetStage(10);
      return nullptr;
    }
    case 6: {
      count_ = 0;
      const int32_t allowance = context.WorldAllowance(profile);
      if (allowance < 0) {
        SetStage(7);
        return nullptr;
      }
      const AiSystemEval* system = SystemEval(*model, working_system_);
      if (allowance > 0 && system != nullptr) {
        // The count starts as the whole shortage and is then cut twice. A shortage of 5 with
        // allowance for 4 and a shipyard limit of 2 ends as an order for 2.
        count_ = -ai_build::SystemCounter(*system, 37);
        // A system with none of the 0x83e00000 flags is plain and asks for selector 1 with order
        // 2; any of them gives selector 1024 with order 1.
        const int32_t plain = (ai_build::FlagsA(*system) & 0x83e00000u) == 0 ? 1 : 0;
        const int32_t cost =
            model->PickBuildableClass(&product_key_, 40, 0x200000, plain == 1 ? 1 : 1024, plain + 1);
        ai_build::FitCountToAllowance(allowance, cost, product_key_, &count_);
      }
      if (count_ <= 0) {
        // Nothing needed or affordable: the build activity comes next, and SetDone ends the turn
        // here, unlike the direct moves in the other stages.
        SetStage(0);
        SetActivity(kBuildActivity);
        SetDone(1);
        return nullptr;
      }
      count_ = std::min(count_, limit_);
      model->SetTargetKey(2, ObjectKey());
      SetStage(11);
      return nullptr;
    }
    case 7: {
      builder_key_ = ai_build::PickOf(selector_, model->RankSectors(AiEvalFilter{0x2000000}, 34, 1));
      builder_key_ = ai_build::PickOf(
          selector_, model->RankSectorSystems(builder_key_, AiEvalFilter{0, 1, 0, 0x40000}, 53, 1));
      // Reached without a system from the surplus search, this looks first with the 0x40000000 and
      // 0x80000000 exclusions and then without them.
      for (const bool with_exclusions : {true, false}) {
        if (ai_build::IsSystemKey(builder_key_)) break;
        builder_key_ = ai_build::PickOf(
            selector_,
            model->RankSectors(AiEvalFilter{0x8000000, 0, with_exclusions ? 0x40000000u : 0u}, 25, 2));
        builder_key_ = ai_build::PickOf(
            selector_,
            model->RankSectorSystems(builder_key_,
                                        AiEvalFilter{0x80000, 0, with_exclusions ? 0x80000000u : 0, 0x40000}, 23, 2));
      }
      ObjectKeyValueSet squadron;
      if (ai_build::IsSystemKey(builder_key_) &&
          ai_force::CollectWeakestSquadrons(GetSide(), builder_key_, 1, &squadron) > 0) {
        // One squadron is taken, and a fleet or a recorded shortfall gets it before it is
        // scrapped. The direct system search is left out by passing false.
        if (ChooseSquadronDestination(false)) {
          return Leave(kBuildActivity, MakeAiOrder(MoveOrder::kTypeId, GetSide(), squadron, working_system_));
        }
        return Leave(kBuildActivity, ScrapOf(GetSide(), squadron));
      }
      return Leave(kBuildActivity);
    }
    case 10: {
      // In 64 bits: the summary's capacity may stand at the edge of the int range (a damaged save).
      int64_t share = int64_t{model->GetSummary(0)} * GetBudgetShare() / 100;
      // Dividing in two steps drops fractions: a capacity of 1005 at a budget share of 10 gives
      // 100, then 90. Stage 7 follows when summary 23 is above that, so 91 triggers it and 90 does
      // not.
      share = share * 90 / 100;
      if (share < model->GetSummary(23)) {
        SetStage(7);
      } else {
        SetActivity(kBuildActivity);
        SetStage(0);
      }
      return nullptr;
    }
    // Squadrons use builder type 0xa2 here and in stage 12, where the facility task uses 0xa0; the
    // two stages must agree on it.
    case 11: return PrepareFor(12, kBuildActivity, context.MakeDestinationOrder(working_system_, 0xa2, 0x90, 0x98));
    case 12: return Leave(kBuildActivity, context.MakeManufactureOrder(529, 0xa2));
    default: SetStage(5); return nullptr;
  }
}

}  // namespace qor
