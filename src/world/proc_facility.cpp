// Processing facilities: the cycle, its timer and event, manufacturing days and the production share.
#include "world/proc_facility.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "core/base/crc32.h"
#include "core/objects/host_hooks.h"
#include "core/base/save_stream.h"
#include "core/base/sim_log.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/game_parameters.h"
#include "core/posting/event_posting.h"
#include "core/posting/change_events.h"
#include "world/events/world_timers.h"

namespace qor {

// Each text is padded to ten characters, the length of PROCESSING; a new state's text should keep
// that width.
const char* ProcFacilStateText(int32_t state) {
  switch (state) {
    case kProcFacilNone: return "NONE      ";
    case kProcFacilWaiting: return "WAITING   ";
    case kProcFacilProcessing: return "PROCESSING";
    case kProcFacilDone: return "DONE      ";
    case kProcFacilIdle: return "IDLE      ";
    default: return "UNKNOWN   ";
  }
}

// ---------------------------------------------------------------------------------------------------------
// ProcFacilData

int32_t ProcFacilData::Read(io::istream& in) {
  // Fields come back in the order Write puts them out, base part first, so a change to one needs
  // the same change in the other. The stream state is tested once at the end, which covers a
  // failure in any of the fields.
  if (!FacilityData::Read(in)) return 0;
  timer_.Read(in);
  ReadInt32(in, &processing_days_);
  ReadInt32(in, &stamp_);
  return in.good() ? 1 : 0;
}

int32_t ProcFacilData::Write(io::ostream& out) const {
  if (!FacilityData::Write(out)) return 0;
  timer_.Write(out);
  WriteInt32(out, processing_days_);
  WriteInt32(out, stamp_);
  return out.good() ? 1 : 0;
}

int32_t ProcFacilData::AddToCrc(Crc32& crc) const {
  // The order of the fields is part of the sum: adding the same values in another order gives a
  // different CRC.
  FacilityData::AddToCrc(crc);
  timer_.AddToCrc(crc);
  crc.AddUInt32(static_cast<uint32_t>(processing_days_));
  crc.AddUInt32(static_cast<uint32_t>(stamp_));
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// ProcFacil

int32_t ProcFacil::ProcFacilStateNotif(int32_t old_state, int32_t new_state, const NotifyContext& ctx) {
  return PropertyTraceHook(*this, "ProcFacilProcFacilStateNotif", "ProcFacilState",
                           {.old_value = old_state,
                            .new_value = new_state,
                            .old_text = ProcFacilStateText(old_state),
                            .new_text = ProcFacilStateText(new_state)},
                           ctx);
}

// The base part is read while the arguments are evaluated, so it has left the stream before the
// property table starts on this class's own fields.
int32_t ProcFacil::Read(io::istream& in) { return PropertyTable<ProcFacil>::ReadAfter(Facility::Read(in), in, *this); }

int32_t ProcFacil::Write(io::ostream& out) const {
  return PropertyTable<ProcFacil>::WriteAfter(Facility::Write(out), out, *this);
}

int32_t ProcFacil::AddToCrc(Crc32& crc) const {
  return PropertyTable<ProcFacil>::AddToCrcAfter(Facility::AddToCrc(crc), crc, *this);
}

int32_t ProcFacil::Validate() const { return Facility::Validate() && ValidateCycle() ? 1 : 0; }

// Describes a facility at rest between changes. The processed flag and the done state are only
// passed through, so finding either fails; waiting demands that no point is present, processing
// that one is. A suspended, unusable or side 3 facility must be idle, but idle is also accepted on
// one that could run.
int32_t ProcFacil::ValidateCycle() const {
  const int32_t state = GetProcFacilState();
  if (GetPointProcessed()) return 0;
  if (state == kProcFacilWaiting && GetPointPresent()) return 0;
  if (state == kProcFacilDone) return 0;
  if (state == kProcFacilProcessing && !GetPointPresent()) return 0;
  if (GetSuspended() || GetControlKind() == 3 || !GetUsable()) return state == kProcFacilIdle ? 1 : 0;
  return 1;
}

int32_t ProcFacil::SyncView(const NotifyContext& ctx) {
  return PropertyTable<ProcFacil>::SyncViewAfter(Facility::SyncView(ctx), *this, ctx);
}

int32_t ProcFacil::DestroyAsExcess(const NotifyContext& ctx) { return Destroy(kDestroyedExcess, ctx); }

int32_t ProcFacil::OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) {
  const int32_t base = Facility::OnControlKindChanged(old_side, new_side, ctx);
  // A change of side always ends the running cycle, even if the base step failed; both answers are
  // combined afterwards.
  const int32_t idle = GoIdle(ctx);
  return base && idle ? 1 : 0;
}

int32_t ProcFacil::OnUsableChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t base = Facility::OnUsableChanged(flag, ctx);
  // Only the loss of usability acts here. Becoming usable again leaves the facility idle until
  // Wake is called.
  const int32_t idle = GetUsable() ? 1 : GoIdle(ctx);
  return base && idle ? 1 : 0;
}

// Works out the state the flags call for, one step at a time: waiting with a point goes to
// processing, processing with a processed point to done, and done without a point back to waiting.
// Idle falls to the default and stays, so flag changes alone cannot restart an idle facility.
int32_t ProcFacil::NextState() const {
  const int32_t state = GetProcFacilState();
  if (GetControlKind() == 3) return kProcFacilIdle;
  switch (state) {
    case kProcFacilWaiting: return GetPointPresent() ? kProcFacilProcessing : kProcFacilWaiting;
    case kProcFacilProcessing: return GetPointProcessed() ? kProcFacilDone : kProcFacilProcessing;
    case kProcFacilDone: return GetPointPresent() ? kProcFacilDone : kProcFacilWaiting;
    default: return state;
  }
}

// Runs after each state change and pushes the cycle on until NextState returns the current state.
// Waking with a point already present goes from idle to waiting, and the nested call takes it on
// to processing; the event for waiting to processing is then posted before the one for idle to
// waiting.
int32_t ProcFacil::OnProcFacilStateChanged(int32_t old_state, int32_t new_state, const NotifyContext& ctx) {
  // The stamp rises on entering and on leaving the waiting state, so a stamp kept from earlier no
  // longer matches once the facility has passed through either change.
  if (old_state == kProcFacilWaiting || new_state == kProcFacilWaiting) {
    if (ProcFacilData* data = MutableProcFacilData()) data->RaiseStamp();
  }
  int32_t startup = 0;
  if (new_state == kProcFacilWaiting) {
    // The startup flag is raised only by idle to waiting. It lasts through processing and done,
    // falls when done returns to waiting, and is dropped on going idle, so it marks just the first
    // cycle after a wake.
    startup = old_state == kProcFacilIdle ? 1 : 0;
  } else {
    startup = GetOnStartupCycle() && new_state != kProcFacilIdle ? 1 : 0;
  }
  const int32_t startup_set = SetOnStartupCycle(startup, ctx);
  const int32_t processing_set = SetProcessing(new_state == kProcFacilProcessing ? 1 : 0, ctx);
  // A further change runs this hook again before the event of this one is posted.
  const int32_t next_set = SetProcFacilState(NextState(), ctx);
  const int32_t posted = Post<ProcFacilStateEvent>(this, old_state, new_state, ctx);
  return startup_set && processing_set && next_set && posted ? 1 : 0;
}

int32_t ProcFacil::OnSuspendedChanged(int32_t flag, const NotifyContext& ctx) {
  // Suspending idles the facility; lifting the suspension does not wake it at this level.
  return flag ? GoIdle(ctx) : 1;
}

int32_t ProcFacil::OnPointPresentChanged(int32_t flag, const NotifyContext& ctx) {
  // The processed flag belongs to the point that has gone. If it stayed set, the next point would
  // move from processing to done without waiting for the timer.
  const int32_t cleared = flag ? 1 : SetPointProcessed(0, ctx);
  const int32_t next = SetProcFacilState(NextState(), ctx);
  return cleared && next ? 1 : 0;
}

int32_t ProcFacil::OnPointProcessedChanged(int32_t, const NotifyContext& ctx) {
  return SetProcFacilState(NextState(), ctx);
}

// Starting takes the days from the data record, not from the type, and uses them for both the
// timer and the ETC. Stopping switches the timer off and sets the ETC to 0.
int32_t ProcFacil::OnProcessingChanged(int32_t flag, const NotifyContext& ctx) {
  ProcFacilData* data = MutableProcFacilData();
  if (data == nullptr) return 0;
  TimerSpec* timer = data->GetTimer();
  if (!flag) {
    const int32_t off = SetTimerActive(*timer, CodeOf<ProcFacilTimer>(), 0, this, ctx);
    const int32_t etc = SetETC(0, ctx);
    return off && etc ? 1 : 0;
  }
  const int32_t days = data->GetProcessingDays();
  const int32_t delay = SetTimerDelay(*timer, CodeOf<ProcFacilTimer>(), days, this, ctx);
  const int32_t armed = SetTimerActive(*timer, CodeOf<ProcFacilTimer>(), 1, this, ctx);
  // The sum is made in 64 bits and clamped, so a far due day cannot wrap: day 100 with 12 days
  // gives 112, and a sum past the int range gives INT32_MAX.
  const int64_t due = int64_t{GetGameDay()} + days;
  const int32_t etc = SetETC(static_cast<int32_t>(std::clamp<int64_t>(due, 0, INT32_MAX)), ctx);
  return delay && armed && etc ? 1 : 0;
}

int32_t ProcFacil::Wake(const NotifyContext& ctx) {
  // Only an idle, usable, unsuspended facility wakes. Any other call ends in GoIdle, so waking one
  // that is already running stops its cycle; UpdateOperation tests for idle first for that reason.
  if (GetProcFacilState() == kProcFacilIdle && GetUsable() && !GetSuspended()) {
    return SetProcFacilState(kProcFacilWaiting, ctx);
  }
  return GoIdle(ctx);
}

int32_t ProcFacil::GetStamp() const {
  const ProcFacilData* data = GetProcFacilData();
  return data != nullptr ? data->GetStamp() : 0;
}

int32_t ProcFacil::GetRecordProcessingDays() const {
  const ProcFacilData* data = GetProcFacilData();
  return data != nullptr ? data->GetProcessingDays() : 0;
}

int32_t ProcFacil::OnTimerFired(const NotifyContext& ctx) {
  // A timer that fires outside processing has no cycle to finish and is answered with 0, leaving
  // the flags alone.
  if (GetProcFacilState() != kProcFacilProcessing) return 0;
  return SetPointProcessed(1, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// ManufacturingFacility

int32_t ManufacturingFacility::InitializeFacility(int32_t side, const NotifyContext& ctx) {
  if (!InitializeBase(side, ctx)) return 0;
  ProcFacilData* data = MutableProcFacilData();
  if (data == nullptr) return 0;
  // Copies the type's days into the record, where OnProcessingChanged reads them when it arms the
  // timer.
  data->SetProcessingDays(GetProcessingDays());
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// ProductionFacility

int32_t ProductionFacility::Read(io::istream& in) {
  if (!PropertyTable<ProductionFacility>::ReadAfter(ProcFacil::Read(in), in, *this)) return 0;
  // The pair only ever holds (0, 0) before the facility is made and a share of its fixed capacity after;
  // a pair beyond leaves the side's balancing with billions of single units to move.
  return capacity_ >= 0 && capacity_ <= kProductionFacilityCapacity && allocated_ >= 0 && allocated_ <= capacity_
             ? 1
             : 0;
}

int32_t ProductionFacility::Write(io::ostream& out) const {
  return PropertyTable<ProductionFacility>::WriteAfter(ProcFacil::Write(out), out, *this);
}

int32_t ProductionFacility::AddToCrc(Crc32& crc) const {
  return PropertyTable<ProductionFacility>::AddToCrcAfter(ProcFacil::AddToCrc(crc), crc, *this);
}

int32_t ProductionFacility::Validate() const {
  // Calls the Facility check directly, so the cycle rules of ValidateCycle take no part. The rule
  // here works both ways: idle exactly when not operable, so an operable facility found idle fails
  // too.
  if (!Facility::Validate()) return 0;
  const bool idle = GetProcFacilState() == kProcFacilIdle;
  return idle == !IsOperable() ? 1 : 0;
}

int32_t ProductionFacility::SyncView(const NotifyContext& ctx) {
  return PropertyTable<ProductionFacility>::SyncViewAfter(ProcFacil::SyncView(ctx), *this, ctx);
}

int32_t ProductionFacility::GetAllocation(int32_t* capacity, int32_t* allocated) const {
  if (capacity != nullptr) *capacity = capacity_;
  if (allocated != nullptr) *allocated = allocated_;
  return 1;
}

// The one place that changes the master's pair. The views are brought up to date before the hook
// runs, so the state changes it sets off find them holding the new numbers. Views themselves are
// refused and get their pair through SyncMaintPair.
int32_t ProductionFacility::SetMaintPair(int32_t capacity, int32_t allocated, const NotifyContext& ctx) {
  if (IsView()) return 0;
  // The early return for an unchanged pair also ends the recursion: the hook can change the state,
  // and the handlers of that may clear an allocation that is already 0.
  if (capacity == capacity_ && allocated == allocated_) return 1;
  const int32_t old_allocated = allocated_;
  capacity_ = capacity;
  allocated_ = allocated;
  MarkChanged();
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (auto* copy = property_detail::CopyAt<ProductionFacility>(*this, view)) copy->SyncMaintPair(ctx);
  }
  OnAllocationChanged(old_allocated, allocated, ctx);
  return 1;
}

int32_t ProductionFacility::SyncMaintPair(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const auto* master = property_detail::CopyAt<ProductionFacility>(*this, kMasterView);
  if (master == nullptr) return 0;
  // A side that cannot see the facility keeps the pair it last knew, which counts as success.
  if (!IsVisibleTo(ctx.visibleSides)) return 1;
  if (master->capacity_ == capacity_ && master->allocated_ == allocated_) return 1;
  const int32_t old_allocated = allocated_;
  capacity_ = master->capacity_;
  allocated_ = master->allocated_;
  MarkChanged();
  return AllocationNotif(old_allocated, allocated_, ctx);
}

int32_t ProductionFacility::IsOperable() const {
  return GetUsable() && !GetSuspended() && GetControlKind() != 3 && CanProduce(capacity_, allocated_) ? 1 : 0;
}

// Brings the state into line with IsOperable and does nothing when they already agree, so the
// handlers may call it repeatedly, even from within each other.
int32_t ProductionFacility::UpdateOperation(const NotifyContext& ctx) {
  const bool idle = GetProcFacilState() == kProcFacilIdle;
  const bool operable = IsOperable() != 0;
  if (operable && idle) return Wake(ctx);
  if (!operable && !idle) return GoIdle(ctx);
  return 1;
}

int32_t ProductionFacility::ClearAllocationUnlessRunning(const NotifyContext& ctx) {
  // Tests the same conditions as IsOperable except CanProduce. A facility that is idle only
  // because its allocation is too small keeps what it has, so more units can build on it.
  if (GetUsable() && !GetSuspended() && GetControlKind() != 3) return 1;
  return SetMaintPair(capacity_, 0, ctx);
}

int32_t ProductionFacility::OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) {
  const int32_t base = ProcFacil::OnControlKindChanged(old_side, new_side, ctx);
  // The new side starts with nothing allocated. If the allocation was already 0, SetMaintPair
  // returns without running its hook, so UpdateOperation has to be called here as well.
  const int32_t cleared = SetMaintPair(capacity_, 0, ctx);
  const int32_t update = UpdateOperation(ctx);
  const int32_t held = ClearAllocationUnlessRunning(ctx);
  return base && cleared && update && held ? 1 : 0;
}

int32_t ProductionFacility::OnUsableChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t base = ProcFacil::OnUsableChanged(flag, ctx);
  // The base step can only idle the facility; this call is what wakes it again once it is usable
  // and has enough allocated.
  const int32_t update = UpdateOperation(ctx);
  const int32_t held = ClearAllocationUnlessRunning(ctx);
  return base && update && held ? 1 : 0;
}

int32_t ProductionFacility::OnSuspendedChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t base = ProcFacil::OnSuspendedChanged(flag, ctx);
  const int32_t update = UpdateOperation(ctx);
  const int32_t held = ClearAllocationUnlessRunning(ctx);
  return base && update && held ? 1 : 0;
}

int32_t ProductionFacility::OnProcFacilStateChanged(int32_t old_state, int32_t new_state,
                                                    const NotifyContext& ctx) {
  const int32_t base = ProcFacil::OnProcFacilStateChanged(old_state, new_state, ctx);
  // Runs after each change of state, so one that leaves an operable facility idle is followed by a
  // wake, and one that leaves an inoperable facility active by GoIdle.
  const int32_t update = UpdateOperation(ctx);
  return base && update ? 1 : 0;
}

int32_t ProductionFacility::OnAllocationChanged(int32_t, int32_t, const NotifyContext& ctx) {
  // The operation is updated before the days are computed, because waking sets the startup flag
  // that ComputeProcessingDays reads.
  const int32_t update = UpdateOperation(ctx);
  const int32_t days = RecomputeProcessingDays(ctx);
  return update && days ? 1 : 0;
}

int32_t ProductionFacility::RecomputeProcessingDays(const NotifyContext&) {
  ProcFacilData* data = MutableProcFacilData();
  if (data == nullptr) return 0;
  int32_t days = 0;
  const int32_t ok = ComputeProcessingDays(&days);
  // A failed computation stores 0 days rather than leaving the figure of an earlier allocation.
  data->SetProcessingDays(ok ? days : 0);
  return ok;
}

int32_t ProductionFacility::AllocateShare(int32_t units, int32_t total_capacity, int32_t total_allocated,
                                          int32_t* out, const NotifyContext& ctx) {
  // 64-bit intermediates: the side's totals times a capacity may pass the int range.
  const int64_t cap = capacity_;
  const int64_t alloc = allocated_;
  // Limits the facility to its proportional part of the side's allocation, rounded down, plus one
  // unit. With capacity 10 and 2 allocated, and side totals of 30 and 12, that is 12 * 10 / 30 + 1
  // - 2 = 3, so a request for 5 gets 3. The extra unit lets a facility take one even when its part
  // rounds down to 0.
  int64_t limit = total_capacity != 0 ? int64_t{total_allocated} * cap / total_capacity + 1 - alloc : 1 - alloc;
  limit = std::max<int64_t>(limit, 0);
  // The free room is a separate bound because of that extra unit: when every facility is full, 30
  // of 30 with 10 of 10 here, the limit is still 1 but the room is 0.
  const int64_t granted = std::min({int64_t{units}, limit, cap - alloc});
  if (granted > 0) SetMaintPair(capacity_, static_cast<int32_t>(alloc + granted), ctx);
  if (out != nullptr) *out = static_cast<int32_t>(granted);
  return 1;
}

int32_t ProductionFacility::ReleaseShare(int32_t units, int32_t total_capacity, int32_t total_allocated,
                                         int32_t* out, const NotifyContext& ctx) {
  const int64_t cap = capacity_;
  const int64_t alloc = allocated_;
  // The floor is the facility's proportional part after the side gives up one unit. With side
  // totals of 30 and 12, capacity 10 and 5 allocated, it is 11 * 10 / 30 = 3, so at most 2 units
  // are released. Without any side capacity the floor is 0 and everything may go.
  const int64_t floor = total_capacity != 0 ? (int64_t{total_allocated} - 1) * cap / total_capacity : 0;
  const int64_t released = std::min<int64_t>(units, std::max<int64_t>(0, alloc - floor));
  if (released > 0) SetMaintPair(capacity_, static_cast<int32_t>(alloc - released), ctx);
  if (out != nullptr) *out = static_cast<int32_t>(released);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// ProductionFacilityType2D

int32_t ProductionFacilityType2D::OnCreatedChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t base = ProductionFacility::OnCreatedChanged(flag, ctx);
  // Gives the facility its fixed capacity with nothing allocated; until then the pair is (0, 0).
  const int32_t pair = SetMaintPair(kProductionFacilityCapacity, 0, ctx);
  return base && pair ? 1 : 0;
}

int32_t ProductionFacilityType2D::ComputeProcessingDays(int32_t* out) const {
  // Days outside the int range: the record keeps 0 rather than a wrapped value.
  *out = 0;
  return RunGuarded("processing days", static_cast<int32_t>(GetKey().Value()), [&]() -> int32_t {
    const int32_t d = CheckedPercentOf(GetCapacity(), GetGeneralParamSlot(param::kProductionAllocationPercent));
    // Allocated units add days, rounded up: with d at 5, 12 units add 3 days. A d of 0 is replaced
    // by 1 to avoid dividing by zero, and then each unit adds a day.
    const int32_t e = CheckedCeilDivide(GetAllocated(), d != 0 ? d : 1);
    const int64_t base = int64_t{GetProcessingDays()} + e;
    if (base < INT32_MIN || base > INT32_MAX) throw std::overflow_error("integer math result is outside int range");
    const int32_t t = CheckedPercentOf(static_cast<int32_t>(base), GetProductionModifier());
    // After the startup cycle the modified days are final. The startup cycle instead takes half of
    // them, rounded down, plus a RollUpTo result: for 13 days that is 6 plus the roll.
    if (!GetOnStartupCycle()) {
      *out = t;
      return 1;
    }
    const int64_t days = int64_t{t / 2} + RollUpTo(t);
    if (days < INT32_MIN || days > INT32_MAX) throw std::overflow_error("integer math result is outside int range");
    *out = static_cast<int32_t>(days);
    return 1;
  });
}

}  // namespace qor
