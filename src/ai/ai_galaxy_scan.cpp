// System and sector scans: what one refresh reads of the side's views, and their saved forms.
#include "ai/ai_galaxy_scan.h"

#include <algorithm>

#include "ai/ai_unit_class_catalogue.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {

namespace {

using F = SystemScanFlags;
using S = SectorScanFlags;

// The upper end of a range is exclusive, as the single-code ranges further down show, so this one
// takes in type codes 0x20 and 0x21.
constexpr TypeCodeRange kHeadquartersRange{0x20, 0x22};
constexpr uint32_t kCapitalInstance = 0x109;

// Sides 1 and 2 map to each other; a side of 0 also comes out as 1.
int32_t OtherSide(int32_t side) { return side == 1 ? 2 : 1; }

// The key's type code doubles as the presence word, and ReadCursorKey checks it against the key
// that follows. A null cursor is a lone 0 with no key after it.
void WriteCursorKey(io::ostream& out, ObjectKey key) {
  if (!key.IsValid()) {
    WriteInt32(out, 0);
    return;
  }
  WriteInt32(out, static_cast<int32_t>(key.GetTypeCode()));
  key.Write(out);
}

// Returns 1 for a well-formed cursor, including the null one, and 0 when the stream fails or the
// two words disagree. A caller must therefore test the key itself to learn whether there is a
// cursor.
int32_t ReadCursorKey(io::istream& in, ObjectKey* key) {
  int32_t present = 0;
  ReadInt32(in, &present);
  // Nulled before the stream is tested, so a failed presence word leaves no earlier cursor in
  // place.
  key->SetNull();
  if (!io::IsStreamGood(in)) return 0;
  if (present == 0) return 1;
  key->Read(in);
  if (!io::IsStreamGood(in)) return 0;
  // The present word is the key's own type byte; anything else is not a cursor this writer made.
  if (present != static_cast<int32_t>(key->GetTypeCode())) {
    key->SetNull();
    // The fail bit makes later stream checks see the damage too, not just the direct caller.
    in.setstate(io::ios::failbit);
    return 0;
  }
  return 1;
}

}  // namespace

// ---- system scan ----

AiSystemScan::AiSystemScan(ObjectKey system, int16_t x, int16_t y, const AiUnitClassCatalogue* catalogue)
    : ObjectKeyNode(system), x_(x), y_(y), catalogue_(catalogue) {}

// Loyalty 59 gives (69 - 59) / 10 + 1 = 2, loyalty 49 gives 3 and loyalty 0 gives 7, or 14 in an
// uprising. The branch at kSteadyLoyalty matters at the high end: at loyalty 100 the formula would
// yield -31 / 10 + 1 = -2.
int32_t AiSystemScan::GarrisonRequirement(int32_t loyalty, bool uprising) {
  const int32_t need = loyalty < kSteadyLoyalty ? (69 - loyalty) / 10 + 1 : 1;
  return uprising ? need * 2 : need;
}

// A scan without a catalogue counts its units at no cost. A loaded scan starts that way until
// AiSystemScanSet::Load hands it the set's catalogue.
int32_t AiSystemScan::ClassMaintenance(const GameObj& unit) const {
  if (catalogue_ == nullptr) return 0;
  const AiClassRecordBase* record = catalogue_->FindClass(unit.GetTypeKey());
  return record != nullptr ? record->GetMaintenanceCost() : 0;
}

// Works in stages, and each early return leaves the later counters and bits at 0: no view gives
// nothing, an unexplored system its control bit, an unpopulated one also its resources, blockade
// and troops, and a system not held by the side everything but the garrison figures and total
// maintenance. These exits still return 1, because the scan was reset.
int32_t AiSystemScan::Refresh(int32_t side) {
  if (dirty_ == 0) return 0;
  // Cleared before the exits below, so a system without a view is not tried again until MarkDirty
  // is called.
  dirty_ = 0;
  counters_.fill(0);
  flags_ = 0;
  flags2_ = 0;

  System* system = FindSystemView(side, GetKey());
  // The controlling side and blockade day are not reset above, so without a view they keep their
  // values from an earlier refresh.
  if (system == nullptr) return 1;
  controlling_side_ = system->GetControlKind();
  if (system->GetDestroyed() != 0) flags2_ |= F::kDestroyed;
  const bool own = controlling_side_ == side;
  if (own) {
    flags_ |= F::kOwn;
  } else if (controlling_side_ == OtherSide(side)) {
    flags_ |= F::kEnemy;
  } else {
    flags_ |= F::kOther;
  }
  if (GetKey().GetTypeCode() < 0x92) flags2_ |= F::kType90;

  if (system->GetExplored() == 0) return 1;
  flags_ |= F::kExplored;
  counters_[kEnergy] = system->GetSystemEnergy();
  counters_[kRawMaterial] = system->GetSystemRawMaterial();
  counters_[kEnergySurplus] = system->GetSystemEnergy() - system->GetSystemEnergyAllocated();
  if (counters_[kEnergySurplus] > 0) flags_ |= F::kEnergySurplus;
  counters_[kRawMaterialSurplus] = system->GetSystemRawMaterial() - system->GetSystemRawMaterialAllocated();
  // The raw material bit also demands an energy surplus, while the counter keeps the plain
  // difference. With 8 raw material, 5 of it allocated, and no energy left over, the counter is 3
  // and the bit stays clear.
  if (counters_[kRawMaterialSurplus] > 0 && (flags_ & F::kEnergySurplus) != 0) flags_ |= F::kRawMaterialSurplus;

  const bool blockaded = system->GetBlockade() != 0;
  if (blockaded) {
    flags_ |= F::kBlockade;
    // Each refresh that finds the blockade stamps the current day again, and the end of a blockade
    // does not clear it, so this is the last day one was seen here.
    if (!own) blockade_day_ = CurrentGameDay();
  }
  // Stands for an unpopulated system of the side, which returns below; a populated one has this
  // replaced by its real loyalty.
  if (own) counters_[kLoyalty] = 100;

  bool usable_troop = false;
  for (GameObj* troop : TroopRegIterator::Existing(system)) {
    ++counters_[kTroops];
    counters_[kTroopMaintenance] += ClassMaintenance(*troop);
    // Unusable troops still count and cost maintenance; this only remembers whether one could be
    // taken away, for the spare test at the end.
    if (troop->GetUsable() != 0) usable_troop = true;
  }

  if (system->GetPopulated() == 0) return 1;
  if (GetKey().GetInstance() == kCapitalInstance) flags2_ |= F::kCapital;
  if (CountChildrenWithControl(system, kHeadquartersRange, controlling_side_, kFilterUsable) > 0) {
    flags_ |= F::kHeadquarters;
  }
  const bool uprising = system->GetUprising() != 0;
  if (uprising) flags_ |= F::kUprising;
  flags_ |= F::kScanned;
  // Loyalty towards the scanning side, whoever controls the system, whereas the two production
  // counts go by the controlling side.
  counters_[kLoyalty] = system->GetLoyalty(side);
  counters_[kProduction2C] = system->CountProductionFacility2C(controlling_side_, kFilterExisting);
  counters_[kProduction2D] = system->CountProductionFacility2D(controlling_side_, kFilterExisting);

  // The three manufacturing kinds: counter, build-queue kind, idle bit and reserved bit.
  struct Line {
    TypeCodeRange range;
    int32_t counter;
    // Queue kinds do not follow the order of the type codes: 0x29 uses queue 2 and 0x2A uses queue
    // 1.
    int32_t queue_kind;
    uint32_t idle;
    // The 0x28 row names kSpare here, so a reserved queue of that kind raises the spare bit.
    uint32_t reserved;
    bool spare_when_two;
  };
  static constexpr Line kLines[] = {
      {{0x28, 0x29}, kManufacturing28, 0, F::kIdle28, F::kSpare, true},
      {{0x29, 0x2A}, kManufacturing29, 2, F::kIdle29, F::kReserved29, true},
      {{0x2A, 0x2B}, kManufacturing2A, 1, F::kIdle2A, F::kReserved2A, false},
  };
  for (const Line& line : kLines) {
    bool usable = false;
    for (GameObj* facility : ChildIterator::Existing(system, line.range)) {
      ++counters_[line.counter];
      counters_[kManufacturingMaintenance] += ClassMaintenance(*facility);
      if (facility->GetUsable() != 0) usable = true;
    }
    // The counter and maintenance are already added at this point; what is skipped is the queue
    // state, which counts only with a usable facility and neither blockade nor uprising.
    if (counters_[line.counter] == 0 || !usable || blockaded || uprising) continue;
    const ManuMgr* queue = system->FindManuMgr(line.queue_kind);
    if (queue == nullptr) continue;
    if (queue->GetReserved() != 0) flags_ |= line.reserved;
    if (queue->GetRemainingGameObjCount() == 0) {
      flags_ |= line.idle;
      // Two facilities of the kind are enough even if just one of them is usable, since the
      // counter includes both.
      if (line.spare_when_two && counters_[line.counter] >= 2) flags_ |= F::kSpare;
    }
  }

  // Defences: 0x24 and 0x25 on their own, 0x22 and 0x23 together.
  struct Defence {
    TypeCodeRange range;
    int32_t counter;
  };
  static constexpr Defence kDefences[] = {
      {{0x24, 0x25}, kDefence24}, {{0x25, 0x26}, kDefence25}, {{0x22, 0x24}, kDefence22And23}};
  for (const Defence& defence : kDefences) {
    bool usable = false;
    for (GameObj* facility : ChildIterator::Existing(system, defence.range)) {
      ++counters_[defence.counter];
      counters_[kDefenceMaintenance] += ClassMaintenance(*facility);
      if (facility->GetUsable() != 0) usable = true;
    }
    // Kind 0x25 does not raise the spare bit, however many there are. For the joint row, one 0x22
    // and one 0x23 already make two.
    if (defence.counter != kDefence25 && usable && counters_[defence.counter] >= 2) flags_ |= F::kSpare;
  }

  for (GameObj* squad : FightSquadIterator::Existing(system)) {
    ++counters_[kFighters];
    counters_[kFighterMaintenance] += ClassMaintenance(*squad);
    if (squad->GetUsable() != 0) flags_ |= F::kSpare;
  }

  if (!own) return 1;
  const int32_t garrison = GarrisonRequirement(counters_[kLoyalty], uprising);
  counters_[kGarrisonRequirement] = garrison;
  const int32_t troops = counters_[kTroops];
  // Spare troops are measured against the loyalty garrison alone, not against the larger need
  // worked out next.
  if (usable_troop && garrison < troops) flags_ |= F::kSpare;
  // The need is the larger of the facility count, with production counted at half, and the
  // garrison. At loyalty 45 the garrison is 3; five production and two manufacturing facilities
  // need 5 / 2 + 2 = 4. Three troops then leave a surplus of -1 and set kUnderGarrisoned, while
  // four leave 0 and still set kSpare if one is usable.
  const int32_t needed = std::max((counters_[kProduction2C] + counters_[kProduction2D]) / 2 +
                                      counters_[kManufacturing2A] + counters_[kManufacturing28] +
                                      counters_[kManufacturing29],
                                  garrison);
  counters_[kGarrisonSurplus] = troops - needed;
  if (counters_[kGarrisonSurplus] < 0) flags_ |= F::kUnderGarrisoned;
  counters_[kTotalMaintenance] = counters_[kTroopMaintenance] + counters_[kDefenceMaintenance] +
                                 counters_[kManufacturingMaintenance] + counters_[kFighterMaintenance];
  return 1;
}

// Fields must be taken in the order Write puts them. The sector link and the catalogue are not in
// the stream; the loading sets supply both afterwards.
io::istream& AiSystemScan::Read(io::istream& in) {
  ObjectKeyNode::Read(in);
  ReadInt32(in, &dirty_);
  ReadInt32(in, &controlling_side_);
  ReadInt32(in, &kept_word_);
  ReadInt32(in, &blockade_day_);
  ReadInt32(in, &flags_);
  ReadInt32(in, &flags2_);
  uint16_t x = 0;
  uint16_t y = 0;
  ReadUInt16(in, &x);
  ReadUInt16(in, &y);
  // Positions travel as unsigned words, and the cast back restores negative ones: 0xFFFF becomes
  // -1.
  x_ = static_cast<int16_t>(x);
  y_ = static_cast<int16_t>(y);
  for (int32_t& counter : counters_) ReadInt32(in, &counter);
  // The saved word was read just to keep the stream in step.
  dirty_ = 1;
  return in;
}

io::ostream& AiSystemScan::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  WriteInt32(out, dirty_);
  WriteInt32(out, controlling_side_);
  WriteInt32(out, kept_word_);
  WriteInt32(out, blockade_day_);
  WriteInt32(out, &flags_);
  WriteInt32(out, &flags2_);
  WriteUInt16(out, static_cast<uint16_t>(x_));
  WriteUInt16(out, static_cast<uint16_t>(y_));
  for (int32_t counter : counters_) WriteInt32(out, counter);
  return out;
}

// ---- sector scan ----

AiSectorScan::AiSectorScan(ObjectKey sector, int32_t side, int32_t packed_position)
    : ObjectKeyNode(sector),
      side_(side),
      x_(static_cast<int16_t>(packed_position & 0xFFFF)),
      y_(static_cast<int16_t>((static_cast<uint32_t>(packed_position) >> 16) & 0xFFFF)) {}

// The back link is set only after a place was found, so a refused system keeps whatever holder it
// had.
int32_t AiSectorScan::HoldSystem(AiSystemScan* system) {
  if (systems_.Add(system) == 0) return 0;
  system->SetSectorScan(this);
  return 1;
}

// A clean sector returns before looking at its systems, and marking a system dirty does not mark
// its sector, so both must be marked for a change to reach these sums.
int32_t AiSectorScan::Refresh(int32_t side) {
  if (dirty_ == 0) return 0;
  dirty_ = 0;
  // flags2_ is left alone, because kGroup1 is set when the sector is built and is not derived
  // again here. A kCapital bit, once raised, stays as well.
  flags_ = 0;
  counters_.fill(0);
  for (int32_t i = 0; i < systems_.Count(); ++i) {
    AiSystemScan& system = *systems_.At(i);
    system.Refresh(side);
    // Runs for clean systems too: the sums start from 0, so their kept counters have to be added
    // again.
    AddSystem(system);
  }
  // Only a full sector of ten counts as all explored or all scanned.
  if (counters_[kExplored] == kMaxSystems) flags_ |= S::kAllExplored;
  if (counters_[kScanned] == kMaxSystems) flags_ |= S::kAllScanned;
  return 1;
}

// Accumulates without clearing, so adding the same system twice counts it twice. Resource,
// facility and maintenance sums come from the side's own systems alone; others add to their count
// and loyalty sum.
void AiSectorScan::AddSystem(const AiSystemScan& system) {
  using C = AiSystemScan;
  const uint32_t f = system.GetFlags();
  if ((f & F::kExplored) != 0) ++counters_[kExplored];
  if ((f & F::kScanned) != 0) ++counters_[kScanned];
  if ((f & F::kOwn) != 0) {
    flags_ |= S::kHoldsOwn;
    ++counters_[kOwnSystems];
    // Sector counters 6-21 in order: system counters 3-10, 14, 11, 12, 15-18, 21.
    static constexpr int32_t kSums[] = {C::kProduction2C,       C::kProduction2D,     C::kManufacturing28,
                                        C::kManufacturing29,    C::kManufacturing2A,  C::kDefence24,
                                        C::kDefence25,          C::kDefence22And23,   C::kFighters,
                                        C::kRawMaterialSurplus, C::kEnergySurplus,    C::kTroopMaintenance,
                                        C::kDefenceMaintenance, C::kManufacturingMaintenance,
                                        C::kFighterMaintenance, C::kTotalMaintenance};
    // The position in kSums fixes the sector counter: kFighters is at index 8 and lands in 14,
    // which is kOwnFighters. Reordering the table would shift the sums.
    for (size_t i = 0; i < std::size(kSums); ++i) counters_[6 + i] += system.GetCounter(kSums[i]);
    counters_[kOwnLoyalty] += system.GetCounter(C::kLoyalty);
    struct Carry {
      uint32_t system_bit;
      uint32_t sector_bit;
    };
    static constexpr Carry kCarried[] = {
        {F::kEnergySurplus, S::kEnergySurplus}, {F::kRawMaterialSurplus, S::kRawMaterialSurplus},
        {F::kIdle28, S::kIdle28},               {F::kIdle29, S::kIdle29},
        {F::kIdle2A, S::kIdle2A},               {F::kUnderGarrisoned, S::kUnderGarrisoned},
        {F::kBlockade, S::kBlockade},           {F::kSpare, S::kSpare}};
    // The two flag words place the same condition at different bits, for example kBlockade at 0x2
    // and 0x10000000, so they cannot simply be combined. One own system with the bit is enough to
    // set it for the sector.
    for (const Carry& carry : kCarried) {
      if ((f & carry.system_bit) != 0) flags_ |= carry.sector_bit;
    }
    // These bits say that at least one own system lacks the condition, so kSpare and kNoSpare can
    // both be set in one sector.
    if ((f & F::kSpare) == 0) flags_ |= S::kNoSpare;
    if ((f & F::kReserved29) == 0) flags_ |= S::kNoReserved29;
    if ((f & F::kReserved2A) == 0) flags_ |= S::kNoReserved2A;
    if ((f & F::kUprising) != 0) {
      flags_ |= S::kUprising;
      // Subtracting turns a shortage into a positive figure: a surplus of -3 adds 3, while another
      // rebelling system with a surplus of 2 takes 2 off again.
      counters_[kUprisingShortfall] -= system.GetCounter(C::kGarrisonSurplus);
    }
  } else if ((f & F::kEnemy) != 0) {
    flags_ |= S::kHoldsEnemy;
    ++counters_[kEnemySystems];
    counters_[kEnemyLoyalty] += system.GetCounter(C::kLoyalty);
  } else {
    // A system without a view carries no control bit and is counted here as well.
    flags_ |= S::kHoldsOther;
    ++counters_[kOtherSystems];
    counters_[kOtherLoyalty] += system.GetCounter(C::kLoyalty);
  }
  // Counted on top of the own, enemy or other count above, not instead of it.
  if ((system.GetFlags2() & F::kDestroyed) != 0) ++counters_[kDestroyedSystems];
  if ((system.GetFlags2() & F::kCapital) != 0) flags2_ |= S::kCapital;
  if ((f & F::kHeadquarters) != 0) flags_ |= S::kHeadquarters;
}

// Unlike a system scan, the sector keeps its saved dirty word, so one saved clean goes on showing
// its saved counters until it is marked.
io::istream& AiSectorScan::Read(io::istream& in) {
  ObjectKeyNode::Read(in);
  ReadInt32(in, &dirty_);
  ReadInt32(in, &side_);
  ReadInt32(in, &flags_);
  ReadInt32(in, &flags2_);
  uint16_t words[3] = {};
  for (uint16_t& word : words) ReadUInt16(in, &word);
  x_ = static_cast<int16_t>(words[0]);
  y_ = static_cast<int16_t>(words[1]);
  zero_word_ = static_cast<int16_t>(words[2]);
  systems_.Read(in);
  for (int32_t& counter : counters_) ReadInt32(in, &counter);
  return in;
}

// Needs the system scans already loaded, since the held keys are looked up in that set.
void AiSectorScan::ResolveSystems(const ObjectKeySet& system_scans) {
  systems_.Resolve(system_scans, [this](AiSystemScan& system) { system.SetSectorScan(this); });
}

io::ostream& AiSectorScan::Write(io::ostream& out) const {
  ObjectKeyNode::Write(out);
  WriteInt32(out, dirty_);
  WriteInt32(out, side_);
  WriteInt32(out, &flags_);
  WriteInt32(out, &flags2_);
  WriteUInt16(out, static_cast<uint16_t>(x_));
  WriteUInt16(out, static_cast<uint16_t>(y_));
  WriteUInt16(out, static_cast<uint16_t>(zero_word_));
  systems_.Write(out);
  for (int32_t counter : counters_) WriteInt32(out, counter);
  return out;
}

// ---- the shared set form ----

int32_t AiWalkedSet::Save(io::ostream& out) const {
  WriteInt32(out, side_);
  if (WriteCount(out, Size()) == 0) return 0;
  for (const auto& [key, node] : GetItems()) node->WriteEntry(out);
  WriteCursorKey(out, cursor_object_);
  WriteCursorKey(out, cursor_record_);
  return io::IsStreamGood(out);
}

int32_t LoadScanSetHead(io::istream& in, int32_t* side, uint32_t* count, uint32_t max_count) {
  ReadInt32(in, side);
  ReadInt32(in, count);
  if (!io::IsStreamGood(in)) return 0;
  // The count is checked before LoadSet creates its first element, so a damaged word cannot start
  // a huge run of allocations.
  if (*side < 0 || *side > 2 || *count > max_count) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  return 1;
}

// Relies on LoadSet having read the side and filed the elements: the object cursor is looked up in
// that side's views, the record cursor in the set.
int32_t AiWalkedSet::LoadCursors(io::istream& in) {
  if (ReadCursorKey(in, &cursor_object_) == 0 || ReadCursorKey(in, &cursor_record_) == 0) return 0;
  // A cursor the game no longer backs restarts the build rather than pointing at nothing.
  if (cursor_object_.IsValid() && FindViewInTypeRange(side_, cursor_object_, range_) == nullptr) {
    cursor_object_.SetNull();
  }
  if (cursor_record_.IsValid() && Find(cursor_record_) == nullptr) cursor_record_.SetNull();
  return 1;
}

// A range of three objects takes four calls: the first empties the set and places the cursor, the
// next three visit one object each, and the last of those returns 1. Calling again after that
// starts over with an empty set. The cursor is a key looked up anew on each call, so if its object
// has gone from the views, the build also restarts.
int32_t StepBuildWalk(int32_t side, TypeCodeRange range, ObjectKeySet& set, ObjectKey* cursor_object,
                      ObjectKey* cursor_record, const std::function<void(GameObj&)>& visit) {
  GameObj* at = cursor_object->IsValid() ? FindViewInTypeRange(side, *cursor_object, range) : nullptr;
  GameObj* next = nullptr;
  if (at == nullptr) {
    set.Clear();
    cursor_record->SetNull();
    next = FirstViewInTypeRange(range, side, 1);
    // A side that sees nothing of the range is built at once.
    if (next == nullptr) {
      cursor_object->SetNull();
      return 1;
    }
    *cursor_object = next->GetKey();
    return 0;
  }
  *cursor_record = at->GetKey();
  visit(*at);
  // The next object is found from the current one after the visit, so `visit` must leave that
  // object alive.
  next = NextInTypeRange(at, range, 1);
  if (next == nullptr) {
    cursor_object->SetNull();
    cursor_record->SetNull();
    return 1;
  }
  *cursor_object = next->GetKey();
  return 0;
}

// ---- system scan set ----

int32_t AiSystemScanSet::BuildStep() {
  // The catalogue is copied into each scan as it is made, so the set must have it before the
  // build; setting it later does not reach scans already filed.
  return Step([this](GameObj& at) {
    if (FindScan(at.GetKey()) != nullptr) return;
    const MapPosition position = static_cast<System&>(at).GetMapPosition();
    auto scan = std::make_unique<AiSystemScan>(at.GetKey(), position.x, position.y, catalogue_);
    // The set owns the scan once Insert accepts it; a refused one is still owned by the pointer
    // here and is freed.
    if (Insert(scan.get()) != 0) scan.release();
  });
}

int32_t AiSystemScanSet::Load(io::istream& in) {
  return LoadSet<AiSystemScan>(in, kMaxScans, [this](AiSystemScan& scan) { scan.SetCatalogue(catalogue_); });
}

// ---- sector scan set ----

int32_t AiSectorScanSet::BuildStep(const AiSystemScanSet& systems) {
  // The system scans must be built first: a system without one is passed over and is not picked up
  // later in this build.
  return Step([&](GameObj& at) {
    if (FindScan(at.GetKey()) != nullptr) return;
    const Sector& sector = static_cast<Sector&>(at);
    auto scan = std::make_unique<AiSectorScan>(at.GetKey(), GetSide(), sector.GetPosition());
    if (sector.GetSectorGroup() == 1) scan->SetFlags2(S::kGroup1);
    if (Insert(scan.get()) == 0) return;
    // The systems learn their holder only once it is filed, so none points at a scan that was refused.
    AiSectorScan* filed = scan.release();
    for (GameObj* system : ChildIterator::AnyState(&at, type_range::kSystems)) {
      AiSystemScan* system_scan = systems.FindScan(system->GetKey());
      // A refusal means the sector is full, so the remaining systems are left without this holder.
      if (system_scan != nullptr && filed->HoldSystem(system_scan) == 0) break;
    }
  });
}

// Each sector is linked as it is filed, so `systems` must be loaded before this call. A duplicate
// sector is dropped before linking and cannot take over the systems' holder.
int32_t AiSectorScanSet::Load(io::istream& in, const AiSystemScanSet& systems) {
  return LoadSet<AiSectorScan>(in, kMaxScans, [&](AiSectorScan& scan) { scan.ResolveSystems(systems); });
}

}  // namespace qor
