// Shell extensions whose in-game self-tests are what the case gives them, so a case runs its checks on the
// game the headless runner has just made or loaded, inside that run, as the program's own self-tests run;
// and the runner on the invented install with those extensions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_extensions.h"
#include "ui/player/standard_human_player_parts.h"
#include "support/sim_install_fixture.h"

namespace qor::test {

class SelfTestProbe : public app::ShellExtensions {
 public:
  using Check = std::function<bool(app::QorvessanApplication&, std::string*)>;
  using LiveCheck =
      std::function<bool(app::QorvessanApplication&, const std::string&, const app::SelfTestCallbacks&, std::string*)>;

  bool RunLiveBattleSmoke(app::QorvessanApplication& application, const std::string& path,
                          const app::SelfTestCallbacks& callbacks, std::string* error) override {
    return live ? live(application, path, callbacks, error) : false;
  }
  bool RunStalemateRoutingSmoke(app::QorvessanApplication& application, std::string* error) override {
    return stalemate ? stalemate(application, error) : false;
  }
  bool RunSaveSlotsSmoke(app::QorvessanApplication& application, std::string* error) override {
    return slots ? slots(application, error) : false;
  }
  void RunLanReplicaSmoke(app::QorvessanApplication& application) override {
    if (lan_replica) lan_replica(application);
  }

  // The local human is the player bridge's own player, as in the program.
  std::unique_ptr<PlayerController> CreateHumanController(app::QorvessanApplication& application,
                                                          int32_t side) override;

  LiveCheck live;
  Check stalemate;
  Check slots;
  std::function<void(app::QorvessanApplication&)> lan_replica;

 private:
  player::StandardHumanPlayerParts parts_;
};

// The invented install's runner with a probe: Run sets the self-test's variable and plays `text` (a new
// game of galaxy size 1 saved to a.sav unless told otherwise).
class ProbedSimRun {
 public:
  ProbedSimRun() : fixture(&probe) {}
  int32_t Run(const char* variable, const char* value = "1", const std::string& text = std::string());
  // The run's log lines, and whether one of them is `line`.
  std::vector<std::string> Log() const { return ReadLines(fixture.Path("a.sav.log")); }
  bool Logged(const std::string& line) const;
  std::string SavePath() const { return fixture.Path("a.sav"); }

  SelfTestProbe probe;
  SimInstallFixture fixture;
};

}  // namespace qor::test
