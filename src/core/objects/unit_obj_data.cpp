// The system data record's saved and checksummed form, and the cost getters on type records.
#include "core/objects/unit_obj_data.h"

#include <algorithm>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/tables/dat_record.h"

namespace qor {

namespace {

// Only the record kinds with costs (SdRecord and below) have w22 and w23; other kinds use those labels
// for other things (a system's map position, for one).
const SdRecord* CostRecordOf(const GameObj& object) {
  return dynamic_cast<const SdRecord*>(object.GetTypeRecord());
}

}  // namespace

int32_t SideTriple::Set(int32_t side, int32_t value) {
  if (!IsSide(side)) return 0;
  values_[static_cast<size_t>(side - 1)] = value;
  return 1;
}

int32_t SystemData::SetBlockadingSide(int32_t side) {
  if (side != 1 && side != 2) return 0;
  blockading_side_ = side;
  return 1;
}

int32_t SystemData::SetBattleResultSide(int32_t side) {
  if (side < 0 || side > 3) return 0;
  battle_result_side_ = side;
  return 1;
}

int32_t SystemData::AddLoss(int32_t losses, int64_t loss) {
  const int64_t sum = losses + std::clamp<int64_t>(loss, -kMaxLoss, kMaxLoss);
  return static_cast<int32_t>(std::clamp<int64_t>(sum, -kMaxLoss, kMaxLoss));
}

int32_t SystemData::Read(io::istream& in) {
  if (!GameObjData::Read(in)) return 0;
  for (TimerSpec& timer : timers_) timer.Read(in);
  // A saved game is outside input: a loss word no game could have counted would overflow the blockade
  // totals and shift every character's loyalty by a wrong amount, so the record is refused instead.
  bool storable = true;
  const auto loss_ok = [](int32_t loss) { return loss >= -kMaxLoss && loss <= kMaxLoss; };
  for (int32_t side = 1; side <= 3; ++side) {
    int32_t a = 0;
    int32_t b = 0;
    int32_t battle = 0;
    ReadInt32(in, &a);
    ReadInt32(in, &b);
    ReadInt32(in, &battle);
    storable = storable && loss_ok(a) && loss_ok(b) && loss_ok(battle);
    blockade_losses_a_.Set(side, a);
    blockade_losses_b_.Set(side, b);
    battle_losses_.Set(side, battle);
  }
  ReadInt32(in, &blockading_side_);
  ReadInt32(in, &battle_result_side_);
  ReadInt32(in, &incite_strength_);
  ReadInt32(in, &subdue_strength_);
  ReadInt32(in, &incite_loyalty_shift_);
  ReadInt32(in, &data_flags_);
  if (!io::IsStreamGood(in)) return 0;
  storable = storable && blockading_side_ >= 0 && blockading_side_ <= 2 && battle_result_side_ >= 0 &&
             battle_result_side_ <= 3;
  return storable ? 1 : 0;
}

int32_t SystemData::Write(io::ostream& out) const {
  if (!GameObjData::Write(out)) return 0;
  for (const TimerSpec& timer : timers_) timer.Write(out);
  for (int32_t side = 1; side <= 3; ++side) {
    WriteInt32(out, blockade_losses_a_.Get(side));
    WriteInt32(out, blockade_losses_b_.Get(side));
    WriteInt32(out, battle_losses_.Get(side));
  }
  WriteInt32(out, blockading_side_);
  WriteInt32(out, battle_result_side_);
  WriteInt32(out, incite_strength_);
  WriteInt32(out, subdue_strength_);
  WriteInt32(out, incite_loyalty_shift_);
  WriteInt32(out, &data_flags_);
  return io::IsStreamGood(out);
}

int32_t SystemData::AddToCrc(Crc32& crc) const {
  GameObjData::AddToCrc(crc);
  for (const TimerSpec& timer : timers_) timer.AddToCrc(crc);
  for (int32_t side = 1; side <= 3; ++side) {
    crc.AddUInt32(static_cast<uint32_t>(blockade_losses_a_.Get(side)));
    crc.AddUInt32(static_cast<uint32_t>(blockade_losses_b_.Get(side)));
    crc.AddUInt32(static_cast<uint32_t>(battle_losses_.Get(side)));
  }
  crc.AddUInt32(static_cast<uint32_t>(blockading_side_));
  crc.AddUInt32(static_cast<uint32_t>(battle_result_side_));
  crc.AddUInt32(static_cast<uint32_t>(incite_strength_));
  crc.AddUInt32(static_cast<uint32_t>(subdue_strength_));
  crc.AddUInt32(static_cast<uint32_t>(incite_loyalty_shift_));
  crc.AddUInt32(data_flags_);
  return 1;
}

int32_t GetMaintenanceCost(const GameObj& object) {
  const SdRecord* record = CostRecordOf(object);
  return record != nullptr ? record->GetMaintenanceCost() : 0;
}

int32_t GetTypePointCost(const GameObj& object) {
  const SdRecord* record = CostRecordOf(object);
  return record != nullptr ? record->GetPointCost() : 0;
}

}  // namespace qor
