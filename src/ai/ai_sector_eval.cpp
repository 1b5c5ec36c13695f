// The sector evaluation: linking its systems, folding their evaluations into its words and columns, its
// ranked queries over its systems, and its saved form.
#include "ai/ai_sector_eval.h"

#include <algorithm>
#include <climits>

#include "ai/ai_ranked_list.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/tables/checked_arithmetic.h"
#include "world/sector.h"

namespace qor {

namespace {

// Each recomputation starts the words and 64-bit sums afresh, apart from a few kept bits, then
// refreshes each held system and folds it in through one of three ownership branches and a common
// step. Ratios, whole-sector bits and the claim balance are worked out from the finished sums, and
// only then are the sums narrowed into the stored columns. Setters raise the changed mark that
// lets this run, so what depends on posture or owner lags until the next recomputation. Queries
// read the stored state and never recompute. A load brings back system keys only, so the systems
// must be linked afterwards before a fold or a ranking can see them.
constexpr uint64_t Bit(int32_t n) { return uint64_t{1} << n; }
constexpr uint32_t RoleBit(int32_t n) { return uint32_t{1} << n; }
bool Has(uint64_t word, int32_t n) { return (word & Bit(n)) != 0; }
bool HasRole(uint32_t word, int32_t n) { return (word & RoleBit(n)) != 0; }
bool HasAny(uint64_t word, std::initializer_list<int32_t> bits) {
  for (int32_t n : bits) {
    if (Has(word, n)) return true;
  }
  return false;
}

// The system role bits that tell whose a system is; a system with neither is neutral.
constexpr int32_t kOwn = 0;
constexpr int32_t kOtherSide = 2;

// One sector column summed from one system column.
struct Sum {
  int32_t sector;
  int32_t system;
};
// The pair {72, 39} adds system column 39 to sector column 72. Columns 72 to 74 stand in all three
// tables and so total the whole sector, while 43 to 45 are missing from the own table and total
// the other systems only.
constexpr Sum kNeutralSums[] = {{72, 39}, {73, 40}, {74, 43}, {43, 4}, {44, 5}, {45, 6}};
constexpr Sum kOtherSideSums[] = {{41, 2},  {42, 3},  {46, 7},  {47, 10}, {72, 39}, {73, 40},
                                  {74, 43}, {12, 52}, {48, 33}, {43, 4},  {44, 5},  {45, 6}};
constexpr Sum kOwnSums[] = {{7, 0},   {8, 1},   {14, 2},  {15, 3},  {22, 7},  {23, 10}, {24, 11},
                            {25, 23}, {10, 14}, {9, 15},  {11, 22}, {32, 16}, {35, 30}, {36, 31},
                            {37, 32}, {38, 33}, {27, 26}, {72, 39}, {73, 40}, {74, 43}};

// The table's indexes are not range checked, so each sector index must lie below the column count.
// Sums add to what is already there, so the caller zeroes the columns first.
template <std::size_t N, std::size_t M>
void AddSums(const Sum (&sums)[N], const AiSystemEval& system, std::array<int64_t, M>& columns) {
  for (const Sum& sum : sums) columns[size_t(sum.sector)] += system.GetColumn(sum.system);
}

// Scores only the systems that pass the filter, and numbers the positions once after the last has
// been added. With no system passing, the caller gets an empty list, not null.
template <class Score>
std::unique_ptr<AiRankedList> RankHeld(const AiSectorSystems<AiSystemEval>& systems, const AiEvalFilter& filter,
                                       int32_t order, Score score) {
  auto list = std::make_unique<AiRankedList>(order);
  for (int32_t i = 0; i < systems.Count(); ++i) {
    const AiSystemEval& system = *systems.At(i);
    if (filter.Passes(system.GetFlagWord(), system.GetRole())) list->Add(system.GetKey(), score(system));
  }
  list->NumberPositions();
  return list;
}

}  // namespace

int32_t AiSectorEval::AddSystem(AiSystemEval* system) {
  // The slot is taken before the back pointer is set, so a system refused because all ten places
  // are full keeps the sector it had.
  if (systems_.Add(system) == 0) return 0;
  system->SetSector(this);
  return 1;
}

void AiSectorEval::LinkSystems(const GameObj& sector, const ObjectKeySet& system_evals) {
  SetKey(sector.GetKey());
  if (const auto* placed = dynamic_cast<const Sector*>(&sector)) {
    // The position packs x in the low half and y in the high half, both signed: 0x0005FFFE gives x
    // = -2 and y = 5.
    const auto packed = static_cast<uint32_t>(placed->GetPosition());
    map_x_ = static_cast<int16_t>(packed & 0xFFFFu);
    map_y_ = static_cast<int16_t>(packed >> 16);
  }
  posture_kind_ = 0;
  posture_value_ = 0;
  systems_.Clear();
  for (GameObj* system : ChildIterator::AnyState(&sector, type_range::kSystems)) {
    auto* eval = static_cast<AiSystemEval*>(system_evals.Find(system->GetKey()));
    // A system missing from the set is skipped and the scan goes on. A refusal of a real
    // evaluation can only mean the slots are full, so the scan ends there.
    if (eval != nullptr && AddSystem(eval) == 0) break;
  }
  changed_ = 1;
}

void AiSectorEval::MarkChanged() {
  changed_ = 1;
  if (model_ != nullptr) model_->MarkChanged();
}

// The mark is dropped even when the same posture is given again. The assigned and unclaimed role
// bits and the claim balance keep their old values until the next recomputation.
void AiSectorEval::SetPosture(int32_t kind, int32_t value) {
  posture_kind_ = kind;
  posture_value_ = value;
  role_ &= ~SectorRole::kPostureMark;
  MarkChanged();
}

void AiSectorEval::ClearPosture() { SetPosture(0, 0); }

void AiSectorEval::SetOwner(int32_t record_id) {
  owner_ = record_id;
  MarkChanged();
}

int32_t AiSectorEval::GetColumn(int32_t index) const {
  return index >= 0 && index < kColumnCount ? columns_[size_t(index)] : 0;
}

// A value set here lasts only until the next recomputation, which overwrites all the columns. An
// index outside them is ignored.
void AiSectorEval::SetColumn(int32_t index, int32_t value) {
  if (index >= 0 && index < kColumnCount) columns_[size_t(index)] = value;
}

ObjectKey AiSectorEval::GetSystemKey(int32_t slot) const {
  // The place is narrowed to 16 bits before the range check, so 65536 reads slot 0. An empty
  // slot's null key is what lets the saved form write a fixed number of keys.
  const AiSystemEval* system = systems_.At(static_cast<int16_t>(slot));
  return system != nullptr ? system->GetKey() : ObjectKey::Null();
}

// ---- recomputation ----

int32_t AiSectorEval::Recompute() {
  if (changed_ == 0) return 0;
  // Cleared before the systems are worked, so a mark raised during the fold would survive for the
  // next call.
  changed_ = 0;
  // Any bit outside the kept masks has to be raised again below or it is lost.
  flags_ &= SectorFlags::kKept;
  role_ &= SectorRole::kKept;
  sums_.fill(0);
  // Starts high so that the minimum taken in the other-side fold can lower it.
  S(53) = kNoWeakestGarrison;
  for (int32_t i = 0; i < systems_.Count(); ++i) {
    AiSystemEval& system = *systems_.At(i);
    system.Recompute();
    Fold(system);
  }
  // Role bit 8 is raised only where that minimum is taken. Without it the starting value of 100000
  // would reach the stored column.
  if ((role_ & RoleBit(8)) == 0) S(53) = 0;
  // Turns the total over the side's own systems into a whole-number mean: 25 over 3 systems gives
  // 8. The test also keeps a sector without own systems from dividing by zero.
  if (S(3) > 0) S(7) /= S(3);
  // These three tests compare with the full ten, so a sector holding fewer systems never gets the
  // bits.
  if (S(0) == kMaxSystems) flags_ |= SectorFlags::kAllExplored;
  if (S(1) == kMaxSystems) role_ |= SectorRole::kAllPopulated;
  if (S(2) == kMaxSystems) role_ |= RoleBit(1);
  if (S(75) > 0) role_ |= RoleBit(7);
  if (posture_kind_ == 0) {
    if (owner_ != 0) S(kClaimBalanceColumn) = 1;
  } else {
    role_ |= SectorRole::kPostureAssigned;
    if (owner_ == 0) {
      S(kClaimBalanceColumn) = -1;
      role_ |= SectorRole::kPostureUnclaimed;
    }
  }
  // Must come last, after the mean and the claim balance are in the sums. A sum of 3000000000 is
  // stored as 2147483647 instead of wrapping to a negative.
  for (size_t i = 0; i < columns_.size(); ++i) {
    columns_[i] = static_cast<int32_t>(std::clamp<int64_t>(sums_[i], INT32_MIN, INT32_MAX));
  }
  return 1;
}

void AiSectorEval::Fold(const AiSystemEval& system) {
  const uint32_t r = system.GetRole();
  const uint64_t f = system.GetFlagWord();
  // The own bit is tested first and wins: role 0x5 folds as own, 0x4 as the other side and 0x0 as
  // neutral.
  if (!HasRole(r, kOwn)) {
    if (!HasRole(r, kOtherSide)) {
      role_ |= SectorRole::kNeutralSystem;
      S(5) += 1;
      AddSums(kNeutralSums, system, sums_);
      if (Has(f, 31)) flags_ |= Bit(30);
      if (HasRole(r, 5)) role_ |= SectorRole::kNeutralSystem | RoleBit(6);
    } else {
      FoldOtherSide(r, f, system);
    }
  } else {
    FoldOwn(r, f, system);
  }
  FoldEvery(r, f, system);
}

void AiSectorEval::FoldOtherSide(uint32_t r, uint64_t f, const AiSystemEval& system) {
  const auto c = [&system](int32_t index) { return system.GetColumn(index); };
  role_ |= SectorRole::kOtherSideSystem;
  S(4) += 1;
  AddSums(kOtherSideSums, system, sums_);
  // Widened before the subtraction, since the difference of two ints can pass the int range.
  S(40) += int64_t{c(1)} - c(15);
  // The four maxima start from the zero fill, so a negative system value never shows and the
  // column then stays 0.
  S(49) = std::max<int64_t>(S(49), c(52));
  S(50) = std::max<int64_t>(S(50), c(23));
  S(51) = std::max<int64_t>(S(51), c(27));
  S(52) = std::max<int64_t>(S(52), c(29));
  if (Has(f, 31)) flags_ |= Bit(31);
  if (HasRole(r, 11)) {
    role_ |= SectorRole::kOtherSideSystem | RoleBit(8);
    S(53) = std::min<int64_t>(S(53), c(8));
  }
  // Bits 10 and 22 record an absence: one other-side system lacking the role bit is enough to
  // raise them.
  if (!HasRole(r, 8)) role_ |= RoleBit(10);
  if (!HasRole(r, 13)) role_ |= RoleBit(22);
  if (HasAny(f, {48, 49, 50, 52, 53, 54, 55, 57})) role_ |= RoleBit(19);
}

void AiSectorEval::FoldOwn(uint32_t r, uint64_t f, const AiSystemEval& system) {
  const auto c = [&system](int32_t index) { return system.GetColumn(index); };
  role_ |= SectorRole::kOwnSystem;
  S(3) += 1;
  AddSums(kOwnSums, system, sums_);
  const bool uprising = Has(f, 0);
  const bool blockaded = Has(f, 1);
  if (HasRole(r, 18)) {
    role_ |= SectorRole::kOwnSystem | RoleBit(23);
    // Bit 16 takes precedence over 17 within one system, but different systems can still raise
    // both 24 and 25 for the sector.
    if (HasRole(r, 16)) {
      role_ |= RoleBit(24);
    } else if (HasRole(r, 17)) {
      role_ |= RoleBit(25);
    }
  }
  if (!blockaded) flags_ |= Bit(3);
  // Each of the three flags marks a system that lacks the matching designation. A system with flag
  // 21 alone raises bits 6 and 7 but not 5.
  if (!uprising && !blockaded && !HasRole(r, 27) && c(51) > 0) {
    if (!Has(f, 21)) flags_ |= Bit(5);
    if (!Has(f, 22)) flags_ |= Bit(6);
    if (!HasAny(f, {23, 24, 25})) flags_ |= Bit(7);
  }
  // A mark taken only from a quiet system: the bit set, neither uprising nor blockade.
  const auto quiet_with = [f](uint64_t bits) { return (f & (bits | Bit(0) | Bit(1))) == bits; };
  // The comparison wants all the asked bits set and bits 0 and 1 clear. For bit 7, a word of 0x80
  // passes and 0x81 does not.
  if (quiet_with(Bit(7))) flags_ |= Bit(8);
  if (quiet_with(Bit(8))) flags_ |= Bit(9);
  if (quiet_with(Bit(5))) flags_ |= Bit(10);
  if (quiet_with(Bit(6))) flags_ |= Bit(11);
  if (quiet_with(Bit(11) | Bit(23))) flags_ |= Bit(12);
  // Needs bit 11 with 23, 24 and 25 all clear. Unlike the marks above, it does not look at
  // uprising or blockade.
  if ((f & (Bit(11) | Bit(23) | Bit(24) | Bit(25))) == Bit(11)) flags_ |= Bit(13);
  const bool designated = HasAny(f, {21, 22, 23, 24, 25});
  if (designated) flags_ |= Bit(29);
  // System columns 4, 5 and 6 are each split into a pair of sums by designation, so 16 and 17
  // together total column 4 over the own systems. Values of 30 with flag 21 and 50 without give 30
  // and 50.
  if (Has(f, 21)) {
    S(16) += c(4);
    if (!blockaded) role_ |= RoleBit(17);
  } else {
    S(17) += c(4);
  }
  if (Has(f, 22)) {
    S(18) += c(5);
  } else {
    S(19) += c(5);
  }
  if (HasAny(f, {23, 24, 25})) {
    S(20) += c(6);
  } else {
    S(21) += c(6);
  }
  if (HasRole(r, 28)) {
    S(70) += 1;
    if (!HasRole(r, 29)) role_ |= RoleBit(28);
  }
  // The sign picks the count and the flag, and zero counts in neither. Both flags can stand at
  // once when systems differ.
  if (c(37) < 0) {
    flags_ |= Bit(15);
    S(28) += 1;
    if (designated) flags_ |= Bit(14);
  } else if (c(37) > 0) {
    flags_ |= Bit(16);
    S(29) += 1;
  }
  if (!Has(f, 31) && c(11) > 0 && c(7) > 0) flags_ |= Bit(17);
  if (Has(f, 16)) {
    flags_ |= Bit(19);
    S(31) += c(19);
  }
  if (Has(f, 28)) flags_ |= Bit(20);
  if (Has(f, 29)) flags_ |= Bit(21);
  if (HasRole(r, 14)) role_ |= RoleBit(11);
  if (HasRole(r, 15)) role_ |= RoleBit(12);
  if (Has(f, 13)) {
    flags_ |= Bit(18);
    S(30) += c(21);
    if (designated) flags_ |= Bit(23);
  }
  if (Has(f, 17)) flags_ |= Bit(22);
  if (c(53) > 0 && !HasRole(r, 18) && !blockaded) {
    flags_ |= Bit(25);
    S(34) += c(53);
  }
  if (c(38) < 0) {
    flags_ |= Bit(24);
    S(33) += 1;
    if (designated) flags_ |= Bit(26);
    if (Has(f, 20)) flags_ |= Bit(28);
  }
  if (Has(f, 19)) flags_ |= Bit(27);
  if (uprising) flags_ |= Bit(4);
  if (Has(f, 31)) {
    flags_ |= Bit(30);
    if (HasRole(r, 30)) role_ |= RoleBit(9);
    // Blockaded systems still raise bit 30 above but are left out of this count.
    if (!blockaded) S(76) += 1;
  }
  if (Has(f, 60)) flags_ |= Bit(59);
}

// Runs for every held system after its ownership branch, so these counts and bits cover the whole
// sector.
void AiSectorEval::FoldEvery(uint32_t r, uint64_t f, const AiSystemEval& system) {
  S(75) += system.GetColumn(50);
  if (Has(f, 59)) S(0) += 1;
  if (HasRole(r, 3)) S(1) += 1;
  if (HasRole(r, 5)) S(2) += 1;
  if (HasRole(r, 4)) S(6) += 1;
  if (HasRole(r, 6)) role_ |= RoleBit(5);
  if (HasRole(r, 30)) role_ |= RoleBit(30);
  if (HasRole(r, 31)) role_ |= RoleBit(31);
  if (HasRole(r, 9)) role_ |= RoleBit(18);
  // System flag -> the column it counts in (-1 none) and the sector flag it raises (-1 none).
  struct Count {
    int32_t flag;
    int32_t column;
    int32_t sector_flag;
  };
  // The row {33, 60, 35} counts a system with flag 33 in column 60 and raises sector flag 35. The
  // row {48, -1, 43} raises its flag without counting.
  static constexpr Count kCounts[] = {
      {32, 56, -1}, {33, 60, 35}, {34, 57, 32}, {35, 58, 33}, {36, 59, 34}, {37, 61, 36}, {38, 62, 37},
      {39, 63, 38}, {40, 66, 41}, {41, 67, 42}, {48, -1, 43}, {49, -1, 44}, {55, -1, 45}, {56, 69, 47},
  };
  for (const Count& count : kCounts) {
    if (!Has(f, count.flag)) continue;
    if (count.column >= 0) S(count.column) += 1;
    if (count.sector_flag >= 0) flags_ |= Bit(count.sector_flag);
  }
  if (Has(f, 38) && !Has(f, 61)) flags_ |= Bit(58);
  // Flags tested in pairs count a system once, so one with both 42 and 43 adds 1 to column 64.
  if (HasAny(f, {42, 43})) {
    S(64) += 1;
    flags_ |= Bit(39);
  }
  if (HasAny(f, {44, 45})) {
    S(65) += 1;
    flags_ |= Bit(40);
  }
  if (HasAny(f, {46, 47})) {
    S(68) += 1;
    flags_ |= Bit(46);
  }
}

// ---- queries ----

int32_t AiSectorEval::GetStaleness() const {
  int64_t days = 0;
  for (int32_t i = 0; i < systems_.Count(); ++i) {
    const AiSystemEval& system = *systems_.At(i);
    const uint32_t r = system.GetRole();
    // Only systems with role bit 5 add days, but the divisor below counts the other systems
    // without that bit too, which lowers the mean: 30 days over 4 such systems gives 7.
    if (!HasRole(r, kOwn) && HasRole(r, 5)) days += system.DaysSinceReport();
  }
  if (days <= 0) return 0;
  // The counts come from the last recomputation or a load and may not match the systems now held.
  const int64_t systems = int64_t{columns_[4]} + columns_[5];
  if (systems <= 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>(days / systems, INT32_MAX));
}

std::unique_ptr<AiRankedList> AiSectorEval::RankSystems(const AiEvalFilter& filter, int32_t column,
                                                        int32_t order) const {
  const int32_t index = static_cast<int16_t>(column);
  return RankHeld(systems_, filter, order, [index](const AiSystemEval& system) { return system.GetColumn(index); });
}

std::unique_ptr<AiRankedList> AiSectorEval::RankSystemsByAge(const AiEvalFilter& filter, int32_t order) const {
  return RankHeld(systems_, filter, order, [](const AiSystemEval& system) { return system.DaysSinceReport(); });
}

std::unique_ptr<AiRankedList> AiSectorEval::RankSystemsByDistance(ObjectKey object, const AiEvalFilter& filter,
                                                                  int32_t order) const {
  // A null result means there was no system to measure from, which callers must tell apart from an
  // empty list where no system passed.
  const AiSystemEval* from = model_ != nullptr ? model_->HoldingSystemEval(object) : nullptr;
  return from != nullptr ? RankSystemsByDistance(*from, filter, order) : nullptr;
}

std::unique_ptr<AiRankedList> AiSectorEval::RankSystemsByDistance(const AiSystemEval& from, const AiEvalFilter& filter,
                                                                  int32_t order) const {
  return RankHeld(systems_, filter, order,
                  [&from](const AiSystemEval& system) { return SquaredMapDistance(from, system); });
}

std::unique_ptr<AiRankedList> AiSectorEval::RankSystemsRandomly(const AiEvalFilter& filter, int32_t order) const {
  // One roll is drawn for each system that passes, so the filter decides how many numbers are
  // taken from the generator.
  return RankHeld(systems_, filter, order, [](const AiSystemEval&) { return RollBelow(10); });
}

// ---- saved form ----

io::istream& AiSectorEval::Read(io::istream& in) {
  // The reads must follow the order and widths used in Write, as the fields carry no tags.
  ObjectKeyNode::Read(in);
  uint32_t low = 0;
  uint32_t high = 0;
  ReadInt32(in, &side_);
  ReadInt32(in, &changed_);
  ReadInt32(in, &owner_);
  ReadInt32(in, &assignment_id_);
  ReadInt32(in, &low);
  ReadInt32(in, &high);
  flags_ = uint64_t{high} << 32 | low;
  ReadInt32(in, &role_);
  ReadInt32(in, &posture_kind_);
  ReadInt32(in, &posture_value_);
  uint16_t x = 0;
  uint16_t y = 0;
  ReadUInt16(in, &x);
  ReadUInt16(in, &y);
  map_x_ = static_cast<int16_t>(x);
  map_y_ = static_cast<int16_t>(y);
  // The held pointers belong to the state before the load, so they are dropped. The slots stay
  // empty until LinkReadSystems runs.
  systems_.Clear();
  for (ObjectKey& key : read_keys_) {
    // Nulled even when the stream has failed, so a short read cannot leave keys from an earlier
    // one to be linked.
    key = ObjectKey::Null();
    if (io::IsStreamGood(in)) key.Read(in);
  }
  for (int32_t& column : columns_) {
    // After a failure the remaining columns keep the values they had before the read.
    if (!io::IsStreamGood(in)) break;
    ReadInt32(in, &column);
  }
  // The saved mark stands, so that a loaded model refreshes what the saved one would have and saves
  // again to the same bytes.
  changed_ = changed_ != 0 ? 1 : 0;
  return in;
}

// Keys that are null or not found are dropped and later systems move up, so slots can differ from
// those saved. The keys are used up here: a second call without a new read would leave the sector
// with no systems.
void AiSectorEval::LinkReadSystems(const ObjectKeySet& system_evals) {
  systems_.Clear();
  for (ObjectKey& key : read_keys_) {
    if (key.IsValid()) AddSystem(static_cast<AiSystemEval*>(system_evals.Find(key)));
    key = ObjectKey::Null();
  }
}

io::istream& AiSectorEval::ReadEntry(io::istream& in, const ObjectKeySet& system_evals) {
  Read(in);
  // After a failed read no systems are linked, and the caller learns of it from the stream.
  if (io::IsStreamGood(in)) LinkReadSystems(system_evals);
  return in;
}

io::ostream& AiSectorEval::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  WriteInt32(out, side_);
  WriteInt32(out, changed_);
  WriteInt32(out, owner_);
  WriteInt32(out, assignment_id_);
  WriteInt32(out, static_cast<int32_t>(flags_ & 0xFFFFFFFFu));
  WriteInt32(out, static_cast<int32_t>(flags_ >> 32));
  WriteInt32(out, &role_);
  WriteInt32(out, posture_kind_);
  WriteInt32(out, posture_value_);
  WriteUInt16(out, static_cast<uint16_t>(map_x_));
  WriteUInt16(out, static_cast<uint16_t>(map_y_));
  // All ten slots are written whatever the count, which keeps the columns at a fixed place for
  // Read.
  for (int32_t slot = 0; slot < kMaxSystems; ++slot) GetSystemKey(slot).Write(out);
  for (int32_t column : columns_) WriteInt32(out, column);
  return out;
}

}  // namespace qor
