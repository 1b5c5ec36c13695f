/*
 * Keeps one galaxy screen over a small prepared campaign for the whole program, opens windows on
 * it and turns their saved states into seeds for two fuzz targets. One target reads the state of
 * the whole screen, the other the state of a single window behind a byte that picks its kind.
 * Windows stay open from one seed to the next, so the order of the calls decides what a seed
 * holds, and Reopen starts a new series. Some seeds are altered or built by hand so that the
 * reader has something to refuse.
 */
#include "support/fuzz_galaxy_screen.h"

#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "minwin/window.h"
#include "sim/ui_phases.h"
#include "support/rank_classes.h"
#include "ui/dialogs/battle_in_progress_window.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_window_maker.h"
#include "ui/toolkit/qor_game_window.h"
#include "world/system.h"

namespace qor::test {

FuzzGalaxyScreen::FuzzGalaxyScreen() {
  System* system = fixture_.world().system();
  system_ = system->GetKey();
  sector_ = system->GetParent()->GetKey();
  // Something for each of the system's windows to list.
  fixture_.world().Object(0x08, 1, 0x100);
  fixture_.world().Object(0x10, 1, 0x102);
  fixture_.world().Object(0x28, 1, 0x103);
}

FuzzGalaxyScreen& TheFuzzGalaxyScreen() {
  // Never destroyed: the program's end takes the windows down with the platform.
  struct Once {
    // Members are initialised in the order they are declared, and this order matters: the campaign
    // exists first, the scope makes it current, the comma expression prepares it, and only then is
    // the screen built over it. Moving `screen` up would build it before the campaign is ready.
    Once() : scope(campaign), prepared((PrepareTestCampaign(campaign), true)) {}
    Campaign campaign;
    CampaignScope scope;
    bool prepared;
    FuzzGalaxyScreen screen;
  };
  static Once* const once = new Once;
  return once->screen;
}

void FuzzGalaxyScreen::Reopen() { fixture_.ReopenScreen(1); }

std::vector<uint8_t> FuzzGalaxyScreen::SavedScreen() {
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  screen().SaveScreenState(writer);
  return {writer.GetBytes().begin(), writer.GetBytes().end()};
}

// Answers null when no window was made or the screen refused it as a child. In the two branches
// that insert a window here, one whose Create fails is still a child of the screen and is still
// returned, just not shown.
ui::QorGameWindow* FuzzGalaxyScreen::Open(int32_t kind) {
  map::GalaxyWindow& galaxy = screen();
  ui::QorGameWindow* opened = nullptr;
  if (kind == 1) {
    opened = galaxy.OpenObjectWindow(sector_);
  } else if (kind == dialogs::kBattleInProgressId) {
    // As the vote window opens it: a child of the screen, but none of the dialogs it cycles through.
    auto* panel = new dialogs::BattleInProgressWindow(nullptr, &galaxy, dialogs::kBattleInProgressId);
    // The screen owns the panel only once the insertion succeeds, so a refused panel has to be
    // freed here.
    if (!galaxy.Children().Insert(panel)) {
      delete panel;
      return nullptr;
    }
    if (panel->Create(false)) panel->ShowDialog(minwin::SW_SHOW);
    opened = panel;
  } else {
    const int32_t id = map::ObjectWindowId(system_, kind);
    // The position moves with the kind so that the windows do not cover each other exactly: kind 4
    // goes to 140, 80 and kind 11 to 280, 150.
    std::unique_ptr<ui::QorGameWindow> made =
        map::MakeSystemDialog(&galaxy, nullptr, 60 + 20 * kind, 40 + 10 * kind, id, kind, fixture_.world().system());
    if (made == nullptr || !galaxy.Children().Insert(made.get())) return nullptr;
    // The pointer is given up only after the insertion; on the refusal above it still owns the
    // window and frees it.
    opened = made.release();
    if (opened->Create(false)) {
      galaxy.RegisterDialog(opened);
      opened->ShowDialog(minwin::SW_SHOW);
    }
  }
  // Lets the messages raised by the opening run before a caller saves the state.
  fixture_.Pump();
  return opened;
}

namespace {

// A saved_window_state input: the kind's index, then the state's words.
std::vector<uint8_t> WindowSeed(uint8_t index, std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes = {index};
  for (const uint32_t word : words) {
    // Lowest byte first: the word 102 becomes 66 00 00 00 in hex.
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
  }
  return bytes;
}

}  // namespace

std::vector<FuzzSeed> WindowStateFuzzSeeds(FuzzGalaxyScreen& screen) {
  std::vector<FuzzSeed> seeds;
  const auto screen_seed = [&](const char* name) {
    seeds.push_back({"galaxy_screen_state", name, screen.SavedScreen()});
  };
  screen.Reopen();
  screen_seed("no_windows");
  screen.Open(1);
  screen_seed("sector");
  // These join the sector window that is already open, so the next screen seed holds all five.
  for (const int32_t kind : {4, 9, 10, 11}) screen.Open(kind);
  // The window is found by the id that Open gave it, made from the system's key and kind 10.
  if (ui::QorWindow* forces = screen.screen().Children().Find(map::ObjectWindowId(screen.SystemKey(), 10))) {
    screen.screen().MinimiseDialog(forces);
  }
  screen_seed("system_windows_one_minimised");
  // The same with a count past any screen's.
  seeds.push_back({"galaxy_screen_state", "refused_count_past_bound", seeds.back().bytes});
  // Only these two bytes differ from the seed before it; the windows that follow are left as they
  // were saved.
  seeds.back().bytes[2] = 0x01;
  seeds.back().bytes[3] = 0x10;
  screen.Reopen();
  screen.Open(1);
  screen.Open(dialogs::kBattleInProgressId);
  screen.screen().SetEndOfGamePhase(kPhaseEmpireVictory);
  screen_seed("battle_in_progress_game_won");

  screen.Reopen();
  for (size_t index = 0; index < std::size(kFuzzSavedWindowKinds); ++index) {
    ui::QorGameWindow* window = screen.Open(kFuzzSavedWindowKinds[index]);
    // One window that does not open gives up the whole list, the screen seeds above included, so a
    // partial set is not mistaken for a full one.
    if (window == nullptr) return {};
    io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
    // The byte is the position in kFuzzSavedWindowKinds, not the kind itself, so reordering that
    // table changes what existing seeds mean.
    WriteByte(writer, static_cast<uint8_t>(index));
    window->SaveState(writer);
    seeds.push_back({"saved_window_state", "kind_" + std::to_string(kFuzzSavedWindowKinds[index]),
                     {writer.GetBytes().begin(), writer.GetBytes().end()}});
  }
  // A fleet window of the other side's screen, and a forces window over a fleet's key.
  const ObjectKey system = screen.SystemKey();
  const ObjectKey fleet(0x08000064);
  seeds.push_back({"saved_window_state", "refused_fleet_of_the_other_side",
                   WindowSeed(1, {2, 2, 2, system.Value(), uint32_t(map::ObjectWindowId(system, 4)), 102})});
  seeds.push_back({"saved_window_state", "refused_forces_over_a_fleet",
                   WindowSeed(4, {fleet.Value(), uint32_t(map::ObjectWindowId(fleet, 10))})});
  // The screen is shared by the whole program, so the next user gets it without these windows.
  screen.Reopen();
  return seeds;
}

}  // namespace qor::test
