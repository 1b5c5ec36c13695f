/*
 * Runs one tactical battle outside a campaign, steered by environment variables.
 * QOR_SPACE_BATTLE_DEMO fills a DemoBattle, either with a fabricated source or with an engine
 * battle built from a snapshot text; the presentation is then opened and a screen over that source
 * goes to the frame loop or to the scripted review. Screen and host are both built over the one
 * source, so they live in an inner scope that ends before the battle does. The result is a
 * StartupClaim, marked as claimed before loading starts, so a failed load or opening still ends as
 * a claimed run with exit code 1.
 */
#include "native/space_battle/space_battle_demo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battle_ui/battle_screen.h"
#include "battle_ui/fake/fake_battle.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud_preferences.h"
#include "battle_ui/live_battle.h"
#include "flow/battle_snapshot.h"
#include "minwin/host_window.h"
#include "native/space_battle/battle_presentation_host.h"
#include "native/space_battle/hud_review_scene.h"
#include "native/space_battle/review_recorder.h"

namespace qor::native::space_battle {

namespace {

constexpr float kStationX = 9800;
constexpr float kStationY = -3800;
// A finished battle stays on the screen this long before the run ends.
constexpr double kFinishedSeconds = 4;

// Far above any battle the game writes; a larger file is refused rather than read.
constexpr size_t kMaxSnapshotBytes = size_t{64} << 20;

// The whole file; none when it cannot be read (a folder, a read error) or is too large.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char chunk[65536];
  bool ok = true;
  while (ok) {
    const size_t got = std::fread(chunk, 1, sizeof(chunk), file);
    text.append(chunk, got);
    // Tested after the append, so the text can pass the limit by less than one 64 KiB chunk before
    // the loop stops; a file of exactly 64 MiB is still taken.
    if (text.size() > kMaxSnapshotBytes) ok = false;
    // A short read means either the end of the file or an error; the ferror call below tells them
    // apart and has to come before the file is closed.
    if (got < sizeof(chunk)) break;
  }
  if (std::ferror(file) != 0) ok = false;
  std::fclose(file);
  if (!ok) return std::nullopt;
  return text;
}

// Empties the battle in its order of ownership: the source over the facade first.
void Clear(DemoBattle& demo) {
  demo.source.reset();
  demo.facade.reset();
  demo.setup.reset();
}

}  // namespace

// An empty value counts as unset, but other text counts as set, so a variable used as a switch is
// turned on even by "0". The pointer belongs to the environment and must not be freed.
const char* DemoSetting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

int32_t DemoFleetCount(const char* text) {
  if (text == nullptr) return 1;
  char* end = nullptr;
  errno = 0;
  // errno is cleared first because strtol sets it on overflow but does not reset it. Text after
  // the number is ignored: "12abc" gives 12.
  const long count = std::strtol(text, &end, 10);
  if (end == text) return 1;
  // An overflowing number is clamped by its sign, like any other: a huge positive one gives 20, a
  // huge negative one 1.
  if (errno == ERANGE) return count < 0 ? 1 : 20;
  return count < 2 ? 1 : count > 20 ? 20 : static_cast<int32_t>(count);
}

uint8_t DemoPlayerSide(const char* sideText, const battle::BattleSetup* setup) {
  // One letter decides, and given text wins over the snapshot: any other first letter gives side 0
  // without a look at the setup.
  if (sideText != nullptr && *sideText != '\0') return sideText[0] == 'E' || sideText[0] == 'e' ? 1 : 0;
  // A mark is any non-zero byte: the Empire only when it alone is played by a person.
  if (setup != nullptr && setup->sideParams[1].human != 0 && setup->sideParams[0].human == 0) return 1;
  // Also reached when the snapshot marks both sides as persons, or neither.
  return 0;
}

bool LoadDemoBattleFromText(DemoBattle& demo, std::string_view text) {
  Clear(demo);
  // Setup and facade stay in locals until both exist, so a failure on the way leaves the demo as
  // empty as Clear made it.
  std::optional<battle::BattleSetup> setup = battle::TryReadBattleSnapshot(text);
  if (!setup.has_value()) return false;
  // The options the game flow starts a battle from.
  std::unique_ptr<battle::Battle> facade = battle::Battle::Create(*setup, battle::BattleOptions{});
  if (facade == nullptr) return false;
  demo.setup = std::move(setup);
  demo.facade = std::move(facade);
  // The source refers to the Battle object on the heap, not to the pointer that owns it, so moving
  // a DemoBattle keeps the reference valid.
  demo.source = std::make_unique<battle_ui::LiveBattle>(*demo.facade);
  return true;
}

DemoBattle FabricatedDemoBattle(int32_t fleets, bool station) {
  DemoBattle demo;
  auto fake = std::make_unique<battle_ui::FakeBattle>(1, fleets);
  if (station) fake->AddBattleStation(kStationX, kStationY);
  demo.source = std::move(fake);
  return demo;
}

void LoadDemoBattle(DemoBattle& demo, std::string_view value) {
  // Needed before the assignment below too: a member-wise move replaces the facade before the
  // source, which would destroy an old facade while its source still stood over it.
  Clear(demo);
  if (value == "fabricated") {
    demo = FabricatedDemoBattle(DemoFleetCount(DemoSetting("QOR_SPACE_BATTLE_DEMO_FLEETS")),
                                DemoSetting("QOR_SPACE_BATTLE_OSSARAK") != nullptr);
    return;
  }
  // fopen and the message below need a terminated string, which a string_view does not promise.
  const std::string path(value);
  const std::optional<std::string> text = ReadWholeFile(path);
  if (!text.has_value() || !LoadDemoBattleFromText(demo, *text)) {
    std::fprintf(stderr, "space battle demo: cannot read a battle snapshot from %s\n", path.c_str());
  }
}

bool DemoHost::ResolveNow() {
  source_.SetAiControl(0, true);
  source_.SetAiControl(1, true);
  // The check comes before the step, so a battle already finished is not stepped at all. Both
  // sides stay under the AI afterwards.
  for (int32_t step = 0; step < kMaxResolveSteps; ++step) {
    if (source_.IsFinished()) return true;
    source_.Step();
  }
  // Catches a battle that finishes on the very last permitted step.
  return source_.IsFinished();
}

void DemoHost::SetPlayerAiControl(bool on) { source_.SetAiControl(side_, on); }

BattleScreenOptions DemoScreenOptions(uint8_t side, bool review, bool timed, const battle::BattleSetup* setup) {
  BattleScreenOptions options;
  options.playerSide = side;
  // A timed run must not start paused, since its exit code depends on battle time having passed.
  options.startPaused = !review && !timed;
  options.restored = false;
  options.startObserving = false;
  options.picture = setup != nullptr ? setup->picture : 0;
  return options;
}

namespace {

// Frames until the window closes, the battle has been over for a while, or the deadline passes.
int32_t RunDemoLoop(BattlePresentationHost& presentation, battle_ui::BattleScreen& screen) {
  const char* seconds = DemoSetting("QOR_SPACE_BATTLE_DEMO_SECONDS");
  // Text that is no number parses as 0, which puts the deadline at the present moment and ends the
  // run after its first frame.
  const double deadline = seconds != nullptr ? presentation.Now() + std::strtod(seconds, nullptr) : -1;
  const bool timed = seconds != nullptr && deadline >= 0;
  int32_t frames = 0;
  double finishedSince = -1;
  while (true) {
    minwin::PumpHostEventsForClient();
    // A frame that reports false ends the run as a success, without the summary line even when
    // timed.
    if (!presentation.RunBattleFrame(screen)) return 0;
    ++frames;
    const double now = presentation.Now();
    if (screen.Snapshot().finished != 0) {
      // The negative value means "not seen finished yet". A finish first seen at 10.0 s ends the
      // run on the first frame later than 14.0 s, unless a deadline comes sooner.
      if (finishedSince < 0) {
        finishedSince = now;
      } else if (now - finishedSince > kFinishedSeconds) {
        return 0;
      }
    }
    if (timed && now >= deadline) {
      const double battleTime = screen.Snapshot().time;
      std::printf("space battle demo: %d frames, battle time %.1f s\n", frames, battleTime);
      // A timed run whose battle clock never moved counts as failed.
      return battleTime > 0 ? 0 : 1;
    }
  }
}

}  // namespace

StartupClaim RunSpaceBattleDemo(BattlePresentationHost& presentation) {
  StartupClaim claim;
  const char* value = DemoSetting("QOR_SPACE_BATTLE_DEMO");
  if (value == nullptr) return claim;
  claim.claimed = 1;
  const char* reviewDir = DemoSetting("QOR_SPACE_BATTLE_REVIEW_DIR");
  const bool review = reviewDir != nullptr;
  // Before any window opens: the emulated display keeps its window hidden through a review.
  if (review) setenv("QOR_MINWIN_HIDDEN", "1", 1);
  DemoBattle demo;
  LoadDemoBattle(demo, value);
  // A null source is the one sign of a failed load. The presentation is not open yet, so there is
  // nothing to close.
  if (demo.source == nullptr) {
    claim.exitCode = 1;
    return claim;
  }
  if (!presentation.Open()) {
    std::fprintf(stderr, "space battle demo: cannot open the battle screen\n");
    claim.exitCode = 1;
    return claim;
  }
  const battle::BattleSetup* setup = demo.setup.has_value() ? &*demo.setup : nullptr;
  const uint8_t side = DemoPlayerSide(DemoSetting("QOR_SPACE_BATTLE_SIDE"), setup);
  const bool timed = DemoSetting("QOR_SPACE_BATTLE_DEMO_SECONDS") != nullptr;
  int32_t exitCode = 0;
  {
    // Host and settings are declared before the screen and so outlive it, as the HUD attached to
    // the screen is given both. All three are gone before the HUD review starts and the
    // presentation closes.
    DemoHost host(*demo.source, side);
    battle_ui::MemorySettingsStore settings;
    battle_ui::BattleScreen screen(*demo.source, presentation.SharedTextAtlas(), presentation.SharedSpriteSource(),
                                   DemoScreenOptions(side, review, timed, setup));
    if (review) {
      exitCode = RunLiveBattleReview(presentation, screen, reviewDir);
    } else {
      battle_ui::AttachCommandHud(screen, host, settings);
      exitCode = RunDemoLoop(presentation, screen);
    }
  }
  if (review && exitCode == 0) {
    // Reached only when the live review succeeded, so its failure code is not overwritten. The HUD
    // review receives the demo value itself, not the battle loaded above.
    exitCode = DemoSetting("QOR_SPACE_BATTLE_REVIEW_SKIP_HUD") != nullptr ? 0 : RunHudReview(presentation, reviewDir, value);
  }
  presentation.Close();
  claim.exitCode = exitCode;
  return claim;
}

StartupClaim RunSpaceBattleDemo() {
  // Checked here as well, so a start without the variable constructs no presentation.
  if (DemoSetting("QOR_SPACE_BATTLE_DEMO") == nullptr) return {};
  BattlePresentationHost presentation;
  return RunSpaceBattleDemo(presentation);
}

}  // namespace qor::native::space_battle
