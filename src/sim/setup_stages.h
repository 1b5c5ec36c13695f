// What the game manager needs of the new-game set-up: one call of its stage dispatcher. The layer that
// builds campaigns implements it and installs it on the campaign (SetSetupStages, sim/campaign_game.h), so the
// simulation runs the stages without depending on that layer.
#pragma once

#include <cstdint>

namespace qor {

class GameRoot;

class SetupStages {
 public:
  SetupStages() = default;
  SetupStages(const SetupStages&) = delete;
  SetupStages& operator=(const SetupStages&) = delete;
  virtual ~SetupStages() = default;

  // One call of the dispatcher on the running root that began the new game: `result` gets the stage
  // routine's answer (0: the stage failed). Answers 1 once set-up has finished.
  virtual int32_t RunStage(GameRoot& root, int32_t* result) const = 0;
};

}  // namespace qor
