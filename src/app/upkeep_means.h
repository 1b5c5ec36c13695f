// Whether a side short of maintenance has, as the game's rules see it, the means to build what it lacks: for
// each kind of production facility whose capacity is below the side's requirement (mines, refineries), a
// construction yard whose line lists the kind, a system of the side where one may stand, the maintenance room
// its cost needs and refined material for its construction. The war census tells a shortfall the side could
// build its way out of from one it could not.
#pragma once

#include <cstdint>

namespace qor {
class Side;
}  // namespace qor

namespace qor::app {

// What the side lacks to build the first short kind it cannot build, as one word: "yard" (no usable
// construction yard, or none whose line lists the kind), "mine_site" or "refinery_site" (no system of the
// side with a free slot for it and open to a new facility), "maintenance" (its upkeep exceeds the free
// capacity) or "material" (no refined material and no refinery fed to make any); null when the side has the
// means for every kind it is short of, or is short of none. `side` is 1 or 2 and `object` its Side.
const char* MissingMeansToBuild(int32_t side, const Side& object);

// A side's runs of days short of maintenance, told one game day at a time: the longest run short, the
// longest run short with the means to build on every day of it, and the day that run began (the first of
// equal runs).
class ShortfallRuns {
 public:
  void Day(int32_t day, bool short_of_upkeep, bool with_means);
  int32_t Longest() const { return longest_; }
  int32_t LongestWithMeans() const { return longest_with_means_; }
  int32_t LongestWithMeansFrom() const { return longest_with_means_from_; }

 private:
  int32_t short_days_ = 0;
  int32_t with_means_ = 0;
  int32_t with_means_from_ = 0;
  int32_t longest_ = 0;
  int32_t longest_with_means_ = 0;
  int32_t longest_with_means_from_ = 0;
};

}  // namespace qor::app
