// The battle snapshot text as the fuzz round trip reads and writes it, and the seeds kept for its target.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "battle/battle_setup.h"
#include "support/fuzz_round_trip.h"

namespace qor::test {

// Reads the whole stream as snapshot text; writes the setup's snapshot.
FuzzForm<battle::BattleSetup> BattleSnapshotForm();

// Snapshots of the battle fixtures' setups, by file name: every kind of unit, odd names, an older version.
std::vector<std::pair<std::string, std::string>> BattleSnapshotSeedInputs();

}  // namespace qor::test
