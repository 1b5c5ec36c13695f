/*
 * Supplies the probe's human player and plays a headless run with one self-test variable set,
 * whose log can then be searched for a whole line.
 */
#include "support/self_test_probe.h"

#include <algorithm>

#include "sim/player_controller.h"
#include "support/scoped_environment.h"
#include "ui/player/human_player.h"

namespace qor::test {

std::unique_ptr<PlayerController> SelfTestProbe::CreateHumanController(app::QorvessanApplication&, int32_t side) {
  return player::MakeHumanPlayer(side, parts_);
}

int32_t ProbedSimRun::Run(const char* variable, const char* value, const std::string& text) {
  // Lives until RunSim has returned, so the variable is set for the whole run and restored
  // afterwards.
  ScopedEnvironment selected(variable, value);
  return fixture.RunSim(text.empty() ? "new:1,ticks:0,save:" + SavePath() : text);
}

bool ProbedSimRun::Logged(const std::string& line) const {
  const std::vector<std::string> log = Log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace qor::test
