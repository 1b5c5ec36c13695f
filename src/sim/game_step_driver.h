// The game step driver: the strategic game's main loop, which sets a new game up and then advances it
// through a cycle of fourteen states, one state per call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/game_manager.h"
#include "sim/game_session.h"

namespace qor {

class Campaign;
class GameSettings;

// Runs the game of one campaign: the campaign owns the driver (InstallStepDriver) and the game manager
// the driver makes, the driver owns the session. Every call runs in the driver's campaign, so two drivers
// can stand side by side in one process. Game thread only.
class GameStepDriver : public SessionHolds {
 public:
  // The cycle's states, run one per call of CycleStep.
  enum CycleState : uint32_t {
    kTickGate = 0,
    kHandshake = 1,
    kHoldCheck = 2,
    kDeliverQueued = 3,
    kBeforeEvents = 4,
    kEvents = 5,
    kCompareChecksums = 6,
    kResumeQueues = 7,
    kPlayerSteps = 8,
    kHumanBusy = 9,
    kHumanQueue = 10,
    kPlayersInStep = 11,
    kRecomputeChecksum = 12,
    kEndOfStep = 13,
  };
  static constexpr uint32_t kCycleStateCount = 14;

  // Installs the game manager's services (delivering to the driver's session) and the shell, as the
  // platform, on the campaign; the campaign and the shell must outlive the driver, which puts back what
  // the campaign had when it goes.
  // A new game and a loaded one make the game's objects, events and messages by code: the driver's
  // owner registers the game's classes first (RegisterGameClasses).
  GameStepDriver(Campaign& campaign, GameShell& shell);
  ~GameStepDriver() override;
  GameStepDriver(const GameStepDriver&) = delete;
  GameStepDriver& operator=(const GameStepDriver&) = delete;

  // Replaces the session by a new one for the game kind and local side; one whose status is 0 is
  // deleted and the driver keeps none.
  void NewGameSession(uint32_t game_kind, int32_t local_side);
  GameSession* GetSession() const { return session_.get(); }
  // The campaign's game manager.
  GameManager* GetGameManager() const;
  // Replaces the manager by a new one, owned by the campaign; one whose status is 0 is deleted and the
  // campaign keeps none.
  void CreateManager();
  // Replaces the session by an empty one (for a load); 1 when it exists with its status set.
  int32_t CreateEmptySession();

  // One call of the set-up sequence (the flag is set to 1); 1 once set-up is complete.
  int32_t SetUpStep(int32_t* flag);
  // One state of the cycle; nonzero at the end of a step while a battle is pending. `holding` (may be
  // null) tells whether the cycle waits at the hold check.
  int32_t CycleStep(int32_t* holding);
  // State 0: 1 when the gate opened and the manager advanced a tick.
  int32_t TickGate();

  // ---- holds and halts ----
  // 1 when the manager's step counter (0 without one) equals the hold step.
  int32_t IsAtHoldStep() const override;
  // Raises the hold step to the value when it is below it (and shows the vote notice); answers it.
  uint32_t RaiseHold(uint32_t value) override;
  // Sets the hold step to the current step when none is set and gives it to both players; answers it.
  uint32_t HoldAtStep();
  // Clears the hold step when the cycle sits at it; 1 when it did.
  int32_t ReleaseHold() override;
  // Opens the tick gate again (halt = 0).
  void Resume();
  void SetHalt(uint32_t value) { halt_ = value; }
  // The headless runner clears the hold step before it runs ticks.
  void SetHoldStep(uint32_t value) { hold_step_ = value; }
  void AllowStart() { start_allowed_ = 1; }

  // ---- battles ----
  int32_t CurrentBattleKey(ObjectKey* key) const;
  int32_t BattleSideStatus(int32_t side, int32_t* out1, int32_t* out2, int32_t* out3, int32_t* out4) const;

  // ---- state ----
  uint32_t GetValid() const { return valid_; }
  uint32_t GetCycleState() const { return cycle_state_; }
  // The self-tests put the cycle where their checks start (13: the end of a step).
  void SetCycleState(uint32_t state) { cycle_state_ = state; }
  uint32_t GetSetupState() const { return setup_state_; }
  uint32_t GetHoldStep() const { return hold_step_; }
  uint32_t GetHalt() const { return halt_; }
  uint32_t GetStartAllowed() const { return start_allowed_; }
  uint32_t GetSaveRequest() const { return save_request_; }
  void SetSaveRequest(uint32_t value) { save_request_ = value; }
  // The shell's data folder; null when it knows none.
  const char* GetDataLocation() const { return shell_->GetDataLocation(); }
  Campaign& GetCampaign() const { return *campaign_; }
  GameShell& GetShell() const { return *shell_; }
  // The manager's step counter; 0 without a manager.
  uint32_t CurrentStep() const;

  // ---- saved form ----
  // marker; the seven words (valid, cycle state, set-up state, hold step, halt, save request, spare);
  // marker; the manager; marker; the session; marker. 1 only when all of it, the session included, was
  // written.
  int32_t Save(io::ostream& out);
  // Reads what Save wrote into fresh words, a fresh manager and a fresh session, which replace the
  // running ones only when all of it was read; 0 on the first failure, which leaves the driver, its game
  // and its session as they were, and says in `why`, when given, what failed.
  int32_t Load(io::istream& in, std::string* why = nullptr);

 private:
  void ResetWords();
  void DeleteManager();
  // Makes the driver's game services and its shell the campaign's, unless they already are.
  void InstallServices();
  // Hands the session its holds and the manager its players' messages go to, and the game services the
  // session (or none).
  void ConnectSession();

  Campaign* campaign_;
  GameShell* shell_;
  uint32_t valid_ = 1;
  uint32_t cycle_state_ = kTickGate;
  uint32_t setup_state_ = 1;
  uint32_t hold_step_ = 0;
  uint32_t halt_ = 0;
  // The pending-save word: the application asks the game flow for a save through it, and polls it.
  uint32_t save_request_ = 0;
  uint32_t spare_ = 0;
  uint32_t start_allowed_ = 0;
  std::unique_ptr<GameSession> session_;
  GameManagerServices services_;
  GameServices* previous_services_ = nullptr;
  PlatformServices* previous_platform_ = nullptr;
};

// Makes the driver the campaign's; the campaign owns it from now on (and deletes the one it held).
GameStepDriver* InstallStepDriver(Campaign& campaign, std::unique_ptr<GameStepDriver> driver);
// Takes the campaign's driver away; the caller owns it then. Null when it had none or did not own it.
std::unique_ptr<GameStepDriver> TakeStepDriver(Campaign& campaign);

// A new game on the driver: the simulation's factories, halt = 1, a new manager and its new game.
void StartNewGame(GameStepDriver& driver, const GameSettings& settings);

// ---- the current campaign's running driver and session; each answers its default without one ----
GameStepDriver* CurrentStepDriver();
// The running driver's session; null without one.
GameSession* CurrentGameSession();
// CreateEmptySession on the running driver; 0 without one.
int32_t CreateEmptyGameSession();
// The running manager's step counter; 0 without a game.
uint32_t GameStepDriverCurrentTick();
// The value itself without a driver.
uint32_t DriverRaiseHold(uint32_t value);
// 0 without a driver.
uint32_t DriverHoldAtStep();
int32_t DriverReleaseHold();
// 1 without a driver.
int32_t DriverAtHold();
// Resume.
void DriverClearFlag();
// The halt word; 1 without a driver.
uint32_t DriverFlag();
void DriverAllowStart();

}  // namespace qor
