// A whole campaign of two classic AI sides played by two computers in one process, in lockstep over a
// loopback pipe: each computer runs the real step driver with the classic AI for its own side and the
// other computer's player for the other; battles are settled by the rule passes alone (the battle engine
// lies above the AI), the same way on both computers. A pair can be saved and loaded into a fresh pair.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/ai_player.h"
#include "core/base/object_key.h"
#include "core/objects/campaign_objects.h"
#include "support/driver_game.h"
#include "support/synthetic_campaign.h"
#include "support/test_players.h"

namespace qor::test {

// install::AiCampaignData's static data for the galaxy size, loaded on first use and kept for the process; null
// (and why) when it did not load.
std::shared_ptr<const StaticData> AiCampaignStaticData(int32_t system_count, std::string* failure = nullptr);

// One computer with the AI player of the kind asked (classic, Quarn or Zorrin; blank for a load, of its
// side for a new game): both sides AI in a local game, each of its configured kind.
class AiSidesShell : public TestShell {
 public:
  explicit AiSidesShell(int32_t side1_kind = PlayerController::kAiKind,
                        int32_t side2_kind = PlayerController::kAiKind);
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override;
};

// The AI player of the own side's kind, the other computer's player on the shell's pipe end for the
// other side.
class AiPeerShell : public AiSidesShell {
 public:
  explicit AiPeerShell(int32_t own_side, int32_t own_kind = PlayerController::kAiKind);
};

// The battles the game's step left pending, one after the other: each selected, asked of both players and
// settled by the rule passes; then the driver resumes. Answers how many were settled.
int32_t SettlePendingBattles(DriverGame& game);
// One whole step of a game whose players are all on this computer (DriverGame::RunStep), with the battles
// it left pending settled and added to `battles`. 1 when the step finished.
int32_t RunStepSettlingBattles(DriverGame& game, int32_t* battles);

// What each side (index 0 side 1, index 1 side 2) has done in a campaign so far, read from the objects: the
// capital ships and regiments it has that were not there when the count began (built and trained), the
// kinds of mission it has had under way (the travel kind, which only carries characters, aside), and the
// systems it took from the other side (straight from it, or after a spell in no side's hands). Start and
// NoteDay run in the campaign's scope; NoteDay once a game day, since a mission may begin and end between
// two notes a day apart.
class CampaignDeeds {
 public:
  void Start();
  void NoteDay();

  std::array<int32_t, 2> capital_ships_built{0, 0};
  std::array<int32_t, 2> regiments_trained{0, 0};
  std::array<std::set<uint32_t>, 2> mission_kinds;
  std::array<int32_t, 2> systems_taken{0, 0};

 private:
  // The side that last held each system, by key, through its spells in no side's hands.
  std::map<uint32_t, int32_t> last_holder_;
  void NoteHolders(bool count);
  // The keys seen so far of the capital ships ([0]) and regiments ([1]), sorted: a day's note looks up
  // every one of them, which in a tree of keys took a twentieth of the long flow campaign's time.
  std::array<std::vector<uint32_t>, 2> known_;
};

// What a running game comes to: its day, victory word, state checksum, the campaign tree's saved form
// (size and CRC) and tree CRC, and the CRC of each AI side's saved player.
struct CampaignDigest {
  int32_t day = 0;
  int32_t victory_word = 0;
  uint32_t state_checksum = 0;
  size_t tree_bytes = 0;
  uint32_t tree_stream_crc = 0;
  uint32_t tree_crc = 0;
  uint32_t ai_crc = 0;
  bool operator==(const CampaignDigest&) const = default;
};

class AiPeerPair {
 public:
  // Calls of both drivers before a step, or the settling of a step's traffic, counts as stalled.
  static constexpr int32_t kMaxCalls = 200000;

  // Computer 0 plays side 1 with the AI of the first kind, computer 1 side 2 with the second.
  explicit AiPeerPair(const std::shared_ptr<const StaticData>& data, int32_t side1_kind = PlayerController::kAiKind,
                      int32_t side2_kind = PlayerController::kAiKind);
  AiPeerPair(const AiPeerPair&) = delete;
  AiPeerPair& operator=(const AiPeerPair&) = delete;

  // A new game of the settings on both computers (computer 0 plays side 1, computer 1 side 2). 1 when
  // both set up.
  int32_t NewGame(const GameSettings& settings);
  // Both computers' drivers in turn until each has finished one more step, with the battles the step
  // left pending settled; then the traffic of the step is settled. 1 when neither stalled.
  int32_t RunStep();
  // Steps until the game day has moved on (or the game is decided). 1 when neither stalled.
  int32_t RunDay();
  // Each computer's saved driver; empty bytes when a save failed.
  std::array<std::vector<uint8_t>, 2> Save();
  // Each computer loads its bytes; 1 when both loaded.
  int32_t Load(const std::array<std::vector<uint8_t>, 2>& bytes);

  int32_t Day() const;
  int32_t Decided() const;
  // 1 when either computer's manager has seen the two sides' checksums differ.
  int32_t SyncLost() const;
  // Battles settled so far on computer 0 (the other settles the same ones).
  int32_t BattlesSettled() const { return battles_[0]; }
  uint32_t StateChecksum(int32_t computer) { return computers_[computer]->StateChecksum(); }
  // The digest of a computer's game; the AI part is its own side's player.
  CampaignDigest Digest(int32_t computer);
  // The same, with the state checksum the caller has just taken of that game: a long campaign compares
  // digests where each day's checksums are already taken, and under the sanitizers a walk of the whole
  // tree is not free.
  CampaignDigest Digest(int32_t computer, uint32_t state_checksum);
  DriverGame& Computer(int32_t computer) { return *computers_[computer]; }
  // The AI player of the computer's own side (of any kind); null when that side is not one.
  AiPlayer* Ai(int32_t computer) const;

 private:
  // The pending battles of one computer, one after the other: each selected, asked of both players and
  // settled by the rule passes.
  void SettleBattles(int32_t computer);
  // Polls both computers, the step gate shut, until nothing is on the pipe or held; 1 when it emptied.
  int32_t SettleTraffic();

  LoopbackPipe pipe_;
  std::unique_ptr<DriverGame> computers_[2];
  int32_t battles_[2] = {0, 0};
};

}  // namespace qor::test
