// What a study of a running game is told when a master is destroyed, before anything comes of it: a part
// the studying tool installs on the campaign (Campaign::Install). Without one nobody is told, and the game
// runs the same either way.
#pragma once

#include <cstdint>

#include "core/base/campaign.h"

namespace qor {

class GameObj;

class DestructionWatch : public CampaignPart {
 public:
  // The master has just been given its DestroyedReason (not 0); its other properties are still as they were.
  virtual void Destroyed(const GameObj& master, int32_t reason) = 0;
};

}  // namespace qor
