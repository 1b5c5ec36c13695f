// The forces-tab review of the interface self-test (QOR_FORCES_TAB_REVIEW_DIR set): the system forces
// panel's five tabs for each side and the fleet panel's two tab groups for an own and an other fleet of
// each side's pass, every drawn look captured as a 4x screen picture, each tab image on the way checked
// for HD pixels. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace qor::app {
class QorvessanApplication;
}

namespace qor::ui {
class QorStrobeButton;
}

namespace qor::smoke {

inline constexpr int32_t kForcesTabGroup = 7;

// "forces-side-<side>-<tab><look>" and "fleet-side-<side>-<own|other>-<tab><look>", without ".bmp".
std::string ForcesTabCaptureName(int32_t side, const char* tab, const char* look);
std::string FleetTabCaptureName(int32_t side, bool own, const char* tab, const char* look);

// Throws "Native AI menu smoke: " + label unless the button's state image of the kind is loaded and has
// HD pixels.
void RequireStateArtworkHd(const ui::QorStrobeButton* button, int32_t kind, const char* label);

// Nothing with the folder unset or empty. The galaxy window's side is put back and the panel in hand is
// destroyed on every way out.
void RunForcesTabReview(app::QorvessanApplication& application);

}  // namespace qor::smoke
