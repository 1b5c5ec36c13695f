// A new game's introduction by each side's advisor: the advisor script file that gives the opening topic its
// script, and what it plays from the side's briefing library (slot 13): the animation scripts, their step
// records, the advisor's talking picture with its delta frames and the sound of each line; and the tips
// the advisor releases later in the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::install {

class Installation;
class ResourceLibrary;

// What the executable's texts 1563 (the Alliance) and 1564 (the Empire) say: the script file's name in the
// data folder, which text 1560 names.
std::string AdvisorScriptName(int32_t side);
// Where the file lies in the installation's folder ('/' between folders), its name's case changed as a
// copied installation has its data files.
std::string AdvisorScriptPath(int32_t side);

// The side's script file: the opening topic's record, three talking steps. They end without an action:
// the game's first ticks wait for them and go on at the advisor's next idle moment; no speech hooks hold
// the player's input meanwhile, and no message index opens on the tips after them.
std::vector<uint8_t> AdvisorScriptFile(int32_t side);

// The introduction's scripts, step records, pictures, frames and voice lines in the side's briefing library.
void AddIntroductionArt(ResourceLibrary& briefings, int32_t side);

// Both sides' tips, which the advisor collects at its first release of one: their lists, titles and texts in
// the strategy texts (slot 2); and the captions of the systems the advisor highlights on the galaxy map.
void AddAdvisorTips(ResourceLibrary& texts);

// Both sides' script files, in the data folder under the names the executable gives them.
void AddAdvisorScripts(Installation& installation);

}  // namespace qor::install
