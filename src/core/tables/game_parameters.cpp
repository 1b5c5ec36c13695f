// The rule parameters: lookups in rules tables 60 and 61, the campaign's slots the rules read, their loaders.
#include "core/tables/game_parameters.h"

#include <array>
#include <memory>
#include <span>

#include "core/base/campaign.h"
#include "core/tables/campaign_tables.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/rule_param_ids.h"
#include "core/tables/table.h"
#include "core/tables/table_entry.h"

namespace qor {

namespace {

// Makes the current campaign's block, all 0, on first use, so the getters, the column setter and
// the loaders can use it without a null check. The campaign is looked up again on each call, so a
// change of current campaign shows at the next call.
RuleParameters& Params() {
  std::shared_ptr<RuleParameters>& slot = TablesOf(CurrentCampaign()).parameters;
  if (slot == nullptr) slot = std::make_shared<RuleParameters>();
  return *slot;
}

// Ids 0..8191 have a slot. The slot getters ask this first, so a negative id or 8192 and above
// reads as 0 instead of indexing outside the arrays.
bool HasSlot(int32_t id) { return id >= 0 && id < kParamSlotCount; }

// A parameter's value from the floor entry of its table for its id: there only when that entry is a
// parameter entry of exactly that id.
int GeneralParamOf(const TableEntry* floor, int32_t id, int32_t column, int32_t& value) {
  // Set before the tests, so a miss hands back 0, which RunLoader then stores in the slot.
  value = 0;
  const auto* entry = dynamic_cast<const GeneralParamTableEntry*>(floor);
  // A floor entry may belong to a lower id: with entries for 5129 and 5131 only, a search for 5130
  // comes back with 5129, and the key test turns that into a miss. The cast gives null for a null
  // entry and for one of another type.
  if (entry == nullptr || entry->GetKey() != id) return 0;
  value = entry->GetColumnValue(column);
  return 1;
}

// The same exact-id rule for table 61. The side goes on to the entry untested, so callers must
// pass 1 or 2: GetSideParam checks it and RunLoader's loop yields nothing else.
int SideParamOf(const TableEntry* floor, int32_t id, int32_t side, int32_t column, int32_t& value) {
  value = 0;
  const auto* entry = dynamic_cast<const SideParamTableEntry*>(floor);
  if (entry == nullptr || entry->GetKey() != id) return 0;
  value = entry->GetSideValue(column, side);
  return 1;
}

// Null both when no global set is installed and when the set lacks the table. The table belongs to
// the global set, so the pointer must not be kept across a reload.
const Table* ParamTable(int32_t table_id) {
  const GDataTables* tables = GetGDataTables();
  return tables != nullptr ? tables->FindTable(table_id) : nullptr;
}

// An inclusive run of parameter ids.
struct ParamRange {
  int32_t first;
  int32_t last;
};

// A parameter the rules divide by, or one whose value must lie in a range.
struct ParamBound {
  int32_t id;
  bool side;     // a side parameter: both sides are checked
  bool divisor;  // must not be 0; else it must lie in [low, high]
  int32_t low;
  int32_t high;
  // Put in parentheses after the id in the failure sentence that CheckBound writes.
  const char* role;
};

// What one loader reads: general ids, then side ids (side 1 before side 2 per id), then its bounds.
struct ParamLoaderLists {
  std::span<const ParamRange> general;
  std::span<const ParamRange> side;
  std::span<const ParamBound> bounds;
};

// low and high are 0 here because CheckBound does not look at them for a divisor.
constexpr ParamBound Divisor(int32_t id, const char* role, bool side = false) {
  return ParamBound{id, side, true, 0, 0, role};
}

// The first and last id are equal, so this run holds a single parameter.
constexpr ParamRange kTravelGeneral[] = {{param::kDefaultTravelFactor, param::kDefaultTravelFactor}};
constexpr ParamRange kAssaultGeneral[] = {{param::kAssaultStrengthDivisor, param::kAssaultHitChance}};
// Bounds are tested on the slots, so a bound's id must also lie in a range of the same loader;
// otherwise the test would judge a value that this loader did not write.
constexpr ParamBound kAssaultBounds[] = {Divisor(param::kAssaultStrengthDivisor, "the assault strength divisor"),
                                         Divisor(param::kAssaultBonusDivisor, "the assault bonus divisor")};
constexpr ParamRange kBombardGeneral[] = {{param::kBombardShotDivisor, param::kBombardDefenceChance}};
constexpr ParamBound kBombardBounds[] = {Divisor(param::kBombardShotDivisor, "the bombardment shot divisor"),
                                         Divisor(param::kBombardTargetDivisor, "the bombardment target divisor")};
constexpr ParamRange kCapShipGeneral[] = {{param::kCapShipHitMaximum, param::kCapShipRepairDays}};
// The hit counters of a ship are four bits wide.
constexpr ParamBound kCapShipBounds[] = {{param::kCapShipHitMaximum, false, false, 0, 15, "CapShipHitMaximum"}};
constexpr ParamRange kCharacterGeneral[] = {
    {param::kFastHealVyre, param::kEscapeSpread},
    {param::kHeadquartersCharacterShiftSpread, param::kHeadquartersCharacterShiftBase}};
constexpr ParamRange kCharacterSide[] = {{side_param::kControlShiftDivisor, side_param::kControlChangeShiftBase}};
constexpr ParamBound kCharacterBounds[] = {
    Divisor(side_param::kControlShiftDivisor, "the system control character shift divisor", true)};
constexpr ParamRange kCharacterMgrGeneral[] = {{param::kCharacterMgrFirst, param::kCharacterMgrLast}};
constexpr ParamRange kMissionOddsGeneral[] = {{param::kMissionOdds12Offset, param::kMissionOdds12Percent}};
constexpr ParamRange kFacilityGeneral[] = {{param::kProductionAllocationPercent, param::kProductionAllocationPercent}};
constexpr ParamRange kSquadronGeneral[] = {{param::kSquadronFastRepairDays, param::kSquadronRepairDays}};
// The + 1 is needed because the constant is the first id of a pair: 5142 holds the first key of
// table 86 and 5143 the last, as GetSeedFamilyRange reads them.
constexpr ParamRange kSetupGeneral[] = {{param::kTravelSpeedDivisor, param::kSeedFamilyRange86 + 1},
                                        {param::kBattleBalanceDivisor, param::kBattleBalanceDivisor}};
// The + 2 takes in three neighbouring ids, one for each index or kind 1..3: 5120..5122 for
// GetSideCharacterParam and, further down, 5168..5170 for GetSideSystemShare.
constexpr ParamRange kSetupSide[] = {{side_param::kCharacterParam1, side_param::kCharacterParam1 + 2},
                                     {side_param::kBombardmentAmount92, side_param::kBombardmentThreshold90},
                                     {side_param::kBattleBalanceThreshold, side_param::kBattleBalanceLoserScale},
                                     {side_param::kControlChangeAmount, side_param::kCapitalControlChangeThreshold},
                                     {side_param::kSystemShare1, side_param::kSystemShare1 + 2},
                                     {side_param::kGainedGroupControlAmount, side_param::kKeptGroupControlThreshold}};
constexpr ParamBound kSetupBounds[] = {Divisor(param::kTravelSpeedDivisor, "the travel speed divisor"),
                                       Divisor(param::kBattleBalanceDivisor, "the battle balance divisor")};
// 6182 is not a parameter of the game.
constexpr ParamRange kMissionGeneral[] = {{param::kUnrestDivisor, param::kEspionageThirdDetailSpread},
                                          {param::kDiplomacyGainOwnBase, param::kSubdualGainNeutralSpread}};
constexpr ParamBound kMissionBounds[] = {Divisor(param::kUnrestDivisor, "the mission scale divisor"),
                                         Divisor(param::kPalaceScoreFirstDivisor, "the first palace score divisor"),
                                         Divisor(param::kPalaceScoreSecondDivisor, "the second palace score divisor"),
                                         Divisor(param::kZelvothTrainingBoostDivisor, "the Zelvoth training divisor")};
constexpr ParamRange kSideTimerGeneral[] = {{param::kScrapTimerDelay, param::kResearchTimerSpread}};
constexpr ParamRange kSystemGeneral[] = {{param::kBattleStationFactor, param::kSmugglingBaseLow},
                                         {param::kControlLoyaltyThreshold, param::kInitialFacilityChance92}};
constexpr ParamRange kSystemSide[] = {{side_param::kControlShareFirstGroup, side_param::kStrongholdLoyaltySpread90}};
// The first of these also serves as a multiplier in ComputeSmugglingPercent and RollUnrestOutcome;
// it is bounded here because BaseTroopsRequired divides by it.
constexpr ParamBound kSystemBounds[] = {Divisor(param::kBattleStationFactor, "the Ossarak troop divisor"),
                                        Divisor(param::kBattleStationLoyaltyDivisor, "the Ossarak loyalty divisor"),
                                        Divisor(param::kGarrisonLoyaltyDivisor, "the garrison divisor")};

// Lists at most this many missing ids per loader in a failure text; the rest are counted.
constexpr int kMaxListedMissing = 8;

// A null text means the caller wants only the answer. The space goes in only after earlier text,
// so sentences of several loaders join up without a leading blank.
void AppendSentence(std::string* failure, const std::string& sentence) {
  if (failure == nullptr) return;
  if (!failure->empty()) failure->append(" ");
  failure->append(sentence);
}

// Collects the ids one loader could not find, for one sentence per table.
class MissingIds {
 public:
  // The pointer is kept, not the text, so it must outlive the object; RunLoader passes string
  // literals.
  explicit MissingIds(const char* what) : what_(what) {}
  // Side 0 marks a general parameter and is not printed. Id 5168 missing for both sides adds "
  // 5168 (side 1), 5168 (side 2)" and uses up two of the eight places.
  void Add(int32_t id, int32_t side) {
    if (listed_ < kMaxListedMissing) {
      text_ += (listed_ == 0 ? " " : ", ") + std::to_string(id);
      if (side != 0) text_ += " (side " + std::to_string(side) + ")";
      ++listed_;
    } else {
      ++unlisted_;
    }
  }
  void Report(std::string* failure) const {
    // Ids are counted as unlisted only once eight are listed, so listed_ at 0 means that nothing
    // was missing and no sentence is due.
    if (listed_ == 0) return;
    std::string sentence = std::string(what_) + text_;
    // With ten ids missing, eight are printed and the sentence ends in "and 2 more."
    if (unlisted_ > 0) sentence += " and " + std::to_string(unlisted_) + " more";
    AppendSentence(failure, sentence + ".");
  }

 private:
  const char* what_;
  std::string text_;
  int listed_ = 0;
  int unlisted_ = 0;
};

// Reads the slot, not the table, so it must run after the copy. Side 0 selects the general slots.
// A divisor that was missing was stored as 0 and is therefore reported twice: once as missing and
// once here.
int CheckBound(const ParamBound& bound, int32_t side, std::string* failure) {
  int32_t value = side == 0 ? GetGeneralParamSlot(bound.id) : GetSideParamSlot(bound.id, side);
  bool divisor = bound.divisor;
  // Both ends of a range are allowed: for 0..15, 15 passes and 16 does not. For a divisor only 0
  // is refused.
  bool usable = divisor ? value != 0 : value >= bound.low && value <= bound.high;
  if (usable) return 1;
  std::string name = side == 0 ? "General rule parameter " + std::to_string(bound.id)
                               : "Side rule parameter " + std::to_string(bound.id) + " of side " +
                                     std::to_string(side);
  std::string sentence = name + " (" + bound.role + ") is " + std::to_string(value);
  if (divisor) {
    sentence += "; the rules divide by it, so it must not be 0.";
  } else {
    sentence += "; it must lie in " + std::to_string(bound.low) + ".." + std::to_string(bound.high) + ".";
  }
  AppendSentence(failure, sentence);
  return 0;
}

// Copies everything first and checks the bounds afterwards. Nothing stops at the first problem, so
// one run leaves every listed slot written and the text names what was wrong in both steps.
int RunLoader(const ParamLoaderLists& lists, std::string* failure) {
  int result = 1;
  MissingIds missing_general("General rule parameters missing from table 60:");
  MissingIds missing_side("Side rule parameters missing from table 61:");
  // The ids of a range ascend: each table is walked once a range, not once an id.
  RuleParameters& params = Params();
  Table::FloorCursor general_entries(ParamTable(kGeneralParamTableId));
  Table::FloorCursor side_entries(ParamTable(kSideParamTableId));
  for (const ParamRange& range : lists.general) {
    for (int32_t id = range.first; id <= range.last; ++id) {
      int32_t value = 0;
      int found = GeneralParamOf(general_entries.Find(id), id, params.column, value);
      // Stored on a miss too, so the slot turns 0 instead of keeping a value from an earlier
      // reset, perhaps for another column. The id indexes the array without HasSlot, so the range
      // lists must stay below kParamSlotCount.
      params.general[id] = value;
      if (!found) {
        missing_general.Add(id, 0);
        result = 0;
      }
    }
  }
  for (const ParamRange& range : lists.side) {
    for (int32_t id = range.first; id <= range.last; ++id) {
      // Both sides ask the cursor for the same id, so the ids it is given still do not descend
      // within a range.
      for (int32_t side = 1; side <= 2; ++side) {
        int32_t value = 0;
        int found = SideParamOf(side_entries.Find(id), id, side, params.column, value);
        params.side[id][side - 1] = value;
        if (!found) {
          missing_side.Add(id, side);
          result = 0;
        }
      }
    }
  }
  missing_general.Report(failure);
  missing_side.Report(failure);
  for (const ParamBound& bound : lists.bounds) {
    if (bound.side) {
      // CheckBound answers exactly 0 or 1, so &= works as a logical and; unlike &&, it still makes
      // the call after an earlier failure, and side 2 gets its own sentence.
      for (int32_t side = 1; side <= 2; ++side) result &= CheckBound(bound, side, failure);
    } else {
      result &= CheckBound(bound, 0, failure);
    }
  }
  return result;
}

int Load(std::span<const ParamRange> general, std::span<const ParamRange> side, std::span<const ParamBound> bounds,
         std::string* failure) {
  return RunLoader(ParamLoaderLists{general, side, bounds}, failure);
}

// The last key sits in the id after the first key's. Both come from the slots, so they are 0 until
// LoadSetupParams has run for this campaign.
int GetSeedFamilyRange(int32_t table_id, int32_t first_param, int32_t& table, int32_t& first_key,
                       int32_t& last_key) {
  table = table_id;
  first_key = GetGeneralParamSlot(first_param);
  last_key = GetGeneralParamSlot(first_param + 1);
  return 1;
}

}  // namespace

// A live view, not a copy: later loads into the same campaign show through the reference.
const RuleParameters& GetRuleParameters() { return Params(); }

// Slots already loaded keep the old column's values until the loaders run again. GetGeneralParam
// and GetSideParam read the tables with the new column at once.
int SetParamColumn(int32_t column) {
  Params().column = column;
  return 1;
}

int32_t GetParamColumn() { return Params().column; }

// Goes to the global tables at the time of the call and not to the slot, so after a table reload
// or a column change it can differ from GetGeneralParamSlot.
int GetGeneralParam(int32_t id, int32_t& value) {
  return GeneralParamOf(FindTableEntry(kGeneralParamTableId, id), id, GetParamColumn(), value);
}

int GetSideParam(int32_t id, int32_t side, int32_t& value) {
  if (side != 1 && side != 2) {
    value = 0;
    return 0;
  }
  return SideParamOf(FindTableEntry(kSideParamTableId, id), id, side, GetParamColumn(), value);
}

// A 0 can stand for an id out of range, a parameter not loaded or missing, or a value that really
// is 0; the caller cannot tell these apart.
int32_t GetGeneralParamSlot(int32_t id) { return HasSlot(id) ? Params().general[id] : 0; }

int32_t GetSideParamSlot(int32_t id, int32_t side) {
  if (!HasSlot(id) || (side != 1 && side != 2)) return 0;
  return Params().side[id][side - 1];
}

int LoadTravelFactorParam(std::string* failure) { return Load(kTravelGeneral, {}, {}, failure); }
int LoadAssaultParams(std::string* failure) { return Load(kAssaultGeneral, {}, kAssaultBounds, failure); }
int LoadBombardParams(std::string* failure) { return Load(kBombardGeneral, {}, kBombardBounds, failure); }
int LoadCapShipParameters(std::string* failure) { return Load(kCapShipGeneral, {}, kCapShipBounds, failure); }
int LoadCharacterParams(std::string* failure) {
  return Load(kCharacterGeneral, kCharacterSide, kCharacterBounds, failure);
}
int LoadCharacterMgrParams(std::string* failure) { return Load(kCharacterMgrGeneral, {}, {}, failure); }
int LoadMissionOddsParams(std::string* failure) { return Load(kMissionOddsGeneral, {}, {}, failure); }
int LoadFacilityParams(std::string* failure) { return Load(kFacilityGeneral, {}, {}, failure); }
int LoadSquadronParams(std::string* failure) { return Load(kSquadronGeneral, {}, {}, failure); }
int LoadSetupParams(std::string* failure) { return Load(kSetupGeneral, kSetupSide, kSetupBounds, failure); }
int LoadMissionParams(std::string* failure) { return Load(kMissionGeneral, {}, kMissionBounds, failure); }
int LoadSideTimerParams(std::string* failure) { return Load(kSideTimerGeneral, {}, {}, failure); }
int LoadSystemParams(std::string* failure) { return Load(kSystemGeneral, kSystemSide, kSystemBounds, failure); }

// The loaders read the global tables while they run, so the set must be installed beforehand, and
// replacing it later has no effect on the slots until the next reset.
int ResetRuleParameters(int32_t column, std::string* failure) {
  // Cleared once here, because the loaders only append.
  if (failure != nullptr) failure->clear();
  // Must come before the loaders: they take the column from the campaign's block and would
  // otherwise fill the slots from the previous one.
  SetParamColumn(column);
  using Loader = int (*)(std::string*);
  static constexpr Loader kLoaders[] = {
      LoadTravelFactorParam, LoadAssaultParams,     LoadBombardParams,  LoadCapShipParameters,
      LoadCharacterParams,   LoadCharacterMgrParams, LoadMissionOddsParams, LoadFacilityParams,
      LoadSquadronParams,    LoadSetupParams,       LoadMissionParams,  LoadSideTimerParams,
      LoadSystemParams,
  };
  int result = 1;
  for (Loader loader : kLoaders) result &= loader(failure);
  return result;
}

// The result of the roll is in out; the answer is 1 whichever way it falls.
int RollSetupFleetPlacement(int32_t& out) {
  out = RollPercentChance(GetGeneralParamSlot(param::kSetupFleetPlacementChance));
  return 1;
}

int GetSeedFamilyRange80(int32_t& table, int32_t& first, int32_t& last) {
  return GetSeedFamilyRange(80, param::kSeedFamilyRange80, table, first, last);
}
int GetSeedFamilyRange81(int32_t& table, int32_t& first, int32_t& last) {
  return GetSeedFamilyRange(81, param::kSeedFamilyRange81, table, first, last);
}
int GetSeedFamilyRange82(int32_t& table, int32_t& first, int32_t& last) {
  return GetSeedFamilyRange(82, param::kSeedFamilyRange82, table, first, last);
}
int GetSeedFamilyRange83(int32_t& table, int32_t& first, int32_t& last) {
  return GetSeedFamilyRange(83, param::kSeedFamilyRange83, table, first, last);
}
int GetSeedFamilyRange84(int32_t& table, int32_t& first, int32_t& last) {
  return GetSeedFamilyRange(84, param::kSeedFamilyRange84, table, first, last);
}
int GetSeedFamilyRange85(int32_t& table, int32_t& first, int32_t& last) {
  return GetSeedFamilyRange(85, param::kSeedFamilyRange85, table, first, last);
}
int GetSeedFamilyRange86(int32_t& table, int32_t& first, int32_t& last) {
  return GetSeedFamilyRange(86, param::kSeedFamilyRange86, table, first, last);
}

int GetSideSystemShare(int32_t side, int32_t amount, int32_t kind, int32_t& out) {
  out = 0;
  if (kind < 1 || kind > 3 || (side != 1 && side != 2)) return 0;
  // Kind 2 reads id 5168 - 1 + 2 = 5169.
  out = CheckedPercentOf(amount, GetSideParamSlot(side_param::kSystemShare1 - 1 + kind, side));
  return 1;
}

int PickSideSeedFamily(int32_t side, int32_t& value, ObjectRefList& list) {
  value = 0;
  if (side != 1 && side != 2) return 0;
  // Drawn after the side test, so a refused side uses up no random number and later rolls are not
  // shifted.
  int32_t key = RollInRange(1, 100);
  // Each entry covers the draws from its own key up to the next one: with keys 1 and 41, a draw of
  // 30 takes the entry at 1. A draw below the lowest key finds nothing.
  const auto* entry = dynamic_cast<const SeedFamilyTableEntry*>(FindTableEntry(side == 1 ? 3 : 4, key));
  if (entry == nullptr) return 0;
  value = entry->GetValue();
  // The value is already set at this point, so a caller must look at the answer to learn whether
  // the key list was copied as well.
  list.AssignObjectRefs(entry->GetObjects());
  return list.GetStatus();
}

// Unlike GetSideSystemShare this answers 1 for a bad side or index too; the 0 in out is the only
// sign.
int GetSideCharacterParam(int32_t side, int32_t index, int32_t& out) {
  out = 0;
  if ((side == 1 || side == 2) && index >= 1 && index <= 3)
    out = GetSideParamSlot(side_param::kCharacterParam1 - 1 + index, side);
  return 1;
}

}  // namespace qor
