// Fuzz target: hostile rule parameter values, loaded for a column, then fed through every rule formula.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/random_generator.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "install/rule_parameters.h"
#include "support/fuzz_targets.h"
#include "support/rules_tables_builder.h"

namespace {

using qor::test::RulesTablesBuilder;

// Reads little-endian values off the input; past its end every read gives 0.
class Reader {
 public:
  // Borrows the input buffer without copying it, so the buffer must outlive the reader.
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  // Builds the value lowest byte first: bytes 34 12 (hex) read with n = 2 give 0x1234, and if only
  // 34 is left the result is 0x34. At the end of the input pos_ stays at size_, so further reads
  // are harmless. Keep n at 4 or below, because a fifth byte would shift a 32-bit value by 32.
  uint32_t Bytes(int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) value |= uint32_t(pos_ < size_ ? data_[pos_++] : 0) << (8 * i);
    return value;
  }
  // Covers the whole signed range: four 0xFF bytes give -1.
  int32_t Int() { return int32_t(Bytes(4)); }
  // A small count for the formulas that loop over their argument.
  int32_t Small() { return int32_t(Bytes(1) % 16); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The flag decides how many values a pair takes from the input: two through SetSide when true, one
// through SetGeneral when false.
struct ParamId {
  int32_t id;
  bool side;
};

// Both ends of a row count, so a row from 5 to 7 adds three ids. General ids come before side ids,
// and the input picks by position, so reordering the list changes what an existing corpus input
// does.
std::vector<ParamId> AllParamIds() {
  std::vector<ParamId> ids;
  for (const auto& row : qor::install::SyntheticGeneralParamRows())
    for (int32_t id = row.first; id <= row.last; ++id) ids.push_back({id, false});
  for (const auto& row : qor::install::SyntheticSideParamRows())
    for (int32_t id = row.first; id <= row.last; ++id) ids.push_back({id, true});
  return ids;
}

// The synthetic parameters with the small tables the formulas read.
RulesTablesBuilder SyntheticTables() {
  RulesTablesBuilder tables;
  // Values above 0x7FFFFFFF need the explicit int32_t cast, since a braced list rejects a
  // narrowing constant.
  tables.SetIntTable(1, {{0, 0x2D000002}, {60, 0}})
      .SetIntTable(2, {{0, int32_t(0xFF000001)}})
      .SetIntTable(20, {{-10, 1}, {10, 2}})
      .SetIntTable(40, {{0, 1}, {50, 2}})
      .SetIntTable(41, {{0, 3}})
      .SetIntTable(42, {{0, 1}})
      .SetIntTable(43, {{0, 1}, {25, 2}, {50, 3}, {75, 4}})
      .SetIntTable(44, {{0, 50}});
  return tables;
}

// Every formula once, with arguments from the input. The checked operations throw by design on hostile
// values, but the tables as they were loaded (`may_raise` false) must never make them throw.
void RunFormulas(Reader& in, bool may_raise) {
  using namespace qor;
  // These are captured by reference and shared by the calls below, so what one call leaves in them
  // is passed to later ones. Moving a call can therefore change the arguments of those after it,
  // as well as which input bytes they read.
  int32_t a = 0, b = 0, c = 0, d = 0;
  TypeKey key;
  LoyaltyEffect effect;
  // Each formula group gets its own call so that a throw ends only that group. The results are
  // dropped; the ^ merely lets one lambda run two formulas. Only the two listed exception types
  // are tolerated, and another type would escape and end the run.
  const auto guarded = [may_raise](auto&& call) {
    try {
      call();
    } catch (const std::domain_error&) {
      if (!may_raise) __builtin_trap();
    } catch (const std::overflow_error&) {
      if (!may_raise) __builtin_trap();
    }
  };
  // The cast keeps the low 16 bits, so 0x00018000 becomes -32768, yet four input bytes are still
  // used up.
  guarded([&] { return ComputeTravelDays({int16_t(in.Int()), int16_t(in.Int())}, {0, 0}, in.Int()); });
  guarded([&] { return ComputeDefaultTravelDays({int16_t(in.Int()), 3}, {0, int16_t(in.Int())}); });
  guarded([&] { return RollPopulatedType90() ^ RollPopulatedType92(); });
  // Small() gives 0 to 15, so the remainder here is 0 to 4 and the masked value 0 or 1.
  guarded([&] { return InitialLoyaltyType90(in.Small() % 5, in.Small() & 1); });
  guarded([&] { return InitialLoyaltyType92() ^ InitialEnergyType90() ^ InitialEnergyType92(); });
  guarded([&] { return InitialRawMaterialType90(in.Int()) ^ InitialRawMaterialType92(in.Int()); });
  guarded([&] { return InitialControlShare(in.Small() % 5, in.Small() & 1); });
  guarded([&] { return PickInitialFacilityType90(in.Int(), in.Int(), a, key); });
  guarded([&] { return PickInitialFacilityType92(in.Int(), in.Int(), a, key); });
  guarded([&] { return ScaleLoyaltyChange(in.Int(), in.Small() % 4, true); });
  guarded([&] { return ComputeProductionModifier(in.Int()); });
  guarded([&] { return ComputeSmugglingPercent(in.Small() % 4, in.Int(), true, in.Int(), in.Int(), in.Int(), 0); });
  guarded([&] { return ComputeTroopsRequired(2, in.Int(), true, true, true); });
  guarded([&] { return UprisingMargin(2, in.Int(), true, true, true, in.Int()); });
  guarded([&] { return ComputeTroopWithdrawPercent(in.Int(), in.Int()) ^ LoyaltyControlSide(in.Int()); });
  guarded([&] { return RollUnrestOutcome(2, in.Int(), true, in.Int(), in.Int(), in.Int(), in.Int(), a, b); });
  guarded([&] { return RollRevealLevel(a) ^ RollDisasterLoss(b); });
  // Both amounts are kept to 0 to 15 here, while the resource incident after it takes full-range
  // values.
  guarded([&] {
    a = in.Small();
    b = in.Small();
    ApplyDisasterDamage(a, b);
  });
  guarded([&] {
    a = in.Int();
    b = in.Int();
    ApplyResourceIncident(a, b, true, true);
  });
  guarded([&] { return RollInformantIncident(in.Int(), a) ^ GarrisonLoyaltyBonus(in.Int()); });
  guarded([&] { return HeadquartersMoveLoyaltyChange(in.Small() & 1) ^ GetBombardLoyaltyLoss(); });
  guarded([&] { return PlanetDestructionEffect(in.Small() % 4, in.Small() & 1, effect); });
  guarded([&] { return BombardmentEffect(in.Small() % 4, in.Small() & 1, effect); });
  guarded([&] { return BattleBalanceEffect(in.Int(), in.Int(), in.Small() % 4, in.Int(), in.Int(), effect); });
  guarded([&] { return ControlChangeEffect(in.Int(), in.Int(), effect); });
  guarded([&] { return CapitalControlChangeEffect(in.Int(), in.Int(), effect); });
  guarded([&] { return HeadquartersDepartureEffect(effect) ^ HeadquartersLostEffect(effect); });
  guarded([&] { return RollAssaultStrengthChance(in.Int(), a); });
  guarded([&] { return ResolveAssaultRound(in.Int(), in.Int(), in.Int(), in.Int(), a, b); });
  guarded([&] { return CountAssaultHits(in.Small(), a); });
  guarded([&] { return PickAssaultTarget(in.Int(), in.Int(), true, true, a, b, c, d); });
  guarded([&] { return BombardShotCount(in.Int(), in.Int(), a) ^ BombardTargetCount(in.Int(), in.Int(), b); });
  guarded([&] { return RollBombardEvade(in.Int(), a) ^ RollBombardDefence(b); });
  guarded([&] { return MeetsFastHealVyre(in.Int(), a) ^ MeetsVyreOrderThreshold(in.Int()); });
  guarded([&] { return RollRatingGain1(in.Int(), a) ^ RollRatingGain2(in.Int(), b); });
  guarded([&] { return RollRatingGain3(in.Int(), in.Int(), a) ^ RollFlatRatingGain(b); });
  guarded([&] { return SystemControlCharacterShift(in.Small() % 4, in.Int(), in.Int()); });
  guarded([&] { return RollControlChangeCharacterShift(in.Small() % 4, true) ^ RollHeadquartersCharacterShift(); });
  guarded([&] { return RollStoryCharacterGain(a) ^ RollEscapeChance(in.Int(), in.Int(), in.Int(), in.Int(), b); });
  guarded([&] { return ComputeProcessingTime(in.Int(), in.Int(), in.Int(), in.Int(), in.Small() & 1, a); });
  guarded([&] { return RollMissionOdds(in.Int(), in.Int(), in.Int(), in.Small() & 1, a, b); });
  guarded([&] { return RollMissionOdds12(in.Int(), in.Int(), in.Int(), in.Int(), a, b); });
  guarded([&] { return RollMissionBonusChance(in.Int(), in.Int(), a, b) ^ RollMissionComplement(in.Int(), a, b); });
  guarded([&] { return MissionScaled6144(in.Int()) ^ MissionScaledNegative6144(in.Int()); });
  guarded([&] { return RollMissionDuration6152(a) ^ PalaceMissionScore(in.Int(), in.Int(), b); });
  guarded([&] {
    // Covers the codes 0x51 to 0x60.
    MissionSuccessLevel(0x51 + uint32_t(in.Small()), MissionRatings{in.Int(), in.Int(), in.Int()}, a);
  });
  guarded([&] { return RollEspionageDetail(true, in.Small() & 1, in.Small() & 1, a, b, c); });
  guarded([&] { return RollResearchGain(a) ^ RollVyreTrainingGain(in.Int(), in.Int(), b); });
  guarded([&] { return ZelvothTrainingBoost(in.Int(), a) ^ ZelvothTrainingBoostScaled(in.Int(), in.Int(), b); });
  guarded([&] { return RollDiplomacyLoyaltyGain(in.Small() % 4, in.Small() % 4) ^ RollSubdualLoyaltyGain(1, 3); });
}

}  // namespace

// The input starts with one column byte and four seed bytes. Pairs follow, each a two-byte index,
// one or two four-byte values and an end mark byte: 7 bytes for a general parameter, 11 for a side
// one. What is left supplies the formula arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const std::vector<ParamId> ids = AllParamIds();
  Reader in(data, size);
  const int32_t column = int32_t(in.Bytes(1) % 10);  // 8 and 9 are outside the columns
  // The remainder is at most 0x7FFFFFFD, so the seed lies between 1 and 0x7FFFFFFE: never zero,
  // and the addition cannot overflow.
  qor::RandomGenerator generator(int32_t(in.Bytes(4) % 0x7FFFFFFE) + 1);
  // Up to 64 (parameter, value) pairs replace the synthetic values, in a copy of the set every input starts
  // from (filling it from the synthetic rows costs more than copying it).
  static const RulesTablesBuilder synthetic = SyntheticTables();
  RulesTablesBuilder tables = synthetic;
  bool modified = false;
  for (int pair = 0; pair < 64 && in.More(); ++pair) {
    // Set even when the pair is cut short or repeats the synthetic value. Only an input of five
    // bytes or fewer leaves it false.
    modified = true;
    // The index wraps round the list: with 200 ids, 450 picks entry 50. The list must not be
    // empty, or the remainder would divide by zero.
    const ParamId& id = ids[in.Bytes(2) % ids.size()];
    const int32_t value = in.Int();
    if (id.side) {
      tables.SetSide(id.id, value, in.Int());
    } else {
      tables.SetGeneral(id.id, value);
    }
    // The mark is consumed after each pair, whether or not it ends the loop.
    if (in.Bytes(1) == 0xFF) break;  // the rest of the input feeds the formulas
  }
  // The tables must be in place before the parameters are loaded for the column.
  tables.Install();
  std::string failure;
  // A refused load does not end the run: the formulas are still called, with their exceptions
  // tolerated.
  const bool loaded = qor::ResetRuleParameters(column, &failure) != 0;
  if (loaded) qor::test::NoteFuzzInputAccepted();
  qor::SetRulesRandomGenerator(&generator);
  RunFormulas(in, modified || !loaded);
  // The generator is a local, so the global pointer to it is cleared before it goes out of scope.
  qor::SetRulesRandomGenerator(nullptr);
  qor::DeleteGDataTables();
  return 0;
}
