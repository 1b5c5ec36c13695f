// The battle demonstration host: one tactical battle on the live battle screen without a campaign, chosen
// by QOR_SPACE_BATTLE_DEMO ("fabricated" or the path of a text battle snapshot). It runs interactively with
// the command HUD, timed with a summary line, or as the scripted reviews that write screenshots
// (QOR_SPACE_BATTLE_REVIEW_DIR). The program asks it first; when it claims the run, the program ends with
// its exit code. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "battle/battle.h"
#include "battle/battle_setup.h"
#include "battle_ui/battle_screen_contracts.h"
#include "flow/battle_presentation.h"

namespace qor::native::space_battle {

class BattlePresentationHost;

// Whether the demonstration took the whole run, and its exit code.
struct StartupClaim {
  int32_t exitCode = 0;
  uint8_t claimed = 0;
};

// The battle under demonstration. Members go in reverse: the source, then the facade, then the setup.
struct DemoBattle {
  std::optional<battle::BattleSetup> setup;  // a snapshot's only
  std::unique_ptr<battle::Battle> facade;    // none for the fabricated battle
  std::unique_ptr<battle_ui::BattleSource> source;
};

// The environment variable's value when it is set and not empty; null otherwise.
const char* DemoSetting(const char* name);

// The fabricated battle's fleet count of QOR_SPACE_BATTLE_DEMO_FLEETS: 1 when unset or not a number, else
// the number kept within 1..20.
int32_t DemoFleetCount(const char* text);

// The player's side (0 Alliance, 1 Empire): from QOR_SPACE_BATTLE_SIDE's text when given (a leading E in
// either case is the Empire); else the Empire when a snapshot marks only the Empire as a person; else the
// Alliance.
uint8_t DemoPlayerSide(const char* sideText, const battle::BattleSetup* setup);

// The fabricated battle of the fleet count, with the Empire's battle station when asked for.
DemoBattle FabricatedDemoBattle(int32_t fleets, bool station);

// Fills the battle for the value of QOR_SPACE_BATTLE_DEMO: the fabricated battle, or the snapshot file
// read and built by the engine. A file that cannot be read or parsed leaves the battle without a source
// and says so on standard error.
void LoadDemoBattle(DemoBattle& battle, std::string_view value);
// The snapshot text's battle; false, the battle left without a source, when the text makes none.
bool LoadDemoBattleFromText(DemoBattle& battle, std::string_view text);

// The battle host of a demonstration: the battle is resolved by stepping the source itself.
class DemoHost final : public BattleHost {
 public:
  static constexpr int32_t kMaxResolveSteps = 18000;

  // Over the source, which outlives the host.
  DemoHost(battle_ui::BattleSource& source, uint8_t side) : source_(source), side_(side) {}

  // Both sides to the AI, then steps until finished; false when kMaxResolveSteps do not finish it.
  bool ResolveNow() override;
  void SetPlayerAiControl(bool on) override;

 private:
  battle_ui::BattleSource& source_;
  uint8_t side_ = 0;
};

// The screen's options for the run: paused only for an interactive run.
BattleScreenOptions DemoScreenOptions(uint8_t side, bool review, bool timed, const battle::BattleSetup* setup);

// The whole demonstration over the presentation, whose clock times it; not claimed without
// QOR_SPACE_BATTLE_DEMO.
StartupClaim RunSpaceBattleDemo(BattlePresentationHost& presentation);
// The same over a presentation of its own.
StartupClaim RunSpaceBattleDemo();

}  // namespace qor::native::space_battle
