// The advisor's light model: its four build steps, the refresh pass, the marks, the queries and its form.
#include "ai/advisor_world_model.h"

#include "ai/ai_map_distance.h"
#include "ai/ai_ranked_list.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "world/side.h"

namespace qor {

namespace {

// Keeps one side's scans of systems and sectors and answers ranked questions from them.
// RefreshStep is called again and again: it builds the catalogue, then the system scans, then the
// sector scans, and from then on runs passes that bring the sector scans up to date a little at a
// time. Notifications do no counting themselves; they mark scans dirty, and a later pass picks the
// marks up. The sums over the sectors are renewed at the end of a pass, so they can lag behind the
// scans. SetSide must come before the first step, because the lookups and builds use the side.
enum RefreshSteps : int32_t { kCatalogueStep = 1, kSystemStep = 2, kSectorStep = 3, kPassStep = 4 };

// Kinds whose notifications never change what a scan counts.
bool MarksNothing(ObjectKey key) {
  const uint32_t code = key.GetTypeCode();
  // The upper bounds are exclusive: 0x7F is skipped by the third range, 0x80 is not.
  return type_range::kFleets.Contains(code) || (code >= 0x14 && code < 0x1C) || (code >= 0x30 && code < 0x80) ||
         (code >= 0x98 && code < 0xA0) || code == 0xF1 || code == 0xF2 || code == 0xF8;
}

// Positions are numbered once, after the last entry is in; a null list passes through.
std::unique_ptr<AiRankedList> Numbered(std::unique_ptr<AiRankedList> list) {
  if (list != nullptr) list->NumberPositions();
  return list;
}

}  // namespace

// The system set is given the address of this model's own catalogue. Nothing is rebuilt here and
// the refresh step stays where it was.
void AdvisorWorldModel::SetSide(int32_t side) {
  side_ = side;
  systems_.SetSide(side);
  sectors_.SetSide(side);
  systems_.SetCatalogue(&catalogue_);
}

// A null pointer leaves the old capacity and the flags alone. The totals are not marked stale,
// since the sector sums do not depend on this word.
void AdvisorWorldModel::SetMaintenanceCapacity(const int32_t* capacity) {
  if (capacity == nullptr) return;
  words_[0] = *capacity;
  flags_ |= kChanged;
}

void AdvisorWorldModel::SetMaintenanceRequired(int32_t required) {
  words_[1] = required;
  flags_ |= kChanged;
}

int32_t AdvisorWorldModel::RefreshStep() {
  switch (refresh_step_) {
    case kCatalogueStep:
      catalogue_.Build(side_);
      // Without a view of its own side the model keeps the maintenance words it had.
      if (const Side* side = FindSideView(side_, side_); side != nullptr) {
        words_[0] = side->GetMaintState().capacity;
        words_[1] = side->GetMaintRequired();
        flags_ |= kChanged;
      }
      // The sector scans point into the system scans the next step rebuilds.
      sectors_.Clear();
      refresh_step_ = kSystemStep;
      return 0;
    case kSystemStep:
      // BuildStep may need several calls; the step moves on only when it answers 1.
      if (systems_.BuildStep() == 1) refresh_step_ = kSectorStep;
      return 0;
    case kSectorStep:
      if (sectors_.BuildStep(systems_) == 1) refresh_step_ = kPassStep;
      return 0;
    // The step stays here once reached, so later calls run pass after pass without rebuilding the
    // catalogue.
    case kPassStep:
      return RefreshPass();
    // A new model starts at 0 and a loaded step is not range-checked; either way the build
    // restarts, and the single recursion does the catalogue step within this same call.
    default:
      refresh_step_ = kCatalogueStep;
      return RefreshStep();
  }
}

// Rescans at most one sector per call. With sectors A, B and C, of which A and C need it, the
// first call rescans A, the second C, the third finds nothing and closes the walk, and the fourth
// settles the flags and returns 1.
int32_t AdvisorWorldModel::RefreshPass() {
  if (pass_step_ != 2) {
    pass_step_ = 1;
    const auto& items = sectors_.GetItems();
    // upper_bound resumes after the cursor's key even if that key is no longer in the set.
    auto it = refresh_cursor_.IsValid() ? items.upper_bound(refresh_cursor_) : items.begin();
    for (; it != items.end(); ++it) {
      auto& scan = static_cast<AiSectorScan&>(*it->second);
      if (scan.Refresh(side_) == 1) {
        flags_ |= kChanged | kTotalsStale;
        refresh_cursor_ = scan.GetKey();
        return 0;
      }
    }
    refresh_cursor_.SetNull();
    pass_step_ = 2;
    return 0;
  }
  // A maintenance change alone sets only kChanged, which is cleared here without summing the
  // sectors again.
  if ((flags_ & kChanged) != 0) {
    if ((flags_ & kTotalsStale) != 0) RecomputeTotals();
    flags_ &= ~(kChanged | kTotalsStale);
  }
  pass_step_ = 1;
  return 1;
}

// Counter i of each sector goes into word 4 + i, so counter 5 adds to word 9, and the loyalty sums
// fill words 24 to 26. Words 0 to 3, 29 and 30 keep their values.
void AdvisorWorldModel::RecomputeTotals() {
  for (int32_t i = kFirstTotal; i < kFirstTrailingWord; ++i) words_[static_cast<size_t>(i)] = 0;
  words_[kFirstTrailingWord] = 0;
  words_[kFirstTrailingWord + 1] = 0;
  for (const auto& [key, node] : sectors_.GetItems()) {
    const auto& scan = static_cast<const AiSectorScan&>(*node);
    for (int32_t i = 0; i < kTotalCount; ++i) words_[static_cast<size_t>(kFirstTotal + i)] += scan.GetCounter(i);
    for (int32_t i = 0; i < 3; ++i) {
      words_[static_cast<size_t>(kFirstLoyaltySum + i)] += scan.GetCounter(AiSectorScan::kOwnLoyalty + i);
    }
  }
}

// The climb starts at the object itself, so a sector's or system's own key finds that sector or
// system.
GameObj* AdvisorWorldModel::FindHolder(ObjectKey key, TypeCodeRange range) const {
  for (GameObj* object = FindGameObjView(side_, key); object != nullptr; object = object->GetParent()) {
    if (range.Contains(object->GetKey())) return object;
  }
  return nullptr;
}

void AdvisorWorldModel::NoteObjectLocation(ObjectKey key) {
  if (!key.IsValid() || MarksNothing(key)) return;
  for (GameObj* object = FindGameObjView(side_, key); object != nullptr; object = object->GetParent()) {
    const ObjectKey at = object->GetKey();
    if (type_range::kSystems.Contains(at)) {
      if (AiSystemScan* scan = systems_.FindScan(at); scan != nullptr) {
        scan->MarkDirty();
        // The pass walks sector scans only, so the sector has to be marked along with its system.
        if (scan->GetSectorScan() != nullptr) scan->GetSectorScan()->MarkDirty();
      }
      return;
    }
    if (type_range::kSectors.Contains(at)) {
      if (AiSectorScan* scan = sectors_.FindScan(at); scan != nullptr) scan->MarkDirty();
      return;
    }
  }
}

// The moved object may itself have a scan, looked up directly; both parents are then climbed, so
// the place it left and the place it reached are both recounted.
void AdvisorWorldModel::NoteParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent) {
  if (AiSystemScan* scan = systems_.FindScan(key); scan != nullptr) scan->MarkDirty();
  if (AiSectorScan* scan = sectors_.FindScan(key); scan != nullptr) scan->MarkDirty();
  NoteObjectLocation(old_parent);
  NoteObjectLocation(new_parent);
}

std::unique_ptr<AiRankedList> AdvisorWorldModel::RankSectors(const ScanFilter& filter, int32_t counter,
                                                             int32_t order) const {
  // Null means a counter out of range; when no sector passes the filter the list is empty instead.
  if (counter < 0 || counter >= AiSectorScan::kCounterCount) return nullptr;
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : sectors_.GetItems()) {
    const auto& scan = static_cast<const AiSectorScan&>(*node);
    if (filter.Passes(scan.GetFlags(), scan.GetFlags2())) list->Add(key, scan.GetCounter(counter));
  }
  return Numbered(std::move(list));
}

std::unique_ptr<AiRankedList> AdvisorWorldModel::RankSectorsByDistance(ObjectKey object, const ScanFilter& filter,
                                                                       int32_t order) const {
  const GameObj* sector = FindHolder(object, type_range::kSectors);
  const AiSectorScan* origin = sector != nullptr ? sectors_.FindScan(sector->GetKey()) : nullptr;
  if (origin == nullptr) return nullptr;
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : sectors_.GetItems()) {
    const auto& scan = static_cast<const AiSectorScan&>(*node);
    if (!filter.Passes(scan.GetFlags(), scan.GetFlags2())) continue;
    // The origin sector is not left out: it is listed too if it passes the filter.
    list->Add(key, SquaredMapDistance(scan.GetX(), scan.GetY(), origin->GetX(), origin->GetY()));
  }
  return Numbered(std::move(list));
}

std::unique_ptr<AiRankedList> AdvisorWorldModel::RankSectorSystems(ObjectKey sector, const ScanFilter& filter,
                                                                   int32_t counter, int32_t order) const {
  const AiSectorScan* scan = sectors_.FindScan(sector);
  if (scan == nullptr || counter < 0 || counter >= AiSystemScan::kCounterCount) return nullptr;
  auto list = std::make_unique<AiRankedList>(order);
  for (int32_t i = 0; i < scan->GetSystemCount(); ++i) {
    const AiSystemScan& system = *scan->GetSystem(i);
    if (filter.Passes(system.GetFlags(), system.GetFlags2())) list->Add(system.GetKey(), system.GetCounter(counter));
  }
  return Numbered(std::move(list));
}

std::unique_ptr<AiRankedList> AdvisorWorldModel::RankSectorSystemsByDistance(ObjectKey sector, ObjectKey object,
                                                                             const ScanFilter& filter,
                                                                             int32_t order) const {
  // The origin system may lie outside the sector being ranked.
  const GameObj* holder = FindHolder(object, type_range::kSystems);
  const AiSystemScan* origin = holder != nullptr ? systems_.FindScan(holder->GetKey()) : nullptr;
  const AiSectorScan* scan = sectors_.FindScan(sector);
  if (origin == nullptr || scan == nullptr) return nullptr;
  auto list = std::make_unique<AiRankedList>(order);
  for (int32_t i = 0; i < scan->GetSystemCount(); ++i) {
    const AiSystemScan& system = *scan->GetSystem(i);
    if (!filter.Passes(system.GetFlags(), system.GetFlags2())) continue;
    list->Add(system.GetKey(), SquaredMapDistance(system.GetX(), system.GetY(), origin->GetX(), origin->GetY()));
  }
  return Numbered(std::move(list));
}

int32_t AdvisorWorldModel::PickType(TypeKey* out, int32_t family, uint32_t required_flags, uint32_t selector,
                                    int32_t order) const {
  return catalogue_.PickType(out, FindSideView(side_, side_), family, required_flags, selector, order);
}

// Load reads in this same order. The systems precede the sectors because loading the sectors needs
// the systems. The catalogue is not written.
int32_t AdvisorWorldModel::Save(io::ostream& out) const {
  WriteInt32(out, side_);
  WriteInt32(out, refresh_step_);
  WriteInt32(out, pass_step_);
  WriteInt32(out, &flags_);
  if (systems_.Save(out) == 0 || sectors_.Save(out) == 0) return 0;
  for (int32_t word : words_) WriteInt32(out, word);
  if (refresh_cursor_.IsValid()) {
    // The type code doubles as the presence mark: Load only tests it for nonzero, then reads the
    // key itself.
    WriteInt32(out, static_cast<int32_t>(refresh_cursor_.GetTypeCode()));
    refresh_cursor_.Write(out);
  } else {
    WriteInt32(out, 0);
  }
  return io::IsStreamGood(out);
}

int32_t AdvisorWorldModel::Load(io::istream& in) {
  int32_t side = 0;
  ReadInt32(in, &side);
  if (!io::IsStreamGood(in)) return 0;
  // A bad side is refused before the model is touched, and the failbit lets later reads of the
  // stream fail too. Failures further down leave the model partly loaded.
  if (side < 0 || side > 2) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetSide(side);
  catalogue_.Clear();
  catalogue_.Build(side_);
  ReadInt32(in, &refresh_step_);
  ReadInt32(in, &pass_step_);
  ReadInt32(in, &flags_);
  // The sector scans point into the system scans, so they go first and come back after them.
  sectors_.Clear();
  if (systems_.Load(in) == 0 || sectors_.Load(in, systems_) == 0) return 0;
  for (int32_t& word : words_) ReadInt32(in, &word);
  int32_t present = 0;
  ReadInt32(in, &present);
  refresh_cursor_.SetNull();
  if (present != 0) refresh_cursor_.Read(in);
  if (!io::IsStreamGood(in)) return 0;
  // A cursor whose sector has no scan is dropped, so the pass starts from the first sector.
  if (refresh_cursor_.IsValid() && sectors_.FindScan(refresh_cursor_) == nullptr) refresh_cursor_.SetNull();
  // Makes the end of the next pass look at the flags, so totals saved as stale are summed again.
  flags_ |= kChanged;
  return 1;
}

}  // namespace qor
