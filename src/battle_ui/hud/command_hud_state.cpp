// The command HUD's state text: "QOR_HUD 1", the deployment, observing and fold flags, the group the
// selection followed and the groups folded in the fleet roster.
#include <istream>
#include <locale>
#include <sstream>

#include "battle_ui/hud/command_hud.h"

namespace qor::battle_ui {

// Writes fields separated by spaces in the order RestoreState reads them, so the two must change
// together. Folded groups 4 and 7 with current group 3 end the text with "3 2 4 7": the group, the
// count, then the ids.
std::string CommandHud::SaveState() const {
  std::string text = "QOR_HUD 1";
  for (const bool flag : {deploymentPhase, observing, rosterFolded, signalsFolded, eventLogFolded,
                          commandPanelCompact}) {
    text += flag ? " 1" : " 0";
  }
  text += " " + std::to_string(currentGroup) + " " + std::to_string(foldedGroups.size());
  for (const int32_t id : foldedGroups) text += " " + std::to_string(id);
  return text;
}

// Parses into locals and assigns members only once the whole text has passed, so a false result
// leaves the HUD as it was.
bool CommandHud::RestoreState(std::string_view text) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  std::string tag;
  int32_t version = 0;
  if (!(in >> tag) || tag != "QOR_HUD" || !(in >> version) || version != 1) return false;
  bool flags[6] = {};
  for (bool& flag : flags) {
    // Stream extraction into a bool accepts just 0 and 1; a 2 fails here.
    if (!(in >> flag)) return false;
  }
  int32_t group = 0;
  uint64_t count = 0;
  // Bounds the loop below by the number of groups in the battle.
  if (!(in >> group >> count) || count > screen->Snapshot().groups.size()) return false;
  std::set<int32_t> folded;
  for (uint64_t i = 0; i < count; ++i) {
    int32_t id = 0;
    if (!(in >> id)) return false;
    folded.insert(id);
  }
  in >> std::ws;
  // Trailing whitespace is allowed, any other leftover text is refused.
  if (in.peek() != std::char_traits<char>::eof()) return false;
  deploymentPhase = flags[0];
  observing = flags[1];
  rosterFolded = flags[2];
  signalsFolded = flags[3];
  eventLogFolded = flags[4];
  commandPanelCompact = flags[5];
  // The saved group goes to pendingRecall; currentGroup is not touched here.
  pendingRecall = group;
  foldedGroups = std::move(folded);
  foldStateSettled = true;
  return true;
}

}  // namespace qor::battle_ui
