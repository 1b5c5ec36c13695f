// The evaluation sets' builds, marks and saved forms, and the fleet record's sums over its ships.
#include "ai/ai_evaluation_set.h"

#include "ai/ai_galaxy_scan.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"

namespace qor {

namespace {

// Holds one side's evaluation records of ships, fleets, systems and sectors. Filing a ship record
// also files the ship with its parent fleet, whose record is made for its first ship and erased
// with its last. Changes only mark records; a fleet's Refresh then refreshes its ships and sums
// their counters and flags from zero. Links to other sets, the catalogue and the model are not
// saved, so the loaders hand them out again and the sets must hold them before reading.
constexpr TypeCodeRange kShips{0x14, 0x1C};

// One fleet counter summed from a ship record: the ship counter and the ships it counts.
struct ShipSum {
  int32_t fleet;
  int32_t ship;
  uint32_t required;  // ship flags the ship must have (0: any)
  uint32_t excluded;  // ship flags it must not have
};
constexpr uint32_t kInReserve = 0x2000;
// The row {24, 18, 0x40000, 0} adds ship counter 18 to fleet counter 24 for ships with flag
// 0x40000, in reserve or not. Fleet counters 0, 17 to 20, 22 and 23 have no row because
// AddShipRecord works them out itself. Ship counter 10 feeds two sums, 13 and 27, under different
// conditions.
constexpr ShipSum kSums[] = {
    {1, 0, 0, kInReserve},   {2, 14, 0, kInReserve},  {3, 15, 0, kInReserve},  {4, 3, 0, kInReserve},
    {5, 16, 0, kInReserve},  {6, 1, 0, kInReserve},   {7, 2, 0, kInReserve},   {8, 5, 0, kInReserve},
    {9, 6, 0, kInReserve},   {10, 7, 0, kInReserve},  {11, 8, 0, kInReserve},  {12, 9, 0, kInReserve},
    {13, 10, 0, kInReserve}, {14, 11, 0, 0},          {15, 12, 0, 0},          {16, 13, 0, 0},
    {21, 17, 0, kInReserve}, {24, 18, 0x40000, 0},    {25, 19, 0, kInReserve}, {26, 20, 0, kInReserve},
    {27, 10, 0x4, 0},
};

// A fleet flag raised by some ship with the ship flag.
struct FlagCarry {
  uint32_t ship;
  uint32_t fleet;
};
// Ship and fleet flags are numbered separately, so the same value can mean different things on
// each side. A ship with 0x8100 raises 0x100 and 0x20000 on its fleet.
constexpr FlagCarry kCarried[] = {
    {0x80, 0x10},           {0x400, 0x20},         {0x8000, 0x100},       {0x10000, 0x200},
    {0x2000, 0x400},        {0x800, 0x800},        {0x1000, 0x1000},      {0x800000, 0x2000},
    {0x100, 0x20000},       {0x200, 0x40000},      {0x40000, 0x200000},   {0x100000, 0x400000},
    {0x200000, 0x800000},   {0x80000, 0x1000000},  {0x4000000, 0x2000000}, {0x400000, 0x4000000},
    {0x20000000, 0x8000000},
};

bool Passes(uint32_t flags, uint32_t required, uint32_t excluded) {
  return (flags & required) == required && (flags & excluded) == 0;
}

}  // namespace

// ---- fleet record ----

AiFleetEval::AiFleetEval(int32_t side, const GameObj& fleet, AiShipRecordSet* ships, AiWorldModel* model)
    : ObjectKeyNode(fleet.GetKey()),
      side_(side),
      allegiance_(fleet.GetControlKind()),
      ship_records_(ships),
      model_(model) {}

void AiFleetEval::MarkModelChanged() const {
  if (model_ != nullptr) model_->MarkChanged();
}

void AiFleetEval::AddShip(ObjectKey ship) {
  if (!kShips.Contains(ship)) return;
  // Only a ship new to the fleet marks it, so repeated notes cost no refresh. The ship's record is
  // told its fleet each time, even when the ship was already held.
  if (ships_.Find(ship) == nullptr && ships_.InsertKey(ship) == 1) {
    dirty_ = 1;
    MarkModelChanged();
  }
  if (ship_records_ != nullptr) ship_records_->SetFleet(ship, GetKey());
}

int32_t AiFleetEval::RemoveShip(ObjectKey ship) {
  if (!kShips.Contains(ship) || ships_.Find(ship) == nullptr) return 0;
  ships_.Erase(ship);
  // The cursor must not go on naming a ship the fleet no longer holds.
  if (ship_cursor_ == ship) ship_cursor_.SetNull();
  dirty_ = 1;
  MarkModelChanged();
  return 1;
}

void AiFleetEval::MarkDirty() {
  dirty_ = 1;
  MarkModelChanged();
}

void AiFleetEval::StampDay() {
  // Refresh does not reset the stamp, so marking the record dirty does not lose it.
  day_stamp_ = CurrentGameDay();
  MarkDirty();
}

// Adds on top of what is there, so Refresh has to clear the counters and flags first and call this
// once per ship; a second call would count the ship twice.
void AiFleetEval::AddShipRecord(const AiShipRecord& ship) {
  const uint32_t s = ship.GetFlags();
  ++counters_[0];
  for (const ShipSum& sum : kSums) {
    if (Passes(s, sum.required, sum.excluded)) counters_[static_cast<size_t>(sum.fleet)] += ship.GetCounter(sum.ship);
  }
  if ((s & 0x8000000) == 0) ++counters_[17];
  // The three counts are independent: a ship with flags 0x3 is counted in both 18 and 19.
  if ((s & (0x800000 | 0x1000)) == 0) {
    if ((s & 0x1) != 0) ++counters_[18];
    if ((s & 0x2) != 0) ++counters_[19];
    if ((s & 0x4) != 0) ++counters_[20];
  }
  if ((s & (kInReserve | AiShipRecord::kNoCharacters)) == 0) {
    // The differences may be negative, so one ship's shortfall uses up another's surplus: 10 - 4
    // on one ship and 2 - 5 on another give 6 - 3 = 3.
    counters_[22] += ship.GetCounter(10) - ship.GetCounter(8);
    counters_[23] += ship.GetCounter(7) - ship.GetCounter(5);
  }
  for (const FlagCarry& carry : kCarried) {
    if ((s & carry.ship) != 0) flags_ |= carry.fleet;
  }
  // These two fleet flags are raised by a ship that lacks certain bits, which the kCarried table
  // cannot express. One such ship is enough.
  if ((s & (0x800 | kInReserve)) == 0) flags_ |= 0x4000;
  if ((s & (0x800000 | 0x1000)) == 0) flags_ |= 0x8000;
}

int32_t AiFleetEval::Refresh() {
  if (dirty_ == 0) return 0;
  dirty_ = 0;
  // From here on only the kept flags remain. If the fleet is gone the function stops below with
  // zero counters and still returns 1, since the record did change.
  flags_ &= FleetEvalFlags::kKept;
  counters_.fill(0);
  const GameObj* fleet = FindFleetView<GameObj>(side_, GetKey());
  if (fleet == nullptr || fleet->GetDestroyed() != 0) return 1;
  // The allegiance is the one taken when the record was made or loaded; it is not read again here.
  // Sides other than 1 and 2 never get the bit.
  if ((side_ == 1 || side_ == 2) && allegiance_ == side_) flags_ |= FleetEvalFlags::kOwnSide;
  if (fleet->GetEnroute() != 0) flags_ |= FleetEvalFlags::kEnroute;
  location_ = fleet->GetParent() != nullptr ? fleet->GetParent()->GetKey() : ObjectKey::Null();
  for (const auto& [key, node] : ships_.GetItems()) {
    ship_cursor_ = key;
    AiShipRecord* ship = ship_records_ != nullptr ? ship_records_->FindRecord(key) : nullptr;
    // A ship without a record is left out of all the sums, so counter 0 can be lower than the
    // number of ships held.
    if (ship == nullptr) continue;
    // The ship has to be brought up to date first, or its old counters would go into the sums.
    ship->Refresh();
    AddShipRecord(*ship);
  }
  ship_cursor_.SetNull();
  // Tested only after the last ship, because a later ship can still bring the total down. A
  // balance of exactly 0 raises no flag.
  if (counters_[22] > 0) flags_ |= FleetEvalFlags::kUnarmedSurplus;
  if (counters_[23] > 0) flags_ |= FleetEvalFlags::kShieldSurplus;
  return 1;
}

std::unique_ptr<AiRankedList> AiFleetEval::RankShips(uint32_t required, uint32_t excluded, int32_t counter,
                                                     int32_t order) const {
  // A bad counter index gives null, while a fleet with no matching ships or no ship records gives
  // an empty list.
  if (counter < 0 || counter >= AiShipRecord::kColumnCount) return nullptr;
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : ships_.GetItems()) {
    const AiShipRecord* ship = ship_records_ != nullptr ? ship_records_->FindRecord(key) : nullptr;
    // With no shared bits the XOR equals the OR of both masks. For required 0x4 and excluded
    // 0x2000 the mask is 0x2004: flags 0x5 leave 0x4 and pass, flags 0x2004 leave 0x2004 and fail.
    // A bit in both masks drops out of the XOR, so nothing can match.
    if (ship != nullptr && ((required ^ excluded) & ship->GetFlags()) == required) {
      list->Add(key, ship->GetCounter(counter));
    }
  }
  list->NumberPositions();
  return list;
}

int32_t AiFleetEval::Save(io::ostream& out) const {
  GetKey().Write(out);
  WriteInt32(out, side_);
  WriteInt32(out, allegiance_);
  WriteInt32(out, day_stamp_);
  WriteInt32(out, dirty_);
  WriteInt32(out, owner_record_id_);
  WriteInt32(out, level_);
  location_.Write(out);
  target_.Write(out);
  WriteInt32(out, &flags_);
  // The count and then the cursor come before the ship keys; Load reads them in that order.
  if (WriteCount(out, ships_.Size()) == 0) return 0;
  ship_cursor_.Write(out);
  for (const auto& [key, node] : ships_.GetItems()) key.Write(out);
  for (int32_t counter : counters_) WriteInt32(out, counter);
  return io::IsStreamGood(out);
}

int32_t AiFleetEval::Load(io::istream& in, AiShipRecordSet* ships, AiWorldModel* model) {
  // The links are set before anything is read, so they are in place even when the load fails.
  ship_records_ = ships;
  model_ = model;
  ObjectKey key;
  key.Read(in);
  SetKey(key);
  ReadInt32(in, &side_);
  ReadInt32(in, &allegiance_);
  ReadInt32(in, &day_stamp_);
  ReadInt32(in, &dirty_);
  ReadInt32(in, &owner_record_id_);
  ReadInt32(in, &level_);
  location_.Read(in);
  target_.Read(in);
  ReadInt32(in, &flags_);
  uint32_t count = 0;
  ReadInt32(in, &count);
  ObjectKey cursor;
  cursor.Read(in);
  if (!io::IsStreamGood(in)) return 0;
  // The count is checked before the loop so that a damaged stream cannot drive it; the fail bit
  // also tells callers that look only at the stream.
  if (count > kMaxShips) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  ships_.Clear();
  for (uint32_t i = 0; i < count; ++i) {
    ObjectKey ship;
    ship.Read(in);
    if (!io::IsStreamGood(in)) return 0;
    // Keys that are not ships and repeated keys are read past and dropped, without failing the
    // load.
    if (kShips.Contains(ship) && ships_.Find(ship) == nullptr) ships_.InsertKey(ship);
  }
  for (int32_t& counter : counters_) ReadInt32(in, &counter);
  if (!io::IsStreamGood(in)) return 0;
  // The cursor can be checked only now that the ships are in; one that names no held ship becomes
  // null.
  ship_cursor_ = ships_.Find(cursor) != nullptr ? cursor : ObjectKey::Null();
  // The saved mark stands, so that a loaded model refreshes what the saved one would have.
  dirty_ = dirty_ != 0 ? 1 : 0;
  return 1;
}

io::istream& AiFleetEval::Read(io::istream& in) {
  // Uses the links the record already has. The result can be dropped because each failure in Load
  // leaves the stream in a failed state.
  Load(in, ship_records_, model_);
  return in;
}

io::ostream& AiFleetEval::Write(io::ostream& out) const {
  Save(out);
  return out;
}

// ---- fleet set ----

void AiFleetEvalSet::AddShip(ObjectKey fleet, ObjectKey ship) {
  if (!type_range::kFleets.Contains(fleet)) return;
  AiFleetEval* record = FindRecord(fleet);
  if (record == nullptr) {
    // A fleet's record is made when its first ship arrives, and only if the side has a view of the
    // fleet; otherwise the ship is not filed.
    const GameObj* view = FindFleetView<GameObj>(side_, fleet);
    if (view == nullptr) return;
    auto made = std::make_unique<AiFleetEval>(side_, *view, ship_records_, model_);
    made->MarkDirty();
    if (Insert(made.get()) == 0) return;
    record = made.release();
  }
  record->AddShip(ship);
}

void AiFleetEvalSet::RemoveShip(ObjectKey fleet, ObjectKey ship) {
  if (!type_range::kFleets.Contains(fleet)) return;
  AiFleetEval* record = FindRecord(fleet);
  if (record == nullptr) return;
  record->RemoveShip(ship);
  // The test is on the count, not on whether this ship was held, so a record that was already
  // empty goes too.
  if (record->ShipCount() != 0) return;
  // The model is told while the fleet's record can still be found. After Erase the record pointer
  // is dead and must not be used.
  if (model_ != nullptr) model_->NoteFleetEmptied(fleet);
  Erase(fleet);
}

void AiFleetEvalSet::MarkDirty(ObjectKey fleet) {
  if (!type_range::kFleets.Contains(fleet)) return;
  if (AiFleetEval* record = FindRecord(fleet); record != nullptr) record->MarkDirty();
}

void AiFleetEvalSet::StampDay(ObjectKey fleet) {
  if (!type_range::kFleets.Contains(fleet)) return;
  if (AiFleetEval* record = FindRecord(fleet); record != nullptr) record->StampDay();
}

int32_t AiFleetEvalSet::Save(io::ostream& out) const {
  WriteInt32(out, side_);
  if (WriteCount(out, Size()) == 0) return 0;
  for (const auto& [key, node] : GetItems()) {
    if (static_cast<const AiFleetEval&>(*node).Save(out) == 0) return 0;
  }
  return io::IsStreamGood(out);
}

int32_t AiFleetEvalSet::Load(io::istream& in) {
  uint32_t count = 0;
  Clear();
  if (LoadScanSetHead(in, &side_, &count, kMaxRecords) == 0) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto record = std::make_unique<AiFleetEval>();
    // Only fleets ever get a record: another key is damage.
    if (record->Load(in, ship_records_, model_) == 0 || !type_range::kFleets.Contains(record->GetKey())) return 0;
    // A repeated key, or one Insert refuses, is freed at the end of the turn, and the load goes
    // on.
    if (Find(record->GetKey()) == nullptr && Insert(record.get()) != 0) record.release();
  }
  return 1;
}

// ---- ship record set ----

AiShipRecord* AiShipRecordSet::AddRecord(const GameObj& ship) {
  auto record = std::make_unique<AiShipRecord>(ship.GetKey(), side_, fleets_, catalogue_, model_);
  if (Insert(record.get()) == 0) return nullptr;
  AiShipRecord* filed = record.release();
  filed->MarkChanged();
  // This must come after Insert: the fleet's AddShip calls SetFleet on its ship record set, which
  // finds the ship by key. A parent that is not a fleet is ignored by the fleet set.
  if (fleets_ != nullptr && ship.GetParent() != nullptr) fleets_->AddShip(ship.GetParent()->GetKey(), filed->GetKey());
  return filed;
}

int32_t AiShipRecordSet::SetupStep() {
  ObjectKey visited;
  const int32_t done = StepBuildWalk(side_, kShips, *this, &cursor_, &visited, [this](GameObj& at) {
    if (FindRecord(at.GetKey()) == nullptr) AddRecord(at);
  });
  // From now on NoteShip may file ships it has not met; before that they are left to the walk.
  if (done == 1) built_ = 1;
  return done;
}

void AiShipRecordSet::NoteShip(ObjectKey ship) {
  if (!kShips.Contains(ship)) return;
  if (AiShipRecord* record = FindRecord(ship); record != nullptr) {
    record->MarkChanged();
    return;
  }
  if (built_ == 0) return;
  const GameObj* view = FindCapShipView<GameObj>(side_, ship);
  if (view == nullptr || view->GetDestroyed() != 0) return;
  AddRecord(*view);
}

void AiShipRecordSet::SetFleet(ObjectKey ship, ObjectKey fleet) {
  if (!kShips.Contains(ship)) return;
  if (AiShipRecord* record = FindRecord(ship); record != nullptr) record->SetFleet(fleet);
}

void AiShipRecordSet::NoteFleetChange(ObjectKey ship, ObjectKey old_fleet, ObjectKey new_fleet) {
  // The record takes the new fleet first, the reverse of this method's own order.
  if (AiShipRecord* record = FindRecord(ship); record != nullptr) record->NoteFleetChange(new_fleet, old_fleet);
}

void AiShipRecordSet::NoteDestroyed(ObjectKey ship, ObjectKey key) {
  AiShipRecord* record = FindRecord(ship);
  // The record judges the key itself and answers 1 when it should be removed from the set.
  if (record != nullptr && record->NoteDestroyed(key) == 1) Erase(ship);
}

int AiShipRecordSet::Write(io::ostream& out) const {
  WriteInt32(out, side_);
  if (WriteCount(out, Size()) == 0) return 0;
  for (const auto& [key, node] : GetItems()) node->WriteEntry(out);
  WriteInt32(out, built_);
  return io::IsStreamGood(out);
}

int AiShipRecordSet::Read(io::istream& in) {
  uint32_t count = 0;
  Clear();
  // A walk in progress does not survive a load; its position is not in the stream.
  cursor_.SetNull();
  if (LoadScanSetHead(in, &side_, &count, kMaxRecords) == 0) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto record = std::make_unique<AiShipRecord>();
    record->ReadEntry(in);
    // Only ships ever get a record: another key is damage.
    if (!io::IsStreamGood(in) || !kShips.Contains(record->GetKey())) return 0;
    if (Find(record->GetKey()) != nullptr || Insert(record.get()) == 0) continue;
    // Only a record that was filed is attached; repeated ones are freed without ever getting
    // links.
    record.release()->Attach(fleets_, catalogue_, model_);
  }
  ReadInt32(in, &built_);
  if (!io::IsStreamGood(in)) return 0;
  built_ = built_ != 0 ? 1 : 0;
  return 1;
}

// ---- system and sector record sets ----

int32_t AiSystemEvalSet::SetupStep() {
  return Step([this](GameObj& at) {
    // Systems already filed, by AddEval for instance, are left as they are.
    if (FindEval(at.GetKey()) != nullptr) return;
    auto record = std::make_unique<AiSystemEval>(GetSide(), at.GetKey());
    record->SetCatalogue(catalogue_);
    record->MarkChanged();
    if (Insert(record.get()) != 0) record.release();
  });
}

// Returns the held record or makes one; null only when Insert refuses. The set owns the result.
// Unlike SetupStep, this does not mark a new record changed.
AiSystemEval* AiSystemEvalSet::AddEval(ObjectKey system) {
  if (AiSystemEval* held = FindEval(system)) return held;
  auto eval = std::make_unique<AiSystemEval>(GetSide(), system);
  eval->SetCatalogue(catalogue_);
  if (Insert(eval.get()) == 0) return nullptr;
  return eval.release();
}

void AiSystemEvalSet::MarkSystem(ObjectKey system) {
  if (AiSystemEval* record = FindEval(system); record != nullptr) record->MarkChanged();
}

void AiSystemEvalSet::NoteSystemReport(ObjectKey system) {
  // A system without a record is ignored; a report does not create one.
  if (AiSystemEval* record = FindEval(system); record != nullptr) record->StampMissionDay();
}

void AiSystemEvalSet::NoteSystemSeen(ObjectKey system) {
  if (AiSystemEval* record = FindEval(system); record != nullptr) record->NoteSeen();
}

void AiSystemEvalSet::MarkAllChanged() {
  for (const auto& [key, node] : GetItems()) static_cast<AiSystemEval&>(*node).MarkChanged();
}

int AiSystemEvalSet::Read(io::istream& in) {
  return LoadSet<AiSystemEval>(in, kMaxRecords, [this](AiSystemEval& record) { record.SetCatalogue(catalogue_); });
}

int32_t AiSectorEvalSet::SetupStep(const AiSystemEvalSet& systems, AiWorldModel* model) {
  return Step([&](GameObj& at) {
    if (FindEval(at.GetKey()) != nullptr) return;
    auto record = std::make_unique<AiSectorEval>(GetSide(), at.GetKey());
    if (Insert(record.get()) == 0) return;
    AiSectorEval& filed = *record.release();
    // The sector is linked against the system set as it stands at this step. The walk skips filed
    // sectors, so it does not link them again to systems added later.
    filed.LinkSystems(at, systems);
    filed.SetModel(model);
  });
}

// A record made here has neither system links nor a model, which SetupStep and Read do supply.
AiSectorEval* AiSectorEvalSet::AddEval(ObjectKey sector) {
  if (AiSectorEval* held = FindEval(sector)) return held;
  auto eval = std::make_unique<AiSectorEval>(GetSide(), sector);
  if (Insert(eval.get()) == 0) return nullptr;
  return eval.release();
}

void AiSectorEvalSet::MarkSector(ObjectKey sector) {
  if (AiSectorEval* record = FindEval(sector); record != nullptr) record->MarkChanged();
}

int32_t AiSectorEvalSet::Read(io::istream& in, const AiSystemEvalSet& systems, AiWorldModel* model) {
  return LoadSet<AiSectorEval>(in, kMaxRecords, [&](AiSectorEval& record) {
    record.SetModel(model);
    // Linking uses the system set passed in, so the systems have to be read before the sectors.
    record.LinkReadSystems(systems);
  });
}

}  // namespace qor
