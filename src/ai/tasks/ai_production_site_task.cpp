// The production site task.
#include "ai/tasks/ai_production_site_task.h"

#include <algorithm>
#include <utility>

#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/order_base.h"
#include "sim/orders/object_orders.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {

namespace {

// Flag bits of the system evaluation the task reads and writes: 0 uprising, 1 blockade, 11 a usable construction yard
// with nothing left to build, 23 the task's site mark; 21-25 the marks of every building task.
constexpr uint32_t kUnrest = 0x3;
constexpr uint32_t kIdleYard = 0x800;
constexpr uint32_t kSiteMark = 0x800000;
constexpr uint32_t kBuildMarks = 0x3e00000;
constexpr uint32_t kRoleOwn = 0x1;
// The model's flag: no site for a construction yard was found.
constexpr uint32_t kNoYardSite = 0x40;

// A key that is not a system's and a system without a record both give null, so callers need one
// test for either case.
AiSystemEval* SystemEval(const AiWorldModel& model, ObjectKey key) {
  return ai_build::IsSystemKey(key) ? model.FindSystemEval(key) : nullptr;
}

void ClearFlags(AiSystemEval& system, uint32_t bits) {
  // The flag word and the change mark go together: each place here that writes the flags calls
  // MarkChanged straight after.
  ai_build::SetFlagsA(system, ai_build::FlagsA(system) & ~bits);
  system.MarkChanged();
}

// The construction yard manager of the system in the side's view; null when none.
const ManuMgr* ConstructionYard(int32_t side, ObjectKey system) {
  // Null covers three cases alike: the key is not a system's, the side has no view of the system,
  // or the view holds no such manager.
  const System* view = ai_build::IsSystemKey(system) ? FindSystemView<System>(side, system) : nullptr;
  return view != nullptr ? view->FindManuMgr(1) : nullptr;
}

}  // namespace

// The context holds the addresses of this task's own fields, so what the build routines write
// through it lands in the task. It must not outlive the task.
AiBuildContext AiTask1::Context() {
  return AiBuildContext{Model(),    GetSide(),     GetBudgetShare(), &selector_, &site_set_, &current_site_set_,
                        &site_key_, &builder_key_, &product_key_,    &count_,    &limit_,    &cap_};
}

std::unique_ptr<OrderBase> AiTask1::NextOrder() {
  if (StopUnlessReady()) return nullptr;
  if (GetActivity() == kBuild) return BuildStep();
  // An activity other than 0 or kBuild is dropped without an order; planning starts on the next
  // call.
  if (GetActivity() != 0) {
    SetActivity(0);
    return nullptr;
  }
  if (Model() == nullptr) return Leave(0);
  // Resuming comes first because it also prunes the site set, and PlanFirstSite acts only on an
  // empty set. When the last stale site is dropped here, a new first site can still be planned in
  // the same call.
  if (ResumePlannedSite()) {
    SetActivity(kBuild);
    return nullptr;
  }
  if (PlanFirstSite()) {
    SetActivity(kBuild);
    // Stage 0 has no case of its own in BuildStep, so its default case moves it to 1 on the next
    // call.
    SetStage(0);
    return nullptr;
  }
  AiBuildContext context = Context();
  // A further site is left unplanned only while the focus is this task's own and kNoYardSite is
  // clear.
  if (Model()->GetCurrentFocus() != kFocusBit || (Model()->GetFlags() & kNoYardSite) != 0) {
    context.PlanNextSite(kAiTask1Profile);
  }
  context.MarkCurrentSite(kAiTask1Profile);
  return Leave(0);
}

// Walks the planned sites in key order, dropping those that no longer hold, and stops at the first
// with an idle yard and no unrest. The model must not be null, which NextOrder checks beforehand.
bool AiTask1::ResumePlannedSite() {
  AiWorldModel& model = *Model();
  limit_ = 0;
  auto at = site_set_.GetItems().begin();
  while (at != site_set_.GetItems().end()) {
    const ObjectKey key = at->first;
    // The next position is looked up by key before the body can erase this entry, so the walk
    // never goes on from an erased element.
    at = site_set_.GetItems().upper_bound(key);
    AiSystemEval* system = SystemEval(model, key);
    if (system == nullptr) {
      site_set_.Erase(key);
      continue;
    }
    const uint32_t flags = ai_build::FlagsA(*system);
    // A system that lost the own role or its site mark leaves the set, and the mark is cleared
    // with it so that the two agree.
    if ((ai_build::RoleWord(*system) & kRoleOwn) == 0 || (flags & kSiteMark) == 0) {
      ClearFlags(*system, kSiteMark);
      site_set_.Erase(key);
      continue;
    }
    if ((flags & kIdleYard) == 0) {
      ClearFlags(*system, kSiteMark | kIdleYard);
      // Dropping the only planned site when its column 6 is 0 empties the set, which is what lets
      // PlanFirstSite run afterwards.
      if (site_set_.Size() == 1 && system->GetColumn(6) == 0) site_set_.Erase(key);
      continue;
    }
    // A site in unrest is passed over but keeps its entry and mark, so a later walk can still use
    // it.
    if ((flags & kUnrest) == 0) {
      limit_ = system->GetColumn(6);
      // The builder key holds the system's key only for the moment; the yard's own key replaces it
      // below once the yard is found.
      builder_key_ = key;
      break;
    }
  }
  const ManuMgr* yard = ConstructionYard(GetSide(), builder_key_);
  if (yard == nullptr) return false;
  builder_key_ = yard->GetKey();
  return true;
}

bool AiTask1::PlanFirstSite() {
  AiWorldModel& model = *Model();
  limit_ = 0;
  if (!site_set_.Empty()) return false;
  ObjectKey sector = ai_build::PickOf(
      selector_, [&] { return model.RankSectors(AiEvalFilter{0x2000}, 4, 2); },
      [&] { return model.RankSectors(AiEvalFilter{0x2000}, 21, 1); },
      [&] { return model.RankSectors(AiEvalFilter{0x2000}, 8, 1); });
  const AiEvalFilter yards = AiEvalFilter{kIdleYard, kRoleOwn, 0x3800000};
  site_key_ = ai_build::PickOf(
      selector_, [&] { return model.RankSectorSystems(sector, yards, 6, 1); },
      [&] { return model.RankSectorSystems(sector, yards, 0, 1); },
      [&] { return model.RankSectorSystems(sector, yards, 51, 1); });
  // With no idle yard to be had, a second search asks only for the own role, so the system it
  // finds may lack an idle yard. If this fails too, the flag set here lets NextOrder plan a
  // further site even while the focus is this task's.
  if (!ai_build::IsSystemKey(site_key_)) {
    sector = ai_build::PickOf(selector_, model.RankSectors(AiEvalFilter{0, 0x4}, 20, 1));
    site_key_ =
        ai_build::PickOf(selector_, model.RankSectorSystems(sector, AiEvalFilter{0, kRoleOwn}, 6, 1));
    if (!ai_build::IsSystemKey(site_key_)) model.SetFlagBits(kNoYardSite);
  }
  AiSystemEval* system = SystemEval(model, site_key_);
  if (system == nullptr) return false;
  site_set_.InsertKey(site_key_);
  // The second search does not filter on bits 23 to 25, so they are cleared before the site mark
  // goes in. For example, 0x3000800 becomes 0x800 and then 0x800800, and the idle-yard bit
  // survives.
  ai_build::SetFlagsA(*system, (ai_build::FlagsA(*system) & ~0x3800000u) | kSiteMark);
  system->MarkChanged();
  // Without an idle yard the site stays planned and marked, but the build does not start.
  if ((ai_build::FlagsA(*system) & kIdleYard) == 0) return false;
  if (const ManuMgr* yard = ConstructionYard(GetSide(), site_key_); yard != nullptr) {
    limit_ = system->GetColumn(6);
    builder_key_ = yard->GetKey();
  }
  return true;
}

// Takes the planned site with the lowest column 6, leaving out those in unrest or with nothing in
// column 51. On a tie the first in key order stays: with 4, 2 and 2 the second site wins, since
// the third is not below 2. A value of 1000 or more is never taken.
bool AiTask1::ChooseSite() {
  AiWorldModel& model = *Model();
  site_key_.SetNull();
  cap_ = 0;
  int32_t best = 1000;
  for (const auto& [key, node] : site_set_.GetItems()) {
    const AiSystemEval* system = SystemEval(model, key);
    if (system == nullptr || (ai_build::RoleWord(*system) & kRoleOwn) == 0 ||
        (ai_build::FlagsA(*system) & kUnrest) != 0 || system->GetColumn(51) <= 0 || system->GetColumn(6) >= best) {
      continue;
    }
    best = system->GetColumn(6);
    site_key_ = key;
    cap_ = system->GetColumn(51);
  }
  // Only when no planned site qualifies is a new one searched for, added to the set and marked.
  // The cap stays 0 on this path, and unless it is raised before CheckQuota, the count comes out 0
  // and leads to stage 6.
  if (site_key_.IsValid()) return true;
  const ObjectKey sector = ai_build::PickOf(
      selector_, [&] { return model.RankSectors(AiEvalFilter{0x80}, 4, 2); },
      [&] { return model.RankSectors(AiEvalFilter{0x80}, 21, 1); },
      [&] { return model.RankSectors(AiEvalFilter{0x80}, 8, 1); });
  const AiEvalFilter sites = AiEvalFilter{0, kRoleOwn, 0x3800003, 0x40000000};
  site_key_ = ai_build::PickOf(
      selector_, [&] { return model.RankSectorSystems(sector, sites, 6, 1); },
      [&] { return model.RankSectorSystems(sector, sites, 0, 1); },
      [&] { return model.RankSectorSystems(sector, sites, 51, 1); });
  if (!ai_build::IsSystemKey(site_key_)) return false;
  if (AiSystemEval* system = model.FindSystemEval(site_key_); system != nullptr) {
    site_set_.InsertKey(site_key_);
    ai_build::SetFlagsA(*system, ai_build::FlagsA(*system) | kSiteMark);
    system->MarkChanged();
  }
  return true;
}

// Returns the next stage: 8 to build the counted facilities, 6 to fall back to a single mine or
// refinery, 0 to give up. An allowance of 100 at a cost of 30 gives 3; with a cap of 5, a column
// 15 of 2 and a limit of 4 the count becomes 2, so the answer is 8.
int32_t AiTask1::CheckQuota() {
  AiWorldModel& model = *Model();
  count_ = 0;
  if (!ai_build::IsSystemKey(site_key_)) return 0;
  const int32_t allowance = Context().SiteAllowance(kAiTask1Profile);
  if (allowance > 0) {
    const int32_t cost = model.PickBuildableClass(&product_key_, 42, 0x10000, 0x4000, 2);
    // The cost test guards the division, and the key must have a nonzero top byte to count as a
    // product. Otherwise the count stays 0 and stage 6 follows.
    if (cost != 0 && product_key_.Value() > 0xffffff) count_ = allowance / cost;
  }
  if (count_ > 0) {
    const AiSystemEval* system = model.FindSystemEval(site_key_);
    if (system == nullptr) return 0;
    count_ = std::min({count_, cap_, system->GetColumn(15)});
    count_ = std::min(count_, limit_);
  }
  return count_ > 0 ? 8 : 6;
}

bool AiTask1::ChooseProductionSite2D() {
  AiWorldModel& model = *Model();
  const ObjectKey sector = ai_build::PickOf(
      selector_, [&] { return model.RankSectors(AiEvalFilter{0x200}, 7, 1); },
      [&] { return model.RankSectors(AiEvalFilter{0x200}, 9, 1); });
  const AiEvalFilter sites = AiEvalFilter{0x100, kRoleOwn, 0x3e00003};
  site_key_ = ai_build::PickOf(
      selector_, [&] { return model.RankSectorSystems(sector, sites, 15, 1); },
      [&] { return model.RankSectorSystems(sector, sites, 0, 1); });
  // The fallback ranks by distance from the builder, so the builder key must be set before this is
  // called.
  if (!ai_build::IsSystemKey(site_key_)) {
    const ObjectKey near =
        ai_build::PickOf(selector_, model.RankSectorsByDistance(builder_key_, AiEvalFilter{0x400}, 2));
    site_key_ = ai_build::PickOf(
        selector_, model.RankSectorSystemsByDistance(near, builder_key_, AiEvalFilter{0x20}, 2));
  }
  return ai_build::IsSystemKey(site_key_);
}

bool AiTask1::ChooseProductionSite2C() {
  AiWorldModel& model = *Model();
  const ObjectKey sector = ai_build::PickOf(
      selector_, [&] { return model.RankSectors(AiEvalFilter{0x100}, 7, 1); },
      [&] { return model.RankSectors(AiEvalFilter{0x100}, 10, 1); },
      [&] { return model.RankSectors(AiEvalFilter{0x100}, 9, 1); });
  site_key_ = ai_build::PickOf(
      selector_, [&] { return model.RankSectorSystems(sector, AiEvalFilter{0x80}, 14, 1); },
      [&] { return model.RankSectorSystems(sector, AiEvalFilter{0x80}, 0, 1); },
      [&] { return model.RankSectorSystems(sector, AiEvalFilter{0x80}, 15, 1); });
  // As in the refinery search, the fallback measures from the builder key, but with its own
  // filters.
  if (!ai_build::IsSystemKey(site_key_)) {
    const ObjectKey near =
        ai_build::PickOf(selector_, model.RankSectorsByDistance(builder_key_, AiEvalFilter{0x800}, 2));
    site_key_ = ai_build::PickOf(
        selector_, model.RankSectorSystemsByDistance(near, builder_key_, AiEvalFilter{0x40}, 2));
  }
  return ai_build::IsSystemKey(site_key_);
}

std::unique_ptr<OrderBase> AiTask1::ClearProductionSite() {
  const AiSystemEval* system = SystemEval(*Model(), site_key_);
  // A system carrying any building task's mark is never scrapped, so facilities at a planned site
  // are left alone.
  if (system == nullptr || (ai_build::FlagsA(*system) & kBuildMarks) != 0) return nullptr;
  const GameObj* view = FindSystemView<GameObj>(GetSide(), site_key_);
  if (view == nullptr) return nullptr;
  ObjectKeyValueSet scrap;
  for (int32_t family = 0; family < 3; ++family) AiBuildContext::AddAllOfFamily(family, *view, &scrap);
  return scrap.Empty() ? nullptr : MakeAiOrder(ScrapOrder::kTypeId, GetSide(), scrap);
}

// Runs one stage per call. The usual path is 1, 2, 3, 4, 8, 9; when CheckQuota answers 6 the
// single-facility choice comes between 4 and 8, and when the focus is not this task's, stage 1
// goes to 10 instead.
std::unique_ptr<OrderBase> AiTask1::BuildStep() {
  AiWorldModel* model = Model();
  if (model == nullptr) return Leave(0);
  AiBuildContext context = Context();
  switch (GetStage()) {
    case 1: {
      model->ClearPendingFocus(kFocusBit);
      // The answer is kept before the focus is rotated, because the stage chosen below depends on
      // whose turn it was.
      const bool my_turn = model->GetCurrentFocus() == kFocusBit;
      if (my_turn) model->RotateFocus();
      SetStage(my_turn ? 2 : 10);
      return nullptr;
    }
    case 2:
      if (!ChooseSite()) return Leave(0);
      SetStage(3);
      return nullptr;
    // The stage moves on before the order is made, so the next call sizes the build after room was
    // asked for.
    case 3: SetStage(4); return Counted(context.MakeRoomAtSite(kAiTask1Profile));
    case 4: {
      const int32_t next = CheckQuota();
      if (next == 0) return Leave(0);
      SetStage(next);
      return nullptr;
    }
    case 6: {
      bool found = false;
      // A tie goes to the mine: 3 against 5 picks the refinery, 5 against 5 the mine.
      if (model->GetSummary(20) < model->GetSummary(19)) {
        product_key_ = ObjectKey(0x2d000002u);
        found = ChooseProductionSite2D();
      } else {
        product_key_ = ObjectKey(0x2c000001u);
        found = ChooseProductionSite2C();
      }
      if (!found) {
        SetActivity(0);
        SetStage(0);
        return nullptr;
      }
      // The single facility needs no quota. Control runs on into stage 7, so the choice and the
      // clearing order happen in the same call.
      count_ = 1;
      [[fallthrough]];
    }
    case 7: SetStage(8); return Counted(ClearProductionSite());
    case 8: return PrepareFor(9, 0, context.MakeDestinationOrder(site_key_, 0xa0, 0x90, 0x98));
    // A product key without a top byte names no product, so the task leaves without an order.
    case 9: return Leave(0, product_key_.Value() >= 0x1000000 ? context.MakeManufactureOrder(0x210, 0xa0) : nullptr);
    case 10: context.PlanNextSite(kAiTask1Profile); return Leave(0);
    default: SetStage(1); return nullptr;
  }
}

// The fields go out in exactly the order Load reads them, after the base part; a change to one
// must be made in the other.
int32_t AiTask1::Save(io::ostream& out) const {
  if (AiStagedTask::Save(out) == 0) return 0;
  WriteActivity(out);
  WriteInt32(out, count_);
  WriteInt32(out, cap_);
  WriteInt32(out, limit_);
  site_key_.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  builder_key_.Write(out);
  product_key_.Write(out);
  selector_.Save(out);
  return io::IsStreamGood(out);
}

int32_t AiTask1::Load(io::istream& in) {
  if (AiStagedTask::Load(in) == 0 || ReadActivity(in) == 0) return 0;
  ReadInt32(in, &count_);
  ReadInt32(in, &cap_);
  ReadInt32(in, &limit_);
  site_key_.Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  builder_key_.Read(in);
  product_key_.Read(in);
  selector_.Load(in);
  // The reads after the activity are checked only here, so a result of 0 can leave the fields
  // partly overwritten.
  return io::IsStreamGood(in);
}

}  // namespace qor
