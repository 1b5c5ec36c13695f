// The unit-class catalogue: the class records' ratings and values, the build over the type records,
// the best-class picks and the typed choices for build orders.
#include "ai/ai_unit_class_catalogue.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "ai/ai_ranked_list.h"
#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "core/objects/object_type_db.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "world/side.h"

namespace qor {

namespace {

// Ratings are sums and products of data words; data far outside the classic ranges saturates instead of
// wrapping.
int32_t Saturate(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// a / b truncated; a zero divisor gives 0, since one class with a zero cost or an empty grid row must
// not stop the catalogue.
int32_t DivideOrZero(int64_t a, int64_t b) { return b == 0 ? 0 : Saturate(a / b); }

// The grid lies row by row, three words to a row: row 2, column 1 is 2 * 3 + 1 = 7 words past
// kGridWord. Nothing checks the range, so callers keep the column within 0 to 2.
int32_t Grid(const DatRecord& record, int32_t row, int32_t column) {
  return record.GetWord(SdRecordGrid::kGridWord + row * 3 + column);
}

// The side code of the units: side 2 only when the side-2 flag is set, else side 1 only.
int32_t UnitSideCode(const DatRecord& record) { return record.GetWord(21) != 0 ? 2 : 1; }
// Facilities may be open to both sides.
int32_t FacilitySideCode(const DatRecord& record) {
  // Word 21 decides first: when it is zero the answer is 1 whatever word 20 holds. Both words set
  // give 0, word 21 alone gives 2.
  return record.GetWord(21) != 0 ? (record.GetWord(20) != 0 ? 0 : 2) : 1;
}

// A key with a zero top byte, the empty key included, names no type.
bool IsRealType(TypeKey key) { return key.Value() >= 0x1000000u; }

// Each instance has the same signature, so Build can keep them in one table of function pointers.
// A failed allocation gives null, which File passes on and Build skips.
template <class Class>
std::unique_ptr<AiClassRecordBase> MakeClass(const DatRecord& record) {
  return std::unique_ptr<AiClassRecordBase>(new (std::nothrow) Class(record));
}

}  // namespace

// Only the words that units and facilities share are read here. The side code is left at 0,
// meaning both sides, until the derived constructor sets it, because the two groups derive it
// differently.
AiClassRecordBase::AiClassRecordBase(const DatRecord& record)
    : production_cost_(record.GetWord(22)),
      maintenance_cost_(record.GetWord(23)),
      research_level_(record.GetWord(24)),
      type_key_(record.GetTypeKey()) {}

// ---- special forces ----

AiSpecialForceClass::AiSpecialForceClass(const DatRecord& record)
    : AiClassRecordBase(record),
      word26_(record.GetWord(26)),
      word28_(record.GetWord(28)),
      word36_(record.GetWord(36)),
      word38_(record.GetWord(38)) {
  SetSideCode(UnitSideCode(record));
  const int32_t kind = KindIndex(GetTypeKey());
  // The index must be tested first, since a shift by -1 is undefined. Kind 2 sets 0x1000000 << 2 =
  // 0x4000000.
  if (kind >= 0) AddFlags(0x1000000u << kind);
}

int32_t AiSpecialForceClass::KindIndex(TypeKey key) {
  const uint32_t value = key.Value();
  if (value < 0x3c000001u || value > 0x3c000008u) return -1;
  // The two runs of four keys share their kinds: 0x3c000007 gives 6 % 4 = 2, the same as
  // 0x3c000003.
  return int32_t((value - 0x3c000001u) % 4);
}

// The order of the tests settles a selector with several bits: maintenance and production cost
// together answer maintenance cost.
int32_t AiSpecialForceClass::Value(uint32_t selector) const {
  if (selector & kMaintenanceCost) return GetMaintenanceCost();
  if (selector & kProductionCost) return GetProductionCost();
  if (selector & 0x100000) return word26_;
  if (selector & 0x200000) return word28_;
  if (selector & 0x400000) return word36_;
  if (selector & 0x800000) return word38_;
  return 0;
}

// ---- facilities ----

AiManufacturingClass::AiManufacturingClass(const DatRecord& record)
    : AiClassRecordBase(record), word28_(record.GetWord(28)) {
  SetSideCode(FacilitySideCode(record));
  // Code 0x2b gets no flag, so the class is filed and can be found by key but does not match a
  // search for one of these flags.
  switch (record.GetTypeCode()) {
    case 0x28:
      AddFlags(0x4000);
      break;
    case 0x29:
      AddFlags(0x8000);
      break;
    case 0x2a:
      AddFlags(0x10000);
      break;
    default:
      break;
  }
}

int32_t AiManufacturingClass::Value(uint32_t selector) const {
  // As a flag 0x4000 marks code 0x28 only, but as a selector it answers word 28 for whichever
  // facility is asked.
  if (selector & 0x4000) return word28_;
  if (selector & kMaintenanceCost) return GetMaintenanceCost();
  if (selector & kProductionCost) return GetProductionCost();
  return 0;
}

AiDefenseClass::AiDefenseClass(const DatRecord& record)
    : AiClassRecordBase(record), word28_(record.GetWord(28)), word29_(record.GetWord(29)) {
  SetSideCode(FacilitySideCode(record));
  // Codes 0x22 and 0x23 share one flag; 0x26 and 0x27 get none and are reached by key or by a
  // search that requires no flag.
  switch (record.GetTypeCode()) {
    case 0x22:
    case 0x23:
      AddFlags(0x80000);
      break;
    case 0x24:
      AddFlags(0x20000);
      break;
    case 0x25:
      AddFlags(0x40000);
      break;
    default:
      break;
  }
}

// Selector bits are not the flags set above: 0x40000 answers word 28 for every defence class, not
// just for code 0x25, and the flags 0x20000 and 0x80000 select nothing.
int32_t AiDefenseClass::Value(uint32_t selector) const {
  if (selector & 0x10000) return word29_;
  if (selector & 0x40000) return word28_;
  if (selector & kMaintenanceCost) return GetMaintenanceCost();
  if (selector & kProductionCost) return GetProductionCost();
  return 0;
}

// ---- troops ----

AiTroopClass::AiTroopClass(const DatRecord& record)
    : AiClassRecordBase(record),
      attack_(record.GetWord(29)),
      defence_(record.GetWord(30)),
      word28_(record.GetWord(28)),
      detection_(record.GetWord(27)) {
  SetSideCode(UnitSideCode(record));
  // At least one of the two comparisons holds for any pair of numbers, so no troop class is left
  // without a role.
  if (attack_ >= defence_) AddFlags(kAttackTroop);
  if (defence_ >= attack_) AddFlags(kDefenceTroop);
}

// The two role bits serve both as flag and as selector, so a caller can pass the same constant to
// filter the classes and to rank them.
int32_t AiTroopClass::Value(uint32_t selector) const {
  if (selector & kAttackTroop) return attack_;
  if (selector & kDefenceTroop) return defence_;
  if (selector & kMaintenanceCost) return GetMaintenanceCost();
  if (selector & kDetection) return detection_;
  if (selector & kProductionCost) return GetProductionCost();
  return 0;
}

// ---- fighters ----

AiFighterClass::AiFighterClass(const DatRecord& record)
    : AiClassRecordBase(record),
      word30_(record.GetWord(30)),
      word55_(record.GetWord(55)),
      detection_(record.GetWord(27)),
      craft_rating_(Saturate(int64_t(record.GetWord(54)) * record.GetWord(52))),
      squadron_size_(record.GetWord(54)) {
  SetSideCode(UnitSideCode(record));
  AddFlags(kFighter);
  // Held in 64 bits so that the products below are formed wide and narrowed only by Saturate.
  const int64_t s = squadron_size_;
  // Two and a half per craft, multiplied before dividing: 12 craft give 300 / 10 = 30, and 5 give
  // 125 / 10 = 12.
  size_rating_ = Saturate(s * 25 / 10);
  const int64_t g1 = Grid(record, 0, 1);
  const int64_t g2 = Grid(record, 0, 2);
  // Column 2 counts a sixth of column 1, and column 0 is left out. With g1 = 2, g2 = 6 and 12
  // craft, b is 200 + 100 = 300 and the primary rating 300 * 12 / 8 = 450.
  const int64_t b = g1 * 100 + g2 * 100 / 6;
  if (b > 0) primary_ = DivideOrZero(b * s, g2 + g1);
  if (g2 > 0) {
    // Word 28 adds an eighth of the base per point. With word 30 at 4, 12 craft and word 28 at 2,
    // c is 480 and the rating 480 + 960 / 8 = 600.
    const int64_t c = int64_t(word30_) * s * 10;
    secondary_ = Saturate(c + c * record.GetWord(28) / 8);
  }
}

// The ratings are tested ahead of the costs, so a selector holding both kPrimary and
// kProductionCost answers the primary rating.
int32_t AiFighterClass::Value(uint32_t selector) const {
  if (selector & kPrimary) return primary_;
  if (selector & kSecondary) return secondary_;
  if (selector & 0x800) return word55_;
  if (selector & kMaintenanceCost) return GetMaintenanceCost();
  if (selector & kDetection) return detection_;
  if (selector & kProductionCost) return GetProductionCost();
  if (selector & 0x10000) return size_rating_;
  if (selector & 0x8000) return craft_rating_;
  if (selector & 0x20000) return word30_;
  return 0;
}

// The rating is for a full squadron, so this takes the share of count craft, multiplying first to
// lose less to truncation: a rating of 450 for 12 craft gives 1800 / 12 = 150 for 4.
int32_t AiFighterClass::ScaledPrimary(int32_t count) const {
  return squadron_size_ > 0 ? DivideOrZero(int64_t(count) * primary_, squadron_size_) : 0;
}

int32_t AiFighterClass::ScaledSecondary(int32_t count) const {
  return squadron_size_ > 0 ? DivideOrZero(int64_t(count) * secondary_, squadron_size_) : 0;
}

// The same share of the size rating: 30 for 12 craft gives 120 / 12 = 10 for 4.
int32_t AiFighterClass::ScaledThird(int32_t count) const {
  return squadron_size_ > 0 ? DivideOrZero(int64_t(count) * size_rating_, squadron_size_) : 0;
}

// ---- capital ships and battle stations ----

AiCapitalShipClass::AiCapitalShipClass(const DatRecord& record)
    : AiClassRecordBase(record),
      tractor_(record.GetWord(57) != 0 ? 1 : 0),
      word52_(record.GetWord(52)),
      word61_(record.GetWord(61)),
      word62_(record.GetWord(62)),
      detection_(record.GetWord(27)),
      word59_(record.GetWord(59)),
      word60_(record.GetWord(60)) {
  SetSideCode(UnitSideCode(record));
  // A battle station skips the whole rating block, so its ratings and both ratios stay 0; the
  // flags after the block still apply to it.
  if (type_range::kBattleStations.Contains(record.GetTypeCode())) {
    AddFlags(kBattleStation);
  } else {
    AddFlags(kCapitalShip);
    // Must be set before bombards is read below, because this flag keeps the ship from being
    // marked kArmed or kSecondaryArmed.
    if (record.GetWord(55) > 0) AddFlags(0x400);
    word60_rating_ = Saturate(int64_t(word60_) * 100);
    int64_t g[4][3];
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t c = 0; c < 3; ++c) g[r][c] = Grid(record, r, c);
    }
    const bool bombards = HasAnyFlag(0x400);
    // Starting from -1 and a maximum of 0 means a row counts only with a positive score; a grid of
    // zeros leaves the ratings at 0. The strict comparisons keep the first of equal rows.
    int32_t best_p = -1;
    int64_t max_p = 0;
    int32_t best_s = -1;
    int64_t max_s = 0;
    bool any_secondary = false;
    for (int32_t r = 0; r < 4; ++r) {
      // For the row 4, 2, 6 this gives a = 600, p = 600 + 600 / 6 = 700 and s = 60 + 20 = 80. The
      // primary and the secondary score may find their best in different rows.
      const int64_t a = (g[r][0] + g[r][1]) * 100;
      // Any row with a positive sum of columns 0 and 1 is enough, not just the best one; column 2
      // alone does not arm the ship.
      if (!bombards && a > 0) AddFlags(kArmed);
      const int64_t p = a + g[r][2] * 100 / 6;
      if (p > max_p) {
        max_p = p;
        best_p = r;
      }
      if (g[r][2] * 10 > 0) any_secondary = true;
      const int64_t s = g[r][2] * 10 + g[r][0] * 5;
      if (s > max_s) {
        max_s = s;
        best_s = r;
      }
    }
    if (best_p >= 0) {
      const int64_t* row = g[best_p];
      // The best score is scaled by word 59 and spread over the row's sum: 700 with word 59 at 24
      // and the row 4, 2, 6 gives 16800 / 12 = 1400.
      primary_ = DivideOrZero(max_p * word59_, row[0] + row[1] + row[2]);
    }
    if (!bombards && word62_ == 0 && any_secondary) AddFlags(kSecondaryArmed);
    if (best_s >= 0) {
      const int64_t* row = g[best_s];
      // Column 1 takes no part in this score, so the divisor leaves it out too. With word 59 at
      // 24, word 30 at 3 and a score of 80, the row above gives 5760 / 10 = 576.
      secondary_ = DivideOrZero(int64_t(word59_) * record.GetWord(30) * max_s, row[0] + row[2]);
    }
  }
  // The factor 10 keeps one decimal digit in whole numbers: a primary of 1400 at a maintenance of
  // 40 gives 350. A cost of zero gives 0, so such a class ranks last rather than first.
  primary_per_maintenance_ = DivideOrZero(int64_t(primary_) * 10, GetMaintenanceCost());
  primary_per_cost_ = DivideOrZero(int64_t(primary_) * 10, GetProductionCost());
  // Exactly one of the three size bands is set, for battle stations as well: up to 1099, 1100 to
  // 1999, and 2000 or more.
  if (word52_ <= 1099) {
    AddFlags(0x10);
  } else if (word52_ <= 1999) {
    AddFlags(0x20);
  } else {
    AddFlags(0x40);
  }
  // Has to follow the rating block, since it reads the armed flags set there. A capital ship with
  // word 62 and no weapon flag gets 0x4, one that is kArmed gets 0x8, and a battle station gets
  // only 0x200.
  if (word62_ != 0) {
    AddFlags(0x200);
    if (!HasAnyFlag(kArmed | kSecondaryArmed | 0x400) && HasAnyFlag(kCapitalShip)) AddFlags(0x4);
    if (HasAnyFlag(kArmed)) AddFlags(0x8);
  }
  if (word61_ != 0) AddFlags(0x100);
  if (tractor_ != 0) AddFlags(kTractor);
}

// Do not mix selectors with flags here. Selector 0x80 answers word 61 although flag 0x80 marks a
// battle station, and selector 0x100 answers word 62 although flag 0x100 marks a nonzero word 61.
int32_t AiCapitalShipClass::Value(uint32_t selector) const {
  if (selector & kPrimary) return primary_;
  if (selector & 0x80000) return primary_per_maintenance_;
  if (selector & kSecondary) return secondary_;
  if (selector & 0x800) return tractor_;
  if (selector & 0x80) return word61_;
  if (selector & 0x100) return word62_;
  if (selector & kMaintenanceCost) return GetMaintenanceCost();
  if (selector & kDetection) return detection_;
  if (selector & kProductionCost) return GetProductionCost();
  if (selector & 0x10000) return word60_rating_;
  return 0;
}

// The primary rating has word 59 as a factor, so dividing by it gives the part for count: 1400 at
// word 59 of 24 gives 700 for a count of 12.
int32_t AiCapitalShipClass::ScaledPrimary(int32_t count) const {
  return word59_ > 0 ? DivideOrZero(int64_t(count) * primary_, word59_) : 0;
}

int32_t AiCapitalShipClass::ScaledSecondary(int32_t count) const {
  return word59_ > 0 ? DivideOrZero(int64_t(count) * secondary_, word59_) : 0;
}

// For a capital ship the rating is 100 times word 60, so unless it saturated the answer is count *
// 100: word 60 at 50 and a count of 3 give 15000 / 50 = 300.
int32_t AiCapitalShipClass::ScaledThird(int32_t count) const {
  return word60_ > 0 ? DivideOrZero(int64_t(count) * word60_rating_, word60_) : 0;
}

// ---- the catalogue ----

void AiUnitClassCatalogue::Clear() { classes_.clear(); }

const AiClassRecordBase* AiUnitClassCatalogue::File(std::unique_ptr<AiClassRecordBase> record) {
  if (!record) return nullptr;
  const TypeKey key = record->GetTypeKey();
  // The null entry only reserves the place and is filled at once when the key is new. For a key
  // already filed the earlier record stays, the new one is deleted on return and the earlier one
  // is answered.
  auto [at, filed] = classes_.try_emplace(key, nullptr);
  if (filed) at->second = std::move(record);
  return at->second.get();
}

// The catalogue keeps ownership; the pointer holds until Clear or the catalogue's end.
const AiClassRecordBase* AiUnitClassCatalogue::FindClass(TypeKey key) const {
  auto at = classes_.find(key);
  return at != classes_.end() ? at->second.get() : nullptr;
}

void AiUnitClassCatalogue::Build(int32_t side) {
  // Reset so that a second Build does not keep maxima of another side or count the character types
  // twice. Filed classes are not cleared here.
  shipyard_maximum_ = 0;
  training_maximum_ = 0;
  construction_maximum_ = 0;
  character_type_count_ = 0;
  // Each group: the class it makes, and the maximum its classes raise (for the side only, or for all).
  enum class Raises { kNothing, kShipyard, kTraining, kConstruction };
  struct Group {
    TypeCodeRange types;
    std::unique_ptr<AiClassRecordBase> (*make)(const DatRecord&);
    Raises raises;
    bool side_only;
  };
  // The upper code of each range is exclusive: {0x14, 0x1c} takes in 0x14 to 0x1b, the capital
  // ships and battle stations together.
  const Group groups[] = {
      {{0x14, 0x1c}, &MakeClass<AiCapitalShipClass>, Raises::kShipyard, true},
      {{0x1c, 0x20}, &MakeClass<AiFighterClass>, Raises::kShipyard, true},
      {{0x10, 0x14}, &MakeClass<AiTroopClass>, Raises::kTraining, true},
      {{0x22, 0x28}, &MakeClass<AiDefenseClass>, Raises::kConstruction, false},
      {{0x28, 0x2c}, &MakeClass<AiManufacturingClass>, Raises::kConstruction, false},
      {{0x3c, 0x40}, &MakeClass<AiSpecialForceClass>, Raises::kNothing, true},
  };
  for (const Group& group : groups) {
    for (const DatRecord* record : ListTypeRecords(group.types.lo)) {
      // The list is asked for by the group's first code alone, so the range test keeps a record of
      // another group from being made into the wrong class.
      if (record == nullptr || !group.types.Contains(uint32_t(record->GetTypeCode()))) continue;
      const AiClassRecordBase* filed = File(group.make(*record));
      // The side test comes after filing, so the catalogue holds the classes of both sides and
      // only the maxima are limited. Facilities raise the construction maximum whatever their
      // side.
      if (filed == nullptr || (group.side_only && filed->GetSideCode() != side)) continue;
      const int32_t level = filed->GetResearchLevel();
      switch (group.raises) {
        case Raises::kShipyard:
          shipyard_maximum_ = std::max(shipyard_maximum_, level);
          break;
        case Raises::kTraining:
          training_maximum_ = std::max(training_maximum_, level);
          break;
        case Raises::kConstruction:
          construction_maximum_ = std::max(construction_maximum_, level);
          break;
        case Raises::kNothing:
          break;
      }
    }
  }
  // Character types are only counted, with no class filed. Word 21 alone decides the side, so each
  // type counts for one side; a side other than 1 or 2 counts none.
  for (const DatRecord* record : ListTypeRecords(0x38)) {
    if (record == nullptr || record->GetTypeCode() < 0x38 || record->GetTypeCode() > 0x3b) continue;
    const bool second_side = record->GetWord(21) != 0;
    if ((side == 2 && second_side) || (side == 1 && !second_side)) ++character_type_count_;
  }
  // Storing the levels unchanged is what makes the picks afresh, so it must come after the classes
  // are filed.
  SetShipyardLevel(shipyard_level_, side);
  SetTrainingLevel(training_level_, side);
}

void AiUnitClassCatalogue::SetShipyardLevel(int32_t level, int32_t side) {
  shipyard_level_ = level;
  TypeKey chosen;
  // The picks keep the winning value, not the type: each call overwrites chosen, and nothing here
  // reads it.
  best_fighter_ = PickBestClass(&chosen, side, level, AiClassRecordBase::kFighter, AiClassRecordBase::kSecondary, 1);
  best_armed_ship_ = PickBestClass(&chosen, side, level, AiCapitalShipClass::kArmed, AiClassRecordBase::kPrimary, 1);
  best_secondary_ship_ =
      PickBestClass(&chosen, side, level, AiCapitalShipClass::kSecondaryArmed, AiClassRecordBase::kSecondary, 1);
  // The kCapitalShip flag keeps battle stations out; the selectors 0x80 and 0x100 rank by word 61
  // and word 62.
  best_ship_by_word61_ = PickBestClass(&chosen, side, level, AiCapitalShipClass::kCapitalShip, 0x80, 1);
  best_carrier_capacity_ = PickBestClass(&chosen, side, level, AiCapitalShipClass::kCapitalShip, 0x100, 1);
  // The tractor bit is both filter and selector, and its value is 0 or 1, so the result works as a
  // yes or no.
  tractor_ship_available_ =
      PickBestClass(&chosen, side, level, AiCapitalShipClass::kTractor, AiCapitalShipClass::kTractor, 1);
}

void AiUnitClassCatalogue::SetTrainingLevel(int32_t level, int32_t side) {
  training_level_ = level;
  TypeKey chosen;
  // Gives the highest defence among troops whose defence is at least their attack; a troop with a
  // higher defence but a still higher attack is passed over.
  best_defensive_troop_ =
      PickBestClass(&chosen, side, level, AiClassRecordBase::kDefenceTroop, AiClassRecordBase::kDefenceTroop, 1);
}

namespace {

// The list's best item by the selector's vote; 0 when the list yields no real type.
TypeKey PickFromList(std::unique_ptr<AiRankedList> list) {
  AiRankedSelector selector;
  selector.AddList(std::move(list));
  const ObjectKey picked = selector.PickBest();
  const TypeKey key(picked.Value());
  // An empty list or one without a winner ends here as the empty key, so callers need only test
  // the key.
  return IsRealType(key) ? key : TypeKey();
}

}  // namespace

int32_t AiUnitClassCatalogue::PickBestClass(TypeKey* out, int32_t side, int32_t level, uint32_t flags,
                                            uint32_t selector, int32_t order) const {
  std::unique_ptr<AiRankedList> list(new (std::nothrow) AiRankedList(order));
  TypeKey chosen;
  if (list) {
    for (const auto& [key, record] : classes_) {
      // The side code must match exactly, so a class open to both sides, code 0, is not picked for
      // side 1 or 2. A class at exactly the given level still qualifies.
      if (record->GetSideCode() != side || !record->HasAnyFlag(flags) || record->GetResearchLevel() > level) continue;
      list->Add(ObjectKey(key.Value()), record->Value(selector));
    }
    list->NumberPositions();
    chosen = PickFromList(std::move(list));
  }
  // Written even when nothing was chosen, so the caller never keeps an old key. A result of 0 may
  // also be a real value of 0; only the key tells the two apart.
  if (out != nullptr) *out = chosen;
  const AiClassRecordBase* record = chosen.IsSet() ? FindClass(chosen) : nullptr;
  return record != nullptr ? record->Value(selector) : 0;
}

std::vector<const AiClassRecordBase*> AiUnitClassCatalogue::ListTypes(const Side* side, int32_t family,
                                                                      uint32_t flags) const {
  std::vector<const AiClassRecordBase*> classes;
  if (side == nullptr) return classes;
  StatusIdMap available;
  side->ListAvailableTypes(family, available);
  for (const auto& [id, node] : available.GetItems()) {
    const AiClassRecordBase* record = FindClass(static_cast<const ObjectNameNode&>(*node).GetTypeKey());
    // Available types without a class record are dropped. Flags of 0 require nothing and let every
    // class through.
    if (record != nullptr && record->HasAllFlags(flags)) classes.push_back(record);
  }
  return classes;
}

int32_t AiUnitClassCatalogue::PickType(TypeKey* out, const Side* side, int32_t family, uint32_t flags,
                                       uint32_t selector, int32_t order) const {
  if (out != nullptr) *out = TypeKey();
  TypeKey chosen;
  // A selector of 0 would rank all classes at value 0, so it is taken instead as a request for an
  // even choice by a roll over the list, made only when the list has entries.
  if (selector != 0) {
    std::unique_ptr<AiRankedList> list = RankTypes(side, family, flags, selector, order);
    if (list) chosen = PickFromList(std::move(list));
  } else {
    const std::vector<const AiClassRecordBase*> classes = ListTypes(side, family, flags);
    if (!classes.empty()) chosen = classes[size_t(RollBelow(int32_t(classes.size())))]->GetTypeKey();
  }
  if (!IsRealType(chosen)) return 0;
  if (out != nullptr) *out = chosen;
  const AiClassRecordBase* record = FindClass(chosen);
  // Answers the upkeep of the chosen class, not the value it was ranked by, unlike PickBestClass.
  return record != nullptr ? record->GetMaintenanceCost() : 0;
}

// Null means only that the list could not be allocated; a missing side or no matching type gives a
// list without items. Positions are numbered after the last Add, as in PickBestClass.
std::unique_ptr<AiRankedList> AiUnitClassCatalogue::RankTypes(const Side* side, int32_t family, uint32_t flags,
                                                              uint32_t selector, int32_t order) const {
  std::unique_ptr<AiRankedList> list(new (std::nothrow) AiRankedList(order));
  if (!list) return nullptr;
  for (const AiClassRecordBase* record : ListTypes(side, family, flags)) {
    list->Add(ObjectKey(record->GetTypeKey().Value()), record->Value(selector));
  }
  list->NumberPositions();
  return list;
}

int32_t AiUnitClassCatalogue::Load(io::istream& in) {
  // Read into locals first, so a failed load leaves all three levels as they were. The best picks
  // are not touched: Build must run afterwards to bring them to the loaded levels.
  int32_t levels[3] = {};
  for (int32_t& level : levels) ReadInt32(in, &level);
  if (!io::IsStreamGood(in)) return 0;
  shipyard_level_ = levels[0];
  training_level_ = levels[1];
  construction_level_ = levels[2];
  return 1;
}

// The order must match the one Load assigns from: shipyard, training, construction. The maxima and
// picks are left out because Build derives them.
int32_t AiUnitClassCatalogue::Save(io::ostream& out) const {
  WriteInt32(out, shipyard_level_);
  WriteInt32(out, training_level_);
  WriteInt32(out, construction_level_);
  return io::IsStreamGood(out);
}

}  // namespace qor
