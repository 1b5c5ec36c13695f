// A whole campaign through the game flow on one computer: a local game with no human, both sides the
// classic AI, the flow stepped frame by frame as the application's run loop would. Every battle the game
// leaves pending is asked of both AI sides (which answer 1: resolve without the screen), built from the
// forces present, fought by the real battle engine a second per frame and written back into the campaign.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

#include "core/base/object_key.h"
#include "core/objects/campaign_objects.h"
#include "flow/battle_flow.h"
#include "sim/player_controller.h"
#include "support/ai_campaign.h"
#include "support/flow_game.h"
#include "support/synthetic_campaign.h"

namespace qor::test {

// What a campaign played through the flow comes to: its day, the battles fought and the battle seconds
// the engine ran for them, what those battles cost (capital ships and stations destroyed, craft lost,
// systems that changed hands once the battle was settled), the victory word, the state checksum, the
// campaign tree's CRC and the CRC of both AI sides' saved players.
struct FlowCampaignDigest {
  int32_t day = 0;
  int32_t battles = 0;
  int32_t battle_seconds = 0;
  int32_t ships_destroyed = 0;
  int32_t craft_lost = 0;
  int32_t systems_captured = 0;
  int32_t victory_word = 0;
  uint32_t state_checksum = 0;
  uint32_t tree_crc = 0;
  uint32_t ai_crc = 0;
  bool operator==(const FlowCampaignDigest&) const = default;
};

// The digest on one line, for test output.
void PrintTo(const FlowCampaignDigest& digest, std::ostream* out);

class FlowCampaign {
 public:
  // Frames of a set-up, or of one game day with its battles, beyond which the flow counts as stalled.
  static constexpr int32_t kMaxFrames = 2000000;

  // Both sides the AI of the kinds asked (the classic one unless told otherwise).
  explicit FlowCampaign(std::shared_ptr<const StaticData> data, int32_t side1_kind = PlayerController::kAiKind,
                        int32_t side2_kind = PlayerController::kAiKind);
  ~FlowCampaign();
  FlowCampaign(const FlowCampaign&) = delete;
  FlowCampaign& operator=(const FlowCampaign&) = delete;

  // The flow's new game of the settings (the local kind, no human side), stepped until strategic play
  // begins. 1 when it got there with every set-up stage succeeding.
  int32_t NewGame(const GameSettings& settings);
  // One frame of the flow; battles are counted as the flow takes them.
  void Frame();
  // Frames until the game day has moved on and no battle is in hand, or the game is decided. 1 when the
  // flow did not stall.
  int32_t RunDay();

  int32_t Day() const;
  int32_t Decided() const;
  // Battles the engine fought without the screen, and the seconds of battle it ran for them.
  int32_t BattlesFought() const { return battles_; }
  int32_t BattleSeconds() const { return battle_seconds_; }
  // Battles taken to the battle screen: none, as long as both sides are AI.
  int32_t LiveBattles() const { return live_battles_; }
  // What the battles fought so far cost.
  int32_t ShipsDestroyed() const { return ships_destroyed_; }
  int32_t CraftLost() const { return craft_lost_; }
  int32_t SystemsCaptured() const { return systems_captured_; }
  // Systems that changed hands for any reason (a battle, an uprising, an assault or a mission), counted
  // once a game day by comparing each system's holder with the day before's.
  int32_t SystemsChangedHands() const { return systems_changed_hands_; }
  // Each change of hands seen: the day, the system, its holders before and after, and the last day a
  // battle began there (0: none).
  struct ChangeOfHands {
    int32_t day = 0;
    ObjectKey system;
    int32_t from = 0;
    int32_t to = 0;
    int32_t last_battle_day = 0;
  };
  const std::vector<ChangeOfHands>& ChangesOfHands() const { return changes_; }
  FlowCampaignDigest Digest();

  BattleFlow& flow() { return *flow_; }
  Campaign& campaign() const { return synthetic_.campaign(); }
  AiSidesShell& shell() { return shell_; }

 private:
  AiSidesShell shell_;
  RecordingSetupStages stages_;
  SyntheticCampaign synthetic_;
  std::unique_ptr<BattleFlow> flow_;
  int32_t battles_ = 0;
  int32_t battle_seconds_ = 0;
  int32_t live_battles_ = 0;
  int32_t ships_destroyed_ = 0;
  int32_t craft_lost_ = 0;
  int32_t systems_captured_ = 0;
  int32_t systems_changed_hands_ = 0;
  // Each system's holder at the end of the last day counted.
  std::map<ObjectKey, int32_t> holders_;
  std::map<ObjectKey, int32_t> battle_days_;
  std::vector<ChangeOfHands> changes_;
  // The system of the battle in hand and who held it when the battle began.
  ObjectKey battle_system_;
  int32_t held_by_ = 0;

  // The battle's losses, read from the engine before its outcome is written back.
  void CountLosses();
  // Who holds the system now; 0 when it is gone.
  int32_t HolderOf(ObjectKey system) const;
  // Compares every system's holder with the one kept and keeps the new ones.
  void CountChangesOfHands();
};

}  // namespace qor::test
