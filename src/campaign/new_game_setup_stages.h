// The stage routines of the new-game setup, shared by the files that hold them and the dispatcher.
#pragma once

#include <cstdint>

namespace qor {

class GameRoot;

namespace setup_stage {

// Each routine answers 1 when its stage succeeded. The two repeating stages also report whether they are
// done; the dispatcher runs them again until they are.

// Stage 10: the sectors of the chosen galaxy size.
int32_t CreateSectors(GameRoot& root);
// Stage 11: the galaxy's systems dealt to the sides' shares and the start system chosen.
int32_t DealSystemShares(GameRoot& root);
// Stage 12: up to kSystemsPerSetupCall systems created from the lists.
int32_t CreateSystems(GameRoot& root, bool* done);
// Stage 14: the facility seeding starts at the first system.
int32_t StartFacilitySeeding(GameRoot& root);
// Stage 15: one system's initial facilities.
int32_t SeedNextSystemFacilities(GameRoot& root, bool* done);
// Stage 16: the headquarters facilities of the start system and the capital system.
int32_t SeedHeadquarters(GameRoot& root);
// Stage 18: garrisons, the fixed seed families, the two starting fleets and both sides' random population.
int32_t PopulateGalaxy(GameRoot& root);

}  // namespace setup_stage

}  // namespace qor
