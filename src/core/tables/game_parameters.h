// The rule parameters: lookups in rules tables 60 and 61, the campaign's slots the rules read, their loaders.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/base/id_map.h"
#include "core/tables/rule_param_ids.h"

namespace qor {

inline constexpr int32_t kGeneralParamTableId = 60;
inline constexpr int32_t kSideParamTableId = 61;
inline constexpr int32_t kParamColumnCount = 8;
// Parameter ids below this have a slot; every id the loaders read is far below it.
inline constexpr int32_t kParamSlotCount = 8192;

// What one campaign's rules read: the column and the slots as the last reset left them. Each campaign has
// its own (made on first use, all 0), so a load that fails or a second campaign never changes another's.
struct RuleParameters {
  int32_t column = 0;
  std::array<int32_t, kParamSlotCount> general{};
  // Side 1 at [id][0], side 2 at [id][1].
  std::array<std::array<int32_t, 2>, kParamSlotCount> side{};

  friend bool operator==(const RuleParameters&, const RuleParameters&) = default;
};
// The current campaign's.
const RuleParameters& GetRuleParameters();

// The column 0..7 every lookup reads (the game's difficulty); any other value makes lookups yield 0.
// Answers 1.
int SetParamColumn(int32_t column);
int32_t GetParamColumn();

// Output 0; answers 1 with the value of the current column when table 60 has an entry of exactly that id
// (0 for a column outside 0..7), else 0.
int GetGeneralParam(int32_t id, int32_t& value);
// The same over table 61 for side 1 or 2; 0 for any other side.
int GetSideParam(int32_t id, int32_t side, int32_t& value);

// The current campaign's slots as the last reset left them (0 before any load, for ids no loader reads and
// for parameters that were missing). Game thread only, like the rest of the rules.
int32_t GetGeneralParamSlot(int32_t id);
// Side 1 or 2; 0 for any other side.
int32_t GetSideParamSlot(int32_t id, int32_t side);

// Each loader copies its parameters into their slots, all of them whatever the earlier lookups gave, and
// answers 1 only when every one was found and holds a usable value: a parameter the rules divide by must
// not be 0, and CapShipHitMaximum must fit the 4-bit counters (0..15). When `failure` is given, each
// problem is appended to it as one sentence naming the parameter.
int LoadTravelFactorParam(std::string* failure = nullptr);
int LoadAssaultParams(std::string* failure = nullptr);
int LoadBombardParams(std::string* failure = nullptr);
int LoadCapShipParameters(std::string* failure = nullptr);
int LoadCharacterParams(std::string* failure = nullptr);
int LoadCharacterMgrParams(std::string* failure = nullptr);
int LoadMissionOddsParams(std::string* failure = nullptr);
int LoadFacilityParams(std::string* failure = nullptr);
int LoadSquadronParams(std::string* failure = nullptr);
int LoadSetupParams(std::string* failure = nullptr);
int LoadMissionParams(std::string* failure = nullptr);
int LoadSideTimerParams(std::string* failure = nullptr);
int LoadSystemParams(std::string* failure = nullptr);

// Sets the column and runs all thirteen loaders in their fixed order (every one runs). Answers 1 only when
// every loader did; `failure` (when given) is replaced by the loaders' sentences.
int ResetRuleParameters(int32_t column, std::string* failure = nullptr);

// Typed getters over the set-up parameters.

// out = a percent roll of parameter 5129: whether set-up puts that step's starting fleet at system 289.
// Answers 1.
int RollSetupFleetPlacement(int32_t& out);
// The seed-family table and the inclusive key range set-up places from it: table 80 with parameters 5130
// and 5131, 81 with 5132 and 5133, ... 86 with 5142 and 5143. Answer 1.
int GetSeedFamilyRange80(int32_t& table, int32_t& first_key, int32_t& last_key);
int GetSeedFamilyRange81(int32_t& table, int32_t& first_key, int32_t& last_key);
int GetSeedFamilyRange82(int32_t& table, int32_t& first_key, int32_t& last_key);
int GetSeedFamilyRange83(int32_t& table, int32_t& first_key, int32_t& last_key);
int GetSeedFamilyRange84(int32_t& table, int32_t& first_key, int32_t& last_key);
int GetSeedFamilyRange85(int32_t& table, int32_t& first_key, int32_t& last_key);
int GetSeedFamilyRange86(int32_t& table, int32_t& first_key, int32_t& last_key);
// out = CheckedPercentOf (amount, side parameter 5168, 5169 or 5170 of the side for kind 1, 2 or 3).
// Answers 0 with output 0 for another kind or a side other than 1 or 2.
int GetSideSystemShare(int32_t side, int32_t amount, int32_t kind, int32_t& out);
// Draws 1..100 and takes the floor entry of table 3 (side 1) or 4 (side 2): outputs its value and a copy
// of its object keys. Answers the copy's status word; 0 (no draw) for another side, 0 without an entry.
int PickSideSeedFamily(int32_t side, int32_t& value, ObjectRefList& list);
// out = side parameter 5120, 5121 or 5122 of the side for index 1, 2 or 3; 0 for another side or index.
// Answers 1.
int GetSideCharacterParam(int32_t side, int32_t index, int32_t& out);

}  // namespace qor
