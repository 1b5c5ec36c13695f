// The build-queue manager: its property table, saved form, queue upkeep, facility balance and estimates.
#include "world/manu_mgr.h"

#include <climits>

#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/property.h"
#include "core/base/save_stream.h"
#include "core/tables/checked_arithmetic.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/dat_record.h"
#include "world/proc_facility.h"

namespace qor {

namespace {

constexpr int kPointCostWord = 22;

// The point cost of a type record; -1 when there is no record.
int32_t PointCostOf(TypeKey type) {
  // A negative cost means unknown, and callers treat it differently: RecomputeTotalRequired fails
  // on it, OnSeedKeyChanged turns it into 0, and EstimateBuildDays counts it as no work.
  const ObjectTypeDb* db = GetObjectTypeDb();
  const DatRecord* record = db != nullptr && type.Value() != 0 ? db->FindRecord(type) : nullptr;
  return record != nullptr ? record->GetWord(kPointCostWord) : -1;
}

TypeKey TypeKeyOf(const GameObj& object) {
  return TypeKey::Make(object.GetTypeCode(), static_cast<uint32_t>(object.GetTypeRecordId()));
}

// The processing days the estimates count: a side's view keeps no record of its own and counts its master's,
// which it follows, so a side's screens estimate from its views.
int32_t EstimatedProcessingDays(const ProcFacil& facility) {
  if (facility.IsMaster()) return facility.GetRecordProcessingDays();
  const ProcFacil* master = FindProcFacil(facility.GetKey());
  // Without a master the answer is 0, which the estimates skip as a facility that adds nothing, so
  // it never reaches a division.
  return master != nullptr ? master->GetRecordProcessingDays() : 0;
}

const ObjectKeyValueSet& EmptyQueue() {
  // The set is static so that the reference GetQueueKeys hands out for a manager without a record
  // stays valid after the call.
  static const ObjectKeyValueSet empty;
  return empty;
}

}  // namespace

// The base record comes first and the queue second, in Read and Write alike; a change to one order
// must be made in the other or saved games no longer load.
int32_t ManuMgrData::Read(io::istream& in) { return GameObjData::Read(in) && queue_.Read(in) ? 1 : 0; }
int32_t ManuMgrData::Write(io::ostream& out) const { return GameObjData::Write(out) && queue_.Write(out) ? 1 : 0; }
int32_t ManuMgrData::AddToCrc(Crc32& crc) const {
  return GameObjData::AddToCrc(crc) && queue_.AddToCrc(crc) ? 1 : 0;
}

int32_t ManuMgr::SeedKeyNotif(TypeKey old_value, TypeKey new_value, const NotifyContext& ctx) {
  const PropertyNotif& labels = SeedKeyProperty().labels;
  const PropertyTraceValues values{.old_value = static_cast<int32_t>(old_value.Value()),
                                   .new_value = static_cast<int32_t>(new_value.Value())};
  // The trace comes before the post, and when it answers 0 nothing is posted.
  if (!TracePropertyNotif(*this, labels, values, ctx)) return 0;
  return PostNullableKeyPairNotif(labels.code.Get(), *this, old_value.Value(), new_value.Value(), ctx);
}

int32_t ManuMgr::ReservedNotif(int32_t, int32_t new_value, const NotifyContext& ctx) {
  const PropertyNotif& labels = ReservedProperty().labels;
  // The old value is not taken from the caller but derived as the opposite of the new flag: a new
  // value of 0 is traced as 1 to 0, a new value of 1 as 0 to 1.
  if (!TracePropertyNotif(*this, labels, {.old_value = new_value == 0 ? 1 : 0, .new_value = new_value}, ctx)) {
    return 0;
  }
  return PostFlagNotif(labels.code.Get(), *this, new_value, ctx);
}

int32_t ManuMgr::ProductNameNotif(std::string old_value, std::string new_value, const NotifyContext& ctx) {
  const PropertyNotif& labels = ProductNameProperty().labels;
  if (!TracePropertyNotif(*this, labels, {.old_text = old_value.c_str(), .new_text = new_value.c_str()}, ctx)) {
    return 0;
  }
  return PostStringPairNotif(labels.code.Get(), *this, old_value, new_value, ctx);
}

// Reads in the order Write uses: base part, property table, then the product name, which the table
// leaves out and which is therefore handled by hand at the end.
int32_t ManuMgr::Read(io::istream& in) {
  if (!PropertyTable<ManuMgr>::ReadAfter(ReadBase(in), in, *this)) return 0;
  return ReadString(in, product_name_) && in.good() ? 1 : 0;
}

int32_t ManuMgr::Write(io::ostream& out) const {
  if (!PropertyTable<ManuMgr>::WriteAfter(WriteBase(out), out, *this)) return 0;
  return WriteString(out, product_name_) && out.good() ? 1 : 0;
}

int32_t ManuMgr::AddToCrc(Crc32& crc) const {
  return PropertyTable<ManuMgr>::AddToCrcAfter(AddToCrcBase(crc), crc, *this);
}

int32_t ManuMgr::Validate() const {
  if (!ValidateBase()) return 0;
  // Only the master holds the queue; a view's count is the master's.
  return IsView() || static_cast<int64_t>(GetQueueKeys().Size()) == remaining_game_obj_count_ ? 1 : 0;
}

int32_t ManuMgr::SyncView(const NotifyContext& ctx) {
  int32_t ok = SyncViewBase(ctx);
  if (ctx.syncMode == 2) {
    ok &= SyncParent(ctx);
    ok &= SyncDeploymentKey(ctx);
    ok &= SyncTargetKey(ctx);
  }
  return PropertyTable<ManuMgr>::SyncViewAfter(ok, *this, ctx);
}

void ManuMgr::FormatName(std::string& out, int32_t code, uint8_t escape) const {
  // Code 5 without a seed key or without its record appends nothing; it does not fall back to the
  // GameObj form.
  if (code == 6) {
    out += std::to_string(remaining_game_obj_count_);
  } else if (code == 5) {
    const DatRecord* record = seed_key_.IsSet() ? FindTypeRecord(seed_key_) : nullptr;
    if (record != nullptr) out += record->GetName();
  } else {
    GameObj::FormatName(out, code, escape);
  }
}

int32_t ManuMgr::FacilityServes(const GameObj& facility) const {
  const uint32_t code = facility.GetTypeCode();
  // Both ends of the type code range count. The parents are compared as pointers, so a facility
  // serves only a manager under the very same parent object, and a manager without a parent is
  // served by none.
  if (code < 0x28 || code > 0x2B || GetParent() == nullptr || facility.GetParent() != GetParent()) return 0;
  const auto* manufacturing = AsManufacturingFacility(&facility);
  if (manufacturing == nullptr || manufacturing->GetManufacturingKind() != GetManufacturingKind()) return 0;
  return facility.GetUsable() && facility.GetControlKind() == GetControlKind() ? 1 : 0;
}

int32_t ManuMgr::CountFacilities(int32_t with_suspended) const {
  if (GetParent() == nullptr) return 0;
  int32_t count = 0;
  for (const GameObj* child : ManufacturingFacilityIterator::Usable(GetParent())) {
    const auto* facility = AsProcFacil(child);
    if (facility == nullptr || !FacilityServes(*facility)) continue;
    if (with_suspended || !facility->GetSuspended()) ++count;
  }
  return count;
}

// The reference is to the live queue, not a copy. A caller that changes or destroys queued objects
// while walking it must copy the keys first, as CancelQueue does.
const ObjectKeyValueSet& ManuMgr::GetQueueKeys() const {
  const ManuMgrData* data = GetManuMgrData();
  return data != nullptr ? data->Queue() : EmptyQueue();
}

int32_t ManuMgr::QueueHasKey(ObjectKey key) const {
  const ManuMgrData* data = GetManuMgrData();
  return data != nullptr && data->Queue().Find(key) != nullptr ? 1 : 0;
}

int32_t ManuMgr::CopyQueueKeys(ObjectKeyValueSet* out) const {
  const ManuMgrData* data = GetManuMgrData();
  if (data == nullptr || out == nullptr) return 0;
  out->Assign(data->Queue());
  return 1;
}

GameObj* ManuMgr::FindProduct() const { return product_key_.IsValid() ? FindObject(product_key_) : nullptr; }

// A failed entry does not stop the loop: the remaining entries are still tried, so an answer of 0
// can leave part of the list created.
int32_t ManuMgr::CreateProducts(std::span<const ManufactureEntry> entries, const NotifyContext& ctx) {
  int32_t ok = 1;
  for (const ManufactureEntry& entry : entries) {
    GameObj* location = FindObject(entry.location);
    GameObj* product =
        location != nullptr ? location->CreateChild(entry.type, GetControlKind(), ctx, 1, 0) : nullptr;
    if (product == nullptr || !product->SetBuilderKey(GetKey(), ctx)) ok = 0;
  }
  return ok;
}

int32_t ManuMgr::AddPoint(const NotifyContext& ctx) {
  // A full product sends the point to overflow: with 10 of 10 completed and an overflow of 2,
  // overflow becomes 3. At 9 of 10 the completed count becomes 10 and its hook finishes the
  // product. Without a product the required count is 0, so points go to overflow too.
  const int32_t ok = completed_point_count_ >= required_point_count_
                         ? SetOverflowPointCount(overflow_point_count_ + 1, ctx)
                         : SetCompletedPointCount(completed_point_count_ + 1, ctx);
  // AdjustFacilities stands on the left of the && so that it runs even when storing the point
  // failed.
  return AdjustFacilities(ctx) && ok;
}

// This is the test for belonging on the queue. Completed, Destroyed or Enroute each end it, as
// does a builder key that names another manager.
int32_t ManuMgr::IsBuilding(const GameObj& object) const {
  return object.GetCreated() && !object.GetCompleted() && !object.GetDestroyed() && !object.GetEnroute() &&
                 object.GetBuilderKey() == GetKey()
             ? 1
             : 0;
}

// Compares what the object is now with what the queue holds, so calling it again for the same key
// changes nothing. A key whose object cannot be found also answers 1 and leaves the queue as it
// was.
int32_t ManuMgr::UpdateQueueMembership(ObjectKey key, const NotifyContext& ctx) {
  ManuMgrData* data = MutableManuMgrData();
  if (data == nullptr) return 0;
  GameObj* object = FindObject(key);
  if (object == nullptr) return 1;
  const bool building = IsBuilding(*object) != 0;
  const bool queued = data->Queue().Find(key) != nullptr;
  if (building && !queued) {
    if (!data->Queue().InsertValue(key, 0)) return 0;
  } else if (!building && queued) {
    data->Queue().Erase(key);
  } else {
    return 1;
  }
  // The total, the count and then the product are brought in line with the changed queue. When the
  // queue runs empty, the count's hook puts TargetKey back to the own system first, so the
  // deployment key that ChooseProduct's change falls back to is already the right one.
  if (!RecomputeTotalRequired(ctx)) return 0;
  if (!SetRemainingGameObjCount(static_cast<int32_t>(data->Queue().Size()), ctx)) return 0;
  return ChooseProduct(ctx);
}

// The sum is kept in 64 bits and checked before it is narrowed. One queued key without an object
// or a cost fails the whole call and leaves the old total in place; an empty queue gives 0.
int32_t ManuMgr::RecomputeTotalRequired(const NotifyContext& ctx) {
  int64_t total = 0;
  for (const auto& [key, node] : GetQueueKeys().GetItems()) {
    const GameObj* object = FindObject(key);
    const int32_t cost = object != nullptr ? PointCostOf(TypeKeyOf(*object)) : -1;
    if (cost < 0) return 0;
    total += cost;
  }
  if (total > INT32_MAX) return 0;
  return SetTotalRequiredPointCount(static_cast<int32_t>(total), ctx);
}

int32_t ManuMgr::ChooseProduct(const NotifyContext& ctx) {
  const ObjectKeyValueSet& queue = GetQueueKeys();
  if (queue.Empty()) return SetProductKey(ObjectKey(), ctx);
  const GameObj* current = product_key_.IsValid() ? FindObject(product_key_) : nullptr;
  // A current product still under construction is kept, even if a newly queued key sorts before
  // it. Otherwise the points already completed would pass to another product.
  if (current != nullptr && IsBuilding(*current)) return 1;
  ObjectKey choice;
  for (const auto& [key, node] : queue.GetItems()) {
    const GameObj* object = FindObject(key);
    if (object != nullptr && IsBuilding(*object)) {
      choice = key;
      break;
    }
  }
  return SetProductKey(choice, ctx);
}

int32_t ManuMgr::RecomputeSeedKey(const NotifyContext& ctx) {
  const GameObj* product = product_key_.IsValid() ? FindObject(product_key_) : nullptr;
  return SetSeedKey(product != nullptr ? TypeKeyOf(*product) : TypeKey(), ctx);
}

// With a product the key is that of the product's parent; without one it is the manager's target.
// A product key whose object is gone answers 0 and changes nothing.
int32_t ManuMgr::RecomputeDeploymentKey(const NotifyContext& ctx) {
  if (!product_key_.IsValid()) return SetDeploymentKey(target_key_, ctx);
  const GameObj* product = FindObject(product_key_);
  if (product == nullptr) return 0;
  return SetDeploymentKey(product->GetParent() != nullptr ? product->GetParent()->GetKey() : ObjectKey(), ctx);
}

int32_t ManuMgr::OnProductMoved(ObjectKey key, const NotifyContext& ctx) {
  // Membership is settled first because AdjustFacilities works from the total it recomputes.
  const int32_t ok = UpdateQueueMembership(key, ctx);
  return AdjustFacilities(ctx) && ok;
}

int32_t ManuMgr::OnProductParentChanged(ObjectKey key, ObjectKey, ObjectKey, const NotifyContext& ctx) {
  if (!key.IsValid() || key != product_key_) return 1;
  return RecomputeDeploymentKey(ctx);
}

int32_t ManuMgr::OnProductStateChanged(ObjectKey key, int32_t, const NotifyContext& ctx) {
  if (!UpdateQueueMembership(key, ctx)) return 0;
  // By now the queue update has picked the next product, so the required count is that product's
  // cost. With a cost of 10 and an overflow of 3, 3 points are carried and overflow drops to 0;
  // with an overflow of 12, 10 are carried, 2 remain, and the next product is complete at once.
  const int32_t carried = std::min(required_point_count_, overflow_point_count_);
  // The overflow leaves first, so a carried point that completes the next product at once does not
  // count twice.
  int32_t ok = SetOverflowPointCount(overflow_point_count_ - carried, ctx);
  // The setter runs the completion hook only on a change: points carried that equal the count the
  // finished product left must still complete the next product.
  const bool unchanged = completed_point_count_ == carried;
  ok &= SetCompletedPointCount(carried, ctx);
  if (unchanged) ok &= OnCompletedPointCountChanged(carried, carried, ctx);
  return AdjustFacilities(ctx) && ok;
}

int32_t ManuMgr::OnCompletedPointCountChanged(int32_t, int32_t new_value, const NotifyContext& ctx) {
  if (GetParent() == nullptr) return 0;
  // The test for 0 matters when there is no product: the required count is then 0 as well, and a
  // reset to 0 would otherwise count as a finished product and fail in CompleteProduct.
  if (new_value == 0 || new_value < required_point_count_) return 1;
  return CompleteProduct(ctx);
}

int32_t ManuMgr::CompleteProduct(const NotifyContext& ctx) {
  GameObj* product = product_key_.IsValid() ? FindObject(product_key_) : nullptr;
  if (product == nullptr) return 0;
  if (!product->SetConstructed(1, ctx)) return 0;
  ObjectKey here;
  ObjectKey there;
  // The product is sent on its way only when both locations are known and differ; otherwise it is
  // completed where it is. Enroute is set before Completed, so whatever reacts to Completed
  // already sees the product travelling.
  if (GetLocationKey(&here) && product->GetLocationKey(&there) && here.IsValid() && there.IsValid() &&
      here != there) {
    if (!product->SetEnrouteActive(1, ctx)) return 0;
  }
  return product->SetCompleted(1, ctx);
}

int32_t ManuMgr::OnRemainingGameObjCountChanged(int32_t, int32_t new_value, const NotifyContext& ctx) {
  if (GetParent() == nullptr) return 0;
  if (new_value != 0) return 1;
  // An emptied queue drops its points and its target, so nothing left over counts towards products
  // ordered later.
  int32_t ok = SetTargetKey(GetParent()->GetKey(), ctx);
  ok &= SetCompletedPointCount(0, ctx);
  ok &= SetOverflowPointCount(0, ctx);
  return ok;
}

int32_t ManuMgr::OnSeedKeyChanged(TypeKey, TypeKey new_value, const NotifyContext& ctx) {
  const int32_t cost = new_value.Value() != 0 ? PointCostOf(new_value) : 0;
  // An unknown cost becomes a requirement of 0, and AddPoint then puts every new point into
  // overflow.
  return SetRequiredPointCount(cost < 0 ? 0 : cost, ctx);
}

int32_t ManuMgr::OnProductKeyChanged(ObjectKey, ObjectKey new_value, const NotifyContext& ctx) {
  const GameObj* product = new_value.IsValid() ? FindObject(new_value) : nullptr;
  // The Recompute calls read the stored product key, not the argument, so the key must be stored
  // before this hook runs. The name follows last, and its hook looks up the product by that same
  // stored key.
  int32_t ok = RecomputeSeedKey(ctx);
  ok &= RecomputeDeploymentKey(ctx);
  ok &= SetProductName(product != nullptr ? product->GetNameRef() : std::string(), ctx);
  return ok;
}

int32_t ManuMgr::OnTargetKeyChanged(ObjectKey, ObjectKey, const NotifyContext& ctx) {
  return RecomputeDeploymentKey(ctx);
}

int32_t ManuMgr::OnProductNameChanged(std::string, std::string new_value, const NotifyContext& ctx) {
  GameObj* product = FindProduct();
  if (product == nullptr) return new_value.empty() ? 1 : 0;
  return product->SetName(new_value, ctx);
}

int32_t ManuMgr::OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) {
  int32_t ok = GameObj::OnControlKindChanged(old_side, new_side, ctx);
  // What was being built for the old side is lost with the change.
  if (GetCreated()) ok &= CancelQueue(ctx);
  ok &= SetReserved(0, ctx);
  return ok;
}

int32_t ManuMgr::OnCreatedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = GameObj::OnCreatedChanged(flag, ctx);
  if (GetParent() == nullptr) return 0;
  ok &= SetTargetKey(GetParent()->GetKey(), ctx);
  // Called directly as well as through the target key's hook, because that hook does not run when
  // the target already was the own system.
  ok &= RecomputeDeploymentKey(ctx);
  return ok;
}

int32_t ManuMgr::OnExistingChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = GameObj::OnExistingChanged(flag, ctx);
  if (flag != 0) return ok;
  ok &= CancelQueue(ctx);
  ok &= SetControlKind(3, ctx);
  ok &= SetReserved(0, ctx);
  return ok;
}

// Counts the matching facilities and, if asked, picks the one with the most or the fewest
// processing days. The first match is taken whatever its days, so the starting value of 0 cannot
// win a search for the fewest; with 5, 3 and 3 days that search picks the second.
int32_t ManuMgr::ForEachWorking(int32_t state, ProcFacil** best, bool largest) const {
  int32_t count = 0;
  int32_t best_days = 0;
  if (best != nullptr) *best = nullptr;
  for (GameObj* child : ManufacturingFacilityIterator::Usable(GetParent())) {
    auto* facility = AsProcFacil(child);
    if (facility == nullptr || !FacilityServes(*facility) || facility->GetSuspended()) continue;
    if (facility->GetProcFacilState() != state) continue;
    ++count;
    const int32_t days = facility->GetRecordProcessingDays();
    // Strict comparison keeps the first in key order on a tie.
    if (best != nullptr && (*best == nullptr || (largest ? days > best_days : days < best_days))) {
      *best = facility;
      best_days = days;
    }
  }
  return count;
}

int32_t ManuMgr::AdjustFacilities(const NotifyContext& ctx) {
  if (GetParent() == nullptr) return 0;
  if (CountFacilities(1) == 0) return CancelQueue(ctx);
  // Each facility in one of these three states stands for one point under way, which is why their
  // number can be compared with the points still needed.
  const int64_t active = ForEachWorking(kProcFacilWaiting, nullptr, true) +
                         ForEachWorking(kProcFacilProcessing, nullptr, true) +
                         ForEachWorking(kProcFacilDone, nullptr, true);
  // With a total of 25, an overflow of 2 and 8 completed, 15 points are needed: 18 active
  // facilities means 3 go idle, 11 means 4 are woken.
  const int64_t need = int64_t{total_required_point_count_} - overflow_point_count_ - completed_point_count_;
  int32_t ok = 1;
  for (int64_t extra = active - need; extra > 0; --extra) {
    ProcFacil* pick = nullptr;
    // Waiting facilities are given up first, then processing ones, and those that are done last;
    // within a state the slowest goes first.
    for (int32_t state : {kProcFacilWaiting, kProcFacilProcessing, kProcFacilDone}) {
      if (ForEachWorking(state, &pick, true) > 0) break;
    }
    if (pick == nullptr) break;  // a negative need cannot idle more than are working
    if (!pick->GoIdle(ctx)) return 0;
  }
  for (int64_t missing = need - active; missing > 0; --missing) {
    ProcFacil* pick = nullptr;
    // The fastest idle facility is woken first. Running out of idle ones is no failure: the rest
    // of the need is met as working facilities deliver more points.
    if (ForEachWorking(kProcFacilIdle, &pick, false) == 0 || pick == nullptr) break;
    // A facility still idle after Wake is a failure, since the next round would only pick the same
    // one again.
    if (!pick->Wake(ctx) || pick->GetProcFacilState() == kProcFacilIdle) return 0;
  }
  return ok;
}

int32_t ManuMgr::CancelQueue(const NotifyContext& ctx) {
  // Copy the keys: each destruction comes back and erases its key from the queue.
  std::vector<ObjectKey> keys;
  for (const auto& [key, node] : GetQueueKeys().GetItems()) keys.push_back(key);
  // Stops at the first key that cannot be destroyed, leaving the later ones queued. An empty queue
  // succeeds.
  for (ObjectKey key : keys) {
    GameObj* object = FindObject(key);
    if (object == nullptr || !object->Destroy(kCancelledReason, ctx)) return 0;
  }
  return 1;
}

// The rate is in hundredths of a point per day, summed over the facilities: one of 4 days and one
// of 5 give 25 + 20 = 45. Idle ones count as able to work, waiting ones do not. The answer is 1 in
// every case; a refusal is told through the result.
int32_t ManuMgr::GetProductionRate(CheckResult& result, int32_t& rate) const {
  result = CheckResult::Accepted();
  rate = 0;
  if (CountFacilities(0) == 0) {
    result.Set(kManuMgrDomain, CountFacilities(1) > 0 ? kNoneProducingReason : kNoFacilityReason);
    return 1;
  }
  bool waiting_seen = false;
  for (const GameObj* child : ManufacturingFacilityIterator::Usable(GetParent())) {
    const auto* facility = AsProcFacil(child);
    if (facility == nullptr || !FacilityServes(*facility) || facility->GetSuspended()) continue;
    const int32_t state = facility->GetProcFacilState();
    const int32_t days = EstimatedProcessingDays(*facility);
    if (state == kProcFacilWaiting) {
      waiting_seen = true;
    } else if ((state == kProcFacilProcessing || state == kProcFacilDone || state == kProcFacilIdle) && days > 0) {
      rate += CheckedPercentRatio(1, days);  // a facility of 0 days is a data error and adds nothing
    }
  }
  if (rate == 0) result.Set(kManuMgrDomain, waiting_seen ? kOnlyWaitingReason : kNoneProducingReason);
  return 1;
}

int32_t ManuMgr::CountPointsWithin(int32_t days, int32_t with_progress, CheckResult& result,
                                   int32_t& points) const {
  result = CheckResult::Accepted();
  points = 0;
  if (CountFacilities(0) == 0) {
    result.Set(kManuMgrDomain, CountFacilities(1) > 0 ? kNoneProducingReason : kNoFacilityReason);
    return 1;
  }
  const int64_t today = GetGameDay();
  int64_t total = 0;
  for (const GameObj* child : ManufacturingFacilityIterator::Usable(GetParent())) {
    const auto* facility = AsProcFacil(child);
    if (facility == nullptr || !FacilityServes(*facility) || facility->GetSuspended()) continue;
    const int32_t state = facility->GetProcFacilState();
    const int32_t per_point = EstimatedProcessingDays(*facility);
    if (per_point <= 0 || (state != kProcFacilProcessing && state != kProcFacilDone && state != kProcFacilIdle)) {
      continue;
    }
    int64_t usable = days;
    // The facility's ETC is the day its current point is due, and later points follow at full
    // intervals. On day 100, with 10 days to count, 4 days per point and an ETC of 102, usable is
    // 4 + 8 = 12, or 3 points: days 102, 106 and 110. If the point is due after the period, usable
    // is below 4 and gives none.
    if (with_progress && facility->GetETC() != 0) usable = per_point + (today + days - facility->GetETC());
    // Each facility is rounded down by itself, because parts of points from different facilities
    // do not add up to a whole one.
    if (usable > 0) total += usable / per_point;
  }
  points = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
  return 1;
}

int32_t ManuMgr::EstimateBuildDays(TypeKey type, int32_t count, int32_t with_progress, CheckResult& result,
                                   int32_t& days) const {
  result = CheckResult::Accepted();
  days = 0;
  int64_t e = 0;
  const int32_t cost = PointCostOf(type);
  if (cost >= 0 && type.GetTypeCode() >= 0x10 && type.GetTypeCode() <= 0x3F) {
    e = cost;
    // A negative count leaves the work at the cost of one product, with no progress taken off.
    // Otherwise 3 products of 10 points with 8 already completed leave 22, and never less than 0.
    if (count >= 0) {
      e = int64_t{count} * cost;
      if (with_progress) e -= int64_t{overflow_point_count_} + completed_point_count_;
      if (e < 0) e = 0;
    }
  }
  // The limit also keeps the work times 100 below within 32 bits.
  if (e > INT32_MAX / 100) return 0;  // no queue can hold that much work
  int32_t rate = 0;
  GetProductionRate(result, rate);
  if (result.reason != CheckResult::kNoObjection || rate == 0) return 1;
  // This is only a first guess, as it treats the facilities as one steady flow. Ten points at a
  // rate of 45 give 1000 / 45, rounded up to 23 days; the counts below then correct it in whole
  // points.
  const int32_t n = CheckedCeilDivide(static_cast<int32_t>(e * 100), rate);
  int32_t points = 0;
  CountPointsWithin(n, with_progress, result, points);
  if (points >= e) {
    // The guess was enough, so step back to the first day that falls short and answer the day
    // after it. Three points from one facility of 3 days at a rate of 33 start at 10; day 9 still
    // gives 3, day 8 only 2, so the answer is 9. If even day 0 is enough, days stays 0.
    for (int32_t t = n; t >= 0; --t) {
      CountPointsWithin(t, with_progress, result, points);
      if (points < e) {
        days = t + 1;
        return 1;
      }
    }
    return 1;
  }
  int32_t slowest = 0;
  for (const GameObj* child : ManufacturingFacilityIterator::Usable(GetParent())) {
    const auto* facility = AsProcFacil(child);
    if (facility == nullptr || !FacilityServes(*facility) || facility->GetSuspended()) continue;
    const int32_t state = facility->GetProcFacilState();
    if (state == kProcFacilProcessing || state == kProcFacilDone || state == kProcFacilIdle) {
      slowest = std::max(slowest, EstimatedProcessingDays(*facility));
    }
  }
  // The guess fell short, so step forward. In the example of 10 points from facilities of 4 and 5
  // days, day 23 gives 5 + 4 = 9 and day 24 gives 6 + 4 = 10. Adding the slowest facility's days
  // is far enough to look, since each one gains at least one more whole point in that time.
  for (int32_t t = n; t <= n + slowest; ++t) {
    CountPointsWithin(t, with_progress, result, points);
    if (points >= e) {
      days = t;
      return 1;
    }
  }
  days = n + slowest;
  return 1;
}

int32_t ManuMgr::EstimateQueuePlaceDays(int64_t place, CheckResult& result, int32_t& days) const {
  // Without a seed key there is no cost to count with, so the call succeeds and leaves result and
  // days as the caller preset them.
  if (!seed_key_.IsSet()) return 1;
  if (place > INT32_MAX) return 0;
  return EstimateBuildDays(seed_key_, static_cast<int32_t>(place), 1, result, days);
}

const ObjectKeyValueSet* ManuMgr::EstimatedQueue(CheckResult& result, int32_t& days) const {
  result = CheckResult::Accepted();
  days = 0;
  const ObjectKeyValueSet& queue = GetQueueKeys();
  if (queue.Empty()) {
    result.Set(kManuMgrDomain, kNoProductReason);
    return nullptr;
  }
  return GetVisibilityMode() == kVisibilityFollows ? &queue : nullptr;
}

int32_t ManuMgr::EstimateQueuePositionDays(ObjectKey key, CheckResult& result, int32_t& days) const {
  const ObjectKeyValueSet* queue = EstimatedQueue(result, days);
  if (queue == nullptr) return 1;
  int64_t place = 0;
  for (const auto& [queued, node] : queue->GetItems()) {
    // Counted before the comparison, so the first key has place 1 and the estimate includes the
    // key's own cost.
    ++place;
    if (queued == key) return EstimateQueuePlaceDays(place, result, days);
  }
  result.Set(kManuMgrDomain, kNotQueuedReason);
  return 1;
}

int32_t ManuMgr::EstimateQueueEndDays(CheckResult& result, int32_t& days) const {
  const ObjectKeyValueSet* queue = EstimatedQueue(result, days);
  if (queue == nullptr) return 1;
  // The last key's place equals the size of the queue, so no walk through the keys is needed.
  return EstimateQueuePlaceDays(static_cast<int64_t>(queue->Size()), result, days);
}

}  // namespace qor
