/*
 * Runs the numbered groups of the interface self-test in ascending order on a live application and
 * puts its state back between them. NativeUiSmoke sorts the groups, shows the galaxy screen, runs
 * the groups that need it, destroys it and runs the rest. Every group shares one UiSmokeRun, which
 * holds two lists: records written back after each group, and teardowns kept until the whole run
 * ends. A group fails by throwing, which stops the run; the run's destructor then handles what is
 * left in both lists.
 */
#include "smoke/ui/native_ui_smoke.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/native_settings.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "smoke/review/forces_tab_review.h"
#include "smoke/ui/ai_menu_smoke.h"
#include "smoke/ui/battle_ui_regressions.h"
#include "smoke/ui/character_eta_smoke.h"
#include "smoke/ui/cockpit_ai_menu_smoke.h"
#include "smoke/ui/economy_fixtures.h"
#include "smoke/ui/facility_transit_review.h"
#include "smoke/ui/fleet_panel_smoke.h"
#include "smoke/ui/fleet_row_visibility.h"
#include "smoke/ui/hd_palette_regression.h"
#include "smoke/ui/mission_decoy_smoke.h"
#include "smoke/ui/mission_panel_smoke.h"
#include "smoke/ui/movie_completion.h"
#include "smoke/ui/production_destination.h"
#include "smoke/ui/production_state_views.h"
#include "smoke/ui/report_rendering.h"
#include "smoke/ui/ship_state_review.h"
#include "smoke/ui/speed_keys.h"
#include "smoke/ui/temporary_config.h"
#include "smoke/ui/window_move_smoke.h"
#include "smoke/ui/window_pump.h"
#include "ui/map/galaxy_window.h"

namespace qor::smoke {

namespace {

// The run needs a campaign with a local side; without one it fails with the fleet-row text, as the rows
// it would check need that side.
constexpr const char* kNoGalaxyScreen = "Native UI smoke: fleet-row visibility regression";

// Without a session the answer is 0, and the value is used only if a session exists when it is put
// back.
int32_t DisplayReadyWord() {
  const GameSession* session = CurrentGameSession();
  return session != nullptr ? session->GetDisplayReady() : 0;
}

}  // namespace

UiSmokeRun::~UiSmokeRun() {
  // Reached with records or kept objects only while a failure's error passes: the error's text stays the
  // one that goes on.
  try {
    WriteBack(true);
    TearDown();
  } catch (const std::exception&) {
  }
}

// A record marked on_success_only is dropped without being run when the group fails.
void UiSmokeRun::Restore(std::function<void()> write_back, bool on_success_only) {
  records_.push_back(Record{std::move(write_back), on_success_only});
}

void UiSmokeRun::KeepUntilEnd(std::function<void()> teardown) { kept_.push_back(std::move(teardown)); }

// The list is emptied before the first record runs, so a record that throws cannot be run again by
// the destructor. Records run last first: if a word was saved as 5, changed, and saved again as 7,
// writing 7 and then 5 ends with the original value.
void UiSmokeRun::WriteBack(bool failed) {
  std::vector<Record> records = std::move(records_);
  records_.clear();
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    if (failed && record->on_success_only) continue;
    if (record->write_back != nullptr) record->write_back();
  }
}

// Works like WriteBack, newest first and with the list emptied beforehand, but the teardowns run
// on success and failure alike.
void UiSmokeRun::TearDown() {
  std::vector<std::function<void()>> kept = std::move(kept_);
  kept_.clear();
  for (auto teardown = kept.rbegin(); teardown != kept.rend(); ++teardown) {
    if (*teardown != nullptr) (*teardown)();
  }
}

// May be called on an application that is already created and visible; each part then has nothing
// to do except the cancelling of the activation phase.
void ShowApplicationWindow(app::QorvessanApplication& application) {
  if (application.Handle() == 0) application.Create(false);
  application.CancelFirstActivationPhase();
  if (application.Handle() != 0 && !minwin::IsWindowVisible(application.Handle())) {
    // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
    minwin::ShowWindow(application.Handle(), minwin::SW_SHOWNA);
    // The host window's own events of its showing (its layout among them) are over before any check.
    PumpQueuedMessages();
  }
}

// The list may be written in any order, since the constructor sorts by number. The number also
// decides whether a group runs while the galaxy screen exists.
std::vector<UiSmokeGroup> StandardUiSmokeGroups() {
  std::vector<UiSmokeGroup> groups;
  groups.push_back(UiSmokeGroup{1, "UI regressions", [](UiSmokeRun& run) {
                                  run.Regressions().Run(run.Application());
                                }});
  groups.push_back(UiSmokeGroup{kFleetPanelGroup, "fleet panel layout", RunFleetPanelSmoke});
  groups.push_back(UiSmokeGroup{kCharacterEtaGroup, "character travel estimates", RunCharacterEtaSmoke});
  groups.push_back(UiSmokeGroup{kFacilityTransitGroup, "facility transit pictures", RunFacilityTransitReview});
  groups.push_back(UiSmokeGroup{kShipStateGroup, "ship state pictures", RunShipStateReview});
  groups.push_back(UiSmokeGroup{kForcesTabGroup, "forces tabs", [](UiSmokeRun& run) {
                                  RunForcesTabReview(run.Application());
                                }});
  groups.push_back(UiSmokeGroup{kMissionPanelGroup, "mission panel travel estimates", RunMissionPanelSmoke});
  groups.push_back(UiSmokeGroup{kMissionDecoyGroup, "mission decoys",
                                [](UiSmokeRun& run) { CheckMissionWithDecoys(run); }});
  groups.push_back(UiSmokeGroup{10, "production states and estimates", RunProductionStateViews});
  groups.push_back(UiSmokeGroup{11, "economy fixtures", RunEconomyFixtures});
  groups.push_back(UiSmokeGroup{kProductionDestinationGroup, "production destination", RunProductionDestination});
  groups.push_back(UiSmokeGroup{kSpeedKeysGroup, "speed keys and text input", RunSpeedKeys});
  groups.push_back(UiSmokeGroup{14, "movie completion", RunMovieCompletion});
  groups.push_back(UiSmokeGroup{kAiControllersGroup, "AI controllers and the AI menu", RunAiControllers});
  groups.push_back(UiSmokeGroup{kHdPaletteGroup, "HD palette regression and HD review", RunHdPaletteGroup});
  groups.push_back(UiSmokeGroup{kFleetRowGroup, "fleet-row visibility", RunFleetRowVisibility});
  groups.push_back(UiSmokeGroup{kBattleUiGroup, "battle interface and status labels", RunBattleUiRegressions});
  groups.push_back(UiSmokeGroup{kReportRenderingGroup, "report rendering", RunReportRendering});
  groups.push_back(UiSmokeGroup{kWindowMoveGroup, "live window move and repaint", RunWindowMoveGroup});
  groups.push_back(UiSmokeGroup{kCockpitGroup, "cockpit AI menu and new-game controllers", RunCockpitAiMenu});
  return groups;
}

NativeUiSmoke::NativeUiSmoke(std::vector<UiSmokeGroup> groups) : groups_(std::move(groups)) {
  // The run splits the groups at kLastGalaxyScreenGroup in a single pass and so needs ascending
  // numbers. A stable sort keeps groups with equal numbers in the order they were given.
  std::stable_sort(groups_.begin(), groups_.end(),
                   [](const UiSmokeGroup& a, const UiSmokeGroup& b) { return a.number < b.number; });
}

// Each group's records are written back before the next group starts, so a group sees the state
// its predecessor found, apart from what was kept until the end.
void NativeUiSmoke::RunGroup(const UiSmokeGroup& group, UiSmokeRun& run) {
  try {
    group.run(run);
  } catch (...) {
    // The failure's own text goes on; a write-back that throws as well must not replace it.
    try {
      run.WriteBack(true);
    } catch (const std::exception&) {
    }
    // A bare throw passes on the group's original exception, whatever happened in the write-back.
    throw;
  }
  run.WriteBack(false);
}

void NativeUiSmoke::RunNativeUiSmoke(app::QorvessanApplication& application) {
  // The campaign scope and the temporary configuration are declared before the run, so they are
  // destroyed after it and its write-backs still work under both.
  CampaignScope scope(application.GetCampaign());
  // Before anything can save a setting; it switches back after the run's own records, failing or not.
  const TemporaryConfig config;
  app::OverrideEnhancements(true);
  // Both values are read before the galaxy phase is set and the window shown, as those steps may
  // change them.
  const int32_t saved_ready = DisplayReadyWord();
  const int32_t saved_phase = application.GetUiPhase();
  application.SetUiPhase(kPhaseGalaxy);
  ShowApplicationWindow(application);
  application.ShowGalaxyWindow();
  // The cast gives null both when there is no screen and when it is of another type, and either
  // one ends the run here, before any group.
  auto* galaxy = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  if (galaxy == nullptr) throw std::runtime_error(kNoGalaxyScreen);
  galaxy->RefreshStatusPanel();

  UiSmokeRun run(application, regressions_);
  run.galaxy_ = galaxy;
  run.side_ = galaxy->Side();
  auto group = groups_.begin();
  // The iterator is kept across the two loops, so the second goes on at the first group above the
  // limit and no group runs twice.
  for (; group != groups_.end() && group->number <= kLastGalaxyScreenGroup; ++group) RunGroup(*group, run);
  application.DestroyGalaxyWindow();
  // The pointer is cleared with the window, so a later group that asks for the galaxy screen gets
  // null and not a destroyed window.
  run.galaxy_ = nullptr;
  // The session is looked up again rather than kept from the start, because the groups in between
  // may have ended or replaced it.
  if (GameSession* session = CurrentGameSession()) session->SetDisplayReady(saved_ready);
  application.SetUiPhase(saved_phase);
  for (; group != groups_.end(); ++group) RunGroup(*group, run);
  // On success the kept objects are released here, where an error from a teardown still reaches
  // the caller; in the destructor it would be swallowed.
  run.TearDown();
}

}  // namespace qor::smoke
