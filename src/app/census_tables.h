// The war census's tables: one row per match for the outcome, the forces, the economy and the orders, and
// the missions by kind over all matches, as plain text a person reads.
#pragma once

#include <string>
#include <vector>

#include "app/war_census.h"

namespace qor::app {

// One match and what its census counted.
struct MatchRecord {
  int32_t systems = 0;
  std::string ai1;
  std::string ai2;
  int32_t seed = 0;
  Tally tally;
};

// The tables of the matches, in the order given.
std::string CensusTables(const std::vector<MatchRecord>& matches);

// Whether the census's match was won by the war: the Alliance took the Empire's capital, or the Empire took
// the Alliance headquarters' system or destroyed the headquarters in battle, by assault, bombardment or
// sabotage (not by its loss of energy, an incident, a disaster or its own side's scrapping). Under victory
// mode 0 the victory word holds the leaders' capture besides, which only the war brings about.
bool DecidedByTheWar(const Tally& tally);

// The sum of every count whose name starts with `prefix` and ends with `suffix`.
int64_t SumOf(const Tally& tally, const std::string& prefix, const std::string& suffix = std::string());

}  // namespace qor::app
