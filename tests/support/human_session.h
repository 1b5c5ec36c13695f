// A running game whose local human is the interface's human player, with the real notice desk and the
// recording advisor and mission repeats, for the dialogs that reach the player through the function
// layer; a player host whose enhancements setting the test switches.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/game_manager.h"
#include "support/noting_galaxy_window.h"
#include "support/player_test_parts.h"
#include "support/test_players.h"

namespace qor {
class GameStepDriver;
}

namespace qor::player {
class HumanPlayer;
class NoticeDesk;
}  // namespace qor::player

namespace qor::test {

// The recording parts, with the real notice desk.
class DeskParts : public TestPlayerParts {
 public:
  std::unique_ptr<player::NoticeQueue> MakeNoticeQueue() override;
  player::NoticeDesk* desk = nullptr;
};

class EnhancementsHost : public SideOneHost {
 public:
  bool EnhancementsEnabled() override { return enhancements; }
  bool enhancements = true;
};

// Installs the host, then a single-player game of side 1 at step 5 whose messages go to `link`.
class HumanSession {
 public:
  HumanSession();
  ~HumanSession();
  HumanSession(const HumanSession&) = delete;
  HumanSession& operator=(const HumanSession&) = delete;

  player::HumanPlayer* Human();
  player::NoticeDesk& Desk() { return *parts.desk; }

  EnhancementsHost host;
  DeskParts parts;
  std::unique_ptr<RecordingLink> link;

 private:
  class Shell;
  player::PlayerHost* previous_host_ = nullptr;
  std::unique_ptr<Shell> shell_;
  GameManager manager_;
  GameStepDriver* driver_ = nullptr;
};

}  // namespace qor::test
