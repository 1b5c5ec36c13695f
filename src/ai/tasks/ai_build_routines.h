// The build routines the AI's building tasks share: choosing a site and a builder near it, making room at
// the site, sizing an order to the task's share of the side's means, the scrap, destination and manufacture
// orders, and the small plan of further sites; and each building task's constant build profile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "ai/ai_orders.h"
#include "ai/ai_ranked_list.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "sim/order_base.h"

namespace qor {

class AiSystemEval;
class AiWorldModel;
class ChildIterator;
class GameObj;

// A building task's constant table of 24 words (21-23 are 0): what it may spend, where it builds and with
// which stage numbers its build activity goes on. Columns are system-evaluation columns unless a sector
// column is named; flags are bits of the system evaluation's 64-bit flag word and 32-bit role word.
struct AiBuildProfile {
  std::array<int32_t, 24> words{};

  int32_t WorldPercent() const { return words[0]; }
  // Summary entry of what is already spent of the task's kind; 0: the task has no world allowance.
  int32_t WorldSpentEntry() const { return words[1]; }
  int32_t SitePercent() const { return words[2]; }
  int32_t CommittedColumn() const { return words[3]; }
  int32_t CostColumn() const { return words[4]; }
  int32_t RoomColumn() const { return words[5]; }
  uint32_t SectorFlags() const { return uint32_t(words[6]); }
  int32_t SectorColumn() const { return words[7]; }
  uint32_t SystemExcludedFlags() const { return uint32_t(words[8]); }
  int32_t SystemColumn() const { return words[9]; }
  uint32_t SiteMark() const { return uint32_t(words[10]); }
  int32_t SectorRoomColumn() const { return words[11]; }
  uint32_t ClassMask() const { return uint32_t(words[12]); }
  // The task's focus bit in the world model's build rotation.
  int32_t BuildTurnBit() const { return words[13]; }
  int32_t StageIfAffordable() const { return words[14]; }
  int32_t StageIfOverspent() const { return words[15]; }
  // Facility families: 0 type 0x28, 1 type 0x29, 2 type 0x2a.
  int32_t FirstScrapFamily() const { return words[16]; }
  uint32_t FirstScrapGuard() const { return uint32_t(words[17]); }
  int32_t SecondScrapFamily() const { return words[18]; }
  uint32_t SecondScrapGuard() const { return uint32_t(words[19]); }
  // The options word's bytes.
  bool AtMostTwoSites() const { return (words[20] & 0xff) == 1; }
  bool LimitStartsAtZero() const { return ((words[20] >> 8) & 0xff) == 1; }
  bool AddSiteAfterBuilder() const { return ((words[20] >> 16) & 0xff) == 1; }
  bool BuilderByDistance() const { return ((words[20] >> 24) & 0xff) == 1; }
};

// The profiles of the eight building tasks, by kind.
extern const AiBuildProfile kAiTask1Profile;
extern const AiBuildProfile kAiTask2Profile;
extern const AiBuildProfile kAiTask3Profile;
extern const AiBuildProfile kAiTask5Profile;
extern const AiBuildProfile kAiTask6Profile;
extern const AiBuildProfile kAiTask7Profile;
extern const AiBuildProfile kAiTask10Profile;
extern const AiBuildProfile kAiTask11Profile;
// The profile of a building task's kind; null for a kind that builds nothing.
const AiBuildProfile* FindBuildProfile(int32_t kind);

// The type code of a facility family's manufacturing facilities (0 0x28, 1 0x29, 2 0x2a); 0 for another.
uint32_t FamilyTypeCode(int32_t family);

// The world model's reads and writes the building tasks share, in one place.
namespace ai_build {
bool IsSystemKey(ObjectKey key);
bool IsSectorKey(ObjectKey key);
// A system evaluation's flag word A (bits 0-31), flag word B (bits 32-63) and role word.
uint32_t FlagsA(const AiSystemEval& system);
uint32_t FlagsB(const AiSystemEval& system);
void SetFlagsA(AiSystemEval& system, uint32_t word);
uint32_t RoleWord(const AiSystemEval& system);
// A system counter of the tasks' rules: the evaluation's columns counted from its column 1, so counter n
// is column n + 1 (counter 3 the shipyards, 5 the construction yards, 14 the free energy, 37 the
// squadrons over the reserve). The build routines' own ranking and room columns are columns.
int32_t SystemCounter(const AiSystemEval& system, int32_t counter);
// The maintenance capacity a production facility gives its side (its part of the side's pair); 0 for any
// other facility.
int32_t UpkeepCapacityOf(const GameObj& facility);
// Whether the side's maintenance capacity, less `given_up`, still covers what it requires and `cost` more.
bool CarriesUpkeep(const AiWorldModel& model, int32_t given_up, int32_t cost);
void SetRoleWord(AiSystemEval& system, uint32_t word);
// The catalogue cost of a class; 0 for an unknown type key.
int32_t ClassCost(const AiWorldModel& model, ObjectKey type);
// Nothing to buy (count 0) unless the cost is known and the product a real type key (above 0xffffff);
// otherwise the count lowered to what the allowance buys when it costs more.
void FitCountToAllowance(int32_t allowance, int32_t cost, ObjectKey product, int32_t* count);
// Adds the list to the selector, takes its best key and clears it.
ObjectKey PickOf(AiRankedSelector& selector, std::unique_ptr<AiRankedList> list);
// The same over the lists the rankings make, the first the candidates (MakeRankingsLastFirst: each is a
// callable, so the order the lists are made in is fixed).
template <class... Rankings>
  requires(sizeof...(Rankings) >= 2)
ObjectKey PickOf(AiRankedSelector& selector, Rankings&&... rankings) {
  for (std::unique_ptr<AiRankedList>& list : MakeRankingsLastFirst(rankings...)) selector.AddList(std::move(list));
  const ObjectKey best = selector.PickBest();
  selector.Clear();
  return best;
}
}  // namespace ai_build

// What a building task hands the routines on each call: the model, its side and share, and pointers into
// its own fields, which the routines read and write.
struct AiBuildContext {
  AiWorldModel* model = nullptr;
  int32_t side = 0;
  // Percent of the side's maintenance capacity the task may use.
  int32_t share = 0;
  AiRankedSelector* selector = nullptr;
  // The task's planned sites (system keys), and the one of them marked current (at most one key).
  ObjectKeySet* sites = nullptr;
  ObjectKeySet* current_sites = nullptr;
  ObjectKey* site_key = nullptr;
  // A system near the site, then its build-queue manager.
  ObjectKey* builder_key = nullptr;
  // The type key of what to build, written by the cost query.
  ObjectKey* product_key = nullptr;
  int32_t* count = nullptr;
  // The bound on the count set by the builder choice, and the one set by the site choice.
  int32_t* limit = nullptr;
  int32_t* cap = nullptr;

  // What may still be spent against the profile's summary entry; 0 when the side's free capacity does
  // not cover it; negative when already overspent. Integer steps, each truncating.
  int32_t WorldAllowance(const AiBuildProfile& profile) const;
  // The same against what the planned sites have committed.
  int32_t SiteAllowance(const AiBuildProfile& profile) const;
  // Sizes the count to the site allowance and the bounds: the profile's stage if affordable, its stage if
  // overspent when the allowance is negative, else 0.
  int32_t CheckQuota(const AiBuildProfile& profile);
  // Whether the quota would order a facility at the site once a slot is free there, and the side could keep
  // it: the allowance buys one of the profile's class, neither the builder's limit nor the site's cap is 0,
  // and the side's maintenance without the `given_up` capacity still covers its upkeep. Writes the product
  // key, as the quota does.
  bool AffordsOneAtSite(const AiBuildProfile& profile, int32_t given_up);
  // The planned site with the least room, else the best system of the best sector (then planned and
  // marked); 1 when a site was chosen.
  int32_t ChooseSite(const AiBuildProfile& profile);
  // The construction yard nearest the site; 1 when the builder key names it.
  int32_t ChooseBuilder(const AiBuildProfile& profile);
  // A scrap order of what stands in the way at the site (families whose guard bits are clear there, the
  // type-0x25 defences, else one production facility, only when the task can afford to build in its slot);
  // null when nothing is collected.
  std::unique_ptr<OrderBase> MakeRoomAtSite(const AiBuildProfile& profile);
  // Drops the full planned sites and takes the first manufacturing site with room; a scrap order of its
  // first facility of the family, or null.
  std::unique_ptr<OrderBase> ScrapAtPlannedSite(const AiBuildProfile& profile, int32_t family);
  // Plans one further affordable site, or asks the model for the task's build turn.
  void PlanNextSite(const AiBuildProfile& profile);
  // Moves the task's current-site mark (role bit 28) to its planned site with most room that can build.
  void MarkCurrentSite(const AiBuildProfile& profile);
  // A destination order of the builder (type code in [builder low, builder low + 2)) to the destination
  // (type code in [destination low, destination end)); null otherwise.
  std::unique_ptr<OrderBase> MakeDestinationOrder(ObjectKey destination, uint32_t builder_low,
                                                  uint32_t destination_low, uint32_t destination_end) const;
  // A manufacture order of the type for the builder, with the product key and the count; null when the
  // builder is out of range.
  std::unique_ptr<OrderBase> MakeManufactureOrder(int32_t type_id, uint32_t builder_low) const;

  // Adds the system's usable facilities of the family (or of type 0x25) to the set; 1 when one was added.
  static int32_t AddAllOfFamily(int32_t family, const GameObj& system, ObjectKeyValueSet* set);
  static int32_t AddAllType25(const GameObj& system, ObjectKeyValueSet* set);
  // Adds the first object the iterator yields; 1 when there was one.
  static int32_t AddFirstOf(ChildIterator& iterator, ObjectKeyValueSet* set);
};

}  // namespace qor
