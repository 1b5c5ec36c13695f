// Processing facilities: the manufacturing facilities that drive the build queues and the mines and
// refineries whose points become a side's resources, with their processing cycle.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/base/exact_cast.h"
#include "core/objects/property.h"
#include "core/base/timer_spec.h"
#include "world/facility.h"

namespace qor {

// The maintenance pair every refinery and mine gets whenever Created changes.
inline constexpr int32_t kProductionFacilityCapacity = 50;

// The states of the processing cycle.
inline constexpr int32_t kProcFacilNone = 0;
inline constexpr int32_t kProcFacilWaiting = 1;
inline constexpr int32_t kProcFacilProcessing = 2;
inline constexpr int32_t kProcFacilDone = 3;
inline constexpr int32_t kProcFacilIdle = 4;

// The ten-character trace text of a state; "UNKNOWN   " for any other value.
const char* ProcFacilStateText(int32_t state);

// The record of a processing facility master: the facility record, the processing timer, the processing
// days and the stamp that changes whenever the state enters or leaves WAITING.
class ProcFacilData : public FacilityData {
 public:
  ProcFacilData() = default;
  ~ProcFacilData() override = default;

  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;

  TimerSpec* GetTimer() { return &timer_; }
  const TimerSpec* GetTimer() const { return &timer_; }
  int32_t GetProcessingDays() const { return processing_days_; }
  void SetProcessingDays(int32_t days) { processing_days_ = days; }
  int32_t GetStamp() const { return stamp_; }
  void RaiseStamp() { stamp_ = static_cast<int32_t>(static_cast<uint32_t>(stamp_) + 1u); }
  // For a fixture that puts a facility back as it found it, so the requests it took out stay current.
  void SetStamp(int32_t stamp) { stamp_ = stamp; }

 private:
  TimerSpec timer_;
  int32_t processing_days_ = 0;
  int32_t stamp_ = 0;
};

// A facility that turns one point of input into one point of output in its processing days:
// IDLE -> (woken) WAITING -> (point given) PROCESSING -> (timer) DONE -> (point taken) WAITING ...
class ProcFacil : public Facility {
 public:
  ~ProcFacil() override = default;

  // The GameObj part, then ProcFacilState, ETC and the flag word.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The facility rule, then the consistency of state and flags (see the .cpp).
  int32_t Validate() const override;
  int32_t SyncView(const NotifyContext& ctx) override;
  std::unique_ptr<GameObjData> NewData() const override { return std::make_unique<ProcFacilData>(); }
  // Destroyed with reason 4 whatever its state.
  int32_t DestroyAsExcess(const NotifyContext& ctx) override;
  // The facility hook, then IDLE.
  int32_t OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) override;
  // The facility hook, then IDLE when no longer Usable.
  int32_t OnUsableChanged(int32_t flag, const NotifyContext& ctx) override;

  QOR_PROPERTIES(ProcFacil);
  QOR_INT(ProcFacilState, int32_t, state_, AtLeastZero(), Initially(kProcFacilIdle), Hooked(), OwnNotif());
  // The game day on which the point in process is done; 0 when not processing.
  QOR_INT(ETC, int32_t, etc_, AtLeastZero());
  QOR_FIELD(uint32_t, flags_);
  QOR_FLAG(Suspended, flags_, 1u << 0, Hooked());
  QOR_FLAG(PointPresent, flags_, 1u << 1, Hooked());
  QOR_FLAG(PointProcessed, flags_, 1u << 2, Hooked());
  QOR_FLAG(Processing, flags_, 1u << 3, Hooked());
  QOR_FLAG(OnStartupCycle, flags_, 1u << 4, HookedBy(&ProcFacil::OnStartupCycleChanged));
  QOR_END_PROPERTIES();
  uint32_t GetFlagWord() const { return flags_; }

  virtual int32_t OnProcFacilStateChanged(int32_t old_state, int32_t new_state, const NotifyContext& ctx);
  virtual int32_t OnSuspendedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnPointPresentChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnPointProcessedChanged(int32_t flag, const NotifyContext& ctx);
  virtual int32_t OnProcessingChanged(int32_t flag, const NotifyContext& ctx);
  // Nothing here; production facilities recompute their processing days.
  virtual int32_t OnStartupCycleChanged(int32_t, const NotifyContext&) { return 1; }
  // The state trace names the two states; nothing is posted.
  virtual int32_t ProcFacilStateNotif(int32_t old_state, int32_t new_state, const NotifyContext& ctx);

  // IDLE, Usable and not Suspended: WAITING; any other state: IDLE.
  int32_t Wake(const NotifyContext& ctx);
  int32_t GoIdle(const NotifyContext& ctx) { return SetProcFacilState(kProcFacilIdle, ctx); }
  // The record's stamp; 0 without a record.
  int32_t GetStamp() const;
  // In PROCESSING: PointProcessed := 1; otherwise nothing, 0.
  int32_t OnTimerFired(const NotifyContext& ctx);
  // The state the current state and flags lead to.
  int32_t NextState() const;

  // The master's record; null on a view.
  const ProcFacilData* GetProcFacilData() const { return ExactOrDynamicCast<const ProcFacilData>(GetData()); }
  ProcFacilData* MutableProcFacilData() { return ExactOrDynamicCast<ProcFacilData>(MutableData()); }
  // The record's processing timer setting; null on a view.
  const TimerSpec* GetProcessingTimer() const {
    const ProcFacilData* data = GetProcFacilData();
    return data != nullptr ? data->GetTimer() : nullptr;
  }
  TimerSpec* MutableProcessingTimer() {
    ProcFacilData* data = MutableProcFacilData();
    return data != nullptr ? data->GetTimer() : nullptr;
  }
  // The record's processing days; 0 without a record.
  int32_t GetRecordProcessingDays() const;

 protected:
  ProcFacil() = default;

  // The ProcFacil rule of Validate (manufacturing facilities use it as it stands).
  int32_t ValidateCycle() const;

};

// Shipyards, training facilities and construction yards: their processing days are fixed at creation and
// their build-queue manager wakes and idles them.
class ManufacturingFacility : public ProcFacil {
 public:
  ~ManufacturingFacility() override = default;

  // InitializeBase, then the record's processing days := GetProcessingDays.
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeFacility(side, ctx); }
  int32_t InitializeFacility(int32_t side, const NotifyContext& ctx);
  // 0 shipyard, 1 construction yard, 2 training facility.
  virtual int32_t GetManufacturingKind() const = 0;

 protected:
  ManufacturingFacility() = default;
};

// Classes of their own, not aliases, so the typed lookups can name them ahead of this header.
template <class Self, uint32_t kCode, int32_t kKind>
class ManufacturingFacilityOf : public ManufacturingFacility {
 public:
  static constexpr uint32_t kTypeCode = kCode;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Self>(); }
  int32_t GetManufacturingKind() const override { return kKind; }
};

class ManufacturingFacility28 final
    : public ManufacturingFacilityOf<ManufacturingFacility28, type_code::kManufacturingFacility28, 0> {};
class ManufacturingFacility29 final
    : public ManufacturingFacilityOf<ManufacturingFacility29, type_code::kManufacturingFacility29, 2> {};
class ManufacturingFacility2A final
    : public ManufacturingFacilityOf<ManufacturingFacility2A, type_code::kManufacturingFacility2A, 1> {};

// Mines and refineries: they wake and idle themselves, and their processing days follow their share of
// the side's maintenance allocation.
class ProductionFacility : public ProcFacil {
 public:
  ~ProductionFacility() override = default;

  // The ProcFacil part, then capacity, allocated and ProductionModifier. Read refuses a pair outside
  // 0 <= allocated <= capacity <= kProductionFacilityCapacity, which no facility ever holds.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // Valid exactly when the facility is IDLE if and only if it is not operable (after the facility rule).
  int32_t Validate() const override;
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) override;
  int32_t OnUsableChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnProcFacilStateChanged(int32_t old_state, int32_t new_state, const NotifyContext& ctx) override;
  int32_t OnSuspendedChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnStartupCycleChanged(int32_t, const NotifyContext& ctx) override {
    return RecomputeProcessingDays(ctx);
  }

  // The maintenance pair: the facility's part of its side's maintenance. The setter compares both ints.
  int32_t GetCapacity() const { return capacity_; }
  int32_t GetAllocated() const { return allocated_; }
  int32_t GetAllocation(int32_t* capacity, int32_t* allocated) const;
  int32_t SetMaintPair(int32_t capacity, int32_t allocated, const NotifyContext& ctx);
  int32_t SyncMaintPair(const NotifyContext& ctx);

  QOR_PROPERTIES(ProductionFacility);
  QOR_FIELD(int32_t, capacity_);
  QOR_FIELD(int32_t, allocated_);
  QOR_VIEW_STEP(SyncMaintPair);
  // Percent applied to the processing days.
  QOR_INT(ProductionModifier, int32_t, production_modifier_, AtLeastZero(), Initially(100),
          NotifName("ProcFacilProductionModifierNotif"), Hooked());
  QOR_END_PROPERTIES();

  virtual int32_t OnAllocationChanged(int32_t old_allocated, int32_t new_allocated, const NotifyContext& ctx);
  virtual int32_t OnProductionModifierChanged(int32_t, int32_t, const NotifyContext& ctx) {
    return RecomputeProcessingDays(ctx);
  }
  virtual int32_t AllocationNotif(int32_t, int32_t, const NotifyContext&) { return 1; }
  virtual int32_t CanProduce(int32_t capacity, int32_t allocated) const = 0;
  // The processing days in `out`; 0 when they cannot be computed.
  virtual int32_t ComputeProcessingDays(int32_t* out) const = 0;

  // Usable, not Suspended, ControlKind not 3 and CanProduce of the pair.
  int32_t IsOperable() const;
  // Operable and IDLE: Wake; not operable and not IDLE: IDLE.
  int32_t UpdateOperation(const NotifyContext& ctx);
  // Stores ComputeProcessingDays into the record (0 when it fails); they apply from the next start.
  int32_t RecomputeProcessingDays(const NotifyContext& ctx);
  // The side's maintenance steps over running totals (n = total capacity, m = total allocated) of one
  // kind of facility: keep this facility's allocation near m x capacity / n. The amount moved goes to
  // `out` (it may be 0 or negative, and then nothing changes); both answer 1.
  int32_t AllocateShare(int32_t units, int32_t total_capacity, int32_t total_allocated, int32_t* out,
                        const NotifyContext& ctx);
  int32_t ReleaseShare(int32_t units, int32_t total_capacity, int32_t total_allocated, int32_t* out,
                       const NotifyContext& ctx);

 protected:
  ProductionFacility() = default;

 private:
  // allocated := 0 unless Usable, not Suspended and not of ControlKind 3.
  int32_t ClearAllocationUnlessRunning(const NotifyContext& ctx);
};

// The refinery: turns raw material into refined material.
class ProductionFacilityType2D : public ProductionFacility {
 public:
  ProductionFacilityType2D() = default;
  ~ProductionFacilityType2D() override = default;

  static constexpr uint32_t kTypeCode = type_code::kProductionFacilityType2D;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<ProductionFacilityType2D>(); }
  // The unit hook, then the maintenance pair := (50, 0).
  int32_t OnCreatedChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t CanProduce(int32_t, int32_t) const override { return 1; }
  // b = GetProcessingDays, d = capacity x P / 100 (1 when 0), e = ceil(allocated / d),
  // t = (b + e) x ProductionModifier / 100; on the startup cycle t / 2 + a roll up to t.
  int32_t ComputeProcessingDays(int32_t* out) const override;
};

// The mine: its points become raw material, and it uses raw material.
class ProductionFacilityType2C final : public ProductionFacilityType2D {
 public:
  static constexpr uint32_t kTypeCode = type_code::kProductionFacilityType2C;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<ProductionFacilityType2C>(); }
  int32_t GetRawMaterialUse() const override { return 1; }
};

// The casts of the walks and lookups over facilities, whose objects are nearly always of these concrete
// classes: tried first, they spare the library's walk of the class tree (ExactOrDynamicCast); the answer
// is dynamic_cast's. Const is kept.
template <class From>
auto AsProcFacil(From* object) {
  using To = std::conditional_t<std::is_const_v<From>, const ProcFacil, ProcFacil>;
  return ExactOrDynamicCast<To, ManufacturingFacility28, ManufacturingFacility29, ManufacturingFacility2A,
                            ProductionFacilityType2C, ProductionFacilityType2D>(object);
}
template <class From>
auto AsManufacturingFacility(From* object) {
  using To = std::conditional_t<std::is_const_v<From>, const ManufacturingFacility, ManufacturingFacility>;
  return ExactOrDynamicCast<To, ManufacturingFacility28, ManufacturingFacility29, ManufacturingFacility2A>(object);
}

}  // namespace qor
