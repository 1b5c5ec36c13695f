// The production facility, troop and fleet tasks, and the build activity they share.
#include "ai/tasks/ai_build_tasks.h"

#include <algorithm>
#include <utility>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/orders/manufacture_orders.h"
#include "sim/orders/move_order.h"
#include "sim/orders/object_orders.h"
#include "world/manu_mgr.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {

using namespace ai_build;

namespace {

// ---- the system records' reads ----

// The record that owns the sector (the sector evaluation's owner); null when none.
const AiSystemRecord* RecordOwningSector(const AiWorldModel& model, ObjectKey sector) {
  // The sector evaluation supplies the owner's number and the model turns that into a record, so
  // null comes back both for a sector without an evaluation and for an owner without a record.
  // Callers test the result before using it.
  const AiSectorEval* record = model.FindSectorEval(sector);
  return record != nullptr ? model.FindSystemRecord(record->GetOwner()) : nullptr;
}

// Release uses this to turn down a pick that ended with no ship, such as a key that still names
// something of another type.
bool IsCapShipKey(ObjectKey key) { return TypeCodeRange{0x14, 0x1c}.Contains(key); }

// The argument order is required flags, role, excluded flags, excluded role. Flags(0, 0x1,
// 0x3800003, 0x40000000), for instance, requires no flag, asks for role 0x1, excludes the flags
// 0x3800003 and excludes the role 0x40000000. The parameters are plain integers, so a swapped pair
// still compiles.
AiEvalFilter Flags(uint64_t required, uint32_t role = 0, uint64_t excluded = 0, uint32_t excluded_role = 0) {
  return AiEvalFilter{required, role, excluded, excluded_role};
}

// Every key the selector yields, best first, while it is in the range.
template <class Visit>
void WalkPicks(std::unique_ptr<AiRankedList> list, TypeCodeRange range, Visit visit) {
  // The walk has its own selector, not the task's selector_. That lets one walk run inside
  // another, as TroopMove does with ships inside fleets, without the inner one consuming the outer
  // one's candidates. The visitor returns true to stop and false to see the next key.
  AiRankedSelector walk;
  walk.AddList(std::move(list));
  for (ObjectKey key = walk.PickBest(); range.Contains(key); key = walk.PickBest()) {
    if (visit(key)) return;
  }
}

// An empty set gives no order, so callers can pass on whatever they collected without testing it
// first.
std::unique_ptr<OrderBase> MoveOf(int32_t side, const ObjectKeyValueSet& objects, ObjectKey target) {
  return objects.Empty() ? nullptr : MakeAiOrder(MoveOrder::kTypeId, side, objects, target);
}

// The share of the capacity in integer steps: capacity × share / 100 × percent / 100.
int32_t ShareOf(const AiWorldModel& model, int32_t share, int32_t percent) {
  // The product is formed in 64 bits so that a large capacity times the share does not overflow.
  // Both divisions truncate, and the order matters: capacity 55, share 30 and percent 80 give 1650
  // / 100 = 16, then 1280 / 100 = 12, where a single division at the end would give 13.
  const int64_t x = int64_t(model.GetSummary(0)) * share / 100;
  return static_cast<int32_t>(x * percent / 100);
}

// The number of the side's escort classes: shipyard classes of class filter 0x100000 by value selector 0x80.
int32_t EscortClassCount(AiWorldModel& model) {
  // A missing list counts as zero classes.
  std::unique_ptr<AiRankedList> list = model.RankBuildableClasses(40, 0x100000, 0x80, 1);
  return list != nullptr ? static_cast<int32_t>(list->Size()) : 0;
}

}  // namespace

// ---- the shared base ----

AiBuildTaskBase::AiBuildTaskBase(int32_t kind, int32_t side, int32_t budget_share, const AiBuildProfile& profile,
                                 const AiBuildStages& stages)
    : AiStagedTask(kind, side, budget_share), profile_(&profile), stages_(&stages) {}

// The context is made anew for each call around pointers to this task's fields, so a site,
// builder, product or count chosen through it lands in the task itself, where the next stage and
// Save find it. The order of the arguments is critical: several neighbours have the same pointer
// type, such as the count, limit and cap, and a swap would compile.
AiBuildContext AiBuildTaskBase::Context() {
  return AiBuildContext{Model(),    GetSide(),     GetBudgetShare(), &selector_, &site_set_, &current_site_set_,
                        &site_key_, &builder_key_, &product_key_,    &count_,    &limit_,    &cap_};
}

// The tag in front lets ReadProductKey tell a stored key from whatever else may follow in the
// stream. Kinds 6 and 11 write this as the last part of their data, and their Load has to read it
// at the same place.
void AiBuildTaskBase::WriteProductKey(io::ostream& out) const {
  WriteInt32(out, kProductKeyTag);
  product_key_.Write(out);
}

// The key is optional in the stream. With the tag present the key is read; with any other word, or
// at the end of the data, the position goes back, product_key_ keeps its value and the load still
// succeeds. A stream that had already failed on entry returns 0, which is how the callers' earlier
// read errors come out.
int32_t AiBuildTaskBase::ReadProductKey(io::istream& in) {
  if (!io::IsStreamGood(in)) return 0;
  // The stream is good here, so a look at the next word can be undone without losing an earlier failure.
  const io::streampos position = in.tellg();
  int32_t tag = 0;
  ReadInt32(in, &tag);
  if (io::IsStreamGood(in) && tag == kProductKeyTag) {
    product_key_.Read(in);
    return io::IsStreamGood(in);
  }
  // The error state has to go before the seek, because a look past the end leaves the stream
  // failed and seeking on a failed stream has no effect.
  in.clear();
  in.seekg(position);
  return io::IsStreamGood(in);
}

std::unique_ptr<OrderBase> AiBuildTaskBase::BuildStep() { return AiBuildActivity::Step(*stages_, *this, *this); }

// These steps hand the work to the shared context together with the task's profile, which carries
// what differs between the kinds. AiTask2 has its own ChooseSite in place of this one.
int32_t AiBuildTaskBase::ChooseSite() { return Context().ChooseSite(*profile_); }
int32_t AiBuildTaskBase::ChooseBuilder() { return Context().ChooseBuilder(*profile_); }
std::unique_ptr<OrderBase> AiBuildTaskBase::MakeRoomAtSite() { return Context().MakeRoomAtSite(*profile_); }
int32_t AiBuildTaskBase::CheckQuota() { return Context().CheckQuota(*profile_); }
std::unique_ptr<OrderBase> AiBuildTaskBase::ScrapAtPlannedSite(int32_t family) {
  return Context().ScrapAtPlannedSite(*profile_, family);
}
// This step aims at site_key_. AiTask2 and AiTask6 also call the context directly where the
// product is meant for another system, the working site or destination_.
std::unique_ptr<OrderBase> AiBuildTaskBase::MakeDestinationOrder(int32_t builder_type_low, int32_t type_low,
                                                                 int32_t type_end) {
  return Context().MakeDestinationOrder(site_key_, uint32_t(builder_type_low), uint32_t(type_low),
                                        uint32_t(type_end));
}
std::unique_ptr<OrderBase> AiBuildTaskBase::MakeManufactureOrder(int32_t order_type, int32_t builder_type_low) {
  return Context().MakeManufactureOrder(order_type, uint32_t(builder_type_low));
}
void AiBuildTaskBase::PlanNextSite() { Context().PlanNextSite(*profile_); }
void AiBuildTaskBase::MarkCurrentSite() { Context().MarkCurrentSite(*profile_); }

// Finds a system that can build now and prunes the planned set on the way. A system passes when
// its flags under mask equal value and its counter is positive: with mask 0x803 and value 0x800,
// flags 0x900 pass because 0x100 lies outside the mask, while 0x802 fails because bit 0x2 must be
// clear. Planned sites come first, then the fallback targets in the given order. The result is a
// system key, or null when nothing passes.
ObjectKey AiBuildTaskBase::FindPlannedBuilder(uint32_t mask, uint32_t value, int32_t counter, int32_t found_target,
                                              std::initializer_list<int32_t> fallbacks) {
  AiWorldModel& model = *Model();
  const uint32_t mark = profile_->SiteMark();
  auto passes = [&](const AiSystemEval& system) {
    return (FlagsA(system) & mask) == value && SystemCounter(system, counter) > 0;
  };
  ObjectKey found;
  const auto& items = site_set_.GetItems();
  // The loop ends at the first match, so sites after it are not checked for a lost plan until a
  // later call gets that far.
  for (auto it = items.begin(); it != items.end() && !found.IsValid();) {
    const ObjectKey key = it->first;
    // The iterator moves on before the body runs, because the body may erase the entry it stood
    // on.
    ++it;
    AiSystemEval* system = IsSystemKey(key) ? model.FindSystemEval(key) : nullptr;
    if (system == nullptr) {
      // There is no evaluation to take the mark from here, so dropping the key is enough.
      site_set_.Erase(key);
    } else if ((FlagsB(*system) & 0x1) == 0 || (FlagsA(*system) & mark) == 0) {
      // The site lost its plan: its mark goes and it leaves the set.
      SetFlagsA(*system, FlagsA(*system) & ~mark);
      system->MarkChanged();
      site_set_.Erase(key);
    } else if (passes(*system)) {
      found = key;
    }
  }
  // Fallback systems must pass the same test as planned ones, but they neither join the set nor
  // get the mark.
  for (int32_t target : fallbacks) {
    if (found.IsValid()) break;
    const ObjectKey key = model.GetTargetKey(target);
    const AiSystemEval* system = IsSystemKey(key) ? model.FindSystemEval(key) : nullptr;
    if (system != nullptr && passes(*system)) found = key;
  }
  // A negative found_target means the caller wants no target recorded, as in AiTask2. When nothing
  // was found the old target stays, which is why the other two tasks clear theirs before calling.
  if (found.IsValid() && found_target >= 0) model.SetTargetKey(found_target, found);
  return found;
}

// Build orders are addressed to a manager at the system and not to the system, so the key
// FindPlannedBuilder returns has to pass through here. The tasks ask for kind 1 for construction
// yards, 2 for training facilities and 0 for shipyards. A key that is no system, a system without
// a view for this side and a system without such a manager all give a null key.
ObjectKey AiBuildTaskBase::ManagerAt(ObjectKey system, int32_t kind) const {
  const System* view = IsSystemKey(system) ? FindSystemView(GetSide(), system) : nullptr;
  const ManuMgr* manager = view != nullptr ? view->FindManuMgr(kind) : nullptr;
  return manager != nullptr ? manager->GetKey() : ObjectKey();
}

// ---- kind 2: production facilities ----

AiTask2::AiTask2(int32_t side)
    : AiBuildTaskBase(kKindNumber, side, kBudgetShare, kAiTask2Profile, AiBuildActivity::kTask2) {}

// A call carries out one step and often returns null merely because it changed the activity or
// stage. Activity 0 decides what to do: with a planned site able to build, a mine or a refinery,
// otherwise the shared build activity.
std::unique_ptr<OrderBase> AiTask2::NextOrder() {
  if (StopUnlessReady()) return nullptr;
  switch (GetActivity()) {
    case 0:
      if (CheckPlannedSites() != 0) {
        // A tie goes to the refinery: summaries 19 and 20 at 5 and 5 start one, while 4 and 5
        // start a mine.
        SetActivity(Model()->GetSummary(19) >= Model()->GetSummary(20) ? kBuildRefinery : kBuildMine);
      } else {
        SetActivity(AiBuildActivity::kCode);
      }
      return nullptr;
    case kBuildMine:
    case kBuildRefinery: return FacilityBuild();
    case AiBuildActivity::kCode: return BuildStep();
    default: SetActivity(0); return nullptr;
  }
}

// On success builder_key_ ends as the key of the construction yard's manager, after briefly
// holding the system's key. ChooseWorkingSite measures distances from it, so this check has to
// come before a mine or refinery activity.
int32_t AiTask2::CheckPlannedSites() {
  // A planned site whose construction yard has nothing left to build, and a free facility slot.
  builder_key_ = FindPlannedBuilder(0x803, 0x800, 5, -1, {});
  if (!builder_key_.IsValid()) return 0;
  builder_key_ = ManagerAt(builder_key_, 1);
  return builder_key_.IsValid() ? 1 : 0;
}

// The stages run 1, 2, 3, 4, 8, 9: pick a system to clear, scrap there, choose the working site,
// clear that, order the destination, order the facility. Mine and refinery share the steps and
// differ in the flags ChooseWorkingSite tests and in the product. Stages 1 and 2 also serve the
// shared activity through RunOwnStage, so a change to them affects both paths.
std::unique_ptr<OrderBase> AiTask2::FacilityBuild() {
  switch (GetStage()) {
    case 1: {
      const AiWorldModel& model = *Model();
      // Clearing is for a side whose capacity, summary 0, is below summary 1. At equal values
      // there is no shortfall and the task goes straight to the site choice.
      if (model.GetSummary(0) >= model.GetSummary(1)) {
        SetStage(3);
        return nullptr;
      }
      const AiEvalFilter sectors = Flags(0xe0);
      // Between the two picks site_key_ holds a sector; the second pick looks inside that sector
      // and replaces it with a system. This is why the result is tested with IsSystemKey and not
      // merely for validity.
      site_key_ = PickOf(
          selector_, [&] { return model.RankSectors(sectors, 21, 1); },
          [&] { return model.RankSectors(sectors, 17, 1); }, [&] { return model.RankSectors(sectors, 19, 1); });
      const AiEvalFilter systems = Flags(0, 0x1, 0x3e00000);
      site_key_ = PickOf(
          selector_, [&] { return model.RankSectorSystems(site_key_, systems, 6, 1); },
          [&] { return model.RankSectorSystems(site_key_, systems, 4, 1); },
          [&] { return model.RankSectorSystems(site_key_, systems, 5, 1); });
      SetStage(IsSystemKey(site_key_) ? 2 : 3);
      return nullptr;
    }
    // The stage advances before the scrap is looked for, so finding nothing to scrap costs this
    // one step and cannot hold the task here.
    case 2: SetStage(3); return Counted(ClearingScrap());
    case 3:
      // Without a free slot for the facility the task goes on to building construction yards, as when no
      // planned site can build: there it takes its build turn and passes the focus on. Ending here, it held
      // the focus for as long as its planned site qualified, and no building task had its turn.
      if (!ChooseWorkingSite()) {
        GoTo(AiBuildActivity::kCode);
        return nullptr;
      }
      SetStage(4);
      return nullptr;
    case 4: SetStage(8); return Counted(ClearWorkingSite());
    // The working site is passed explicitly because site_key_ belongs to the clearing pick and to
    // the shared activity, and may name a different system.
    case 8: return PrepareFor(9, 0, Context().MakeDestinationOrder(WorkingSite(), 0xa0, 0x90, 0x98));
    case 9:
      // The activity alone decides the product, so it must not change between stages 1 and 9. One
      // facility is ordered per round; leaving for activity 0 then weighs mine against refinery
      // afresh.
      product_key_ = ObjectKey(GetActivity() == kBuildRefinery ? kRefineryType : kMineType);
      count_ = 1;
      return Leave(0, Context().MakeManufactureOrder(ManufactureOrder210::kTypeId, 0xa0));
    default: SetStage(1); return nullptr;
  }
}

// Gives up the first usable construction yard at the system stage 1 picked, one per pass. A site
// without an evaluation, a view or a usable yard yields no order.
std::unique_ptr<OrderBase> AiTask2::ClearingScrap() {
  if (!IsSystemKey(site_key_) || Model()->FindSystemEval(site_key_) == nullptr) return nullptr;
  const GameObj* view = FindSystemView<GameObj>(GetSide(), site_key_);
  if (view == nullptr) return nullptr;
  ObjectKeyValueSet objects;
  ManufacturingFacility28Iterator yards = ManufacturingFacility28Iterator::Usable(view);
  if (AiBuildContext::AddFirstOf(yards, &objects) == 0) return nullptr;
  return MakeAiOrder(ScrapOrder::kTypeId, GetSide(), objects);
}

// Sets the working site and reports whether there is one. The site variable is a reference, so
// picks are stored in the task and survive to the later stages and the next round.
bool AiTask2::ChooseWorkingSite() {
  const AiWorldModel& model = *Model();
  const bool mine = GetActivity() == kBuildMine;
  ObjectKey& site = WorkingSite();
  // A site keeps its choice while it still has a free slot of its kind.
  const uint32_t mask = mine ? 0x83 : 0x103;
  const uint32_t slot = mine ? 0x80 : 0x100;
  const AiSystemEval* current = IsSystemKey(site) ? model.FindSystemEval(site) : nullptr;
  // Bits 0x1 and 0x2 must be clear and the free slot bit set. For a mine, flags 0x90 keep the site
  // because 0x10 is outside the mask, while 0x81 gives it up.
  if (current != nullptr && (FlagsA(*current) & mask) == slot) return true;
  // Each row pairs a sector flag with a system flag. The first row asks for the free slot bit
  // itself, 0x80 for a mine or 0x100 for a refinery. The second settles for 0x40 or 0x20, so a
  // site found that way is kept next time only if it has gained the slot bit by then.
  const uint32_t pairs[2][2] = {{mine ? 256u : 512u, mine ? 128u : 256u}, {mine ? 2048u : 1024u, mine ? 64u : 32u}};
  for (const auto& pair : pairs) {
    // The first pick leaves a sector in site and the second a system of that sector, both by
    // distance from the builder. If both rows fail, site may hold something that is no system,
    // which the IsSystemKey test on the next call catches.
    site = PickOf(selector_, model.RankSectorsByDistance(builder_key_, Flags(pair[0]), 2));
    site = PickOf(selector_, model.RankSectorSystemsByDistance(site, builder_key_, Flags(pair[1], 0, 0x3), 2));
    if (IsSystemKey(site)) return true;
  }
  return false;
}

// Scraps whole families of facilities to make room, sparing those that another plan has designated
// here. With 0x400000 as the only designation bit set, families 0 and 2 go and family 1 stays.
// Family 2 is spared if at least one of the three bits in 0x3800000 is set.
std::unique_ptr<OrderBase> AiTask2::ClearWorkingSite() {
  const ObjectKey site = WorkingSite();
  const AiSystemEval* system = Model()->FindSystemEval(site);
  const GameObj* view = FindSystemView<GameObj>(GetSide(), site);
  if (system == nullptr || view == nullptr) return nullptr;
  ObjectKeyValueSet objects;
  // Facilities another building task planned here carry its designation bit.
  if ((FlagsA(*system) & 0x200000) == 0) AiBuildContext::AddAllOfFamily(0, *view, &objects);
  if ((FlagsA(*system) & 0x400000) == 0) AiBuildContext::AddAllOfFamily(1, *view, &objects);
  if ((FlagsA(*system) & 0x3800000) == 0) AiBuildContext::AddAllOfFamily(2, *view, &objects);
  return objects.Empty() ? nullptr : MakeAiOrder(ScrapOrder::kTypeId, GetSide(), objects);
}

// Returning true tells the shared activity that the stage has been dealt with; with false it
// carries on with its own. Stage numbers overlap, so stage 3 reached from here is the shared
// activity's stage and not the working site choice in FacilityBuild.
bool AiTask2::RunOwnStage(AiStagedTask&, std::unique_ptr<OrderBase>* order) {
  if (GetStage() == 1) {
    // The spare check and clearing pick of the facility build, then the site choice.
    FacilityBuild();
    return true;
  }
  if (GetStage() == 2) {
    SetStage(3);
    *order = Counted(ClearingScrap());
    return true;
  }
  return false;
}

// Prefers a site already planned: among those still planned, with bits 0x1 and 0x2 clear and
// counter 50 positive, the lowest counter 5 wins. Values 3, 1, 1 select the second site, since a
// tie does not replace the first find. Counter 5 must be below 1000. With no such site a new one
// is picked, marked and added to the set, and cap_ then stays 0.
int32_t AiTask2::ChooseSite() {
  const AiWorldModel& model = *Model();
  site_key_.SetNull();
  cap_ = 0;
  int32_t best = 1000;
  for (const auto& [key, node] : site_set_.GetItems()) {
    const AiSystemEval* system = model.FindSystemEval(key);
    if (system == nullptr || (FlagsB(*system) & 0x1) == 0 || (FlagsA(*system) & 0x3) != 0) continue;
    if (SystemCounter(*system, 50) <= 0 || SystemCounter(*system, 5) >= best) continue;
    site_key_ = key;
    best = SystemCounter(*system, 5);
    cap_ = SystemCounter(*system, 50);
  }
  if (site_key_.IsValid()) return 1;
  site_key_ = PickOf(
      selector_, [&] { return model.RankSectors(Flags(128), 21, 1); },
      [&] { return model.RankSectors(Flags(128), 4, 2); });
  // The excluded 0x3800000 are the designation bits that ClearWorkingSite tests for family 2, so a
  // new site is not taken where one of them is set. The other two excluded bits are the ones the
  // loop above rejects.
  const AiEvalFilter systems = Flags(0, 0x1, 0x3800003, 0x40000000);
  site_key_ = PickOf(
      selector_, [&] { return model.RankSectorSystems(site_key_, systems, 6, 1); },
      [&] { return site_set_.Empty() ? nullptr : model.RankSectorSystems(site_key_, systems, 51, 1); });
  if (!IsSystemKey(site_key_)) return 0;
  AiSystemEval* system = Model()->FindSystemEval(site_key_);
  // The mark is set together with the set entry because FindPlannedBuilder drops a member whose
  // mark is missing. A system that is already in the set is left as it is and still counts as the
  // chosen site.
  if (system != nullptr && site_set_.InsertKey(site_key_) != 0) {
    SetFlagsA(*system, FlagsA(*system) | Profile().SiteMark());
    system->MarkChanged();
  }
  return 1;
}

// Load reads these fields in exactly this order, so the two must change together. The stream keeps
// its error state, which lets the check at the end cover all the writes.
int32_t AiTask2::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteActivity(out);
  for (int32_t word : {count_, limit_, cap_}) WriteInt32(out, word);
  // Here the product key is a plain part of the data, without the tag that kinds 6 and 11 put
  // before it, so Load can read it directly.
  for (ObjectKey key : {mine_site_, refinery_site_, site_key_, builder_key_, product_key_}) key.Write(out);
  selector_.Save(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  return io::IsStreamGood(out);
}

// Values go straight into the fields, so a load that fails midway leaves the task partly
// overwritten.
int32_t AiTask2::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0) return 0;
  if (ReadActivity(in) == 0) return 0;
  for (int32_t* word : {&count_, &limit_, &cap_}) ReadInt32(in, word);
  for (ObjectKey* key : {&mine_site_, &refinery_site_, &site_key_, &builder_key_, &product_key_}) key->Read(in);
  selector_.Load(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  return io::IsStreamGood(in);
}

// ---- kind 6: troop regiments ----

const AiTask6::MoveQuery AiTask6::kMoveQueries[4] = {
    {1, 0x20, 0x2000000, 0x20001, 0, 0, 0x1000, 0x8001, 1, 0x280000, 0x18000, 0x2000},
    {1, 0x10, 0x1000000, 0x10001, 0, 0, 0x800, 0x4001, 1, 0x180000, 0x10010000, 0x1000},
    {0, 0, 0, 0, 0x40010, 0x2001, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 0, 0x40000, 0x2000, 0x1000, 0x8001, 1, 0x280000, 0x20010000, 0x2000},
};

AiTask6::AiTask6(int32_t side)
    : AiBuildTaskBase(kKindNumber, side, kBudgetShare, kAiTask6Profile, AiBuildActivity::kTask6) {}

// First the four move queries, one per call, then training, then the shared build activity. The
// first query to give an order ends the moving early, and the fourth ends it in any case.
std::unique_ptr<OrderBase> AiTask6::NextOrder() {
  if (StopUnlessReady()) return nullptr;
  switch (GetActivity()) {
    case kMoveTroops: {
      // The stage is used as an index into the query table just below, so a stage left over from
      // another activity must be brought back to 1 before it gets there.
      if (GetStage() < 1 || GetStage() > 4) {
        SetStage(1);
        return nullptr;
      }
      std::unique_ptr<OrderBase> order = RunMoveQuery(kMoveQueries[GetStage() - 1]);
      if (order != nullptr || GetStage() == 4) return Leave(kTrainTroops, std::move(order));
      SetStage(GetStage() + 1);
      return nullptr;
    }
    case kTrainTroops: return Train();
    case AiBuildActivity::kCode: return BuildStep();
    default: GoTo(kMoveTroops); return nullptr;
  }
}

// Chooses the system that gives up regiments, in two steps through builder_key_: a sector near the
// destination, then a system within it. Because destination_ is the point of reference, it has to
// be set first.
void AiTask6::SourcePick(const MoveQuery& query) {
  const AiWorldModel& model = *Model();
  builder_key_ = PickOf(selector_, model.RankSectorsByDistance(destination_, Flags(0x80000, query.source_role_bits), 1));
  builder_key_ = PickOf(selector_, model.RankSectorSystems(builder_key_,
                                                     Flags(0x10000, query.source_system_role_bits, 2, 0x30000), 19, 2));
  // The second, differently filtered search runs only for queries that ask for it and only when
  // the first ended without a system.
  if (query.second_source != 1 || IsSystemKey(builder_key_)) return;
  builder_key_ = PickOf(selector_, model.RankSectorsByDistance(destination_, Flags(query.second_sector_flags), 1));
  builder_key_ = PickOf(selector_, model.RankSectorSystems(builder_key_,
                                                     Flags(query.second_system_flags, 0x1, 2, 0x30000), 19, 2));
}

// Returns the lowest rated usable regiment of this side that is not in taken, or null. Callers add
// each result to taken and ask again, which yields ratings 5, 3, 3 in the order 3, 3, 5, with ties
// in iteration order. The start value is an exclusive ceiling: a regiment rated at or above it is
// not found. Zero class_bits admits all classes; otherwise a regiment whose class has no record is
// passed over.
const GameObj* AiTask6::WeakestRegiment(const GameObj& system, const ObjectKeyValueSet& taken, uint32_t class_bits,
                                        int32_t start) const {
  const AiUnitClassCatalogue& catalogue = const_cast<AiWorldModel*>(Model())->Catalogue();
  const GameObj* weakest = nullptr;
  int32_t best = start;
  for (GameObj* regiment : TroopRegIterator::Usable(&system).Controlled(GetSide())) {
    if (taken.Find(regiment->GetKey()) != nullptr) continue;
    if (class_bits != 0) {
      const AiClassRecordBase* record = catalogue.FindClass(regiment->GetTypeKey());
      if (record == nullptr || (record->GetFlags() & class_bits) == 0) continue;
    }
    const int32_t rating = static_cast<const TroopReg*>(regiment)->GetTypeWord30();
    if (rating < best) {
      weakest = regiment;
      best = rating;
    }
  }
  return weakest;
}

// Finds a destination, a source and a number, then collects the weakest suitable regiments. Kind 1
// takes the number from the troop demand of the record that stages at the destination; the other
// queries take it from counter 20 of the destination. Both keys are cleared first so that nothing
// of an earlier query is reused.
std::unique_ptr<OrderBase> AiTask6::RunMoveQuery(const MoveQuery& query) {
  const AiWorldModel& model = *Model();
  builder_key_.SetNull();
  destination_.SetNull();
  int32_t n = 0;
  if (query.kind == 1) {
    if ((model.GetFlags() & query.world_flag) == 0) return nullptr;
    destination_ = PickOf(selector_, model.RankSectorsByClaimValue(Flags(0, query.claim_role_bits), 2));
    destination_ =
        PickOf(selector_, model.RankSectorSystems(destination_, Flags(0, query.system_role_bits, 2), 16, 2));
    const AiSystemRecord* record = IsSystemKey(destination_) ? const_cast<AiWorldModel&>(model).SystemRecords().FindByStagingSystem(destination_) : nullptr;
    if (record != nullptr) {
      n = record->TroopDemand();
      // Without demand no source is picked, builder_key_ stays null and the query ends without an
      // order at the view check.
      if (n > 0) SourcePick(query);
    }
  } else {
    destination_ = PickOf(selector_, model.RankSectors(Flags(query.sector_flags), 30, 2));
    destination_ =
        PickOf(selector_, model.RankSectorSystems(destination_, Flags(query.system_flags, 0x1, 2), 21, 2));
    if (!IsSystemKey(destination_)) return nullptr;
    const AiSystemEval* system = model.FindSystemEval(destination_);
    n = system != nullptr ? SystemCounter(*system, 20) : 0;
    SourcePick(query);
  }
  const AiSystemEval* source = IsSystemKey(builder_key_) ? model.FindSystemEval(builder_key_) : nullptr;
  const GameObj* view = source != nullptr ? FindSystemView<GameObj>(GetSide(), builder_key_) : nullptr;
  if (view == nullptr) return nullptr;
  // The source keeps what it needs itself.
  n = std::min(n, SystemCounter(*source, 18));
  ObjectKeyValueSet regiments;
  // The number is an upper bound. A need of 5 with 3 to spare at the source asks for 3, and if
  // just 2 regiments there match the class bits, 2 move.
  for (; n > 0; --n) {
    const GameObj* regiment = WeakestRegiment(*view, regiments, query.class_bits, 1000000);
    if (regiment == nullptr) break;
    regiments.InsertValue(regiment->GetKey(), 0);
  }
  return MoveOf(GetSide(), regiments, destination_);
}

// What remains of 80 percent of the budget share after summaries 21 and 51. Capacity 1000 and
// share 30 give 240; less 100 and 40, that leaves 100. If the unused capacity is only 90 the
// result is 0, since the amount is not actually available. A negative result means overspending
// and sends Train to its scrap stage.
int32_t AiTask6::TrainingAllowance() const {
  const AiWorldModel& model = *Model();
  const int32_t x = ShareOf(model, GetBudgetShare(), 80) - model.GetSummary(21) - model.GetSummary(51);
  return model.GetSummary(0) - model.GetSummary(1) < x ? 0 : x;
}

// Tries one way of finding a place for new regiments and, on success, sets how many and which
// classes. Finders 1, 2, 3 and 5 record a failure in their own flag bit, 0x1, 0x8, 0x4 and 0x2,
// which ChooseDestination evaluates together; finder 4 records none. The result is 1 when
// destination_ ends as a system.
int32_t AiTask6::RunFinder(int32_t finder) {
  AiWorldModel& model = *Model();
  const AiSystemEval* system = nullptr;
  // Distances are taken from builder_key_, the training facility's manager, so Train has to have
  // chosen the builder before a finder runs.
  auto by_distance = [&](uint64_t sector_flags, uint64_t system_flags, uint64_t excluded) {
    destination_ = PickOf(selector_, model.RankSectorsByDistance(builder_key_, Flags(sector_flags), 2));
    destination_ =
        PickOf(selector_, model.RankSectorSystems(destination_, Flags(system_flags, 0x1, excluded), 21, 2));
    system = IsSystemKey(destination_) ? model.FindSystemEval(destination_) : nullptr;
  };
  auto take = [&](int32_t count, uint32_t filter, uint32_t selector, int32_t order) {
    count_ = count;
    class_filter_ = filter;
    value_selector_ = selector;
    class_order_ = order;
  };
  switch (finder) {
    case 1:
      by_distance(0x800000, 0x2000, 0x4000003);
      if (system == nullptr) SetFlagWord(GetFlagWord() | 0x1);
      else take(SystemCounter(*system, 20), 0x2000, 0x2000, 1);
      break;
    case 2:
      by_distance(0x400000, 0x20000, 0x3);
      if (system == nullptr) SetFlagWord(GetFlagWord() | 0x8);
      else if ((FlagsA(*system) & 0x83e00000u) != 0) take(SystemCounter(*system, 20), 0x2000, 0x2000, 1);
      else take(SystemCounter(*system, 20), 0x2000, 1, 2);
      break;
    case 3:
      by_distance(0x40000, 0x2000, 0x3);
      if (!IsSystemKey(destination_)) SetFlagWord(GetFlagWord() | 0x4);
      else take(system != nullptr ? SystemCounter(*system, 20) : 0, 0x2000, 1, 2);
      break;
    // Keeps the regiments at the system that holds the builder, in the number it has room for. It
    // needs no search, so in the rows the finders placed after it get their turn only if that
    // system has no evaluation.
    case 4: {
      const AiSystemEval* holding = model.HoldingSystemEval(builder_key_);
      destination_ = holding != nullptr ? holding->GetKey() : ObjectKey();
      take(limit_, 0x1000, 0x1000, 1);
      break;
    }
    case 5:
      destination_ = PickOf(selector_, model.RankSectors(Flags(0x40000000), 30, 2));
      destination_ = PickOf(selector_, model.RankSectorSystems(destination_, Flags(0x2000, 0x1, 0x3), 21, 2));
      system = IsSystemKey(destination_) ? model.FindSystemEval(destination_) : nullptr;
      if (system == nullptr) SetFlagWord(GetFlagWord() | 0x2);
      else take(SystemCounter(*system, 20), 0x2000, 0x2000, 1);
      break;
    default: break;
  }
  return IsSystemKey(destination_) ? 1 : 0;
}

// Runs the finders of one row until one succeeds, then moves to the next row, 1 to 4 and round
// again. The rows begin with finders 1, 2, 4 and 5, so successive calls favour different uses and
// one steady need cannot claim all training.
void AiTask6::ChooseDestination() {
  static constexpr int32_t kRows[4][5] = {{1, 2, 3, 4, 5}, {2, 3, 3, 4, 5}, {4, 5, 1, 2, 3}, {5, 1, 2, 3, 4}};
  AiWorldModel& model = *Model();
  count_ = 0;
  class_filter_ = 0;
  value_selector_ = 0;
  class_order_ = 0;
  // Cleared first so that the test at the end sees the failures of this call alone.
  SetFlagWord(GetFlagWord() & ~kFinderFailures);
  const int32_t row = finder_row_;
  if (row >= 1 && row <= 4) {
    for (int32_t finder : kRows[row - 1]) {
      if (RunFinder(finder) != 0) break;
    }
    // Row 2 does not contain finder 1, so it is tried here as a last resort, which also lets it
    // record its failure bit.
    if (row == 2 && !IsSystemKey(destination_)) RunFinder(1);
    finder_row_ = row == 4 ? 1 : row + 1;
  } else {
    finder_row_ = 1;
  }
  SetStage(IsSystemKey(destination_) && model.FindSystemEval(destination_) != nullptr ? 7 : 11);
  // Nowhere to send regiments at all: the garrison quotas go up while the side can afford them.
  if ((GetFlagWord() & kFinderFailures) == kFinderFailures && (model.GetFlags() & (1u << 23)) != 0) {
    // The same arithmetic as TrainingAllowance, with the spare capacity tested directly: quotas
    // rise only when money is left in the share and in the capacity.
    const int32_t x = ShareOf(model, GetBudgetShare(), 80) - model.GetSummary(21) - model.GetSummary(51);
    if (x > 0 && model.GetSummary(0) - model.GetSummary(1) >= x) {
      // Each quota stops rising at its own ceiling: summary 128 at 12, summary 127 at 6, summary
      // 126 at 4. Stage 7 of Train lowers the same three quotas, so changing a bound here affects
      // the balance between the two.
      if (model.GetSummary(128) < 12) model.RaiseQuota(8);
      if (model.GetSummary(127) < 6) model.RaiseQuota(7);
      if (model.GetSummary(126) <= 3) model.RaiseQuota(6);
    }
  }
}

// The normal path is 5, 6, 7, 12, 13: builder, destination, class and count, destination order,
// manufacture order. Stage 8 scraps a regiment when the share is overspent, and stage 11 gives up
// for lack of a builder or destination. All of these end in the shared build activity.
std::unique_ptr<OrderBase> AiTask6::Train() {
  AiWorldModel& model = *Model();
  switch (GetStage()) {
    case 5: {
      limit_ = 0;
      model.SetTargetKey(0, ObjectKey());
      // A planned site whose training facility has nothing left to build, with room for regiments.
      const ObjectKey site = FindPlannedBuilder(0x403, 0x400, 4, 0, {1});
      const ObjectKey manager = ManagerAt(site, 2);
      if (manager.IsValid()) {
        // The evaluation is used without a null test because a valid manager implies a valid site,
        // and FindPlannedBuilder returns only systems whose evaluation it has read. It also
        // required this counter to be positive, so limit_ is at least 1.
        limit_ = SystemCounter(*model.FindSystemEval(site), 4);
        builder_key_ = manager;
        SetStage(6);
      } else {
        SetStage(11);
      }
      return nullptr;
    }
    case 6: ChooseDestination(); return nullptr;
    case 7: {
      const int32_t x = TrainingAllowance();
      // Stage 0 stands for no decision yet. If neither branch below sets another stage, as with a
      // zero allowance or a count of zero, the return statement takes it as the sign to leave for
      // the shared activity.
      SetStage(0);
      if (x > 0) {
        const int32_t cost =
            model.PickBuildableClass(&product_key_, 41, class_filter_, value_selector_, class_order_);
        ai_build::FitCountToAllowance(x, cost, product_key_, &count_);
        if (count_ > 0) {
          // The allowance may cover more regiments than the builder has room for, so the count is
          // also held to limit_ from stage 5.
          count_ = std::min(count_, limit_);
          model.SetTargetKey(0, ObjectKey());
          SetStage(12);
        }
      } else if (x < 0) {
        SetStage(8);
      }
      // This also runs when the allowance is exactly zero, including when unused capacity falls
      // short of the share. The floors are 9, 3 and 0 for summaries 128, 127 and 126, below the
      // ceilings at which ChooseDestination stops raising.
      if (x <= 0 && (model.GetFlags() & (1u << 22)) != 0) {
        if (model.GetSummary(128) > 9) model.LowerQuota(8);
        if (model.GetSummary(127) > 3) model.LowerQuota(7);
        if (model.GetSummary(126) > 0) model.LowerQuota(6);
      }
      return GetStage() == 0 ? Leave(AiBuildActivity::kCode, nullptr) : nullptr;
    }
    case 8: {
      destination_ = PickOf(selector_, model.RankSectors(Flags(0x80000), 31, 2));
      destination_ = PickOf(selector_, model.RankSectorSystems(destination_, Flags(0x10000, 0x1), 19, 2));
      const GameObj* view = IsSystemKey(destination_) ? FindSystemView<GameObj>(GetSide(), destination_) : nullptr;
      // Class bits of 0 let a regiment of any class be given up, and the empty set means none is
      // exempt. Only one goes per pass.
      const GameObj* weakest = view != nullptr ? WeakestRegiment(*view, ObjectKeyValueSet(), 0, 100000) : nullptr;
      if (weakest == nullptr) return Leave(AiBuildActivity::kCode, nullptr);
      ObjectKeyValueSet regiment;
      regiment.InsertValue(weakest->GetKey(), 0);
      return Leave(AiBuildActivity::kCode, MakeAiOrder(ScrapOrder::kTypeId, GetSide(), regiment));
    }
    case 11: count_ = 0; GoTo(AiBuildActivity::kCode); return nullptr;
    case 12:
      return PrepareFor(13, AiBuildActivity::kCode, Context().MakeDestinationOrder(destination_, 0xa4, 0x90, 0x98));
    case 13:
      return Leave(AiBuildActivity::kCode, Context().MakeManufactureOrder(ManufactureOrder212::kTypeId, 0xa4));
    default: SetStage(5); return nullptr;
  }
}

// The tagged product key has to stay last, because its reader treats missing data there as
// acceptable. The other fields have no tags and depend on matching the order in Load.
int32_t AiTask6::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteActivity(out);
  for (int32_t word : {count_, limit_, cap_, finder_row_}) WriteInt32(out, word);
  for (uint32_t word : {class_filter_, value_selector_}) WriteInt32(out, int32_t(word));
  WriteInt32(out, class_order_);
  selector_.Save(out);
  for (ObjectKey key : {builder_key_, destination_, site_key_}) key.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  WriteProductKey(out);
  return io::IsStreamGood(out);
}

// ReadProductKey gives the final result: it returns 0 if an earlier read failed, and accepts data
// that ends before the tag.
int32_t AiTask6::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0) return 0;
  if (ReadActivity(in) == 0) return 0;
  for (int32_t* word : {&count_, &limit_, &cap_, &finder_row_}) ReadInt32(in, word);
  for (uint32_t* word : {&class_filter_, &value_selector_}) ReadInt32(in, word);
  ReadInt32(in, &class_order_);
  selector_.Load(in);
  for (ObjectKey* key : {&builder_key_, &destination_, &site_key_}) key->Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  return ReadProductKey(in);
}

// ---- kind 11: fleets and capital ships ----

AiTask11::AiTask11(int32_t side)
    : AiBuildTaskBase(kKindNumber, side, kBudgetShare, kAiTask11Profile, AiBuildActivity::kTask11) {}

// The activities follow one another: fleet moves, then ship building, then the shared build
// activity. An unknown activity starts again with the moves.
std::unique_ptr<OrderBase> AiTask11::NextOrder() {
  if (StopUnlessReady()) return nullptr;
  switch (GetActivity()) {
    case kMoveFleets: return Move();
    case kBuildShips: return Build();
    case AiBuildActivity::kCode: return BuildStep();
    default: GoTo(kMoveFleets); return nullptr;
  }
}

// Each of the three looks gets one call and the stage advances whether or not it gives an order,
// so a round can issue up to three moves before building starts.
std::unique_ptr<OrderBase> AiTask11::Move() {
  switch (GetStage()) {
    case 2: SetStage(3); return Counted(SpareShipMove());
    case 3: SetStage(4); return Counted(FleetAssignment());
    case 4: return Leave(kBuildShips, TroopMove());
    default: SetStage(2); return nullptr;
  }
}

// Moves the spare ships out of one fleet, not the fleet itself. The fleet choice, the ship filter
// and the destination can each come up empty, and then there is no order.
std::unique_ptr<OrderBase> AiTask11::SpareShipMove() {
  const AiWorldModel& model = *Model();
  working_key_.SetNull();
  // A fleet at a system that wants its spare ships, else one at a system no shipyard is planned for.
  WalkPicks(model.RankFleets(0x1005, 0x802, 0, 1), type_range::kFleets, [&](ObjectKey key) {
    const AiFleetEval* fleet = model.FindFleetEval(key);
    const AiSystemEval* at = fleet != nullptr ? model.FindSystemEval(fleet->GetLocation()) : nullptr;
    if (at == nullptr || (FlagsB(*at) & 0x4) == 0) return false;
    working_key_ = key;
    return true;
  });
  if (!working_key_.IsValid()) {
    // The ranking is requested again because the first walk owned its list and used it up.
    WalkPicks(model.RankFleets(0x1005, 0x802, 0, 1), type_range::kFleets, [&](ObjectKey key) {
      const AiFleetEval* fleet = model.FindFleetEval(key);
      const AiSystemEval* at = fleet != nullptr ? model.FindSystemEval(fleet->GetLocation()) : nullptr;
      if (at == nullptr || (FlagsA(*at) & 0x200000) != 0) return false;
      working_key_ = key;
      return true;
    });
  }
  const AiFleetEval* fleet = model.FindFleetEval(working_key_);
  if (fleet == nullptr) return nullptr;
  ObjectKeyValueSet ships;
  for (const auto& [key, node] : fleet->Ships().GetItems()) {
    const AiShipRecord* ship = model.FindShipRecord(key);
    // A ship is spare when 0x1000 is set and both 0x800 and 0x800000 are clear: flags 0x3000
    // qualify, 0x1800 do not.
    if (ship != nullptr && (ship->GetFlags() & 0x801800) == 0x1000) ships.InsertValue(key, 0);
  }
  if (ships.Empty()) return nullptr;
  // The first search wants a system with 0x200000, the bit whose presence ruled a fleet's location
  // out in the second walk above. The second search drops that flag and asks for role 0x1 instead.
  ObjectKey target = PickOf(selector_, model.RankSectorsByDistance(working_key_, Flags(8, 0x20000), 2));
  target = PickOf(selector_, model.RankSectorSystemsByDistance(target, working_key_, Flags(0x200000, 0, 2), 2));
  if (!IsSystemKey(target)) {
    target = PickOf(selector_, model.RankSectorsByDistance(working_key_, Flags(8, 0x4), 2));
    target = PickOf(selector_, model.RankSectorSystemsByDistance(target, working_key_, Flags(0, 0x1, 2), 2));
  }
  // The nearest such system is often the one the fleet is in: the spare ships are where they are wanted, and
  // a move there would only spend an order.
  if (!IsSystemKey(target) || target == fleet->GetLocation()) return nullptr;
  return MoveOf(GetSide(), ships, target);
}

// Names the system a fleet should go to, or null when it should stay or nothing fits. The
// candidates go from the fixed system, for fleets with flag 0x10, through systems of the fleet's
// own sector to the nearest system search. The answer may be the system the fleet is already in,
// which the caller has to test.
ObjectKey AiTask11::AssignmentDestination(const AiFleetEval& fleet) {
  const AiWorldModel& model = *Model();
  const AiSystemEval* at = model.FindSystemEval(fleet.GetLocation());
  if (at == nullptr) return ObjectKey();
  const ObjectKey fixed(kFixedSystem);
  const AiSystemEval* fixed_eval = model.FindSystemEval(fixed);
  if ((fleet.GetFlags() & 0x10) != 0 && fixed_eval != nullptr && (FlagsB(*fixed_eval) & 0x1) != 0 &&
      fleet.GetLocation() != fixed) {
    return fixed;
  }
  // Both bits are needed for the fleet to stay: 0x40000 without 0x1 still sends it looking.
  if ((FlagsB(*at) & 0x40001) == 0x40001) return ObjectKey();
  const AiSectorEval* sector = at->GetSector();
  if (sector == nullptr) return ObjectKey();
  const ObjectKey key = fleet.GetKey();
  ObjectKey target =
      PickOf(selector_, model.RankSectorSystemsByDistance(sector->GetKey(), key, Flags(0, 0x40001, 2), 2));
  if (!IsSystemKey(target) && (sector->GetFlagWord() & 0x40000000) != 0) {
    target = PickOf(selector_,
                    model.RankSectorSystemsByDistance(sector->GetKey(), key, Flags(0x80000000u, 0x1, 2), 2));
  }
  // The role 0x40001 is tried before the wider 0x1, so a system of the stricter role is preferred
  // even if one of the other kind is nearer.
  if (!IsSystemKey(target)) target = model.NearestSectorSystem(sector->GetKey(), Flags(0, 0x40001, 2));
  if (!IsSystemKey(target)) target = model.NearestSectorSystem(sector->GetKey(), Flags(0, 0x1, 2));
  return IsSystemKey(target) ? target : ObjectKey();
}

// The visitor returns true only once an order exists, so a fleet that yields none does not end the
// search for the fleets ranked after it.
std::unique_ptr<OrderBase> AiTask11::FleetAssignment() {
  const AiWorldModel& model = *Model();
  std::unique_ptr<OrderBase> order;
  WalkPicks(model.RankFleets(5, 0x3802, 0, 2), type_range::kFleets, [&](ObjectKey key) {
    const AiFleetEval* fleet = model.FindFleetEval(key);
    if (fleet == nullptr) return false;
    ObjectKeyValueSet objects;
    if ((fleet->GetFlags() & 0x400) != 0) {
      // A fleet held for a carrier move: its capital ships go by that order, or it is passed over.
      if ((fleet->GetFlags() & 0x4000) == 0) return false;
      WalkPicks(model.RankFleetShips(key, 0x4000, 0x803800, 0, 1), TypeCodeRange{0x14, 0x1c},
                [&](ObjectKey ship) {
                  // Returning false keeps the walk going, so the order takes all matching ships
                  // and not just the best one.
                  objects.InsertValue(ship, 0);
                  return false;
                });
      // An empty carrier move would only be refused; the walk goes on to the next fleet.
      if (objects.Empty()) return false;
      order = MakeAiOrder(Order270::kTypeId, GetSide(), objects, fleet->GetLocation());
      return order != nullptr;
    }
    const ObjectKey target = AssignmentDestination(*fleet);
    // A fleet whose assignment is the system it is in has its assignment: it is passed over, as one without.
    if (!target.IsValid() || target == fleet->GetLocation()) return false;
    objects.InsertValue(key, 0);
    order = MoveOf(GetSide(), objects, target);
    return order != nullptr;
  });
  return order;
}

// Sends the regiments aboard one fleet to the staging system of a record that needs troops. The
// place is settled first, so no fleet is searched when there is nowhere to send them.
std::unique_ptr<OrderBase> AiTask11::TroopMove() {
  const AiWorldModel& model = *Model();
  if ((model.GetFlags() & 0x30) == 0) return nullptr;
  ObjectKey staging;
  ObjectKey first_sector;
  WalkPicks(model.RankSectorsByClaimValue(Flags(0, 0x8000000), 2), type_range::kSectors, [&](ObjectKey sector) {
    if (!first_sector.IsValid()) first_sector = sector;
    const AiSystemRecord* record = RecordOwningSector(model, sector);
    if (record == nullptr || record->TroopDemand() <= 0) return false;
    const AiSystemEval* at = model.FindSystemEval(record->GetStagingSystem());
    if (at == nullptr || (FlagsA(*at) & 0x2) != 0) return false;
    staging = record->GetStagingSystem();
    return true;
  });
  // With no staging system accepted, the best ranked sector gets a second chance on demand alone,
  // without the test of the staging system's evaluation and its flag 0x2.
  if (!staging.IsValid() && first_sector.IsValid()) {
    const AiSystemRecord* record = RecordOwningSector(model, first_sector);
    if (record != nullptr && record->TroopDemand() > 0) staging = record->GetStagingSystem();
  }
  if (!staging.IsValid()) return nullptr;
  ObjectKeyValueSet regiments;
  const int32_t side = GetSide();
  WalkPicks(model.RankFleets(5, 2, 12, 1), type_range::kFleets, [&](ObjectKey fleet) {
    if (model.FindFleetEval(fleet) == nullptr) return false;
    WalkPicks(model.RankFleetShips(fleet, 0x24000, 2048, 9, 1), TypeCodeRange{0x14, 0x1c}, [&](ObjectKey ship) {
      const GameObj* view = FindCapShipView<GameObj>(side, ship);
      if (view != nullptr) {
        for (GameObj* regiment : TroopRegIterator::Usable(view).Controlled(side)) {
          regiments.InsertValue(regiment->GetKey(), 0);
        }
      }
      return false;
    });
    // The first fleet with regiments aboard ends the search, and all of its collected regiments
    // go, without regard to the size of the demand.
    return !regiments.Empty();
  });
  return MoveOf(side, regiments, staging);
}

// The stage numbers do not follow the order of work, which is 8, 5, 9, 15: find a yard, choose a
// category, choose a class, order it. Stage 13 is reached without a yard and leads to stage 10,
// which scraps a ship, when spending is over the limit.
std::unique_ptr<OrderBase> AiTask11::Build() {
  AiWorldModel& model = *Model();
  switch (GetStage()) {
    case 8: {
      const ObjectKey yard = ManagerAt(FindShipyard(), 0);
      if (yard.IsValid()) {
        builder_key_ = yard;
        SetStage(5);
      } else {
        SetStage(13);
      }
      return nullptr;
    }
    case 5: ChooseCategory(); SetStage(9); return nullptr;
    // Size leaves the stage at 0 when there is nothing to build, at 10 when a ship must go and at
    // 15 when a class is chosen. Only the first of these ends the activity here.
    case 9: Size(); return GetStage() == 0 ? Leave(AiBuildActivity::kCode, nullptr) : nullptr;
    case 10: return Leave(AiBuildActivity::kCode, Release());
    case 13: {
      // With capacity 1000 and share 40 the limit is 360. A summary 50 of 361 releases a ship,
      // while 360 does not.
      const int32_t x = ShareOf(model, GetBudgetShare(), 90);
      if (x < model.GetSummary(50)) {
        SetStage(10);
      } else {
        GoTo(AiBuildActivity::kCode);
      }
      return nullptr;
    }
    case 15:
      return Leave(AiBuildActivity::kCode, Context().MakeManufactureOrder(ManufactureOrder211::kTypeId, 0xa2));
    default: SetStage(8); return nullptr;
  }
}

// Target 4 is cleared before the search so that it does not keep an earlier yard when none is
// found. On success FindPlannedBuilder records the system there.
ObjectKey AiTask11::FindShipyard() {
  Model()->SetTargetKey(4, ObjectKey());
  // A planned site whose shipyard has nothing left to build, with room for more ships.
  return FindPlannedBuilder(0x203, 0x200, 3, 4, {2});
}

void AiTask11::Size() {
  AiWorldModel& model = *Model();
  // ChooseCategory has already read these bits in the stage before. Clearing them now ends the
  // previous exclusion, so a category set aside for cost misses one choice and then competes
  // again.
  SetFlagWord(GetFlagWord() & ~kCategoryBits);
  count_ = 0;
  int32_t q = Context().WorldAllowance(Profile());
  if (q < 0) {
    SetStage(10);
    return;
  }
  if (q > 0) {
    bool found = false;
    WalkPicks(model.RankBuildableClasses(40, class_filter_, value_selector_, 1), TypeCodeRange{0x01, 0x100},
              [&](ObjectKey type) {
                // Classes come best first and the first one within the allowance is taken: with 70
                // to spend, a class costing 90 is passed over and the next at 60 is chosen.
                if (ClassCost(model, type) > q) return false;
                product_key_ = type;
                count_ = 1;
                found = true;
                return true;
              });
    selector_.Clear();
    if (!found) {
      // No class of the category is affordable: it stays out of the next choice.
      SetFlagWord(GetFlagWord() | category_bit_);
      q = 0;
    } else {
      model.SetTargetKey(4, ObjectKey());
      SetStage(15);
      return;
    }
  }
  SetStage(0);
}

// Scraps a single ship. working_key_ holds the fleet after the first pick and the ship after the
// second.
std::unique_ptr<OrderBase> AiTask11::Release() {
  const AiWorldModel& model = *Model();
  working_key_ = PickOf(selector_, model.RankFleets(5, 0x402, 14, 2));
  working_key_ = PickOf(selector_, model.RankFleetShips(working_key_, 0x24000, 0x2800, 11, 2));
  if (!IsCapShipKey(working_key_)) return nullptr;
  ObjectKeyValueSet ship;
  ship.InsertValue(working_key_, 0);
  return MakeAiOrder(ScrapOrder::kTypeId, GetSide(), ship);
}

// Counts how many records want each category, leaving out a category set aside by Size, and stores
// the filter, selector and bit of the winner for Size to use. When nothing is wanted it falls back
// on the earlier choice or on the summaries.
void AiTask11::ChooseCategory() {
  struct Row {
    uint32_t bit;
    uint32_t class_filter;
    uint32_t value_selector;
  };
  static constexpr Row kI{0x4000000, 0x100004, 0x100};
  static constexpr Row kB{0x1000000, 0x100001, 0x80000};
  static constexpr Row kA{0x2000000, 0x100002, 0x400};
  static constexpr Row kF{0x10000000, 0x100800, 0x800};
  static constexpr Row kE{0x8000000, 0x100102, 0x80};
  static constexpr Row kS{0x40000000, 0x100400, 0x10000};
  static constexpr Row kFallback{0x20000000, 0x80, 0x200};
  const AiWorldModel& model = *Model();
  const uint32_t w = GetFlagWord();
  int32_t i = 0, a = 0, b = 0, f = 0, e = 0, s = 0;
  for (const auto& [id, node] : const_cast<AiWorldModel&>(model).SystemRecords().Members().GetItems()) {
    const uint32_t wants = static_cast<const AiSystemRecord&>(*node).GetWants();
    if ((wants & 0x4) != 0 && (w & kI.bit) == 0) ++i;
    if ((wants & 0x80) != 0 && (w & kA.bit) == 0) ++a;
    if ((wants & 0x1) != 0 && (w & kB.bit) == 0) ++b;
    if ((wants & 0x10) != 0 && (w & kF.bit) == 0) ++f;
    if ((wants & 0x8) != 0 && (w & kE.bit) == 0) ++e;
    // This want counts only while bit 24 of the world flags is set; otherwise it adds 0.
    if ((wants & 0x800) != 0 && (w & kS.bit) == 0) s += int32_t((model.GetFlags() >> 24) & 0x1);
  }
  auto take = [this](const Row& row) {
    category_bit_ = row.bit;
    class_filter_ = row.class_filter;
    value_selector_ = row.value_selector;
  };
  // A single want for kI beats all the others. Among the rest the highest count wins and ties go
  // to the earlier test, in the order kB, kA, kF, kE, kS: counts of 2 for kB and 3 each for kA and
  // kF choose kA.
  if (i > 0) return take(kI);
  if (b >= 1 && b >= a && b >= f && b >= e && b >= s) return take(kB);
  if (a > 0 && a >= f && a >= e && a >= s) return take(kA);
  if (f > 0 && f >= e && f >= s) return take(kF);
  if (e > 0 && e >= s) return take(kE);
  if (s > 0) return take(kS);
  // Nothing wanted: keep the choice, or fill the shortest line.
  if (class_filter_ != 0) return;
  if ((w & kI.bit) == 0 && model.GetSummary(55) < model.GetSummary(34)) return take(kI);
  // The fallback row needs all of these together: side 2, at least two planned sites, world flag
  // 0x4 clear and the row not set aside for cost.
  const bool fallback_barred = GetSide() != 2 || site_set_.Size() < 2 || (model.GetFlags() & 0x4) != 0 ||
                               (w & kFallback.bit) != 0;
  if (!fallback_barred) return take(kFallback);
  if ((w & kB.bit) == 0 && model.GetSummary(57) <= 0) return take(kB);
  // Escorts are wanted while the side has fewer escort classes than the summary asks for.
  if ((w & kA.bit) != 0 || model.GetSummary(58) > 0) {
    const bool keep = (w & kE.bit) != 0 || EscortClassCount(*Model()) < model.GetSummary(62);
    if (!keep) take(kE);
    return;
  }
  // Reached only when kA is not set aside and summary 58 is zero or less.
  take(kA);
}

// The category bit is saved along with the filter and selector, because Size may run after a load
// and needs it to set the right category aside. The tagged product key comes last, as in kind 6.
int32_t AiTask11::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteActivity(out);
  for (uint32_t word : {class_filter_, value_selector_, category_bit_}) WriteInt32(out, int32_t(word));
  for (int32_t word : {count_, limit_, cap_}) WriteInt32(out, word);
  selector_.Save(out);
  for (ObjectKey key : {builder_key_, working_key_, site_key_}) key.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  WriteProductKey(out);
  return io::IsStreamGood(out);
}

// The reads mirror Save field by field. Only the closing product key may be absent, and its reader
// also reports a failure from the reads before it.
int32_t AiTask11::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0) return 0;
  if (ReadActivity(in) == 0) return 0;
  for (uint32_t* word : {&class_filter_, &value_selector_, &category_bit_}) ReadInt32(in, word);
  for (int32_t* word : {&count_, &limit_, &cap_}) ReadInt32(in, word);
  selector_.Load(in);
  for (ObjectKey* key : {&builder_key_, &working_key_, &site_key_}) key->Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  return ReadProductKey(in);
}

}  // namespace qor
