// What the interface self-tests run over: the invented installation with the strategy screens' libraries
// written into it (the strategy, sector-window, fleet-window, fleet-list and object-mark art and the
// strategy template bitmap and the report dialog's frames in ORBVIEW.DLL, also as orbview.dll, the strategy texts with the view titles and the hero's training message in ORBWORD.DLL, each side's quillit frame and delta in its sprite library, also under its lower-case name, the main-menu cockpit's art and the popup menus' frame), a native host whose
// human is the player bridge's, and a single-player game of one side run to strategic play.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell_extensions.h"
#include "smoke/ui/native_ui_smoke.h"
#include "support/art_library.h"
#include "support/sim_install_fixture.h"
#include "ui/player/standard_human_player_parts.h"

namespace qor {
class Campaign;
}

namespace qor::map {
class GalaxyWindow;
}

namespace qor::test {

// One side's quillit art in its sprite library (slot 9): the 8-bit base frame 2001, rows from the top, and
// the type-302 delta 2002 of `delta_width` with one code per row.
struct QuillitArt {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> base;
  uint16_t delta_width = 0;
  std::vector<std::vector<uint8_t>> delta_rows;

  // A 12 x 8 frame keyed (index 0) around a visible middle of 90; the delta adds 7 to four middle pixels of
  // every row.
  static QuillitArt Standard();
};

struct UiSmokeArt {
  QuillitArt quillit[2] = {QuillitArt::Standard(), QuillitArt::Standard()};
  // Strategy string 5655, the pending view title.
  bool pending_title = true;
  // The fleet window's contents frame (10420), which its selected cells add over their picture.
  bool contents_frame = true;
  // The ordinary mission entry's menu record (RCDATA 576 of ORBVIEW.DLL): its position word; 0 for none.
  uint16_t mission_menu_position = 40;
  // The destination order's menu record (RCDATA 532 of ORBVIEW.DLL, labelled "Destination" by strategy
  // string 5532).
  bool destination_menu = true;
  // The characters' list pictures (0x4000 + picture number) in the unit pictures' library, one for every
  // picture number the invented game's characters take: 16 wide, this tall, a grey box in the middle, the
  // rest keyed.
  int32_t character_picture_height = 12;
  // Their .qhd companions in HdFolder(), at this scale (0: none), the pixels repeated; `portrait_detail`
  // makes one sub-pixel of a keyed pixel opaque, which no composite over a backdrop can keep.
  int32_t portrait_hd_scale = 4;
  bool portrait_detail = false;
  // The .qhd companion of the characters' under-way mark (11501 of ORBVIEW.DLL) at this scale (0: none).
  int32_t backdrop_hd_scale = 4;
  // The strategy template bitmap 11101, a grey 4 x 4 over the 256-colour ramp.
  bool strategy_template = true;
  // The system forces and missions panels' art (finder_art.h).
  bool forces_art = false;
  // The system screen's facility icons 9001 to 9033: a box of the icon's own grey in the middle of a
  // transparent 20 x 16.
  bool facility_icons = false;
  // The report dialog's frames for both skins (10335, 10336): a ring around a transparent inside, this
  // size (a height of 0: none).
  int32_t report_frame_width = 470;
  int32_t report_frame_height = 330;
  // The message index's backgrounds, buttons, tabs and texts (message_index_art.h), and literal report
  // templates in the strategy texts for the mission reports and the arrival notices, so those are filed.
  bool mission_reports = false;
  // The main-menu cockpit's common art (slot 8, as the application window tests have it) and the eight
  // pieces of the popup menus' frame (10100 to 10107 of ORBVIEW.DLL, 6 x 6 of grey 200).
  bool cockpit_art = true;
  bool menu_frame = true;
};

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
  UiSmokeFixture(const UiSmokeFixture&) = delete;
  UiSmokeFixture& operator=(const UiSmokeFixture&) = delete;

  bool ok() const { return sim_.ok() && failure_.empty(); }
  std::string failure() const { return sim_.failure().empty() ? failure_ : sim_.failure(); }

  // Creates the application window, starts a single-player game of the side with its libraries loaded as
  // the main menu does, and runs frames until strategic play shows the galaxy screen. False when it never
  // did.
  bool StartGame(int32_t side);
  // The first two roles of side 1 standing at its systems sent on missions of the invented Diplomacy kind
  // through their masters: the first on a hidden one, the second on a visible one, which the mission panel
  // group then finds. False when side 1 has fewer such roles.
  bool SendCharactersOnMissions();
  // Saves the running game to the path as the runner does; false when it could not.
  bool SaveGame(const std::string& path);

  app::QorvessanApplication& application() { return sim_.application(); }
  map::GalaxyWindow* Galaxy();
  SimInstallFixture& sim() { return sim_; }
  // The strategy screens' library as written into the installation.
  const ArtLibrary& strategy_art() const { return strategy_art_; }
  UiSmokeExtensions& extensions() { return extensions_; }
  // The folder of the .qhd companions; HD artwork is read from it once QOR_HD_ASSET_DIR names it.
  std::string HdFolder() const { return sim_.Path("hd"); }

 private:
  UiSmokeExtensions extensions_;
  SimInstallFixture sim_{&extensions_};
  ArtLibrary strategy_art_;
  ArtLibrary strategy_texts_;
  ArtLibrary unit_pictures_;
  ArtLibrary sprites_[2];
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

// QorSimRun under QOR_SIM = text: its exit code, or the text of the runtime error it let through.
struct SimOutcome {
  int32_t code = -1;
  std::string thrown;
};
SimOutcome RunSimCatching(app::QorvessanApplication& application, const std::string& text);

}  // namespace qor::test
