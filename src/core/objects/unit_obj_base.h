// The common base of every unit, and the per-class tables of accepted command codes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "core/base/check_result.h"
#include "core/objects/game_obj.h"

namespace qor {

// What kind of combatant a unit is in battle.
inline constexpr int32_t kCombatClassNone = 0;
inline constexpr int32_t kCombatClassSquadron = 1;
inline constexpr int32_t kCombatClassShip = 2;
inline constexpr int32_t kCombatClassGround = 3;

// Regiments, ships, squadrons, facilities, characters and special forces. Adds no field; a unit's
// record is a UnitObjData, whether it may serve a side comes from its type record, and it takes scrap
// orders through the common order check. The change hooks are those of GameObj.
class UnitObjBase : public GameObj {
 public:
  UnitObjBase() = default;
  ~UnitObjBase() override = default;

  // 0 for a side outside 1..3 and without a type record; 1 while not Existing; while Existing the
  // record's allow-side-1 word (side 1), allow-side-2 word (side 2), or both of them (side 3).
  int32_t CanBeControlledBy(int32_t side) const override;
  // The common order check (CheckOrderRule).
  int32_t CheckScrapRule(const OrderOrigin& request, CheckResult* out) const override;
  std::unique_ptr<GameObjData> NewData() const override;

  // The UnitObjBase part of SyncView: 0 on a master; on a view the GameObj part, then 1.
  int32_t SyncViewBase(const NotifyContext& ctx);

  // One of the kCombatClass values; 0 here.
  virtual int32_t GetCombatClass() const { return kCombatClassNone; }

 protected:
  // Presets no objection and runs GameObj::CheckOrderForSide; when that cannot be carried out the
  // result is (1, 1) and the answer 0.
  int32_t CheckOrderRule(const OrderOrigin& request, CheckResult* out) const;
};

// ---- command-code maps (command code -> 1) ----

// Empties the map; 1.
int32_t AssignEmptyCodeSet(CommandCodeMap& map);
// 1 when the code is in the map.
int32_t IntMapContains(const CommandCodeMap& map, int32_t key);
// Files (key, value); null, keeping the old value, when the key is already present.
const CommandCodeMap::value_type* IntMapInsert(CommandCodeMap& map, int32_t key, int32_t value);
// The stored pair, or null.
const CommandCodeMap::value_type* IntMapFind(const CommandCodeMap& map, int32_t key);

// The accepted commands of one class. A class keeps one as a function-local static of its
// CheckCommandAllowed (and GetAllowedCommands), so the table is built on the first check or query and
// kept for the whole run:
//
//   int32_t Fleet::CheckCommandAllowed(int32_t, int32_t code, CheckResult* out) const {
//     return FleetCommands().Check(code, out);
//   }
//
// where FleetCommands() holds `static const CommandCodeTable table{0x200, 0x201, ...}`.
class CommandCodeTable {
 public:
  // Emptied first, then every code filed with the value 1.
  CommandCodeTable(std::initializer_list<int32_t> codes);

  // No objection for a code in the table, (1, 0x17) otherwise; answers 1.
  int32_t Check(int32_t code, CheckResult* out) const;
  // Replaces `out` by a copy of the table; answers 1.
  int32_t CopyTo(CommandCodeMap* out) const;
  const CommandCodeMap& GetCodes() const { return codes_; }

 private:
  CommandCodeMap codes_;
};

}  // namespace qor
