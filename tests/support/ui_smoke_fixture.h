// What the interface self-tests run over: the invented installation (install/installation.h), whole unless a
// case's art asks for less, a native host whose human is the player bridge's, and a single-player game of one
// side run to strategic play.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell_extensions.h"
#include "smoke/ui/native_ui_smoke.h"
#include "install/resource_libraries.h"
#include "install/resource_library.h"
#include "minwin/win32_types.h"
#include "support/sim_install_fixture.h"
#include "ui/player/standard_human_player_parts.h"

namespace qor {
class Campaign;
}

namespace qor::map {
class GalaxyWindow;
}

namespace qor::test {

// The installation's libraries the self-tests' cases run over: the whole installation's unless a case turns a
// piece off (or changes it) to show what a screen does without it.
using UiSmokeArt = install::LibraryArt;

// The human is the player bridge's with the program's own parts, so its saves load in the program;
// QOR_UI_SMOKE runs `smoke` when one is set (else
// it reports the self-test missing, as the shell's base does).
class UiSmokeExtensions : public app::ShellExtensions {
 public:
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication& application,
                                                          int32_t side) override;
  bool RunNativeUiSmoke(app::QorvessanApplication& application) override;
  // QOR_MISSION_REPEAT_SMOKE and QOR_SWITCH_SIDES_SMOKE run these when they are set.
  bool RunMissionRepeatSmoke(const app::SelfTestCallbacks& callbacks, std::string* error) override;
  bool RunSwitchSidesSmoke(app::QorvessanApplication& application) override;
  player::StandardHumanPlayerParts parts;
  smoke::NativeUiSmoke* smoke = nullptr;
  std::function<bool(const app::SelfTestCallbacks&, std::string*)> mission_repeat;
  std::function<void(app::QorvessanApplication&)> switch_sides;
};

class UiSmokeFixture {
 public:
  explicit UiSmokeFixture(const UiSmokeArt& art = UiSmokeArt());
  ~UiSmokeFixture();
  UiSmokeFixture(const UiSmokeFixture&) = delete;
  UiSmokeFixture& operator=(const UiSmokeFixture&) = delete;

  bool ok() const { return sim_.ok() && failure_.empty(); }
  std::string failure() const { return sim_.failure().empty() ? failure_ : sim_.failure(); }

  // Creates the application window, starts a single-player game of the side with its libraries loaded as
  // the main menu does, and runs frames until strategic play shows the galaxy screen. False when it never
  // did.
  bool StartGame(int32_t side);
  // The first two roles of side 1 standing at its systems on missions, as the installation's self-test save
  // has them (install/single_player_game.h). False when side 1 has fewer such roles.
  bool SendCharactersOnMissions();
  // Saves the running game to the path as the runner does; false when it could not.
  bool SaveGame(const std::string& path);

  app::QorvessanApplication& application() { return sim_.application(); }
  map::GalaxyWindow* Galaxy();
  SimInstallFixture& sim() { return sim_; }
  // The strategy screens' library as written into the installation.
  const install::ResourceLibrary& strategy_art() const;
  UiSmokeExtensions& extensions() { return extensions_; }
  // The installation's folder of the .qhd companions; HD artwork is read from it once QOR_HD_ASSET_DIR
  // names it.
  std::string HdFolder() const;

 private:
  UiSmokeExtensions extensions_;
  SimInstallFixture sim_;
  // The strategy screens' libraries, held open while the fixture lives.
  std::vector<minwin::HMODULE> opened_;
  std::string failure_;
};

// A test of single groups of the self-test over a started game of side 1.
class UiSmokeGroupTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The groups alone in a run: the text it threw, or "" when it passed.
  std::string RunGroups(std::vector<smoke::UiSmokeGroup> groups);
  Campaign& campaign();

  UiSmokeFixture fixture_;
};

// The text of the std::runtime_error that the call threw, or "" when it returned.
std::string ThrownText(const std::function<void()>& call);

// One frame of the run loop with the tick latch open (the loop itself would wait the quarter second).
void RunAppFrame(app::QorvessanApplication& application);
// Frames of the run loop until the running game's step counter reaches `tick` and that step is over (the
// driver at its tick gate again), the game having left its first tick by itself (its advisor's introduction
// spoken); false when 30 s on the host clock went by first.
bool RunAppFramesToTick(app::QorvessanApplication& application, uint32_t tick);

// QorSimRun under QOR_SIM = text: its exit code, or the text of the runtime error it let through.
struct SimOutcome {
  int32_t code = -1;
  std::string thrown;
};
SimOutcome RunSimCatching(app::QorvessanApplication& application, const std::string& text);

}  // namespace qor::test
