// The system's property table and view handlers, and the system part's saved and synced forms (the master
// hooks are with the derived-state rules).
#include <string>

#include "core/objects/property.h"
#include "core/base/save_stream.h"
#include "world/system.h"

namespace qor {

struct System::Props : Properties<System> {
  static constexpr auto Loyalty =
      Int<&System::loyalty_>(Between(0, 100, nullptr), &System::OnLoyaltyChanged, &System::LoyaltyNotif,
                             Posts("SystemLoyaltyNotif", "Loyalty", 0x140));
  static constexpr auto SystemEnergy = Int<&System::system_energy_>(
      AtLeastZero("Invalid SystemEnergy value!"), &System::OnSystemEnergyChanged, &System::SystemEnergyNotif,
      Posts("SystemSystemEnergyNotif", "SystemEnergy", 0x141));
  static constexpr auto SystemEnergyAllocated = Int<&System::system_energy_allocated_>(
      AtLeastZero("Invalid SystemEnergyAllocated value!"), &System::OnSystemEnergyAllocatedChanged,
      &System::SystemEnergyAllocatedNotif,
      Posts("SystemSystemEnergyAllocatedNotif", "SystemEnergyAllocated", 0x142));
  static constexpr auto SystemRawMaterial = Int<&System::system_raw_material_>(
      AtLeastZero("Invalid SystemRawMaterial value!"), &System::OnSystemRawMaterialChanged,
      &System::SystemRawMaterialNotif, Posts("SystemSystemRawMaterialNotif", "SystemRawMaterial", 0x143));
  static constexpr auto SystemRawMaterialAllocated = Int<&System::system_raw_material_allocated_>(
      AtLeastZero("Invalid SystemRawMaterialAllocated value!"), &System::OnSystemRawMaterialAllocatedChanged,
      &System::SystemRawMaterialAllocatedNotif,
      Posts("SystemSystemRawMaterialAllocatedNotif", "SystemRawMaterialAllocated", 0x144));
  static constexpr auto SmugglingPercent = Int<&System::smuggling_percent_>(
      Between(-100, 100, "Invalid SmugglingPercent value!"), &System::OnSmugglingPercentChanged,
      &System::SmugglingPercentNotif, Posts("SystemSmugglingPercentNotif", "SmugglingPercent", 0x145));
  static constexpr auto ProductionModifier = Int<&System::production_modifier_>(
      AtLeastZero("Invalid ProductionModifier value!"), &System::OnProductionModifierChanged,
      &System::ProductionModifierNotif, Posts("SystemProductionModifierNotif", "ProductionModifier", 0x146));
  static constexpr auto TroopRegWithdrawPercent = Int<&System::troop_reg_withdraw_percent_>(
      Between(0, 100, "Invalid TroopRegWithdrawPercent value!"), &System::OnTroopRegWithdrawPercentChanged,
      &System::TroopRegWithdrawPercentNotif,
      Posts("SystemTroopRegWithdrawPercentNotif", "TroopRegWithdrawPercent", 0x147));
  static constexpr auto ControlKindBattleWon =
      Bits<&System::control_kind_word_, SystemControlKindShift::BattleWon, 2>(
          Masked(), &System::OnControlKindBattleWonChanged, &System::ControlKindBattleWonNotif,
          TraceOnly("SystemControlKindBattleWonNotif", "ControlKindBattleWon"));
  static constexpr auto ControlKindBattleWithdrew =
      Bits<&System::control_kind_word_, SystemControlKindShift::BattleWithdrew, 2>(
          Masked(), &System::OnControlKindBattleWithdrewChanged, &System::ControlKindBattleWithdrewNotif,
          TraceOnly("SystemControlKindBattleWithdrewNotif", "ControlKindBattleWithdrew"));
  static constexpr auto ControlKindUprising =
      Bits<&System::control_kind_word_, SystemControlKindShift::Uprising, 2>(
          Masked(), &System::OnControlKindUprisingChanged, &System::ControlKindUprisingNotif,
          Posts("SystemControlKindUprisingNotif", "ControlKindUprising", 0x151));
  static constexpr auto ControlKindBattleReady =
      Bits<&System::control_kind_word_, SystemControlKindShift::BattleReady, 2>(
          Masked(), &System::OnControlKindBattleReadyChanged, &System::ControlKindBattleReadyNotif,
          TraceOnly("SystemControlKindBattleReadyNotif", "ControlKindBattleReady"));
  static constexpr auto TroopRegSurplus = Int<&System::troop_reg_surplus_>(
      AnyValue(), &System::OnTroopRegSurplusChanged, &System::TroopRegSurplusNotif,
      Posts("SystemTroopRegSurplusNotif", "TroopRegSurplus", 0x148));
  static constexpr auto TroopRegRequired = Int<&System::troop_reg_required_>(
      AnyValue(), &System::OnTroopRegRequiredChanged, &System::TroopRegRequiredNotif,
      Posts("SystemTroopRegRequiredNotif", "TroopRegRequired", 0x156));
  static constexpr auto ControlData =
      Key(&System::control_data_, &System::OnControlDataChanged, &System::ControlDataNotif,
          TraceOnly("SystemControlDataNotif", "ControlData"));

#define QOR_SYSTEM_FLAG_ROW(Prop, labels)                                                                  \
  static constexpr auto Prop = Flag(&System::system_flags_, SystemFlags::Prop, &System::On##Prop##Changed, \
                                    &System::Prop##Notif, labels)
  QOR_SYSTEM_FLAG_ROW(Populated, Posts("SystemPopulatedNotif", "Populated", 0x149));
  QOR_SYSTEM_FLAG_ROW(Explored, Posts("SystemExploredNotif", "Explored", 0x14A));
  QOR_SYSTEM_FLAG_ROW(Uprising, Posts("SystemUprisingNotif", "Uprising", 0x14B));
  QOR_SYSTEM_FLAG_ROW(NeverBeenControlled,
                      Posts("SystemNeverBeenControlledNotif", "NeverBeenControlled", 0x14C));
  QOR_SYSTEM_FLAG_ROW(Battle, Posts("SystemBattleNotif", "Battle", 0x14D));
  QOR_SYSTEM_FLAG_ROW(Blockade, Posts("SystemBlockadeNotif", "Blockade", 0x14E));
  QOR_SYSTEM_FLAG_ROW(Bombard, Posts("SystemBombardNotif", "Bombard", 0x14F));
  QOR_SYSTEM_FLAG_ROW(Assault, Posts("SystemAssaultNotif", "Assault", 0x150));
  QOR_SYSTEM_FLAG_ROW(Garrisoned, TraceOnly("SystemGarrisonedNotif", "Garrisoned"));
  QOR_SYSTEM_FLAG_ROW(Suppressing, TraceOnly("SystemSuppressingNotif", "Suppressing"));
  QOR_SYSTEM_FLAG_ROW(CombatUnitFastRepair,
                      TraceOnly("SystemCombatUnitFastRepairNotif", "CombatUnitFastRepair"));
  QOR_SYSTEM_FLAG_ROW(OssarakNearby, TraceOnly("SystemOssarakNearbyNotif", "OssarakNearby"));
  QOR_SYSTEM_FLAG_ROW(BattlePending, TraceOnly("SystemBattlePendingNotif", "BattlePending"));
  QOR_SYSTEM_FLAG_ROW(LoyaltyCausedCurrentControlKind, TraceOnly("SystemLoyaltyCausedCurrentControlKindNotif",
                                                                 "LoyaltyCausedCurrentControlKind"));
  QOR_SYSTEM_FLAG_ROW(BattlePendingCausedCurrentBlockade,
                      TraceOnly("SystemBattlePendingCausedCurrentBlockade",
                                "BattlePendingCausedCurrentBlockade"));
  QOR_SYSTEM_FLAG_ROW(UprisingIncident, Posts("SystemUprisingIncidentNotif", "UprisingIncident", 0x152));
  QOR_SYSTEM_FLAG_ROW(InformantIncident, Posts("SystemInformantIncidentNotif", "InformantIncident", 0x153));
  QOR_SYSTEM_FLAG_ROW(DisasterIncident, Posts("SystemDisasterIncidentNotif", "DisasterIncident", 0x154));
  QOR_SYSTEM_FLAG_ROW(ResourceIncident, Posts("SystemResourceIncidentNotif", "ResourceIncident", 0x155));
  QOR_SYSTEM_FLAG_ROW(BlockadeAndBattlePendingManagementRequired,
                      TraceOnly("SystemBlockadeAndBattlePendingManagementRequiredNotif",
                                "BlockadeAndBattlePendingManagementRequired"));
#undef QOR_SYSTEM_FLAG_ROW

  // The view sync order of a full refresh.
  static constexpr auto kAll = List(
      Loyalty, SystemEnergy, SystemEnergyAllocated, SystemRawMaterial, SystemRawMaterialAllocated,
      SmugglingPercent, ProductionModifier, TroopRegWithdrawPercent, ControlKindBattleWon,
      ControlKindBattleWithdrew, ControlKindUprising, ControlKindBattleReady, TroopRegSurplus,
      TroopRegRequired, ControlData, Populated, Explored, Uprising, NeverBeenControlled, Battle, Blockade,
      Bombard, Assault, Garrisoned, Suppressing, CombatUnitFastRepair, OssarakNearby, BattlePending,
      LoyaltyCausedCurrentControlKind, BattlePendingCausedCurrentBlockade, UprisingIncident,
      InformantIncident, DisasterIncident, ResourceIncident, BlockadeAndBattlePendingManagementRequired);

  // The saved form: the eight integers, the flag word, the ControlKind word and the two troop counts,
  // then ControlData as one word.
  using Saved =
      SavedFields<&System::loyalty_, &System::system_energy_, &System::system_energy_allocated_,
                  &System::system_raw_material_, &System::system_raw_material_allocated_,
                  &System::smuggling_percent_, &System::production_modifier_,
                  &System::troop_reg_withdraw_percent_, &System::system_flags_, &System::control_kind_word_,
                  &System::troop_reg_surplus_, &System::troop_reg_required_>;
  // The checksum feeds the four ControlKind fields one by one in place of their word.
  using CheckedHead =
      SavedFields<&System::loyalty_, &System::system_energy_, &System::system_energy_allocated_,
                  &System::system_raw_material_, &System::system_raw_material_allocated_,
                  &System::smuggling_percent_, &System::production_modifier_,
                  &System::troop_reg_withdraw_percent_, &System::system_flags_>;
  using CheckedTail = SavedFields<&System::troop_reg_surplus_, &System::troop_reg_required_>;
};

// ---------------------------------------------------------------------------------------------------------
// Getters, setters and view sync steps

// Loyalty takes a value only while the system is Populated.
int32_t System::GetLoyalty() const { return Props::Loyalty.Get(*this); }
int32_t System::SetLoyalty(int32_t value, const NotifyContext& ctx) {
  if (!GetPopulated()) return 0;
  return Props::Loyalty.Set(*this, value, ctx);
}
int32_t System::SyncLoyalty(const NotifyContext& ctx) { return Props::Loyalty.Sync(*this, ctx); }

QOR_DEFINE_INT_PROPERTY(System, SystemEnergy)
QOR_DEFINE_INT_PROPERTY(System, SystemEnergyAllocated)
QOR_DEFINE_INT_PROPERTY(System, SystemRawMaterial)
QOR_DEFINE_INT_PROPERTY(System, SystemRawMaterialAllocated)
QOR_DEFINE_INT_PROPERTY(System, SmugglingPercent)
QOR_DEFINE_INT_PROPERTY(System, ProductionModifier)
QOR_DEFINE_INT_PROPERTY(System, TroopRegWithdrawPercent)
QOR_DEFINE_INT_PROPERTY(System, ControlKindBattleWon)
QOR_DEFINE_INT_PROPERTY(System, ControlKindBattleWithdrew)
QOR_DEFINE_INT_PROPERTY(System, ControlKindUprising)
QOR_DEFINE_INT_PROPERTY(System, ControlKindBattleReady)
QOR_DEFINE_INT_PROPERTY(System, TroopRegSurplus)
QOR_DEFINE_INT_PROPERTY(System, TroopRegRequired)
QOR_DEFINE_VALUE_PROPERTY(System, ControlData, ControlData)
QOR_DEFINE_FLAG_PROPERTY(System, Populated)
QOR_DEFINE_FLAG_PROPERTY(System, Explored)
QOR_DEFINE_FLAG_PROPERTY(System, Uprising)
QOR_DEFINE_FLAG_PROPERTY(System, NeverBeenControlled)
QOR_DEFINE_FLAG_PROPERTY(System, Battle)
QOR_DEFINE_FLAG_PROPERTY(System, Blockade)
QOR_DEFINE_FLAG_PROPERTY_OWN_NOTIF(System, Bombard)
QOR_DEFINE_FLAG_PROPERTY_OWN_NOTIF(System, Assault)
QOR_DEFINE_FLAG_PROPERTY(System, Garrisoned)
QOR_DEFINE_FLAG_PROPERTY(System, Suppressing)
QOR_DEFINE_FLAG_PROPERTY(System, CombatUnitFastRepair)
QOR_DEFINE_FLAG_PROPERTY(System, OssarakNearby)
QOR_DEFINE_FLAG_PROPERTY(System, BattlePending)
QOR_DEFINE_FLAG_PROPERTY(System, LoyaltyCausedCurrentControlKind)
QOR_DEFINE_FLAG_PROPERTY(System, BattlePendingCausedCurrentBlockade)
QOR_DEFINE_FLAG_PROPERTY(System, UprisingIncident)
QOR_DEFINE_FLAG_PROPERTY(System, InformantIncident)
QOR_DEFINE_FLAG_PROPERTY(System, DisasterIncident)
QOR_DEFINE_FLAG_PROPERTY(System, ResourceIncident)
QOR_DEFINE_FLAG_PROPERTY(System, BlockadeAndBattlePendingManagementRequired)

// ---------------------------------------------------------------------------------------------------------
// View handlers with bodies of their own

// Each side's view reports loyalty toward its own side.
int32_t System::LoyaltyNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  const bool toward_side_2 = GetViewIndex() == kEmpireView;
  const int32_t seen_old = toward_side_2 ? 100 - old_value : old_value;
  const int32_t seen_new = toward_side_2 ? 100 - new_value : new_value;
  const std::string delta = "Delta=" + std::to_string(seen_new - seen_old);
  const PropertyNotif& labels = Props::Loyalty.labels;
  if (!TracePropertyNotif(*this, labels, {seen_old, seen_new, nullptr, delta.c_str()}, ctx)) return 0;
  return PostIntPairNotif(labels.code, *this, seen_old, seen_new, ctx);
}

namespace {

// Bombard and Assault tell the players who controls the system along with the new flag.
int32_t NotifyWithControlSide(const System& copy, const PropertyNotif& labels, int32_t flag,
                              const NotifyContext& ctx) {
  if (!TracePropertyNotif(copy, labels, {flag == 0 ? 1 : 0, flag, nullptr, nullptr}, ctx)) return 0;
  return PostIntPairNotif(labels.code, copy, copy.GetControlKind(), flag, ctx);
}

}  // namespace

int32_t System::BombardNotif(int32_t flag, const NotifyContext& ctx) {
  return NotifyWithControlSide(*this, Props::Bombard.labels, flag, ctx);
}

int32_t System::AssaultNotif(int32_t flag, const NotifyContext& ctx) {
  return NotifyWithControlSide(*this, Props::Assault.labels, flag, ctx);
}

// ---------------------------------------------------------------------------------------------------------
// Saved form, checksum and view sync of the system part

namespace {

// Bits of the two words that no setter ever sets.
constexpr uint32_t kUnusedSystemFlags = 0xFFE08000u;
constexpr uint32_t kUnusedControlKindBits = 0xFFFFFF00u;

bool InRange(int32_t value, int32_t lo, int32_t hi) { return value >= lo && value <= hi; }

}  // namespace

int32_t System::ReadSystem(io::istream& in) {
  if (!ReadBase(in)) return 0;
  if (!Props::Saved::Read(in, *this)) return 0;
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

int32_t System::WriteSystem(io::ostream& out) const {
  if (!WriteBase(out) || !Props::Saved::Write(out, *this)) return 0;
  WriteInt32(out, control_data_.Value());
  return io::IsStreamGood(out);
}

int32_t System::AddToCrcSystem(Crc32& crc) const {
  AddToCrcBase(crc);
  Props::CheckedHead::AddToCrc(crc, *this);
  crc.AddUInt32(static_cast<uint32_t>(GetControlKindBattleWon()));
  crc.AddUInt32(static_cast<uint32_t>(GetControlKindBattleWithdrew()));
  crc.AddUInt32(static_cast<uint32_t>(GetControlKindUprising()));
  crc.AddUInt32(static_cast<uint32_t>(GetControlKindBattleReady()));
  Props::CheckedTail::AddToCrc(crc, *this);
  crc.AddUInt32(static_cast<uint32_t>(control_data_.Value()));
  return 1;
}

int32_t System::SyncViewSystem(const NotifyContext& ctx) {
  if (!IsView()) return 0;
  const int32_t base = SyncViewBase(ctx);
  if (ctx.syncMode == 1) {
    Props::kAll.SyncAll(*this, ctx);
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
