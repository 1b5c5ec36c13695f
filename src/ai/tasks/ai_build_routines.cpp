// The building tasks' shared routines and their build profiles.
#include "ai/tasks/ai_build_routines.h"

#include <algorithm>

#include "ai/ai_ranked_list.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/message_factory.h"
#include "sim/orders/manufacture_orders.h"
#include "sim/orders/object_orders.h"
#include "world/manu_mgr.h"
#include "world/proc_facility.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

namespace {

// Chooses where a building task builds, which builder serves the site and how many units it can
// pay for, then makes the scrap, destination and manufacture orders. Constant profiles supply the
// percentages, columns, flags and stage numbers, so one set of routines serves several kinds.
// Results pass between calls through the task fields that AiBuildContext points to: site choice
// writes the site key and cap, builder choice the builder key and limit, and the quota turns these
// into a product key and count. Planned sites live both in the task's key set and as mark bits on
// the system evaluations, and the two must change together.
constexpr int32_t Options(int32_t b0, int32_t b1, int32_t b2, int32_t b3) {
  // The lowest byte is read by AtMostTwoSites, then come LimitStartsAtZero, AddSiteAfterBuilder
  // and BuilderByDistance. Options(0, 0, 1, 1) gives 0x1010000, which turns on the last two.
  return b0 | b1 << 8 | b2 << 16 | b3 << 24;
}

}  // namespace

// world percent, spent entry, site percent, committed, cost, room, sector flags, sector column, system
// excluded flags, system column, site mark, sector room column, class mask, turn bit, affordable stage,
// overspent stage, first family, first guard, second family, second guard, options.
const AiBuildProfile kAiTask1Profile{{0, 0, 100, 36, 36, 6, 0x80, 21, 0x3800003, 6, 0x800000, 21, 0x10000, 0x80, 0,
                                      0, 0, 0x200000, 1, 0x400000, Options(0, 0, 0, 0)}};
// The turn bit and the two stage words must agree with this kind's row in AiBuildActivity: for
// kind 2, 0x40 is the build turn bit, 8 the destination stage and 6 the scrap at a planned site.
// Changing one table alone would send CheckQuota's answer to the wrong step.
const AiBuildProfile kAiTask2Profile{{0, 0, 100, 36, 36, 6, 0x80, 21, 0x3800003, 6, 0x1000000, 21, 0x10000, 0x40, 8,
                                      6, 0, 0x200000, 1, 0x400000, Options(0, 0, 1, 0)}};
const AiBuildProfile kAiTask3Profile{{90, 22, 10, 36, 36, 6, 0x80, 21, 0x3800003, 6, 0x2000000, 21, 0x10000, 0x01,
                                      11, 8, 0, 0x200000, 1, 0x400000, Options(0, 0, 1, 1)}};
// The guards are built from other tasks' site marks: 0x200000 is the mark of tasks 7, 10 and 11,
// and 0x3800000 joins 0x800000, 0x1000000 and 0x2000000, the marks of tasks 1, 2 and 3. A new mark
// has to be added to the guards and excluded flags that should respect it.
const AiBuildProfile kAiTask5Profile{{70, 80, 30, 35, 35, 5, 0x40, 19, 0x400003, 5, 0x400000, 19, 0x8000, 0x04, 10,
                                      8, 0, 0x200000, 2, 0x3800000, Options(1, 0, 0, 0)}};
const AiBuildProfile kAiTask6Profile{{0, 0, 20, 35, 35, 5, 0x40, 19, 0x400003, 5, 0x400000, 19, 0x8000, 0x20, 12, 10,
                                      0, 0x200000, 2, 0x3800000, Options(0, 1, 0, 0)}};
const AiBuildProfile kAiTask7Profile{{80, 23, 20, 34, 34, 4, 0x20, 17, 0x200003, 4, 0x200000, 17, 0x4000, 0x08, 11, 9,
                                      1, 0x400000, 2, 0x3800000, Options(0, 1, 1, 0)}};
const AiBuildProfile kAiTask10Profile{{80, 52, 20, 34, 34, 4, 0x20, 17, 0x200003, 4, 0x200000, 17, 0x4000, 0x10, 9,
                                       7, 1, 0x400000, 2, 0x3800000, Options(0, 0, 1, 0)}};
const AiBuildProfile kAiTask11Profile{{90, 50, 10, 36, 34, 4, 0x20, 17, 0x200003, 4, 0x200000, 17, 0x4000, 0x02, 14,
                                       12, 1, 0x400000, 2, 0x3800000, Options(0, 0, 1, 0)}};

// Kind 1 has a profile here but no row in AiBuildActivity::StagesOf, so a result from one lookup
// does not promise one from the other.
const AiBuildProfile* FindBuildProfile(int32_t kind) {
  switch (kind) {
    case 1: return &kAiTask1Profile;
    case 2: return &kAiTask2Profile;
    case 3: return &kAiTask3Profile;
    case 5: return &kAiTask5Profile;
    case 6: return &kAiTask6Profile;
    case 7: return &kAiTask7Profile;
    case 10: return &kAiTask10Profile;
    case 11: return &kAiTask11Profile;
    default: return nullptr;
  }
}

// The 0 for an unknown family is a sentinel, not a type code; callers test for it before they walk
// the range [code, code + 1).
uint32_t FamilyTypeCode(int32_t family) {
  switch (family) {
    case 0: return 0x28;
    case 1: return 0x29;
    case 2: return 0x2a;
    default: return 0;
  }
}

// ---- the model's reads and writes ----

namespace ai_build {

bool IsSystemKey(ObjectKey key) { return type_range::kSystems.Contains(key); }
bool IsSectorKey(ObjectKey key) { return type_range::kSectors.Contains(key); }
uint32_t FlagsA(const AiSystemEval& system) { return system.GetCondition(); }
uint32_t FlagsB(const AiSystemEval& system) { return system.GetOpportunity(); }
void SetFlagsA(AiSystemEval& system, uint32_t word) { system.SetCondition(word); }
uint32_t RoleWord(const AiSystemEval& system) { return system.GetRole(); }
void SetRoleWord(AiSystemEval& system, uint32_t word) { system.SetRole(word); }
// Counter 14, for example, reads column 15, the same column that CheckQuota uses to bound the
// count.
int32_t SystemCounter(const AiSystemEval& system, int32_t counter) { return system.GetColumn(counter + 1); }

int32_t UpkeepCapacityOf(const GameObj& facility) {
  const auto* production = dynamic_cast<const ProductionFacility*>(&facility);
  int32_t capacity = 0;
  int32_t allocated = 0;
  if (production == nullptr || production->GetAllocation(&capacity, &allocated) == 0) return 0;
  // A negative capacity counts as 0, so giving up the facility can never appear to raise the spare
  // capacity in CarriesUpkeep.
  return std::max(capacity, 0);
}

bool CarriesUpkeep(const AiWorldModel& model, int32_t given_up, int32_t cost) {
  // Widening the first operand makes the whole subtraction 64-bit, so large summaries cannot
  // overflow. With capacity 100, 10 given up and 80 required, the spare is 10, which still carries
  // a cost of exactly 10.
  const int64_t spare = int64_t{model.GetSummary(0)} - given_up - model.GetSummary(1);
  return spare >= cost;
}

int32_t ClassCost(const AiWorldModel& model, ObjectKey type) {
  const AiClassRecordBase* record = const_cast<AiWorldModel&>(model).Catalogue().FindClass(TypeKey(type.Value()));
  return record != nullptr ? record->GetMaintenanceCost() : 0;
}

// Works on the count in place and only ever lowers a positive one. With allowance 50 and cost 20,
// a count of 4 would cost 80 and becomes 2, while a count of 2 costs 40 and stays. The zero-cost
// test comes first because it also guards the division.
void FitCountToAllowance(int32_t allowance, int32_t cost, ObjectKey product, int32_t* count) {
  // A manufacture order without a class to make would only be refused, and cost the task its turn.
  if (cost == 0 || product.Value() <= 0xffffff) {
    *count = 0;
  } else if (int64_t(allowance) < int64_t(cost) * *count) {
    *count = allowance / cost;
  }
}

// Expects the selector to hold no other lists, since they would compete in the pick; clearing it
// afterwards keeps that true for the next caller of the shared selector.
ObjectKey PickOf(AiRankedSelector& selector, std::unique_ptr<AiRankedList> list) {
  selector.AddList(std::move(list));
  const ObjectKey best = selector.PickBest();
  selector.Clear();
  return best;
}

}  // namespace ai_build

using namespace ai_build;

namespace {

// Site choices: own systems other than the capital (role bit 30) that pass the profile's
// excluded flags.
AiEvalFilter SiteSystems(const AiBuildProfile& profile) {
  // The excluded flags of each profile contain its own site mark, so a system that is already
  // planned is not ranked again as a new site.
  return AiEvalFilter{0, 0x1, profile.SystemExcludedFlags(), 0x40000000u};
}

// This bit is in the role word, apart from the site marks in flag word A, and is shared by the
// tasks. Only a task's current_sites set tells whether a mark is its own.
constexpr uint32_t kCurrentSiteRole = 1u << 28;
constexpr int32_t kConstructionFamily = 42;
constexpr uint32_t kCostRanking = 0x4000;

void MarkSite(AiSystemEval& system, uint32_t mark) {
  SetFlagsA(system, FlagsA(system) | mark);
  system.MarkChanged();
}

// Accepts null because ScrapAtPlannedSite also drops planned keys whose evaluation can no longer
// be found.
void UnmarkSite(AiSystemEval* system, uint32_t mark) {
  if (system == nullptr) return;
  SetFlagsA(*system, FlagsA(*system) & ~mark);
  system->MarkChanged();
}

// With capacity 1000, share 50, percent 30 and 100 spent, the steps give 500, then 150, then an
// allowance of 50. The products are 64-bit, and each division truncates before the next step, so
// reordering them can change the result.
int32_t Allowance(const AiWorldModel& model, int32_t share, int32_t percent, int64_t spent) {
  const int64_t capacity = model.GetSummary(0);
  const int64_t required = model.GetSummary(1);
  const int64_t a = capacity * share / 100 * percent / 100 - spent;
  // All or nothing: if the allowance is 50 but only 40 is free, the answer is 0 and not 40. A
  // negative allowance passes through when the free capacity is at least as large, which is how
  // callers learn of overspending.
  return capacity - required >= a ? static_cast<int32_t>(a) : 0;
}

}  // namespace

// ---- allowances and the quota ----

int32_t AiBuildContext::WorldAllowance(const AiBuildProfile& profile) const {
  if (model == nullptr) return 0;
  return Allowance(*model, share, profile.WorldPercent(), model->GetSummary(profile.WorldSpentEntry()));
}

int32_t AiBuildContext::SiteAllowance(const AiBuildProfile& profile) const {
  if (model == nullptr || sites == nullptr) return 0;
  int64_t committed = 0;
  // Sums the committed column over this task's own planned sites; a key without an evaluation adds
  // nothing.
  for (const auto& [key, node] : sites->GetItems()) {
    const AiSystemEval* system = model->FindSystemEval(key);
    if (system != nullptr) committed += system->GetColumn(profile.CommittedColumn());
  }
  return Allowance(*model, share, profile.SitePercent(), committed);
}

// Returns the stage to go to next, and 0 makes the activity leave without an order. With allowance
// 50 and cost 20 the count starts at 2; limit 3, cap 5 and a column 15 of 1 then bring it down to
// 1.
int32_t AiBuildContext::CheckQuota(const AiBuildProfile& profile) {
  *count = 0;
  const int32_t a = SiteAllowance(profile);
  if (a > 0) {
    // The query returns the cost and also writes the chosen type through product_key, which
    // MakeManufactureOrder reads later. Both are tested because either can show that there is
    // nothing to build.
    const int32_t cost =
        model->PickBuildableClass(product_key, kConstructionFamily, profile.ClassMask(), kCostRanking, 2);
    // A type key below 0x1000000 has no type code: no class was picked.
    if (cost != 0 && product_key->Value() > 0xffffff) *count = a / cost;
    if (*count <= 0) return 0;
    if (*limit < *count) *count = *limit;
    const AiSystemEval* site = model->FindSystemEval(*site_key);
    if (site == nullptr) return 0;
    *count = std::min({*count, *cap, site->GetColumn(15)});
    // A site without room or cap would get a manufacture order of no units, which the game always refuses.
    return *count > 0 ? profile.StageIfAffordable() : 0;
  }
  // Only a negative allowance leads to the overspent stage, where the activity scraps a facility
  // at a planned site. Exactly 0, which also stands for too little free capacity, just ends the
  // activity.
  return a == 0 ? 0 : profile.StageIfOverspent();
}

// Mirrors the tests of CheckQuota but leaves out column 15, because MakeRoomAtSite asks while the
// site has no free slot and this scrap would open one. The count is not touched, but the product
// key may be overwritten even when the answer is false.
bool AiBuildContext::AffordsOneAtSite(const AiBuildProfile& profile, int32_t given_up) {
  const int32_t a = SiteAllowance(profile);
  if (a <= 0 || *limit < 1 || *cap < 1) return false;
  const int32_t cost =
      model->PickBuildableClass(product_key, kConstructionFamily, profile.ClassMask(), kCostRanking, 2);
  if (cost <= 0 || product_key->Value() <= 0xffffff || a / cost < 1) return false;
  return ai_build::CarriesUpkeep(*model, given_up, cost);
}

// ---- sites and builders ----

int32_t AiBuildContext::ChooseSite(const AiBuildProfile& profile) {
  // Cleared first because the validity of this key after the loop is what tells whether a planned
  // site was taken.
  site_key->SetNull();
  *cap = 0;
  // A planned site of 1000 or more room is never taken from the set.
  int32_t best_room = 1000;
  // Prefers finishing the planned site with the least room. The comparison is strict, so of two
  // sites with equal room the one met first in the set is kept.
  for (const auto& [key, node] : sites->GetItems()) {
    const AiSystemEval* system = model->FindSystemEval(key);
    // Planned sites are tested again on every choice, since a system may have lost role bit 0 or
    // gained one of the two low flags after it was planned.
    if (system == nullptr || (RoleWord(*system) & 0x1) == 0 || (FlagsA(*system) & 0x3) != 0) continue;
    if (system->GetColumn(51) <= 0 || system->GetColumn(profile.RoomColumn()) >= best_room) continue;
    *site_key = key;
    best_room = system->GetColumn(profile.RoomColumn());
    *cap = system->GetColumn(51);
  }
  // A site from the set is already planned and marked, so nothing more is recorded for it.
  if (site_key->IsValid()) return 1;

  const AiEvalFilter sectors{profile.SectorFlags(), 0, 0, 0};
  // Picks a sector first and then a system within it. The second ranking of each pick is made only
  // when the task already has planned sites. The cap keeps its 0 on this path, and CheckQuota
  // sizes no order while the cap is 0.
  const ObjectKey sector = PickOf(
      *selector, [&] { return model->RankSectors(sectors, profile.SectorColumn(), 1); },
      [&] { return sites->Empty() ? nullptr : model->RankSectors(sectors, 4, 2); });
  *site_key = PickOf(
      *selector, [&] { return model->RankSectorSystems(sector, SiteSystems(profile), profile.SystemColumn(), 1); },
      [&] { return sites->Empty() ? nullptr : model->RankSectorSystems(sector, SiteSystems(profile), 51, 1); });
  if (!IsSystemKey(*site_key)) return 0;
  AiSystemEval* system = model->FindSystemEval(*site_key);
  // The choice still counts without an evaluation, but the site is neither planned nor marked,
  // which keeps the set and the marks in step.
  if (system == nullptr) return 1;
  sites->InsertKey(*site_key);
  MarkSite(*system, profile.SiteMark());
  return 1;
}

// The builder key doubles as scratch space: it holds a sector, then a system, and at last the
// manager's key. A failed choice can leave a system key there, which the order makers refuse
// because its type code is outside the builder range.
int32_t AiBuildContext::ChooseBuilder(const AiBuildProfile& profile) {
  // With this option a failed choice leaves the limit at 0 and the quota orders nothing; without
  // it the limit of an earlier choice survives the failure.
  if (profile.LimitStartsAtZero()) *limit = 0;
  *builder_key = PickOf(*selector, model->RankSectorsByDistance(*site_key, AiEvalFilter{0x1000, 0, 0, 0}, 2));
  const AiEvalFilter yards{0x800800, 0x1, 0x3, 0};
  *builder_key = PickOf(*selector, profile.BuilderByDistance()
                                       ? model->RankSectorSystemsByDistance(*builder_key, *site_key, yards, 2)
                                       : model->RankSectorSystems(*builder_key, yards, 6, 1));
  if (!IsSystemKey(*builder_key)) return 0;
  const AiSystemEval* system = model->FindSystemEval(*builder_key);
  const System* view = FindSystemView(side, *builder_key);
  if (system == nullptr || view == nullptr) return 0;
  *limit = system->GetColumn(6);
  // Column 6 values of 4, 1 and 0 give limits of 3, 1 and 0: one is held back, but never the last
  // one.
  if (*limit > 1) --*limit;
  const ManuMgr* manager = view->FindManuMgr(1);
  if (manager == nullptr) return 0;
  *builder_key = manager->GetKey();
  // Waits until a builder is found, so a failed choice adds nothing to the plan. The lookup skips
  // sites that ChooseSite has already planned, and the mark is set only when the key really went
  // in.
  if (profile.AddSiteAfterBuilder() && sites->Find(*site_key) == nullptr) {
    AiSystemEval* site = model->FindSystemEval(*site_key);
    if (site != nullptr && sites->InsertKey(*site_key) != 0) MarkSite(*site, profile.SiteMark());
  }
  return 1;
}

// ---- scrapping ----

std::unique_ptr<OrderBase> AiBuildContext::MakeRoomAtSite(const AiBuildProfile& profile) {
  // Null is a normal answer here: the activity moves on to the quota stage whether or not there is
  // something to scrap.
  if (!IsSystemKey(*site_key)) return nullptr;
  const AiSystemEval* site = model->FindSystemEval(*site_key);
  const GameObj* view = FindSystemView<GameObj>(side, *site_key);
  if (site == nullptr || view == nullptr) return nullptr;
  ObjectKeyValueSet objects;
  // Another building task planned the site when its guard bits are set: its facilities stay.
  if ((FlagsA(*site) & profile.FirstScrapGuard()) == 0) AddAllOfFamily(profile.FirstScrapFamily(), *view, &objects);
  // For task 5 this guard is 0x3800000, so a site marked by task 1, 2 or 3 keeps its family 2
  // facilities.
  if ((FlagsA(*site) & profile.SecondScrapGuard()) == 0) {
    AddAllOfFamily(profile.SecondScrapFamily(), *view, &objects);
  }
  AddAllType25(*view, &objects);
  // A production facility is considered only as a last resort, when nothing else was collected and
  // column 15 shows no free slot.
  if (objects.Empty() && site->GetColumn(15) == 0) {
    const bool short_of_refined = model->GetSummary(19) < model->GetSummary(20);
    GameObj* facility = nullptr;
    if (short_of_refined || site->GetColumn(2) == 0) {
      ProductionFacilityType2DIterator refineries = ProductionFacilityType2DIterator::Usable(view);
      facility = refineries.First()->GetCurrent();
    }
    // The second type is tried only when the first gave nothing, and not at all when summary 19 is
    // below summary 20 while column 3 is nonzero; then no production facility is scrapped.
    if (facility == nullptr && !(short_of_refined && site->GetColumn(3) != 0)) {
      ProductionFacilityType2CIterator mines = ProductionFacilityType2CIterator::Usable(view);
      facility = mines.First()->GetCurrent();
    }
    // A mine or refinery gives up its slot only for a facility the task can pay for and the side's upkeep
    // can carry without it: else the slot stays empty, or the next build puts a mine or refinery back in
    // it, and the side has only lost upkeep.
    if (facility != nullptr && AffordsOneAtSite(profile, ai_build::UpkeepCapacityOf(*facility))) {
      objects.InsertValue(facility->GetKey(), 0);
    }
  }
  return objects.Empty() ? nullptr : MakeAiOrder(ScrapOrder::kTypeId, side, objects);
}

// Tidies the plan while it searches: dropped sites stay dropped and unmarked even when the result
// is null. The search ends at the first site taken.
std::unique_ptr<OrderBase> AiBuildContext::ScrapAtPlannedSite(const AiBuildProfile& profile, int32_t family) {
  const auto& items = sites->GetItems();
  ObjectKey taken;
  for (auto it = items.begin(); it != items.end() && !taken.IsValid();) {
    // The key is copied and the iterator moved on before the body runs, because Erase may remove
    // the very entry it pointed at.
    const ObjectKey key = it->first;
    ++it;
    AiSystemEval* system = model->FindSystemEval(key);
    // A missing evaluation counts as no room, so the site is dropped below. Past that test the
    // room is positive, which proves that system is not null where it is dereferenced.
    const int32_t room = system != nullptr ? system->GetColumn(profile.RoomColumn()) : 0;
    if (room <= 0) {
      sites->Erase(key);
      UnmarkSite(system, profile.SiteMark());
      continue;
    }
    if ((FlagsA(*system) & 0x1000) == 0) continue;
    // A site with room 2 is taken and stays planned. One with room 1 is taken only if the set
    // still holds another site, and then leaves the plan; a lone site with room 1 is passed over
    // and the result is null.
    if (room > 1) {
      taken = key;
    } else if (sites->Size() >= 2) {
      // The last room at a site is given up only while another site is planned.
      taken = key;
      sites->Erase(key);
      UnmarkSite(system, profile.SiteMark());
    }
  }
  if (!taken.IsValid()) return nullptr;
  *site_key = taken;
  const GameObj* view = FindSystemView<GameObj>(side, taken);
  if (view == nullptr) return nullptr;
  ObjectKeyValueSet objects;
  ChildIterator facilities = ChildIterator::Usable(view, TypeCodeRange{FamilyTypeCode(family), FamilyTypeCode(family) + 1});
  // The family code is tested before the iterator is advanced, so the range [0, 1) made for an
  // unknown family is never walked.
  if (FamilyTypeCode(family) == 0 || AddFirstOf(facilities, &objects) == 0) return nullptr;
  return MakeAiOrder(ScrapOrder::kTypeId, side, objects);
}

// ---- planning ----

void AiBuildContext::PlanNextSite(const AiBuildProfile& profile) {
  // Starts without a site, so a valid key later on means that this call found one.
  site_key->SetNull();
  if (profile.AtMostTwoSites() && sites->Size() >= 2) return;
  const int32_t a = SiteAllowance(profile);
  if (a > 0) {
    // Local selectors keep their lists between picks, unlike PickOf, so each further PickBest
    // moves on to the next candidate. The systems selector is made anew for each sector.
    AiRankedSelector sectors;
    sectors.AddList(model->RankSectors(AiEvalFilter{profile.SectorFlags(), 0, 0, 0}, profile.SectorColumn(), 1));
    for (ObjectKey sector = sectors.PickBest(); IsSectorKey(sector) && !site_key->IsValid();
         sector = sectors.PickBest()) {
      const AiSectorEval* record = model->FindSectorEval(sector);
      if (record == nullptr || record->GetColumn(profile.SectorRoomColumn()) <= 0) continue;
      AiRankedSelector systems;
      systems.AddList(model->RankSectorSystems(sector, SiteSystems(profile), profile.SystemColumn(), 1));
      for (ObjectKey key = systems.PickBest(); IsSystemKey(key); key = systems.PickBest()) {
        const AiSystemEval* system = model->FindSystemEval(key);
        // The site must have room and its cost column must fit the allowance; an allowance of 50
        // accepts a cost of 50 but not 51.
        if (system != nullptr && system->GetColumn(profile.RoomColumn()) > 0 &&
            system->GetColumn(profile.CostColumn()) <= a) {
          *site_key = key;
          break;
        }
      }
    }
  }
  if (site_key->IsValid()) {
    AiSystemEval* system = model->FindSystemEval(*site_key);
    if (system != nullptr && sites->InsertKey(*site_key) != 0) MarkSite(*system, profile.SiteMark());
    return;
  }
  // No new site was found. A build turn is requested only when the plan is nearly used up: no site
  // at all, or a single one without room.
  if (sites->Size() >= 2) return;
  if (sites->Size() == 1) {
    const AiSystemEval* only = model->FindSystemEval(sites->GetItems().begin()->first);
    if (only != nullptr && only->GetColumn(profile.RoomColumn()) > 0) return;
  }
  if (a >= model->PickBuildableClass(product_key, kConstructionFamily, profile.ClassMask(), kCostRanking, 2)) {
    // TakeBuildTurn clears this pending bit when the activity comes round, so a task that can
    // still pay has to ask again here.
    model->AddPendingFocus(profile.BuildTurnBit());
  }
}

void AiBuildContext::MarkCurrentSite(const AiBuildProfile& profile) {
  ObjectKey candidate;
  int32_t best_room = 0;
  for (const auto& [key, node] : sites->GetItems()) {
    const AiSystemEval* system = model->FindSystemEval(key);
    if (system == nullptr || system->GetColumn(profile.RoomColumn()) <= best_room) continue;
    // Another task's current site ahead of ours: leave the marks as they are.
    if ((RoleWord(*system) & kCurrentSiteRole) != 0 && current_sites->Find(key) == nullptr) break;
    // The best room is raised only for a site that passes this test. If one site has room 5 but
    // column 18 at 0 and another has room 3 and column 18 at 1, the second becomes the candidate.
    if (system->GetColumn(18) > 0) {
      candidate = key;
      best_room = system->GetColumn(profile.RoomColumn());
    }
  }
  // The old marks must go before the set is cleared, since the set is the only record here of
  // which marks belong to this task.
  for (const auto& [key, node] : current_sites->GetItems()) {
    AiSystemEval* system = model->FindSystemEval(key);
    if (system != nullptr) SetRoleWord(*system, RoleWord(*system) & ~kCurrentSiteRole);
  }
  current_sites->Clear();
  // Without a candidate the task ends up with no current site, its old mark having been removed.
  if (!candidate.IsValid()) return;
  current_sites->InsertKey(candidate);
  AiSystemEval* system = model->FindSystemEval(candidate);
  if (system != nullptr) SetRoleWord(*system, RoleWord(*system) | kCurrentSiteRole);
}

// ---- the builder's orders ----

std::unique_ptr<OrderBase> AiBuildContext::MakeDestinationOrder(ObjectKey destination, uint32_t builder_low,
                                                                uint32_t destination_low,
                                                                uint32_t destination_end) const {
  // Both ranges exclude their end. With the activity's constants, destinations 0x90 to 0x97 and
  // builders 0xa0 and 0xa1 are accepted, so a null or leftover key of another type gives no order.
  if (!TypeCodeRange{destination_low, destination_end}.Contains(destination)) return nullptr;
  if (!TypeCodeRange{builder_low, builder_low + 2}.Contains(*builder_key)) return nullptr;
  ObjectKeyValueSet objects;
  objects.InsertValue(*builder_key, 0);
  return MakeAiOrder(DestinationOrder::kTypeId, side, objects, destination);
}

std::unique_ptr<OrderBase> AiBuildContext::MakeManufactureOrder(int32_t type_id, uint32_t builder_low) const {
  if (!TypeCodeRange{builder_low, builder_low + 2}.Contains(*builder_key)) return nullptr;
  ObjectKeyValueSet objects;
  objects.InsertValue(*builder_key, 0);
  std::unique_ptr<OrderBase> order = MakeAiOrder(type_id, side, objects);
  auto* manufacture = dynamic_cast<ManufactureOrderBase*>(order.get());
  // A type id that does not make a manufacture order ends here, and the order just made is
  // destroyed with its unique_ptr.
  if (manufacture == nullptr) return nullptr;
  manufacture->SetProductType(TypeKey(product_key->Value()));
  // The count is not tested here. The activity relies on the stages before it: CheckQuota leads on
  // to the builder's orders only with a count above 0.
  manufacture->SetCount(*count);
  return order;
}

// ---- collecting ----

int32_t AiBuildContext::AddAllOfFamily(int32_t family, const GameObj& system, ObjectKeyValueSet* set) {
  const uint32_t code = FamilyTypeCode(family);
  if (code == 0) return 0;
  int32_t added = 0;
  for (GameObj* facility : ChildIterator::Usable(&system, TypeCodeRange{code, code + 1})) {
    // Combining the results with OR reports whether at least one key was newly inserted; it is not
    // a count of facilities.
    added |= set->InsertValue(facility->GetKey(), 0);
  }
  return added;
}

int32_t AiBuildContext::AddAllType25(const GameObj& system, ObjectKeyValueSet* set) {
  int32_t added = 0;
  for (GameObj* facility : DefenseFacility25Iterator::Usable(&system)) added |= set->InsertValue(facility->GetKey(), 0);
  return added;
}

int32_t AiBuildContext::AddFirstOf(ChildIterator& iterator, ObjectKeyValueSet* set) {
  // Restarts the iterator, so the first object is taken wherever it stood before; an empty range
  // yields null and adds nothing.
  iterator.First();
  GameObj* first = iterator.GetCurrent();
  return first != nullptr ? set->InsertValue(first->GetKey(), 0) : 0;
}

}  // namespace qor
