// The carrier fighter and special forces tasks, and the squadron and shipyard picks they share with the fighter
// squadron task.
#include "ai/tasks/ai_force_tasks.h"

#include <algorithm>
#include <limits>

#include "ai/ai_sector_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "sim/order_base.h"
#include "sim/orders/object_orders.h"
#include "world/fight_squad.h"
#include "world/manu_mgr.h"
#include "world/system.h"

namespace qor {

namespace {

// Shared by both tasks: NextOrder sends this activity to BuildStep, and the tasks' own activities
// switch to it or pass it to Leave when they finish.
constexpr int32_t kBuildActivity = 1004;
constexpr uint32_t kFleetType = 0x08;
constexpr TypeCodeRange kCapitalShips{0x14, 0x1C};

bool IsFleetKey(ObjectKey key) { return key.GetTypeCode() == kFleetType; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared picks

ObjectKey ai_force::WeakestSquadron(int32_t side, ObjectKey place, const ObjectKeySet& taken) {
  // A place the side has no view of gives a null key, the same answer as a place with no eligible
  // squadron, so callers need only test the key.
  const GameObj* view = FindGameObjView(side, place);
  if (view == nullptr) return ObjectKey();
  ObjectKey weakest;
  // The starting value is also a ceiling: a squadron of strength 100000 or more is not picked. The
  // comparison is strict, so of two equally weak squadrons the first one iterated wins.
  int32_t lowest = 100000;
  for (GameObj* object : FightSquadIterator::Usable(view).Controlled(side)) {
    if (taken.Find(object->GetKey()) != nullptr) continue;
    const int32_t strength = static_cast<const FightSquad*>(object)->GetStrength();
    if (strength < lowest) {
      lowest = strength;
      weakest = object->GetKey();
    }
  }
  return weakest;
}

// Adds up to n squadrons, weakest first. The output set doubles as the exclusion list, so each
// insertion makes the next search return a different squadron, and keys the caller left in the set
// are skipped too. The result counts only new entries and falls short of n when the squadrons run
// out.
int32_t ai_force::CollectWeakestSquadrons(int32_t side, ObjectKey place, int32_t n, ObjectKeyValueSet* out) {
  int32_t taken = 0;
  for (; taken < n; ++taken) {
    const ObjectKey squadron = WeakestSquadron(side, place, *out);
    if (!squadron.IsValid()) break;
    out->InsertValue(squadron, 0);
  }
  return taken;
}

// The room is written even when the returned key is null, so a caller must test the key before
// using the number.
ObjectKey ai_force::FighterShortfall(AiSystemRecord& record, int32_t* room) {
  const ObjectKey staging = record.ComputeCarrierRoom();
  *room = record.GetCarrierRoom();
  return ai_build::IsSystemKey(staging) ? staging : ObjectKey();
}

// ---------------------------------------------------------------------------------------------
// AiTask10

std::unique_ptr<OrderBase> AiTask10::NextOrder() {
  if (StopUnlessReady()) return nullptr;
  switch (GetActivity()) {
    case kBuildActivity: return BuildStep();
    case kSupplyFighters: return SupplyFighters();
    // An unknown activity restarts the task's own work. Stage 0 has no case in SupplyFighters,
    // whose default moves on to stage 3, so the search for a builder begins two calls later.
    default:
      SetActivity(kSupplyFighters);
      SetStage(0);
      return nullptr;
  }
}

// Runs one stage per call, and most stages return no order, only the stage for the next call. The
// normal path is 3 (builder), 2 (destination), 4 (class and count), 9 and 10 (orders). Stage 8
// takes over when no builder or destination is found, and stage 5 scraps a squadron when the
// allowance is negative.
std::unique_ptr<OrderBase> AiTask10::SupplyFighters() {
  AiWorldModel* model = Model();
  if (model == nullptr) return Leave(kBuildActivity);
  const AiBuildProfile& profile = Profile();
  AiBuildContext context = Context();
  switch (GetStage()) {
    case 3: {
      model->SetTargetKey(3, ObjectKey());
      builder_key_ = ManagerAt(FindPlannedBuilder(0x203, 0x200, 3, 3, {2, 4}), 0);
      SetStage(builder_key_.IsValid() ? 2 : 8);
      return nullptr;
    }
    case 2: {
      count_ = 0;
      destination_key_.SetNull();
      const auto& records = model->SystemRecords().Members().GetItems();
      // The scan resumes where the last hit left off. An id of 0 means no saved place, and an id
      // no longer in the map also falls back to the first record.
      auto at = next_record_id_ != 0 ? records.find(uint32_t(next_record_id_)) : records.end();
      if (at == records.end()) at = records.begin();
      for (; at != records.end(); ++at) {
        int32_t room = 0;
        const ObjectKey staging = ai_force::FighterShortfall(*static_cast<AiSystemRecord*>(at->second.get()), &room);
        if (!staging.IsValid()) continue;
        destination_key_ = staging;
        count_ = room;
        record_id_ = int32_t(at->first);
        const auto after = std::next(at);
        // Saves the record after the hit, so successive hits move through the systems. With
        // records 4, 7 and 9, a hit on 7 stores 9, and a hit on 9 stores 0, which starts the next
        // scan at 4.
        next_record_id_ = after != records.end() ? int32_t(after->first) : 0;
        SetStage(4);
        return nullptr;
      }
      // The scan does not wrap, so records before the resume point were not looked at in this
      // call. Clearing the ids lets the next scan cover them, while this one falls back to a fleet
      // and a count of one.
      record_id_ = 0;
      next_record_id_ = 0;
      destination_key_ = ai_build::PickOf(selector_, model->RankFleets(0x100005, 0xc02, 23, 2));
      if (IsFleetKey(destination_key_) && model->FindFleetEval(destination_key_) != nullptr) {
        count_ = 1;
        SetStage(4);
      } else {
        SetStage(8);
      }
      return nullptr;
    }
    case 4: {
      const int32_t allowance = context.WorldAllowance(profile);
      if (allowance < 0) {
        SetStage(5);
        return nullptr;
      }
      // The allowance has three outcomes: negative goes to scrapping, zero skips the class pick
      // and gives up below, and positive picks a class. The count is tested only after fitting,
      // because the fit can change it through the pointer.
      if (allowance > 0) {
        const int32_t roll = RollBelow(10);
        const int32_t cost =
            model->PickBuildableClass(&product_key_, 40, 0x200000, roll < 6 ? 1024 : 0x8000, 1);
        ai_build::FitCountToAllowance(allowance, cost, product_key_, &count_);
      }
      if (allowance == 0 || count_ <= 0) {
        SetStage(0);
        SetActivity(kBuildActivity);
        SetDone(1);
        return nullptr;
      }
      const GameObj* builder = FindGameObjView(GetSide(), builder_key_);
      // The cast yields null both for an unseen builder and for one that is not a manager, and the
      // count then stays as fitted. Otherwise a count of 5 with 3 facilities becomes 3.
      if (const auto* manager = dynamic_cast<const ManuMgr*>(builder); manager != nullptr) {
        count_ = std::min(count_, manager->CountFacilities(0));
      }
      model->SetTargetKey(3, ObjectKey());
      SetStage(9);
      return nullptr;
    }
    case 5: {
      // The destination key is used as scratch here: first the fleet, then a ship within it. The
      // scrap order is built only if the final key is a capital ship holding a squadron; otherwise
      // the task leaves with no order.
      destination_key_ = ai_build::PickOf(selector_, model->RankFleets(5, 2, 9, 1));
      destination_key_ = ai_build::PickOf(selector_, model->RankFleetShips(destination_key_, 0x24000, 2048, 6, 1));
      std::unique_ptr<OrderBase> order;
      if (kCapitalShips.Contains(destination_key_)) {
        ObjectKeyValueSet squadron;
        if (ai_force::CollectWeakestSquadrons(GetSide(), destination_key_, 1, &squadron) > 0) {
          order = MakeAiOrder(ScrapOrder::kTypeId, GetSide(), squadron);
        }
      }
      return Leave(kBuildActivity, std::move(order));
    }
    case 8:
      if (context.WorldAllowance(profile) < 0) {
        SetStage(5);
      } else {
        SetActivity(kBuildActivity);
        SetStage(0);
      }
      return nullptr;
    case 9: return PrepareFor(10, kBuildActivity, context.MakeDestinationOrder(destination_key_, 0xa2, 1, 255));
    case 10: return Leave(kBuildActivity, context.MakeManufactureOrder(529, 0xa2));
    default: SetStage(3); return nullptr;
  }
}

// The write order is the saved format and must match Load field by field. A failed base save
// writes nothing more; later failures show up in the stream check at the end.
int32_t AiTask10::Save(io::ostream& out) const {
  if (AiStagedTask::Save(out) == 0) return 0;
  WriteActivity(out);
  WriteInt32(out, count_);
  WriteInt32(out, limit_);
  WriteInt32(out, cap_);
  WriteInt32(out, record_id_);
  WriteInt32(out, next_record_id_);
  selector_.Save(out);
  builder_key_.Write(out);
  destination_key_.Write(out);
  site_key_.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  WriteProductKey(out);
  return io::IsStreamGood(out);
}

int32_t AiTask10::Load(io::istream& in) {
  // The activity is read only after the base form loads, since it follows it in the stream.
  if (AiStagedTask::Load(in) == 0 || ReadActivity(in) == 0) return 0;
  ReadInt32(in, &count_);
  ReadInt32(in, &limit_);
  ReadInt32(in, &cap_);
  ReadInt32(in, &record_id_);
  ReadInt32(in, &next_record_id_);
  selector_.Load(in);
  builder_key_.Read(in);
  destination_key_.Read(in);
  site_key_.Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  return ReadProductKey(in);
}

// ---------------------------------------------------------------------------------------------
// AiTask5

uint32_t AiTask5::ClassFilter(int32_t summary_index) {
  // Indexes outside the class range give an empty filter, which also keeps the shift count valid.
  // The first class maps to 0x1000000, the second to 0x2000000, the third to 0x4000000.
  if (summary_index < kFirstClass || summary_index >= kFirstClass + kClassCount) return 0;
  return 0x1000000u << (summary_index - kFirstClass);
}

std::unique_ptr<OrderBase> AiTask5::NextOrder() {
  // Asked while not ready, the task keeps its place.
  if (GetState() != kReady) return nullptr;
  switch (GetActivity()) {
    case kBuildActivity: return BuildStep();
    case kSpecialForces: return SpecialForces();
    default: SetActivity(kSpecialForces); return nullptr;
  }
}

// Handles only the failed-site stage and returns false for others. A negative site allowance moves
// to scrapping at the planned site; otherwise the task returns to its own activity at stage 0,
// which SpecialForces turns into stage 9. No order is produced here.
bool AiTask5::RunOwnStage(AiStagedTask& task, std::unique_ptr<OrderBase>*) {
  if (task.GetStage() != AiBuildActivity::kTask5.site_failed) return false;
  if (Context().SiteAllowance(Profile()) < 0) {
    SetStage(AiBuildActivity::kTask5.scrap_at_planned_site);
  } else {
    SetActivity(kSpecialForces);
    SetStage(0);
  }
  return true;
}

// Narrows one key from sector to system to the manager there. On failure it returns 0 with the
// limit at 0, but the builder key may still hold a sector or system, so it is a usable builder
// only after a result of 1.
int32_t AiTask5::ChooseBuilder() {
  AiWorldModel* model = Model();
  limit_ = 0;
  if (model == nullptr) return 0;
  builder_key_ = ai_build::PickOf(selector_, model->RankSectors(AiEvalFilter{0x1000}, 20, 1));
  builder_key_ = ai_build::PickOf(
      selector_, model->RankSectorSystems(builder_key_, AiEvalFilter{0x800800, 1, 3}, 6, 1));
  const AiSystemEval* system = ai_build::IsSystemKey(builder_key_) ? model->FindSystemEval(builder_key_) : nullptr;
  const ObjectKey yard = system != nullptr ? ManagerAt(builder_key_, 1) : ObjectKey();
  if (!yard.IsValid()) return 0;
  // A valid yard implies the system evaluation was found, so the dereference holds. One unit of
  // room is kept back when there is more than one: 5 gives a limit of 4, while 1 stays 1 and 0
  // stays 0.
  const int32_t room = ai_build::SystemCounter(*system, 5);
  limit_ = room > 1 ? room - 1 : room;
  builder_key_ = yard;
  return 1;
}

// Stage 9 finds the facility, 1 picks a class that is running short, 5 checks the allowance and
// product, and 11 issues the manufacture order. Stage 6 is the fallback without a facility or
// wanted class, and stage 2 gives up a unit when the allowance is negative.
std::unique_ptr<OrderBase> AiTask5::SpecialForces() {
  AiWorldModel* model = Model();
  if (model == nullptr) return Leave(kBuildActivity);
  const AiBuildProfile& profile = Profile();
  AiBuildContext context = Context();
  switch (GetStage()) {
    case 9: {
      model->SetTargetKey(1, ObjectKey());
      const ObjectKey facility = ManagerAt(FindPlannedBuilder(0x403, 0x400, 4, 1, {0}), 2);
      if (facility.IsValid()) {
        builder_key_ = facility;
        SetStage(1);
      } else {
        SetStage(6);
      }
      return nullptr;
    }
    case 1: {
      // The threshold is at least 8: a summary of 5 gives 8, and 12 gives 12. A class is wanted
      // only while strictly below it, so one standing at exactly 8 is passed over when the
      // threshold is 8.
      const int32_t wanted_below = std::max(8, model->GetSummary(94));
      int32_t index =
          class_cursor_ >= kFirstClass && class_cursor_ < kFirstClass + kClassCount ? class_cursor_ : kFirstClass;
      for (int32_t tried = 0; tried < kClassCount; ++tried) {
        const bool wanted = model->GetSummary(index) < wanted_below;
        class_filter_ = int32_t(ClassFilter(index));
        value_selector_ = 1;
        count_ = wanted ? 1 : 0;
        // The cursor moves on even when the class is wanted, so the next visit starts with the
        // following class and no single class keeps the first turn. After a full round with
        // nothing wanted it is back where it began.
        index = index + 1 < kFirstClass + kClassCount ? index + 1 : kFirstClass;
        class_cursor_ = uint16_t(index);
        if (wanted) {
          SetStage(5);
          return nullptr;
        }
      }
      SetStage(6);
      return nullptr;
    }
    case 5: {
      const int32_t allowance = context.WorldAllowance(profile);
      if (allowance < 0) {
        SetStage(2);
        return nullptr;
      }
      if (allowance > 0) {
        const int32_t cost =
            model->PickBuildableClass(&product_key_, 41, uint32_t(class_filter_), uint32_t(value_selector_), 1);
        ai_build::FitCountToAllowance(allowance, cost, product_key_, &count_);
      }
      if (allowance == 0 || count_ <= 0) {
        SetStage(0);
        SetActivity(kBuildActivity);
        SetDone(1);
        return nullptr;
      }
      model->SetTargetKey(1, ObjectKey());
      SetStage(11);
      return nullptr;
    }
    case 6:
      if (context.WorldAllowance(profile) < 0) {
        SetStage(2);
        return nullptr;
      }
      return Leave(kBuildActivity);
    case 2: {
      const auto is_unit = [](ObjectKey key) { return key.GetTypeCode() >= 0x3c && key.GetTypeCode() <= 0x3f; };
      ObjectKey unit = ai_build::PickOf(selector_, model->RankCharacters(0x802000, 0, 0xa0, 0, 9, 0, 1000, 1));
      // The second ranking drops the 0x800000 bit and runs only if the first gives no key with a
      // type code from 0x3c to 0x3f. If both fail, the task still leaves, with no order.
      if (!is_unit(unit)) {
        unit = ai_build::PickOf(selector_, model->RankCharacters(0x2000, 0, 0xa0, 0, 9, 0, 1000, 1));
      }
      std::unique_ptr<OrderBase> order;
      if (is_unit(unit)) {
        ObjectKeyValueSet objects;
        objects.InsertValue(unit, 0);
        order = MakeAiOrder(Order242::kTypeId, GetSide(), objects);
      }
      return Leave(kBuildActivity, std::move(order));
    }
    case 11: return Leave(kBuildActivity, context.MakeManufactureOrder(530, 0xa4));
    default: SetStage(9); return nullptr;
  }
}

// Field order must match Load exactly. The class cursor is stored as 16 bits, and the product key
// is written directly instead of through WriteProductKey as in AiTask10, so the two tasks' saved
// forms are not interchangeable.
int32_t AiTask5::Save(io::ostream& out) const {
  if (AiStagedTask::Save(out) == 0) return 0;
  WriteActivity(out);
  WriteUInt16(out, class_cursor_);
  WriteInt32(out, count_);
  WriteInt32(out, limit_);
  WriteInt32(out, class_filter_);
  WriteInt32(out, value_selector_);
  WriteInt32(out, cap_);
  selector_.Save(out);
  spare_key_.Write(out);
  site_key_.Write(out);
  builder_key_.Write(out);
  product_key_.Write(out);
  site_set_.Write(out);
  current_site_set_.Write(out);
  return io::IsStreamGood(out);
}

int32_t AiTask5::Load(io::istream& in) {
  if (AiStagedTask::Load(in) == 0 || ReadActivity(in) == 0) return 0;
  ReadUInt16(in, &class_cursor_);
  ReadInt32(in, &count_);
  ReadInt32(in, &limit_);
  ReadInt32(in, &class_filter_);
  ReadInt32(in, &value_selector_);
  ReadInt32(in, &cap_);
  selector_.Load(in);
  spare_key_.Read(in);
  site_key_.Read(in);
  builder_key_.Read(in);
  product_key_.Read(in);
  site_set_.Read(in);
  current_site_set_.Read(in);
  return io::IsStreamGood(in);
}

}  // namespace qor
