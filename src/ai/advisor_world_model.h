// The advisor's light model of the galaxy for its side: built in four steps, refreshed where scans are
// dirty, kept current from the side's notifications, saved with the game, and asked ranked questions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ai/ai_galaxy_scan.h"
#include "ai/ai_unit_class_catalogue.h"
#include "core/base/object_key.h"

namespace qor {

class AiRankedList;

class AdvisorWorldModel {
 public:
  // Flag word: bit 31 changed, bit 29 the sector totals are out of date.
  static constexpr uint32_t kChanged = 0x80000000u;
  static constexpr uint32_t kTotalsStale = 0x20000000u;
  // The 31 words: maintenance capacity and requirement, two spare words, the twenty sector totals, the
  // three loyalty sums, four spare words.
  static constexpr int32_t kWordCount = 31;
  static constexpr int32_t kFirstTotal = 4;
  static constexpr int32_t kTotalCount = 20;
  static constexpr int32_t kFirstLoyaltySum = 24;
  static constexpr int32_t kFirstTrailingWord = 27;

  AdvisorWorldModel() = default;
  AdvisorWorldModel(const AdvisorWorldModel&) = delete;
  AdvisorWorldModel& operator=(const AdvisorWorldModel&) = delete;

  // The side of the model and both sets, and the system set's catalogue.
  void SetSide(int32_t side);
  int32_t GetSide() const { return side_; }
  uint32_t GetFlags() const { return flags_; }

  // One step of the build and refresh; 1 when a refresh pass has ended.
  int32_t RefreshStep();
  int32_t GetRefreshStep() const { return refresh_step_; }

  void SetMaintenanceCapacity(const int32_t* capacity);
  void SetMaintenanceRequired(int32_t required);
  int32_t GetWord(int32_t index) const { return words_.at(static_cast<size_t>(index)); }

  // Marks the scan of the system or sector that holds the object dirty (through the side's views).
  void NoteObjectLocation(ObjectKey key);
  void NoteParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent);

  // Ranked queries: a new numbered list owned by the caller, or null.
  std::unique_ptr<AiRankedList> RankSectors(const ScanFilter& filter, int32_t counter, int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorsByDistance(ObjectKey object, const ScanFilter& filter,
                                                      int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorSystems(ObjectKey sector, const ScanFilter& filter, int32_t counter,
                                                  int32_t order) const;
  std::unique_ptr<AiRankedList> RankSectorSystemsByDistance(ObjectKey sector, ObjectKey object,
                                                            const ScanFilter& filter, int32_t order) const;

  // The catalogue's pick among the side's available types of the research family (its Side view's list):
  // writes the type (0 when none) and answers its class's maintenance cost.
  int32_t PickType(TypeKey* out, int32_t family, uint32_t required_flags, uint32_t selector, int32_t order) const;

  AiSystemScan* FindSystemScan(ObjectKey key) const { return systems_.FindScan(key); }
  AiSectorScan* FindSectorScan(ObjectKey key) const { return sectors_.FindScan(key); }
  const AiSystemScanSet& Systems() const { return systems_; }
  const AiSectorScanSet& Sectors() const { return sectors_; }
  AiUnitClassCatalogue& Catalogue() { return catalogue_; }

  // side; refresh step; pass step; flag word; the two sets; the 31 words; the refresh cursor. A load
  // rebuilds the catalogue for the side and sets the changed bit; 1 when all was read and in range.
  int32_t Save(io::ostream& out) const;
  int32_t Load(io::istream& in);

 private:
  // One step of the pass over the sector scans: 1 when a pass has ended.
  int32_t RefreshPass();
  void RecomputeTotals();
  // The system or sector whose view holds the object, climbing its parents; null when none does.
  GameObj* FindHolder(ObjectKey key, TypeCodeRange range) const;

  int32_t side_ = 0;
  uint32_t flags_ = 0;
  AiSystemScanSet systems_;
  AiSectorScanSet sectors_;
  AiUnitClassCatalogue catalogue_;
  // The sector scan last rescanned; the pass goes on after it.
  ObjectKey refresh_cursor_;
  int32_t refresh_step_ = 0;
  int32_t pass_step_ = 0;
  std::array<int32_t, kWordCount> words_{};
};

}  // namespace qor
