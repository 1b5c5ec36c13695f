/*
 * Writes pictures of the tab buttons in the system forces panel and the fleet panel, in each of
 * their looks and for both sides, and requires that their artwork has high-resolution pixels.
 * RunForcesTabReview does nothing unless an environment variable names a folder. Otherwise it
 * searches the loaded game once for systems and fleets to show, then builds one panel at a time
 * over the galaxy window, forces panels first. The panels share one ReviewOutput, and guards take
 * down each panel's window and put the galaxy window's side back. With fleets of both sides
 * present, a run writes 30 forces pictures and 64 fleet pictures.
 */
#include "smoke/review/forces_tab_review.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/qorvessan_application.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "minwin/window_lifetime.h"
#include "smoke/review/screen_capture.h"
#include "smoke/ui/smoke_check.h"
#include "ui/dialogs/fleet_list_item.h"
#include "ui/map/fleet_window.h"
#include "ui/map/fleet_window_lists.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/system_forces_window.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"

namespace qor::smoke {

namespace {

constexpr int32_t kPanelX = 80;
constexpr int32_t kPanelY = 55;
constexpr int32_t kForcesPanelWidth = 235;
constexpr int32_t kForcesPanelHeight = 331;
constexpr int32_t kForcesPanelId = 0xFFF4;
constexpr int32_t kFleetPanelId = 0xFFF5;

struct ForcesTab {
  int32_t id;
  const char* name;
  uint16_t empty_picture[2];  // by side; the full-tab picture is two below
};
// The pictures are taken in this order. For fighters on side 2 the empty tab is 10561 and the full
// one 10559; weapons and shields have the same numbers for both sides.
constexpr std::array<ForcesTab, 5> kForcesTabs = {{{5, "weapons", {10552, 10552}},
                                                   {4, "shields", {10555, 10555}},
                                                   {3, "fighters", {10558, 10561}},
                                                   {2, "troops", {10565, 10568}},
                                                   {1, "personnel", {10572, 10575}}}};

struct FleetTab {
  int32_t id;
  const char* name;
};
constexpr std::array<FleetTab, 4> kFleetTabs = {{{map::kFleetShipsTab, "ships"},
                                                 {map::kFleetSquadronsTab, "fighters"},
                                                 {map::kFleetTroopsTab, "troops"},
                                                 {map::kFleetCharactersTab, "personnel"}}};

// A tab button's look: the style bits cleared, its pressed word and the bits set.
struct Look {
  const char* suffix;
  int32_t pressed;
  uint32_t set;
};
// Every bit that a look may set must be in here, or GiveLook would leave it on for the next look.
constexpr uint32_t kLookBits = ui::kButtonDown | ui::kButtonDisabled | ui::kButtonLatched | ui::kButtonGreyed;
constexpr Look kNormal{"-normal", 0, 0};
constexpr Look kPressed{"-pressed", 1, ui::kButtonDown};
constexpr Look kDim{"-dim", 0, ui::kButtonGreyed};
constexpr Look kSelected{"-selected", 0, ui::kButtonLatched};

// The pressed word is the button's own: pressing it from code is the way to set it, and the command that
// the press posts finds no panel by the time messages are pumped again.
void GiveLook(ui::QorStrobeButton& button, const Look& look) {
  if (look.pressed != 0) {
    // A button that is already pressed is not activated again.
    if (button.IsPressed() == 0) button.Activate();
  } else {
    button.Deactivate();
  }
  // The bits come after the press or release, so the look has the last word on them. Clearing all
  // four first keeps looks from adding up: going from kDim to kSelected, greyed goes off before
  // latched goes on.
  button.ClearStyleFlags(kLookBits);
  if (look.set != 0) button.SetStyleFlags(look.set);
}

bool ControlledBy(const GameObj& object, int32_t side) { return object.GetControlKind() == side; }

// The system is kept with the fleet, because the fleet window is built for a system and then finds
// the fleet among its rows.
struct FoundFleet {
  GameObj* fleet = nullptr;
  GameObj* system = nullptr;
};

// What the review shows, found once: a controlled system per side and an own and an other fleet per pass.
struct Fixture {
  // Indexed by side or pass less one. The objects belong to the game; nothing here deletes them.
  GameObj* system[2] = {nullptr, nullptr};
  FoundFleet own[2];
  FoundFleet other[2];
};

// Keeps the first match for each slot and leaves a slot null when the game has none. A system
// counts by its own control, but its fleets are searched whoever controls it.
Fixture FindFixture() {
  Fixture fixture;
  const int32_t side = player::AppGetPlayerSide();
  for (GameObj* system = SideFirstInTypeRange<GameObj>(side, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange<GameObj>(system, lookup_range::kSystem, 1)) {
    for (int32_t s = 1; s <= 2; ++s) {
      if (ControlledBy(*system, s) && fixture.system[s - 1] == nullptr) fixture.system[s - 1] = system;
    }
    for (GameObj* fleet : ChildIterator::Existing(system, lookup_range::kFleet)) {
      for (int32_t pass = 1; pass <= 2; ++pass) {
        FoundFleet& own = fixture.own[pass - 1];
        FoundFleet& other = fixture.other[pass - 1];
        if (ControlledBy(*fleet, pass) && own.fleet == nullptr) own = FoundFleet{fleet, system};
        // 3 - pass is the opposite side: 2 in pass 1, and 1 in pass 2. The own fleet of one pass
        // is therefore the other fleet of the next.
        if (ControlledBy(*fleet, 3 - pass) && other.fleet == nullptr) other = FoundFleet{fleet, system};
      }
    }
  }
  return fixture;
}

// Destroys the panel's window and then the panel, on every way out.
template <class Panel>
struct PanelGuard {
  std::unique_ptr<Panel> panel;
  ~PanelGuard() {
    // This body runs before the panel member is destroyed, so the window goes while its panel
    // object still exists. A panel without a window has handle 0 and is skipped.
    if (panel != nullptr && panel->Handle() != 0) minwin::DestroyWindow(panel->Handle());
  }
};

// Where the review's pictures go, written by one capture that keeps its buffers from shot to shot.
struct ReviewOutput {
  std::filesystem::path folder;
  ScreenCapture capture;
};

void CaptureTabReviewPicture(ReviewOutput& output, ui::QorWindow& panel, ui::QorWindow& group, const std::string& name) {
  // Both repaints come before the write, so that the picture shows the look just given and not an
  // earlier one.
  RepaintWindowTree(panel);
  RepaintWindowTree(group);
  output.capture.Write(output.folder / std::filesystem::path(name + ".bmp"));
}

// Takes three pictures of each of the five tabs: normal, pressed and dim. The side must be 1 or 2,
// as it indexes the picture numbers.
void ReviewForcesPanel(app::QorvessanApplication& application, map::GalaxyWindow& galaxy, GameObj& system,
                       int32_t side, ReviewOutput& output) {
  PanelGuard<map::SystemForcesWindow> guard{std::make_unique<map::SystemForcesWindow>(
      application.Module(), kPanelX, kPanelY, kForcesPanelWidth, kForcesPanelHeight, &galaxy, kForcesPanelId,
      &system)};
  map::SystemForcesWindow& panel = *guard.panel;
  RequireSmokeCheck(panel.Create(false), "system forces panel created");
  panel.SetControllingSide(side);
  panel.RefreshTabs();
  panel.Show(minwin::SW_SHOW);
  ui::QorTabControl* tabs = panel.TabStrip();
  for (const ForcesTab& tab : kForcesTabs) {
    // The tab strip and the panel are told separately, and the check that follows asks the panel
    // which tab it shows.
    if (tabs != nullptr) tabs->SelectTab(tab.id, true);
    panel.ShowTab(tab.id);
    RequireSmokeCheck(panel.CurrentKind() == tab.id, "system forces defense tab selected");
    ui::QorStrobeButton* button = tabs != nullptr ? tabs->Tab(tab.id) : nullptr;
    // The lines below use the button without another test, so they depend on this check not
    // returning when it fails.
    RequireSmokeCheck(button != nullptr, "system forces defense tab exists");
    const uint16_t empty = tab.empty_picture[side - 1];
    // The full tab's picture goes in whatever the system holds, so the review does not depend on
    // the game's forces. Personnel on side 2 gives 10575 - 2 = 10573.
    button->SetStateImage(ui::kFaceNormal, static_cast<uint16_t>(empty - 2));
    RequireStateArtworkHd(button, ui::kFaceNormal, "defense tab normal artwork loads HD pixels");
    RequireStateArtworkHd(button, ui::kFacePressed, "defense tab pressed artwork loads HD pixels");
    for (const Look& look : {kNormal, kPressed}) {
      GiveLook(*button, look);
      CaptureTabReviewPicture(output, panel, *tabs, ForcesTabCaptureName(side, tab.name, look.suffix));
    }
    // Dim is a picture of its own here, not a style bit: the empty tab's picture is shown with the
    // normal look, and only the file name takes the dim suffix.
    button->SetStateImage(ui::kFaceNormal, empty);
    RequireStateArtworkHd(button, ui::kFaceNormal, "defense tab dim artwork loads HD pixels");
    GiveLook(*button, kNormal);
    CaptureTabReviewPicture(output, panel, *tabs, ForcesTabCaptureName(side, tab.name, kDim.suffix));
  }
}

// Run on both tab groups before one of them is hidden, so the artwork of the group that is not
// photographed is checked too.
void CheckFleetTabGroupArtwork(ui::QorTabControl* group) {
  RequireSmokeCheck(group != nullptr, "fleet tab group exists");
  for (const FleetTab& tab : kFleetTabs) {
    const ui::QorStrobeButton* button = group->Tab(tab.id);
    RequireSmokeCheck(button != nullptr, "fleet kind tab exists in both tab groups");
    RequireStateArtworkHd(button, ui::kFaceNormal, "fleet tab normal artwork loads HD pixels");
    RequireStateArtworkHd(button, ui::kFacePressed, "fleet tab pressed artwork loads HD pixels");
    RequireStateArtworkHd(button, ui::kFaceLatched, "fleet tab selected artwork loads HD pixels");
    // The disabled face may be missing; the other three are required.
    if (button->StateBitmap(ui::kFaceDisabled) != nullptr) {
      RequireStateArtworkHd(button, ui::kFaceDisabled, "fleet tab dim artwork loads HD pixels");
    }
  }
}

// Needs a fleet and its system, both not null, and the galaxy window's side already set to the
// pass. Takes 16 pictures, four looks of each of four tabs.
void ReviewFleetPanel(app::QorvessanApplication& application, map::GalaxyWindow& galaxy, const FoundFleet& found,
                      int32_t pass, bool own, ReviewOutput& output) {
  PanelGuard<map::FleetWindow> guard{std::make_unique<map::FleetWindow>(application.Module(), kPanelX, kPanelY,
                                                                        &galaxy, kFleetPanelId, found.system)};
  map::FleetWindow& panel = *guard.panel;
  RequireSmokeCheck(panel.Create(false), "fleet panel created");
  panel.Show(minwin::SW_SHOW);
  CheckFleetTabGroupArtwork(panel.OwnStrip());
  CheckFleetTabGroupArtwork(panel.OtherStrip());
  // The fleet's row is found by the instance part of its key. A row of another type becomes null
  // in the cast and fails the check like a missing one.
  auto* row = dynamic_cast<dialogs::FleetListItem*>(
      panel.FleetItems().FindById(static_cast<int32_t>(found.fleet->GetKey().GetInstance())));
  RequireSmokeCheck(row != nullptr, "selected fleet has a row in its panel");
  RequireSmokeCheck(((row->flag_word & map::kFleetCellOwnSide) != 0) == own,
                    "tab group matches selected fleet control side");
  // The fleet row alone is selected, with no carried kinds, so the tab group of its side shows every tab.
  for (ui::QorListItem* item : panel.FleetItems().AllItems()) item->flags &= ~ui::kItemSelected;
  row->flags |= ui::kItemSelected;
  row->sort_key &= ~(map::kCarriesSquadrons | map::kCarriesTroops | map::kCarriesCharacters);
  // The flags and the sort key were changed directly in the rows, so the contents are rebuilt
  // before the tab groups are looked at.
  panel.RebuildContents();
  ui::QorTabControl* group = own ? panel.OwnStrip() : panel.OtherStrip();
  ui::QorTabControl* hidden = own ? panel.OtherStrip() : panel.OwnStrip();
  RequireSmokeCheck(group != nullptr && minwin::IsWindowVisible(group->Handle()) &&
                        (hidden == nullptr || !minwin::IsWindowVisible(hidden->Handle())),
                    "selected fleet side has the visible tab group");
  for (const FleetTab& tab : kFleetTabs) {
    // No null test is needed: CheckFleetTabGroupArtwork has required every one of these tabs in
    // both groups.
    ui::QorStrobeButton* button = group->Tab(tab.id);
    group->SelectTab(tab.id, true);
    for (const Look& look : {kNormal, kPressed, kDim, kSelected}) {
      GiveLook(*button, look);
      CaptureTabReviewPicture(output, panel, *group, FleetTabCaptureName(pass, own, tab.name, look.suffix));
    }
  }
}

// Puts the galaxy window's side back on every way out.
struct GalaxySideRecord {
  map::GalaxyWindow& galaxy;
  int32_t saved;
  ~GalaxySideRecord() { galaxy.SetSide(saved); }
};

}  // namespace

// The look's suffix brings its own hyphen: side 1, "weapons" and "-normal" give
// "forces-side-1-weapons-normal". CaptureTabReviewPicture adds the extension.
std::string ForcesTabCaptureName(int32_t side, const char* tab, const char* look) {
  return "forces-side-" + std::to_string(side) + "-" + tab + look;
}

// The side here is the pass. "fleet-side-2-other-troops-dim" shows a fleet controlled by side 1
// while the galaxy window is on side 2.
std::string FleetTabCaptureName(int32_t side, bool own, const char* tab, const char* look) {
  return "fleet-side-" + std::to_string(side) + "-" + (own ? "own" : "other") + "-" + tab + look;
}

// A null button fails the check under the caller's label instead of being dereferenced.
void RequireStateArtworkHd(const ui::QorStrobeButton* button, int32_t kind, const char* label) {
  const ui::DibBitmap* image = button != nullptr ? button->StateBitmap(kind) : nullptr;
  RequireSmokeCheck(image != nullptr && image->IsLoaded() && !image->HighResPixels().empty(), label);
}

void RunForcesTabReview(app::QorvessanApplication& application) {
  const char* value = std::getenv("QOR_FORCES_TAB_REVIEW_DIR");
  if (value == nullptr || value[0] == '\0') return;
  const std::string bytes(value);
  // Passing the bytes as a u8string makes the path read them as UTF-8, whatever the system's
  // narrow encoding is.
  ReviewOutput output{std::filesystem::path(std::u8string(bytes.begin(), bytes.end())), {}};
  std::filesystem::create_directories(output.folder);
  Fixture fixture = FindFixture();
  RequireSmokeCheck(fixture.system[0] != nullptr || fixture.system[1] != nullptr,
                    "loaded game has a controlled system for tab review");
  // One system may stand in for both sides. The check above leaves at least one, so after these
  // two lines neither is null, and the forces panel is still given the side under review.
  if (fixture.system[0] == nullptr) fixture.system[0] = fixture.system[1];
  if (fixture.system[1] == nullptr) fixture.system[1] = fixture.system[0];
  for (int32_t pass = 0; pass < 2; ++pass) {
    // One fleet of either side is enough for both passes, since it is own in one and other in the
    // next.
    RequireSmokeCheck(fixture.own[pass].fleet != nullptr || fixture.other[pass].fleet != nullptr,
                      "loaded game has a visible fleet for tab review");
  }
  auto* galaxy = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  RequireSmokeCheck(galaxy != nullptr, "system forces panel created");
  for (int32_t side = 1; side <= 2; ++side) {
    ReviewForcesPanel(application, *galaxy, *fixture.system[side - 1], side, output);
  }
  // Saved before the first SetSide below; the forces panels above do not change the galaxy
  // window's side.
  const GalaxySideRecord record{*galaxy, galaxy->Side()};
  for (int32_t pass = 1; pass <= 2; ++pass) {
    // Set before the panels are built, as ReviewFleetPanel requires the row's own-side flag to
    // agree with this side.
    galaxy->SetSide(pass);
    // A side without a fleet is left out, so a pass may write 16 pictures instead of 32.
    if (fixture.own[pass - 1].fleet != nullptr) {
      ReviewFleetPanel(application, *galaxy, fixture.own[pass - 1], pass, true, output);
    }
    if (fixture.other[pass - 1].fleet != nullptr) {
      ReviewFleetPanel(application, *galaxy, fixture.other[pass - 1], pass, false, output);
    }
  }
}

}  // namespace qor::smoke
