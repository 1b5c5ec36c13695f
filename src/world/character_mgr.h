// The character manager: the rules that involve several characters or the whole cast (creation and
// placement, recruitment, the seat of power, loyalty shifts, command and reveal orders, encounters,
// mystic discovery and escapes).
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/check_result.h"
#include "core/objects/game_obj.h"
#include "core/base/object_key.h"
#include "core/objects/object_type_db.h"
#include "core/objects/property.h"
#include "core/base/order_origin.h"

namespace qor {

// What the property lines post, declared only (see ui_notif.h); the rows are in character_notifs.h.
class UiNotif230;
class UiNotif231;

class CapShip;
class Character;
class Fleet;
class System;

// Bits of the manager's flag word.
struct CharacterMgrFlags {
  static constexpr uint32_t SeatOfPower = 1u << 0;
  static constexpr uint32_t PickupInProgress = 1u << 1;
};

// The places and cast members the new-game placement and the seat of power are tied to.
namespace cast_key {
inline constexpr ObjectKey kSeatOfPowerSystem = ObjectKey::Make(type_code::kSystemType90, 265);
inline constexpr ObjectKey kAllianceHomeSystem = ObjectKey::Make(type_code::kSystemType92, 289);
inline constexpr ObjectKey kMinorCharacters[] = {
    ObjectKey::Make(type_code::kCharacter38, 896), ObjectKey::Make(type_code::kCharacter38, 897),
    ObjectKey::Make(type_code::kCharacter38, 898), ObjectKey::Make(type_code::kCharacter38, 899),
    ObjectKey::Make(type_code::kCharacter38, 908)};
// Placed at the Alliance home system with the story characters, in this order.
inline constexpr ObjectKey kHomeMinorCharacters[] = {ObjectKey::Make(type_code::kCharacter38, 835),
                                                     ObjectKey::Make(type_code::kCharacter38, 836),
                                                     ObjectKey::Make(type_code::kCharacter38, 833)};
}  // namespace cast_key

// Where a character is: its ship (a parent of types 0x14-0x1b), that ship's fleet (0x08-0x0f) and the
// fleet's system, or a system it stands in directly (0x90-0x97). Outputs not found are null. 0 when the
// character, its ship or its fleet has no parent.
int32_t LocateCharacter(const Character& character, CapShip** ship, Fleet** fleet, System** system);

// Type 0xFA, instance 8: one per campaign, always observed by both sides. Its operations are called by
// the new-game stages, the character and reveal commands, the object-change events, the timers, the
// mission code and the battle settlement. Every operation keeps going after a failed step and answers
// the AND of its steps. Walks over "every character" visit the character masters (0x30-0x3b) in key
// order, passing over those under the SideRoot. Game thread only.
class CharacterMgr : public GameObj {
 public:
  static constexpr int32_t kInstance = 8;

  CharacterMgr() { SetId(kInstance); }
  ~CharacterMgr() override = default;

  static constexpr uint32_t kTypeCode = type_code::kCharacterMgr;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // The GameObj part, the flag word, then (master only) GalaxySize.
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  int32_t Validate() const override { return ValidateBase(); }
  // The GameObj part, then (sync mode 1) the two flags.
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<CharacterMgr>(); }
  int32_t RecomputeObservedByAlliance(const NotifyContext& ctx) override;
  int32_t RecomputeObservedByEmpire(const NotifyContext& ctx) override;
  // InitAtUnitPlacement, then UpdateSeatOfPower.
  int32_t InitAtSetupEnd(const NotifyContext& ctx) override;

  // The game settings' galaxy size, stored by the new-game set-up; not a property.
  int32_t GetGalaxySize() const { return galaxy_size_; }
  void SetGalaxySize(int32_t size) { galaxy_size_ = size; }

  // ---- order hooks of the character command (orders 608-611) and the reveal command (616) ----
  // Each takes the character's key: a key naming no object answers 1 with nothing done (the result as
  // preset); an object that is not a character answers 0.
  virtual int32_t IsCommandOrderSatisfied(ObjectKey key, const OrderOrigin& order, int32_t* flag) const;
  // Presets no objection; 0 for another order or a failed location; (0x30, 4) without a system, (0x30, 5)
  // for order 610 while not aboard a fleet's ship; otherwise the character's command rule.
  virtual int32_t CheckCommandOrder(ObjectKey key, const OrderOrigin& order, CheckResult* out) const;
  // Presets (1, 1), then the character's command check.
  virtual int32_t CheckCommandOrderForExecution(ObjectKey key, const OrderOrigin& order,
                                                CheckResult* out) const;
  virtual int32_t CheckRevealOrder(ObjectKey key, const OrderOrigin& order, CheckResult* out) const;
  // Presets (1, 1), the character's reveal check, then the target: 0 when the character's side has no view
  // of a character under the target key; (1, 0x24) when its type side is not the ordering character's.
  virtual int32_t CheckRevealOrderForExecution(ObjectKey key, const OrderOrigin& order,
                                               CheckResult* out) const;
  // Takes the kind from whoever holds it at the character's fleet (or system), then the character's own
  // execution; an order for the kind already held relieves it. Answers 0 (finished) for a character.
  virtual int32_t ExecuteCommandOrder(ObjectKey key, const OrderOrigin& order, const NotifyContext& ctx);
  // Reveals the order's target to the character's allegiance side; 0 without a rules manager.
  virtual int32_t ExecuteRevealOrder(ObjectKey key, const OrderOrigin& order, const NotifyContext& ctx);

  // ---- properties ----
  QOR_PROPERTIES(CharacterMgr);
  QOR_FIELD(uint32_t, flags_);
  // Only UpdateSeatOfPower writes SeatOfPower.
  QOR_PRIVATE_SETTER(QOR_FLAG, SeatOfPower, flags_, CharacterMgrFlags::SeatOfPower, Posts<UiNotif230>(), Hooked());
  // Set by the story code while a pickup mission gathers its captives.
  QOR_FLAG(PickupInProgress, flags_, CharacterMgrFlags::PickupInProgress, Posts<UiNotif231>());
  QOR_END_PROPERTIES();
  uint32_t GetManagerFlags() const { return flags_; }
  // Every character's LeadershipAdjustment follows the seat of power.
  virtual int32_t OnSeatOfPowerChanged(int32_t flag, const NotifyContext& ctx);

  // ---- reactions to object-change events (called by the change handlers) ----
  // Event 0x300. A headquarters facility (0x20-0x21) that stops existing shifts every character's
  // loyalty toward side 1 (its place must name an object); a character that comes to exist takes the
  // seat-of-power adjustment.
  int32_t HandleExistingChanged(ObjectKey object_key, ObjectKey place_key, ObjectKey location_key,
                                int32_t flag, const NotifyContext& ctx);
  // Event 0x301: the seat of power for an object of type 0x34.
  int32_t HandleUsableChanged(ObjectKey object_key, ObjectKey place_key, ObjectKey location_key, int32_t flag,
                              const NotifyContext& ctx);
  // Event 0x30a: 0 unless the key names a character; the seat of power for type 0x34.
  int32_t HandleCharacterStateChanged(ObjectKey key, int32_t old_state, int32_t new_state,
                                      const NotifyContext& ctx);
  // Event 0x320. A character keeps its command only between two ships of one fleet; a ship's move
  // relieves every Existing commander aboard. Other objects: nothing.
  int32_t HandleParentChanged(ObjectKey key, ObjectKey old_parent_key, ObjectKey new_parent_key,
                              const NotifyContext& ctx);
  // Event 0x305: a blockade that ends shifts every character's loyalty by the blockade losses.
  int32_t HandleSystemBlockadeChanged(ObjectKey system_key, int32_t flag, const NotifyContext& ctx);
  // Event 0x31b: ApplyControlChangeLoyalty, for the seat-of-power system only.
  int32_t HandleSystemControlDataChanged(ObjectKey system_key, ControlData old_data, ControlData new_data,
                                         const NotifyContext& ctx);
  // Event 0x317: a captive's escape roll against its guards and the troops at its place.
  int32_t ResolveEscapeAttempt(Character* character, int32_t flag, const NotifyContext& ctx);

  // ---- new game ----
  // Stage 20: every major, then every minor character record of exactly one side becomes an uncreated
  // character of that side under the SideRoot.
  int32_t CreateCharacters(const NotifyContext& ctx);
  // Stage 21: the fixed placements, random placements and the recruits of both sides.
  int32_t PlaceCharacters(const NotifyContext& ctx);
  // Moves an uncreated character to the place, then Created and Completed; 0 for an already Created one.
  int32_t PlaceCharacter(ObjectKey key, GameObj* place, const NotifyContext& ctx);
  // A Usable system of the side, or a Usable capital ship of the side in one of its Usable fleets,
  // drawn uniformly over the systems and fleets; 0 with a null place when none was found.
  int32_t PickRandomPlace(int32_t side, GameObj** place, const NotifyContext& ctx);

  // ---- recruitment, loyalty, seat of power ----
  // Places one of the side's uncreated minor characters, drawn uniformly; the last one sets the side's
  // RecruitmentDone. No candidate: 1 with a null key.
  int32_t RecruitMinorCharacter(GameObj* place, int32_t side, ObjectKey* recruit, const NotifyContext& ctx);
  // After a battle at the system, with the side that alone kept forces there (0 when both or neither).
  int32_t ApplySystemLoyaltyShift(System* system, int32_t side, const NotifyContext& ctx);
  // A change of controller of the seat-of-power system shifts loyalty toward the new controller.
  int32_t ApplyControlChangeLoyalty(ControlData old_data, ControlData new_data, const NotifyContext& ctx);
  // SeatOfPower := MajorChar34 is Usable, not Captured, directly at the seat-of-power system and that
  // system is side 2's. 0 without the character or its parent.
  int32_t UpdateSeatOfPower(const NotifyContext& ctx);
  int32_t ApplySeatOfPowerAdjustment(Character* character, const NotifyContext& ctx);

  // ---- the mystic power and encounters ----
  // The action of a character's discovery timer: its Usable companions of its side with the potential
  // become aware. 0 unless the character is DiscoveringVyreUser and has a parent.
  int32_t DiscoverVyreUsers(Character* character, const NotifyContext& ctx);
  // 0 when either already has an encounter; otherwise pairs the two under a new cause serial.
  int32_t BeginEncounter(Character* a, Character* b, const NotifyContext& ctx);
  // Settles a pair that BeginEncounter made (0 for any other pair): the duel, the wounds, the combat
  // experience, the end of the encounter, then the mystic gains of the story pairs.
  int32_t ResolveEncounter(Character* a, Character* b, const NotifyContext& ctx);

 private:
  int32_t ApplyStoryGains(Character& hero, Character& rival, const NotifyContext& ctx);

  int32_t galaxy_size_ = 0;
};

// The running game's character manager; null without one (or when the fixed object is not a CharacterMgr).
CharacterMgr* FindCharacterMgr();

}  // namespace qor
