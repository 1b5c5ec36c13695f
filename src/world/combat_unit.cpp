// Detectors and combat units: their saved words, order sets, type-record ratings and the repair state.
#include "world/combat_unit.h"

#include <algorithm>
#include <limits>

#include "core/posting/event_posting.h"
#include "core/base/crc32.h"
#include "core/base/order_type_ids.h"
#include "core/base/save_stream.h"
#include "core/tables/dat_record.h"
#include "world/events/world_timers.h"

namespace qor {

namespace {

// Layers a unit's state class by class: Detector builds on the unit base and CombatUnit on
// Detector, and reading, writing, checksums and view sync run the base part first, then hand its
// result to PropertyTable for the class's own fields. Ratings come from words of the type record
// through TypeWord. The repair state is driven by flags: a change of Usable or Damaged recomputes
// UnderRepair, whose hook switches the repair timer held in CombatUnitData, while FastRepair's
// hook changes that timer's delay.
const CommandCodeTable& DetectorCommands() {
  static const CommandCodeTable table{};
  return table;
}

// Scrap, move, confirmed move, object move.
const CommandCodeTable& CombatUnitCommands() {
  static const CommandCodeTable table{kScrapOrder, kMoveOrder, kConfirmedMoveOrder, kObjectMoveOrder};
  return table;
}

}  // namespace

int32_t ScaleRating(int32_t a, int32_t b) {
  // One operand is widened before the multiplication, so the product cannot overflow: 100000 x
  // 30000 gives 3000000000, which is then held to 2147483647 instead of wrapping negative.
  const int64_t product = int64_t{a} * int64_t{b};
  return static_cast<int32_t>(
      std::clamp<int64_t>(product, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------------------------------------------------
// CombatUnitData

int32_t CombatUnitData::Read(io::istream& in) {
  // The timer follows the base part in the stream, so Write must keep the same order; a failed
  // base read leaves the timer untouched.
  if (!DetectorData::Read(in)) return 0;
  repair_timer_.Read(in);
  return in.good() ? 1 : 0;
}

int32_t CombatUnitData::Write(io::ostream& out) const {
  if (!DetectorData::Write(out)) return 0;
  repair_timer_.Write(out);
  return out.good() ? 1 : 0;
}

int32_t CombatUnitData::AddToCrc(Crc32& crc) const {
  // A CRC depends on the order of its input, so feeding the timer ahead of the base part would
  // change the sum for the same state.
  DetectorData::AddToCrc(crc);
  return repair_timer_.AddToCrc(crc);
}

// ---------------------------------------------------------------------------------------------------------
// Detector

int32_t Detector::Read(io::istream& in) { return PropertyTable<Detector>::ReadAfter(ReadBase(in), in, *this); }

int32_t Detector::Write(io::ostream& out) const {
  return PropertyTable<Detector>::WriteAfter(WriteBase(out), out, *this);
}

int32_t Detector::AddToCrc(Crc32& crc) const {
  return PropertyTable<Detector>::AddToCrcAfter(AddToCrcBase(crc), crc, *this);
}

int32_t Detector::Validate() const { return ValidateBase() && GetParent() != nullptr ? 1 : 0; }

int32_t Detector::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Detector>::SyncViewAfter(UnitObjBase::SyncViewBase(ctx), *this, ctx);
}

int32_t Detector::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return DetectorCommands().CopyTo(out);
}

int32_t Detector::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return DetectorCommands().Check(command_code, out);
}

std::unique_ptr<GameObjData> Detector::NewData() const { return std::make_unique<DetectorData>(); }

int32_t Detector::TypeWord(int label) const {
  const DatRecord* record = GetTypeRecord();
  return record != nullptr ? record->GetWord(label) : 0;
}

int32_t Detector::ParentAliveUnlessLocked(bool locked) const {
  const GameObj* parent = GetParent();
  if (parent == nullptr) return 0;
  // Comes after the parent test, so even a destroyed unit with `locked` set needs a parent, though
  // that parent may itself be destroyed.
  if (GetDestroyed() && locked) return 1;
  return parent->GetDestroyed() ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------------------
// CombatUnit

int32_t CombatUnit::Read(io::istream& in) { return PropertyTable<CombatUnit>::ReadAfter(Detector::Read(in), in, *this); }

int32_t CombatUnit::Write(io::ostream& out) const {
  return PropertyTable<CombatUnit>::WriteAfter(Detector::Write(out), out, *this);
}

int32_t CombatUnit::AddToCrc(Crc32& crc) const {
  return PropertyTable<CombatUnit>::AddToCrcAfter(Detector::AddToCrc(crc), crc, *this);
}

int32_t CombatUnit::SyncView(const NotifyContext& ctx) {
  return PropertyTable<CombatUnit>::SyncViewAfter(Detector::SyncView(ctx), *this, ctx);
}

int32_t CombatUnit::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return CombatUnitCommands().CopyTo(out);
}

int32_t CombatUnit::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return CombatUnitCommands().Check(command_code, out);
}

int32_t CombatUnit::CheckMoveRule(const OrderOrigin& request, CheckResult* out) const {
  return CheckOrderRule(request, out);
}

std::unique_ptr<GameObjData> CombatUnit::NewData() const { return std::make_unique<CombatUnitData>(); }

int32_t CombatUnit::OnUsableChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t unit = Detector::OnUsableChanged(flag, ctx);
  // Runs even when the base hook answered 0, so UnderRepair still follows the flags; the two
  // answers are joined only afterwards.
  const int32_t repair = RecomputeUnderRepair(ctx);
  return unit && repair ? 1 : 0;
}

int32_t CombatUnit::OnDamagedChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t unit = Detector::OnDamagedChanged(flag, ctx);
  // The recomputation reads the stored flags and not `flag`, so the new Damaged value must already
  // be in place when this hook runs.
  const int32_t repair = RecomputeUnderRepair(ctx);
  return unit && repair ? 1 : 0;
}

int32_t CombatUnit::GetTripleBValue(int32_t index) const {
  // Without the bounds test, index 3 would read word 51, which is a separate rating.
  return index >= 0 && index < 3 ? TypeWord(48 + index) : 0;
}

int32_t CombatUnit::GetGridValue(int32_t row, int32_t column) const {
  if (row < 0 || row >= 4 || column < 0 || column >= 3) return 0;
  // Three words per row: row 2, column 1 reads word 33 + 6 + 1 = 40, and the last cell (3, 2)
  // reads word 44, just below the triple at 45.
  return TypeWord(33 + 3 * row + column);
}

int32_t CombatUnit::GetTripleAValue(int32_t index) const {
  return index >= 0 && index < 3 ? TypeWord(45 + index) : 0;
}

int32_t CombatUnit::GetWeaponTripleLoss(int32_t) const { return 0; }

int32_t CombatUnit::GetWeaponGridLoss(int32_t, int32_t) const { return 0; }

int32_t CombatUnit::RecomputeUnderRepair(const NotifyContext& ctx) {
  return SetUnderRepair(GetUsable() && GetDamaged() ? 1 : 0, ctx);
}

const TimerSpec* CombatUnit::GetRepairTimer() const {
  // The cast gives null both for absent data and for a record of another class, so callers must
  // test the pointer.
  const auto* data = dynamic_cast<const CombatUnitData*>(GetData());
  return data != nullptr ? data->GetRepairTimer() : nullptr;
}

TimerSpec* CombatUnit::MutableRepairTimer() {
  auto* data = dynamic_cast<CombatUnitData*>(MutableData());
  return data != nullptr ? data->GetRepairTimer() : nullptr;
}

int32_t CombatUnit::InitializeShip(int32_t side, const NotifyContext& ctx) {
  if (!InitializeBase(side, ctx)) return 0;
  TimerSpec* timer = MutableRepairTimer();
  if (timer == nullptr) return 0;
  // GetRepairInterval is virtual, so the concrete class supplies the delay; switching the timer on
  // is left to OnUnderRepairChanged.
  timer->SetBase(GetRepairInterval());
  return 1;
}

int32_t CombatUnit::OnUnderRepairChanged(int32_t flag, const NotifyContext& ctx) {
  TimerSpec* timer = MutableRepairTimer();
  return timer != nullptr ? SetTimerActive(*timer, CodeOf<FleetSlot138Timer>(), flag, this, ctx) : 0;
}

int32_t CombatUnit::OnFastRepairChanged(int32_t, const NotifyContext& ctx) {
  TimerSpec* timer = MutableRepairTimer();
  // The flag argument is ignored and the interval asked for again, so an override that depends on
  // FastRepair must read the stored flag.
  return timer != nullptr ? SetTimerDelay(*timer, CodeOf<FleetSlot138Timer>(), GetRepairInterval(), this, ctx) : 0;
}

}  // namespace qor
