// The numbered stages that build a new campaign, one call per game-manager step, and the seeding helpers
// the stages share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/id_map.h"
#include "core/base/notify_context.h"

namespace qor {

class Campaign;
class GameObj;
class GameRoot;
class SetupStages;
struct StaticData;

// Loads the release's type database and rules tables into a bundle that campaigns can share (see
// ShareStaticData), through the current campaign's platform (its data location) and file helpers, without touching
// the current campaign's own static data. Answers null and says why in `failure` when either could not
// be loaded whole. A campaign that shares the bundle skips the set-up stages that load them.
std::shared_ptr<const StaticData> LoadStaticData(std::string* failure = nullptr);

// Stage 12 creates at most this many systems per call, so one step never runs long.
inline constexpr int32_t kSystemsPerSetupCall = 40;

// The stage dispatcher. With the stage number below 2 or above 25 it does nothing and sets the result to
// 1; otherwise it runs the current stage's routine, sets the result to the routine's answer (0: the stage
// failed) and advances the stage: stages 12 and 15 only once their routine answers 1 and reports that it
// is done, every other stage whatever it answered. Answers the setup-finished flag afterwards, so 1 only
// once stage 25 has run (the stage is then 26). A stage never throws: an error of the rules' checked
// arithmetic inside one is that stage's failure. Every failed call is logged ("QOR_SIM: set-up stage N
// failed"). When stage 9 left a fixed object missing, the set-up goes no further: each later call runs
// nothing, answers result 0 and the set-up never reports finished. `root` must be the running root that
// began the new game.
int32_t RunSetupStage(GameRoot& root, int32_t* result);

// The stage dispatcher above as the game manager's set-up stages. Stateless: one object serves every
// campaign.
const SetupStages& NewGameSetupStages();
// Makes NewGameSetupStages the campaign's set-up stages.
void InstallNewGameSetupStages(Campaign& campaign);

// ---- the seeding the stages share (callable once stage 9 has run) ----

// Places one seed family `count` times into `target` for the target's side: when the list is not empty,
// its first entry (unless its key is 0, which means the target itself) is created in the target as the
// family's container, then one object of every further entry inside the container. A container that
// cannot be made places nothing more for that repetition. 1 only when every creation succeeded; a count
// outside 0..256 (no family of the game has more; the count comes from the data files) places nothing
// and answers 0.
int32_t PlaceSeedFamily(int32_t count, const ObjectRefList& family, GameObj& target,
                        const NotifyContext& ctx);

// For every key from `first_key` to `last_key`: the seed-family table's floor entry of the key, placed
// into the target as a family (its value the count) only when its own key is exactly that key. Only the
// keys the table holds can match, so only those are visited, however wide the range. 0 for a missing or
// empty table, or when a placement failed.
int32_t SeedFamilyRange(int32_t table_id, int32_t first_key, int32_t last_key, GameObj& target,
                        const NotifyContext& ctx);

// The random population of side 1 or 2: the side's share of its free maintenance capacity is the budget;
// families drawn from table 3 (side 1) or 4 (side 2) are paid from it and placed at a random system of
// the side (inside a fleet there when the family is led by a capital ship) until one would overdraw it.
// A family that costs nothing or less would never use the budget up: it stops the population as a data
// error (0). 1 only when every draw found its entry and records, every chosen system existed and every
// placement succeeded.
int32_t PopulateSide(GameRoot& root, int32_t side, const NotifyContext& ctx);

}  // namespace qor
