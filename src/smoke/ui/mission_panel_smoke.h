// The mission panel group of the interface self-test: a character on a mission is listed under its
// portrait in its system's mission panel with its arrival day while it travels; the estimate shows when
// the panel opens, the caption fits under the portrait, a changed day and the arrival reach the open panel
// through its object-change handler, and (QOR_CHARACTER_TRANSIT_REVIEW_DIR, QOR_MISSION_ETA_IMAGE) the
// screen is written out for review. Main thread only.
#pragma once

#include <string>

#include "smoke/ui/native_ui_smoke.h"

namespace qor {
class Role;
}

namespace qor::map {
class GalaxyWindow;
class SystemMissionsWindow;
}  // namespace qor::map

namespace qor::smoke {

inline constexpr int32_t kMissionPanelGroup = 8;

// The side's view of the first Existing role of the side on a visible mission, system by system in key
// order and in child order within one; with the transit review on, special-forces leaders are passed
// over. Null when there is none.
Role* FindMissionCharacter(int32_t side, bool transit_review);

// Opens the mission panel of that character's system and checks it; the panel is destroyed and the
// character's travel words and name are put back at the end and while a failed check's error leaves.
void RunMissionPanelSmoke(UiSmokeRun& run);

// What the mission panel's screen picture shows.
struct MissionEtaImageContext {
  map::SystemMissionsWindow* panel = nullptr;
  map::GalaxyWindow* galaxy = nullptr;
};

// With QOR_MISSION_ETA_IMAGE set: shows the panel, updates the galaxy window and the panel's windows and
// writes the screen as a PPM to the variable's value with the suffix appended; throws "Native AI menu
// smoke: mission ETA screenshot written" when the file could not be written. Nothing when it is unset.
void WriteMissionEtaImage(const MissionEtaImageContext& context, const std::string& suffix);

}  // namespace qor::smoke
