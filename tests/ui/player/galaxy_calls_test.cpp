// The screen calls: each reaches the recording galaxy window with its values, and nothing happens
// without a window.
#include "ui/player/galaxy_calls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "install/pe_image_builder.h"
#include "minwin/module_cache.h"
#include "sim/order_base.h"
#include "sim/ui_phases.h"
#include "support/player_test_host.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/player/battle_notices.h"
#include "ui/player/galaxy_screen.h"

namespace qor::player {
namespace {

using test::LogLine;
using test::PlayerTestHost;
using test::RecordingGalaxyWindow;

// Runs the free Galaxy functions against a recording window and compares its text log with exact
// lines, so the order of the messages is checked along with their numbers. The fixture hands the
// window to the test host, and a call under test finds it through the host's window pointer. A
// test sets the window's flags first, makes the call, then reads the log or the changed field. The
// script tests add a module cache and a small resource library on disk, since those calls read a
// script's header before they reach the window.
class GalaxyCallsTest : public ::testing::Test {
 protected:
  GalaxyCallsTest() { host_.window = &window_; }

  // Declared before the host, so the host, which holds a pointer to it, is destroyed first.
  RecordingGalaxyWindow window_;
  PlayerTestHost host_;
};

TEST_F(GalaxyCallsTest, EveryCallDoesNothingWithoutTheWindow) {
  // The constructor has already installed the window, so it is taken away again here. The null
  // notices and orders below are harmless because no call gets as far as a window.
  host_.window = nullptr;
  GalaxySetProductionItem(ObjectKey(), ObjectKey());
  GalaxyProductionChanged(ObjectKey(), 1);
  GalaxyObjectMoved(ObjectKey(), nullptr, ObjectKey());
  GalaxySetMaintenanceCounter(1, 2);
  GalaxyBeginOrderTargeting(nullptr);
  GalaxyPostStatusEvent(1, 121);
  GalaxyPostBattleNotice(nullptr);
  GalaxyUpdate(0x100000);
  GalaxyBattlesFinished();
  GalaxyPlayAdvisorScript(5, 0, 0, 0);
  GalaxySendMapCommandWithValue(146, 1, 2);
  EXPECT_EQ(GalaxyIsReady(), 0);
  EXPECT_EQ(OpenManufactureOrderWindow(nullptr), 0);
  EXPECT_FALSE(GalaxyPostAlertNotice(nullptr)) << "no window took the alert";
  // The window object still exists, so an empty log shows that no call found it by another way.
  EXPECT_TRUE(window_.log().empty());
  // With the window back, readiness is the window's own flag and not just its presence: 1 at
  // first, 0 once the flag is cleared.
  host_.window = &window_;
  EXPECT_EQ(GalaxyIsReady(), 1);
  window_.ready = false;
  EXPECT_EQ(GalaxyIsReady(), 0);
}

TEST_F(GalaxyCallsTest, TheVictoryWordSetsTheEndOfGamePhaseForTheScreensSide) {
  struct Case {
    int32_t side, word, phase;
  };
  // Bit 0x100000 is defeat for side 1 and victory for side 2, and bit 0x1000000 is the reverse.
  // With both set, as in 0x1100000, the lower bit wins. 0x0EFFFFF sets every bit below 0x1000000
  // except 0x100000 and must give phase 0, so no other low bit may count.
  for (const Case c : {Case{1, 0x100000, kPhaseAllianceDefeat}, Case{2, 0x100000, kPhaseEmpireVictory},
                       Case{1, 0x1000000, kPhaseAllianceVictory}, Case{2, 0x1000000, kPhaseEmpireDefeat},
                       Case{1, 0x1100000, kPhaseAllianceDefeat}, Case{2, 0x0EFFFFF, 0}, Case{1, 0, 0}}) {
    window_.side = c.side;
    // The value 99 is no expected phase, so the cases that expect 0 prove that 0 is written and
    // not merely left over.
    window_.end_phase = 99;
    GalaxyUpdate(c.word);
    EXPECT_EQ(window_.end_phase, c.phase) << c.side << " " << c.word;
  }
}

TEST_F(GalaxyCallsTest, TheStatusEventOpensTheMessageIndexWithModeAndTab) {
  GalaxyPostStatusEvent(1, 121);
  // Neither value fits in 16 bits: 0x12345 is cut to 0x2345 and 0x10002 to 2, which packs to
  // 0x00022345. Without the cut the mode's upper bits would spill into the tab.
  GalaxyPostStatusEvent(0x12345, 0x10002);  // both 16-bit
  EXPECT_EQ(window_.log(), (std::vector<std::string>{LogLine("Post", {1128, 13, (121 << 16) | 1}),
                                                      LogLine("Post", {1128, 13, (2 << 16) | 0x2345})}));
}

TEST_F(GalaxyCallsTest, BattlesFinishedPostsThePendingPhaseElseResumesOnceUnlessSuppressed) {
  struct Case {
    const char* name;
    int32_t phase;
    bool in_loop, resume, suppressed;
    std::vector<std::string> posted;
  };
  // A pending phase goes before a pending resume: the first case has both and posts just the
  // phase. Inside the notice loop neither is posted.
  const std::vector<Case> cases = {
      {"pending phase", kPhaseAllianceDefeat, false, true, false, {LogLine("Post", {1154, 0, kPhaseAllianceDefeat})}},
      {"pending phase in the notice loop", kPhaseAllianceDefeat, true, true, false, {}},
      {"resume", 0, false, true, false, {LogLine("Post", {0x111, 350, 0})}},
      {"suppressed resume", 0, false, true, true, {}},
      {"nothing pending", 0, false, false, false, {}},
  };
  for (const Case& c : cases) {
    window_.ClearLog();
    window_.end_phase = c.phase;
    window_.in_notice_loop = c.in_loop;
    window_.resume_pending = c.resume;
    window_.resume_suppressed = c.suppressed;
    GalaxyBattlesFinished();
    EXPECT_EQ(window_.log(), c.posted) << c.name;
    // The resume flag is used up in every case, also when a phase took its place or the resume was
    // suppressed.
    EXPECT_FALSE(window_.resume_pending) << c.name;
    GalaxyBattlesFinished();
    // The second call is compared for phase 0 alone, because the expected lines of a pending phase
    // describe a single call.
    if (c.phase == 0) {
      EXPECT_EQ(window_.log(), c.posted) << c.name << ": the resume goes once";
    }
  }
  // Cleared first, so that the true value below can come only from the call.
  window_.resume_suppressed = false;
  GalaxySuppressResume();
  EXPECT_TRUE(window_.resume_suppressed);
}

TEST_F(GalaxyCallsTest, NoticesCloseThePopupMenuFirstAndCarryTheirCode) {
  // A made-up address, never a real notice: the test compares it as a number, so nothing on this
  // path may read through it.
  auto* notice = reinterpret_cast<UiNotice*>(uintptr_t{0x1000});
  const int64_t value = 0x1000;
  const ObjectKey key = ObjectKey::Make(0x90, 4);
  // The battle question goes by its id in the notice queue, not by its address.
  Notice2 question;
  // The 12 comes back as the last number of the battle notice's post, where the other notices
  // carry the address.
  question.SetId(12);
  GalaxyPostOrderNotice(notice);
  GalaxyPostTextNotice(notice);
  GalaxyPostKeyNotice(key);
  GalaxyPostBattleNotice(&question);
  GalaxyOpenBattleWindow(notice);
  EXPECT_TRUE(GalaxyPostAlertNotice(notice));
  // Message 1033 comes before each notice's own message, except for the alert, which is kept by
  // the window and then posted as 1154 without it. The battle question also ends targeting before
  // its post, and the battle window closes child 7 before it opens.
  EXPECT_EQ(window_.log(), (std::vector<std::string>{
                               LogLine("Post", {1033, 0, 0}), LogLine("Post", {1128, 16, value}),
                               LogLine("Post", {1033, 0, 0}), LogLine("Post", {1128, 28, value}),
                               LogLine("Post", {1033, 0, 0}), LogLine("Post", {1128, 26, key.Value()}),
                               LogLine("Post", {1033, 0, 0}), "EndTargeting", LogLine("Post", {1128, 6, 12}),
                               LogLine("Post", {1033, 0, 0}), "CloseChild 7", LogLine("BattleWindow", {value}),
                               LogLine("KeepAlert", {value}), LogLine("Post", {1154, 1, value})}));
}

TEST_F(GalaxyCallsTest, RefreshCallsReachTheWindowWithTheirValues) {
  const ObjectKey queue = ObjectKey::Make(0xA0, 5);
  const std::string q = test::KeyText(queue);
  GalaxySetRawCounter(5, 1000);
  GalaxySetRefinedCounter(6, 1000);
  GalaxySetMaintenanceCounter(7, 9);
  GalaxyProductionChanged(queue, 3);
  GalaxySetDayAndSpeed(12, 4);
  GalaxyUpdateVoteWindow(1, 0);
  // The value travels apart from the command: "MapValue 77" is logged first, so the window already
  // holds it when the command is sent.
  GalaxySendMapCommandWithValue(146, 2, 77);
  GalaxySendMapCommand(147, 3);
  GalaxyStrobeButtons(0x21);
  GalaxyStopStrobeButtons(0);
  GalaxyRefreshMessageIndex();
  GalaxyOpenEncyclopedia(queue, TypeKey(0x28000001));
  // A map command is packed as the command shifted up by 16 bits plus 320, so 146 becomes 9568576.
  // The 3 given with the production change does not show in the lines, while the encyclopedia
  // closes the popup menu first.
  EXPECT_EQ(window_.log(),
            (std::vector<std::string>{"Counter 332 5 1000", "Counter 333 6 1000", "Counter 334 7 9", "ProductionRow " + q,
                                      "Refresh " + q, "Day 12 4", "Vote 1 0", "MapValue 77",
                                      LogLine("Command", {(146 << 16) + 320, 2}), LogLine("Command", {(147 << 16) + 320, 3}),
                                      "Strobe 33", "StopStrobe 0", "RefreshMessageIndex", "Post 1033 0 0",
                                      "Encyclopedia " + q + " " + std::to_string(0x28000001)}));
}

// The advisor's scripts from a sprite library in slot 9: a header of kind, step resource and defaults.
class StageScriptTest : public GalaxyCallsTest {
 protected:
  // The cache asks for its directory through this callback, so the directory is declared before
  // the cache and outlives it.
  StageScriptTest() : cache_([this] { return dir_.path().string(); }) {
    // The cache must be installed before the library is loaded below; the previous one is kept so
    // that the destructor can put it back.
    previous_cache_ = minwin::InstallModuleCache(&cache_);
    install::PeImageBuilder builder;
    // The bytes are 16-bit words, low byte first: 3, 40, 11 and 12. They return in the expected
    // script lines as the kind, the step resource and the two defaults.
    builder.Add(install::PeName::Id(10), install::PeName::Id(70), 0, {3, 0, 40, 0, 11, 0, 12, 0});
    builder.Add(install::PeName::Id(10), install::PeName::Id(71), 0, {3, 0, 40, 0});  // too short for a header
    dir_.Write("sprites.dll", builder.Build());
    module_ = minwin::LoadLibraryA("sprites.dll");
    // Any slot other than 9 answers null, which is how a library that is not open looks to the
    // calls.
    platform_.find_resource_module = [this](int32_t slot) { return slot == 9 ? module_ : nullptr; };
  }
  ~StageScriptTest() override {
    // The module is freed while the cache that loaded it is still installed; the earlier cache
    // returns afterwards.
    if (module_ != nullptr) minwin::FreeLibrary(module_);
    minwin::InstallModuleCache(previous_cache_);
  }

  test::TempDir dir_;
  minwin::ModuleCache cache_;
  minwin::ModuleCache* previous_cache_ = nullptr;
  os::HMODULE module_ = nullptr;
  test::TestPlatform platform_;
};

TEST_F(StageScriptTest, AScriptsHeaderGivesItsStepAndTheDefaultsOfZeroParameters) {
  ASSERT_NE(module_, nullptr);
  // The zero takes the header's first default, 11, while the 5 is kept. The next call does the
  // opposite: 8 is kept and the zero becomes 12.
  GalaxyPlayAdvisorScript(70, 0, 5, 0);
  GalaxyPlaySecondScript(70, 8, 0);
  GalaxyPlayAdvisorScript(70, 1, 2, 1);  // the introduction library is not open
  GalaxyPlayAdvisorScript(71, 0, 0, 0);
  GalaxyPlayAdvisorScript(72, 0, 0, 0);
  const int64_t step = (9 << 16) | 40;
  // Five calls leave two lines: a closed library, a header that is too short and a missing
  // resource play nothing. The step is the slot in the upper half and the resource in the lower,
  // (9 << 16) | 40 = 589864.
  EXPECT_EQ(window_.log(), (std::vector<std::string>{LogLine("Script", {57005, step, 3, 11, 5}),
                                                      LogLine("Script", {48879, step, 3, 8, 12})}));
}

}  // namespace
}  // namespace qor::player
