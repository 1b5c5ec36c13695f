// The campaign's slot for the game loop's services, whose interface lies above the campaign's rank.
#pragma once

namespace qor {

// The game loop's services (GameServices, core/objects/game_services.h) take events and payloads of the
// object model, so they are declared there, with their "no game" answers; the campaign below only keeps
// them. This is all of them that the campaign sees. Only GameServices derives from it, and only
// core/objects/game_services.h fills and reads the slot (Campaign::SetGameLoop), so what the slot holds is
// always a GameServices.
class GameLoopSlot {
 public:
  GameLoopSlot(const GameLoopSlot&) = delete;
  GameLoopSlot& operator=(const GameLoopSlot&) = delete;
  virtual ~GameLoopSlot() = default;

 protected:
  GameLoopSlot() = default;
};

}  // namespace qor
