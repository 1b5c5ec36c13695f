// Fleets: groups of capital ships that travel and fight together, and the reserve fleets of the systems.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/property.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in unit_notifs.h.
class UiNotif180;
class UiNotif181;
class UiNotif182;
class UiNotif183;

class Character;

// The DestroyedReasons a fleet gives: 20 when it is disbanded, 5 for a ship it cannot take along.
inline constexpr int32_t kDestroyedFleetDisbanded = 20;
inline constexpr int32_t kDestroyedCannotTravel = 5;

// A fleet holds only capital ships (and battle stations) of its own side; squadrons, troops and characters
// travel aboard them. Its travel speed, mobility and damage follow from its ships, and a player fleet is
// disbanded (destroyed with reason 20) as soon as its last ship is gone. Every system also keeps, per side,
// a holding fleet and an empty spare fleet: reserve fleets, created without AutoDisband, that may stay empty.
class Fleet : public GameObj {
 public:
  Fleet() = default;
  ~Fleet() override = default;

  static constexpr uint32_t kTypeCode = type_code::kFleet;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The GameObj part, then the fleet flag word.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  // The GameObj part; every child a capital ship of the fleet's side.
  int32_t Validate() const override;
  // The GameObj part, then (sync mode 1) the seven flags in bit order.
  int32_t SyncView(const NotifyContext& ctx) override;
  // For an order aimed at a fleet: the Existing ships of the fleet's side (they are to move into the
  // target); otherwise the fleet itself.
  int32_t CollectKeys(const OrderOrigin* origin, int32_t value, ObjectKeySet* out) override;
  // The pace of the slowest settled ship; 0 as soon as one of them cannot travel, and 0 without ships.
  int32_t GetTravelTimeFactor(int32_t flag) const override;
  int32_t IsMobile() const override { return HasSettledShip(); }
  // Scrap, move, confirmed move, rename, object move, the four bombardment orders and order 0x234.
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code,
                              CheckResult* out) const override;
  int32_t IsShipOrFleet() const override { return 1; }
  // A fleet takes a side when it is made and never changes it.
  int32_t CanBeControlledBy(int32_t) const override { return GetCreated() ? 0 : 1; }
  int32_t CheckScrapRule(const OrderOrigin& request, CheckResult* out) const override;
  int32_t CheckRenameRule(const OrderOrigin& request, const std::string& name,
                          CheckResult* out) const override;
  int32_t CheckMoveRule(const OrderOrigin& request, CheckResult* out) const override;
  uint32_t CapacityAnswers() const override { return kAnswersRoom; }
  // The shared side and state check; a reserve fleet need not be Completed.
  int32_t CheckRoomFor(int32_t side, int32_t second_side, int32_t order_type, TypeCodeRange child_range,
                       CheckResult* out) const override;
  // Room for any number of capital ships; nothing else applies.
  int32_t GetFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies, int32_t* unlimited,
                          int32_t* free_count, CheckResult* out) const override;
  // Usable := a settled ship aboard, and the fleet itself Existing, Completed and not Enroute.
  int32_t RecomputeUsable(const NotifyContext& ctx) override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override;
  // Into a fleet: its Existing, Completed ships move there and the fleet stays behind. To a system or the
  // SideRoot: the fleet itself moves. Anywhere else: refused.
  int32_t MoveTo(ObjectKey parent_key, const NotifyContext& ctx) override;
  // A fleet keeps its side and survives its system.
  int32_t OnParentControlChanged(const NotifyContext&) override { return 1; }
  int32_t OnParentDestroyed(const NotifyContext&) override { return 1; }
  int32_t InitAtSetupEnd(const NotifyContext& ctx) override;
  int32_t OnExistingContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx) override;
  int32_t OnUsableContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx) override;
  int32_t OnDamagedContentMoved(GameObj* unit, int32_t arriving, const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Fleet>(); }
  // A fleet that moves is no longer a reserve fleet.
  int32_t OnParentChanged(GameObj* old_parent, GameObj* new_parent, const NotifyContext& ctx) override;
  // A destroyed fleet neither fights, nor assaults, nor bombards.
  int32_t OnDestroyedChanged(int32_t flag, const NotifyContext& ctx) override;
  // A settled ship that cannot travel is destroyed (reason 5) rather than left stranded.
  int32_t OnAutoroutingChanged(int32_t flag, const NotifyContext& ctx) override;

  // Order checks of the assault and bombard commands. The rules check the contents (some ship Completed
  // and not en route); assault also needs the fleet to blockade (else (8, 7)). The second forms answer
  // (1, 1) when the rule itself could not be carried out.
  int32_t CheckAssaultRule(const OrderOrigin& request, CheckResult* out) const;
  int32_t CheckAssault(const OrderOrigin& request, CheckResult* out) const;
  int32_t CheckBombardRule(const OrderOrigin& request, CheckResult* out) const;
  int32_t CheckBombard(const OrderOrigin& request, CheckResult* out) const;
  // Damaged := any Existing ship Damaged.
  int32_t RecomputeDamaged(const NotifyContext& ctx);
  // With no objection, Assault := 1 / Bombard := 1.
  int32_t OrderAssault(const OrderOrigin& request, const NotifyContext& ctx);
  int32_t OrderBombard(const OrderOrigin& request, const NotifyContext& ctx);

  // The first character aboard an Existing ship of the fleet's side with that CommandKind; null when
  // none. 0 only when a ship's search fails.
  int32_t FindCommander(int32_t command_kind, Character** out) const;
  // The bombardment ratings of the Usable ships and of the Usable squadrons aboard them.
  int32_t GetBombardmentStrength() const;
  // A fleet holding a ship of its side gets AutoDisband, Created and Completed; one with AutoDisband and
  // no such ship is disbanded.
  int32_t RecomputeAutoDisband(const NotifyContext& ctx);
  // The general order check on the fleet, then on its contents: (1, 0x10) / (1, 0x11) when no ship is
  // Completed and not en route (by the last one examined), (8, 1) when the fleet is empty.
  int32_t CheckOrderOnContents(const OrderOrigin& request, CheckResult* out) const;

  // ---- the fleet flag word ----
  QOR_PROPERTIES(Fleet);
  QOR_FIELD(uint32_t, fleet_flags_);
  QOR_FLAG(AutoDisband, fleet_flags_, 1u << 0);
  QOR_FLAG(HoldingFleet, fleet_flags_, 1u << 1);
  QOR_FLAG(SpareFleet, fleet_flags_, 1u << 2);
  // Set by the system while the fleet is Usable at a system in battle / under blockade.
  QOR_FLAG(Battle, fleet_flags_, 1u << 4, Posts<UiNotif180>());
  QOR_FLAG(Blockade, fleet_flags_, 1u << 5, Posts<UiNotif181>());
  // Set by the fleet commands; cleared when the fleet is destroyed and by the resolvers.
  QOR_FLAG(Bombard, fleet_flags_, 1u << 6, Posts<UiNotif182>());
  QOR_FLAG(Assault, fleet_flags_, 1u << 7, Posts<UiNotif183>());
  QOR_END_PROPERTIES();
  uint32_t GetFleetFlags() const { return fleet_flags_; }

 private:
  // Presets no objection and runs the common order check; (1, 1) when it cannot be carried out.
  int32_t CheckOrderRule(const OrderOrigin& request, CheckResult* out) const;
  // 1 when an Existing ship of the fleet's side is Completed and not EnrouteActive.
  int32_t HasSettledShip() const;
  // 1 when an Existing ship of the fleet's side is aboard.
  int32_t HasShip() const;
};

// Fleets 0x08-0x0F of the side under the object that pass the filter.
int32_t CountFleets(const GameObj* object, int32_t side, StateFilter state_filter);

}  // namespace qor
