// The game's classes filed a rank at a time, for the test programs: each test program files those of the
// layers up to its own rank, so it runs without the layers above it.
#pragma once

namespace qor {
class Campaign;
}

namespace qor::test {

// Each files the registration lists of its rank's layers and of every rank below, lowest first. A second
// call files nothing: a table keeps the first factory of a code.
void RegisterClassesUpToCoreTables();
void RegisterClassesUpToCoreObjects();
void RegisterClassesUpToWorld();
void RegisterClassesUpToDataRules();
void RegisterClassesUpToSim();
// Every class of the game (RegisterGameClasses). (The campaign layer, above, has no list of its own: its
// programs file these.)
void RegisterClassesUpToMissions();

// Each installs on the campaign what its rank's layers and those below install on every campaign they
// run: from the simulation's rank up, its change handlers.
void PrepareCampaignUpToCoreTables(Campaign& campaign);
void PrepareCampaignUpToCoreObjects(Campaign& campaign);
void PrepareCampaignUpToWorld(Campaign& campaign);
void PrepareCampaignUpToDataRules(Campaign& campaign);
void PrepareCampaignUpToSim(Campaign& campaign);
void PrepareCampaignUpToMissions(Campaign& campaign);

// The platform and the layers above it file none of the game's classes: their programs start from here.
void RegisterClassesUpToMinwin();
void PrepareCampaignUpToMinwin(Campaign& campaign);
// The battle presentation host plays the game's battles through the game flow: its programs file every
// class of the game again.
void RegisterClassesUpToNative();
void PrepareCampaignUpToNative(Campaign& campaign);

// The classes of every layer up to the rank of the running test program: the one of the above for its
// rank, or the nearest below. The program defines it (qor_rank_tests writes it), so a fixture of a low
// rank used by a higher program files the higher program's classes, as the game would.
void RegisterTestClasses();
// What the layers up to the program's rank install on a campaign, for the fresh campaign each test runs in
// (the programs' main calls it), as the game's campaigns have them.
void PrepareTestCampaign(Campaign& campaign);

}  // namespace qor::test
