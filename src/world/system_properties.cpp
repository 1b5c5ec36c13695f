// The system's view handlers of their own, and the system part's saved and synced forms (the master hooks
// are with the derived-state rules).
#include <string>

#include "core/objects/property.h"
#include "core/objects/saved_fields.h"
#include "core/base/save_stream.h"
#include "world/system.h"

namespace qor {

struct System::CheckedParts {
  // The checksum feeds the four ControlKind fields one by one in place of their word.
  using CheckedHead =
      SavedFields<&System::loyalty_, &System::system_energy_, &System::system_energy_allocated_,
                  &System::system_raw_material_, &System::system_raw_material_allocated_,
                  &System::smuggling_percent_, &System::production_modifier_,
                  &System::troop_reg_withdraw_percent_, &System::system_flags_>;
  using CheckedTail = SavedFields<&System::troop_reg_surplus_, &System::troop_reg_required_>;
};

// ---------------------------------------------------------------------------------------------------------
// View handlers with bodies of their own

// Each side's view reports loyalty toward its own side.
int32_t System::LoyaltyNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  const bool toward_side_2 = GetViewIndex() == kEmpireView;
  const int32_t seen_old = toward_side_2 ? 100 - old_value : old_value;
  const int32_t seen_new = toward_side_2 ? 100 - new_value : new_value;
  const std::string delta = "Delta=" + std::to_string(seen_new - seen_old);
  const PropertyNotif& labels = LoyaltyProperty().labels;
  if (!TracePropertyNotif(*this, labels, {seen_old, seen_new, nullptr, delta.c_str()}, ctx)) return 0;
  return PostIntPairNotif(labels.code.Get(), *this, seen_old, seen_new, ctx);
}

namespace {

// Bombard and Assault tell the players who controls the system along with the new flag.
int32_t NotifyWithControlSide(const System& copy, const PropertyNotif& labels, int32_t flag,
                              const NotifyContext& ctx) {
  if (!TracePropertyNotif(copy, labels, {flag == 0 ? 1 : 0, flag, nullptr, nullptr}, ctx)) return 0;
  return PostIntPairNotif(labels.code.Get(), copy, copy.GetControlKind(), flag, ctx);
}

}  // namespace

int32_t System::BombardNotif(int32_t flag, const NotifyContext& ctx) {
  return NotifyWithControlSide(*this, BombardProperty().labels, flag, ctx);
}

int32_t System::AssaultNotif(int32_t flag, const NotifyContext& ctx) {
  return NotifyWithControlSide(*this, AssaultProperty().labels, flag, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// Saved form, checksum and view sync of the system part

namespace {

// Bits of the two words that no setter ever sets.
constexpr uint32_t kUnusedSystemFlags = 0xFFE08000u;
constexpr uint32_t kUnusedControlKindBits = 0xFFFFFF00u;

bool InRange(int32_t value, int32_t lo, int32_t hi) { return value >= lo && value <= hi; }

}  // namespace

int32_t System::Read(io::istream& in) {
  if (!PropertyTable<System>::ReadAfter(ReadBase(in), in, *this)) return 0;
  int32_t control = 0;
  ReadInt32(in, &control);
  if (!io::IsStreamGood(in)) return 0;
  // A word that is no valid ControlData reads as none rather than as a controller that cannot exist.
  control_data_ = qor::ControlData::FromInt(control);
  // Values no setter could have stored mean a damaged saved game; refusing them keeps the loyalty
  // arithmetic and the percentages within their ranges.
  const bool storable =
      loyalty_ <= 100 && system_energy_ >= 0 && system_energy_allocated_ >= 0 && system_raw_material_ >= 0 &&
      system_raw_material_allocated_ >= 0 && InRange(smuggling_percent_, -100, 100) &&
      production_modifier_ >= 0 && InRange(troop_reg_withdraw_percent_, 0, 100) &&
      (system_flags_ & kUnusedSystemFlags) == 0 && (control_kind_word_ & kUnusedControlKindBits) == 0;
  return storable ? 1 : 0;
}

int32_t System::Write(io::ostream& out) const {
  if (!PropertyTable<System>::WriteAfter(WriteBase(out), out, *this)) return 0;
  WriteInt32(out, control_data_.Value());
  return io::IsStreamGood(out);
}

int32_t System::AddToCrc(Crc32& crc) const {
  AddToCrcBase(crc);
  CheckedParts::CheckedHead::AddToCrc(crc, *this);
  crc.AddUInt32(static_cast<uint32_t>(GetControlKindBattleWon()));
  crc.AddUInt32(static_cast<uint32_t>(GetControlKindBattleWithdrew()));
  crc.AddUInt32(static_cast<uint32_t>(GetControlKindUprising()));
  crc.AddUInt32(static_cast<uint32_t>(GetControlKindBattleReady()));
  CheckedParts::CheckedTail::AddToCrc(crc, *this);
  crc.AddUInt32(static_cast<uint32_t>(control_data_.Value()));
  return 1;
}

int32_t System::SyncView(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const int32_t base = SyncViewBase(ctx);
  if (ctx.syncMode == 1) {
    PropertyTable<System>::SyncAll(*this, ctx);
  } else if (ctx.syncMode == 2) {
    // A names-only refresh still carries where the system is and whether it exists.
    SyncParent(ctx);
    SyncUsable(ctx);
    SyncCreated(ctx);
    SyncCompleted(ctx);
    SyncExisting(ctx);
  }
  return base;
}

}  // namespace qor
