// The game flow: the per-frame driver of a whole campaign. It advances strategic time through the
// campaign's step driver, takes the battles a day leaves pending one by one (asks both players how to
// fight, builds the battle, runs it on the battle screen or without one, writes the outcome back), and
// saves and restores itself, a battle fought on screen included, inside saved games.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle_setup.h"
#include "flow/battle_corpus.h"

namespace qor {

namespace io {
class istream;
class ostream;
}  // namespace io

class BattleEngine;
class Campaign;
class GameSettings;
class GameShell;
class GameStepDriver;
class LiveBattleSession;

// The flow's states; 13 to 19 are no states.
enum BattleFlowState : int32_t {
  kFlowNone = 0,
  kFlowStratInit = 1,
  kFlowStrat = 2,
  kFlowAllBattleStart = 3,
  kFlowBattleStart = 4,
  kFlowChooseType = 5,
  kFlowWaitForTypeChoice = 6,
  kFlowConvertToTact = 7,
  kFlowConvertToTactAbstract = 8,
  kFlowBattleFinish = 9,
  kFlowChooseDone = 10,
  kFlowWaitForDoneChoice = 11,
  kFlowAllBattleFinish = 12,
  kFlowTact = 20,
  kFlowTactAbstract = 21,
  kFlowTactToStrat = 22,
  kFlowTactAbstractToStrat = 23,
};

// The state word of a game saved inside a live battle; never a state of the flow.
inline constexpr int32_t kFlowSavedInLiveBattle = 276;

// The state's name ("STRAT", "TACT_ABSTRACT", ...) and 1; "Invalid!" and 0 for a code that is no state.
int32_t BattleFlowStateName(int32_t state, std::string* name);

// Runs one campaign's game. The campaign owns the step driver (InstallStepDriver): the flow makes it,
// replaces it and drops it on its campaign; the shell is the application's (the players, the screens, the
// LAN layer) and becomes the driver's. Both must outlive the flow. The game's classes are registered by
// the flow's owner before a game starts. Game thread only.
class BattleFlow {
 public:
  // A fresh flow: ok 1, state 1, both weights 0, no driver, engine or session (its step does nothing
  // until a game is started or restored).
  BattleFlow(Campaign& campaign, GameShell& shell);
  // Deletes the session, the engine, then the driver.
  ~BattleFlow();
  BattleFlow(const BattleFlow&) = delete;
  BattleFlow& operator=(const BattleFlow&) = delete;

  // A new game: everything held is dropped (ok 1, state 0); 0 unless the galaxy size is 1 to 3 and the
  // game could be created; else state 1 and the driver's valid word. Set-up completes once the
  // application allows the start, and days pass once it opens the tick gate (the driver's AllowStart and
  // Resume), as its galaxy screen does when it shows.
  uint32_t StartNewGame(const GameSettings& settings, uint32_t game_kind, int32_t local_side);
  // A new driver with the session for the game kind and local human side (0 with a local game: both sides
  // AI), and the new game started on it when it is valid; its valid word (0 when creation failed).
  uint32_t CreateGame(const GameSettings& settings, uint32_t game_kind, int32_t local_side);
  // A new, empty driver in place of the one held (for a restore); its valid word.
  uint32_t ResetStepDriver();
  // Deletes the driver; 1.
  int32_t DropStepDriver();
  // Straight into strategic play with ok 1 (a LAN guest's game, loaded from the host's snapshot).
  void EnterStrategicPlay() {
    ok_ = 1;
    state_ = kFlowStrat;
  }
  // The driver the flow made, while it is still its campaign's; null otherwise.
  GameStepDriver* GetStepDriver() const;

  // One frame of the flow; `stepped` (may be null) is 1 while a battle runs on screen, else what the
  // driver's step wrote, or 0.
  void Step(int32_t* stepped);

  // The driver's pending-save word, which the application polls: only in strategic play with a driver;
  // otherwise read 0 and written nowhere.
  uint32_t GetSaveRequest() const;
  void SetSaveRequest(uint32_t value);

  // ---- the saved form ----
  // The flow's block: 1 when it was written and the stream is good. Only in strategic play or inside a
  // live battle; otherwise (and with ok 0) nothing is written and the answer is 0.
  int32_t Save(io::ostream& out);
  // The strategic game and the screen state between their markers; 1 when the driver's save succeeded,
  // the screen save succeeded or no live session exists, and the stream is good.
  int32_t SaveGame(io::ostream& out);
  // Replaces everything held by the saved block, which is read through once into a flow and campaign of
  // its own first: only when every part of it loads does it replace the running game, so a damaged save
  // leaves the flow, its game and the screen state as they were and prints one line with the reason.
  // 1 when the block was restored (and the ok word is 1); 0 when it was not. The stream must be able to
  // go back to where the block began.
  int32_t Restore(io::istream& in);
  // Why the last Restore refused its block (the reason of its line); empty after one that restored.
  const std::string& GetRestoreRefusal() const { return restore_refusal_; }
  // Whether a saved block would restore, read back from `save` (the whole saved file as written, the block
  // starting at `block_at`, where its markers count from): read through once into a flow and campaign of
  // its own as Restore checks a save, the screen state only read. True when every part loaded; else false
  // and the reason. The running game and the screen are left as they are. A save is written only when
  // this holds, so no save replaces a loadable one with one this program refuses.
  bool CheckSaved(std::span<const uint8_t> save, size_t block_at, std::string* why);

  // ---- what the flow holds ----
  uint32_t GetOk() const { return ok_; }
  int32_t GetState() const { return state_; }
  float GetSide1Weight() const { return side1_weight_; }
  float GetSide2Weight() const { return side2_weight_; }
  BattleEngine* GetEngine() const;
  LiveBattleSession* GetSession() const;
  Campaign& GetCampaign() const { return *campaign_; }
  GameShell& GetShell() const { return *shell_; }

 private:
  // The engine of a new battle, gathered from the campaign and started, and its start written to the
  // corpus; 1 when a battle was built.
  int32_t PrepareBattle();
  // The outcome written back (only when a battle was held), then the session and the engine deleted and
  // the queues drained.
  void FinishBattle();
  // State 7 or 8: the battle prepared and begun; false (and on to state 9) when none could be built.
  bool BeginBattle();
  void DropSession();
  void DropEngine();
  // The session, the engine, then the driver.
  void DropGame();
  // State 6 once both players answered: live (7) or headless (8), with the fallback's line.
  int32_t DecideBattleType() const;
  // State 7: the battle built, its session made and the presentation opened (else resolved at once).
  void StartLiveBattle();
  // Reads the block into a flow over a campaign of its own, which goes again at the end; true when every
  // part loaded, else false and the reason.
  bool CheckRestore(io::istream& in, std::string* why);
  // Reads the block into this flow in place of what it holds; true when every part loaded, else false with
  // the reason, and what was read so far stays (ok 0).
  bool RestoreHere(io::istream& in, std::string* why);
  // A game restored in strategic play runs on unless its human's introduction is still to come.
  void ReleaseIntroductionHalt();
  // The live battle's part of a restore; the state is 276 while it runs, ok 1 only when it all succeeded.
  bool RestoreLiveBattle(io::istream& in, std::string* why);
  // The live battle's part of a save: the magic, the version, the five blobs and the marker.
  int32_t SaveLiveBattle(io::ostream& out);
  bool InsideLiveBattle() const;

  Campaign* campaign_;
  GameShell* shell_;
  uint32_t ok_ = 1;
  int32_t state_ = kFlowStratInit;
  float side1_weight_ = 0.0f;
  float side2_weight_ = 0.0f;
  // Whether the battle being fought was built (a gather that found nothing leaves an empty engine).
  bool battle_held_ = false;
  // A flow that only checks a save: its restore shows nothing and asks nothing of the application.
  bool checking_ = false;
  std::string restore_refusal_;
  GameStepDriver* driver_ = nullptr;
  std::unique_ptr<BattleEngine> engine_;
  std::unique_ptr<LiveBattleSession> session_;
  BattleCorpus corpus_;
};

// ---- the battle options of a live battle in a saved game, as one line of text ----
// "side ai0 ai1 ratio tick-limit angle profile0 pace0 profile1 pace1" in the classic locale, floats with 9
// significant digits.
std::string WriteBattleOptionsText(const battle::BattleOptions& options, int32_t player_side);
// Reads that text: the side 0 or 1, flags 0 or 1, a ratio neither negative, infinite nor NaN, a tick limit
// above 0, a finite angle and commander bytes 0 to 2, then only blanks. On success fills both and gives
// true; on failure leaves them as they were.
bool ParseBattleOptionsText(std::string_view text, battle::BattleOptions* options, int32_t* player_side);

// The largest blob of the live-battle part, written or read.
inline constexpr uint32_t kMaxFlowBlobBytes = 0x4000000;

// One blob of the live-battle part: a count no larger than kMaxFlowBlobBytes, then that many bytes, kept
// only as they arrive. False (the blob holding what had arrived) when the count is larger or the stream ends
// before its bytes do.
bool ReadFlowBlob(io::istream& in, std::vector<uint8_t>* blob);

}  // namespace qor
