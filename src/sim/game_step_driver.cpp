// The step driver's set-up sequence, its fourteen-state cycle, holds and saved form.
#include "sim/game_step_driver.h"

#include <iterator>
#include <string>
#include <utility>

#include "core/base/campaign.h"
#include "sim/campaign_game.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/notif_payload.h"
#include "sim/game_session.h"
#include "sim/message_factory.h"
#include "sim/player_controller.h"

namespace qor {

// ---------------------------------------------------------------------------------------------
// Construction

GameStepDriver::GameStepDriver(Campaign& campaign, GameShell& shell)
    : campaign_(&campaign), shell_(&shell) {
  InstallServices();
}

// Each half acts only when the campaign does not already hold this driver's own object. Load calls
// this again, and without the tests previous_services_ would then become &services_ and the
// destructor would have nothing older to put back.
void GameStepDriver::InstallServices() {
  if (&CampaignGameServices(*campaign_) != &services_) previous_services_ = InstallGameServices(*campaign_, &services_);
  if (&campaign_->GetPlatform() != shell_) previous_platform_ = campaign_->SetPlatform(shell_);
}

// Tears down in order of dependence: session, manager, the campaign's pointer to this driver, then
// services and platform. The last three are touched only while the campaign still holds this
// driver's own, so what another driver has installed since stays in place.
GameStepDriver::~GameStepDriver() {
  CampaignScope scope(*campaign_);
  // The players go before the game they play, and the game while the driver's services still answer.
  session_.reset();
  ConnectSession();
  DeleteManager();
  if (GameOf(*campaign_).GetStepDriver() == this) GameOf(*campaign_).ReleaseStepDriver();
  if (&CampaignGameServices(*campaign_) == &services_) InstallGameServices(*campaign_, previous_services_);
  // A shell the campaign already had (the application's) stays.
  if (previous_platform_ != nullptr && &campaign_->GetPlatform() == shell_) campaign_->SetPlatform(previous_platform_);
}

GameManager* GameStepDriver::GetGameManager() const { return GameOf(*campaign_).GetGameManager(); }

void GameStepDriver::DeleteManager() { GameOf(*campaign_).SetGameManager(nullptr, false); }

// Must follow every change of session_ or of the manager, or the services and the session go on
// using the old one. The services are told before the early return, so that null replaces a
// pointer to a destroyed session.
void GameStepDriver::ConnectSession() {
  services_.SetSession(session_.get());
  if (session_ == nullptr) return;
  session_->SetHolds(this);
  session_->SetGameManager(GetGameManager());
}

void GameStepDriver::NewGameSession(uint32_t game_kind, int32_t local_side) {
  CampaignScope scope(*campaign_);
  session_.reset();
  ConnectSession();
  auto session = std::make_unique<GameSession>(*shell_, game_kind, local_side);
  if (session->GetStatus() == 0) return;
  session_ = std::move(session);
  ConnectSession();
}

void GameStepDriver::CreateManager() {
  CampaignScope scope(*campaign_);
  DeleteManager();
  auto manager = std::make_unique<GameManager>();
  if (manager->GetStatus() != 0) InstallGameManager(*campaign_, std::move(manager));
  // A session that outlived the old manager still names it until this call passes on the new one,
  // or null when the new one's status was 0.
  ConnectSession();
}

int32_t GameStepDriver::CreateEmptySession() {
  CampaignScope scope(*campaign_);
  session_.reset();
  ConnectSession();
  auto session = std::make_unique<GameSession>(*shell_);
  if (session->GetStatus() == 0) return 0;
  session_ = std::move(session);
  ConnectSession();
  return 1;
}

GameStepDriver* InstallStepDriver(Campaign& campaign, std::unique_ptr<GameStepDriver> driver) {
  GameStepDriver* raw = driver.release();
  GameOf(campaign).SetStepDriver(raw, true);
  return raw;
}

std::unique_ptr<GameStepDriver> TakeStepDriver(Campaign& campaign) {
  CampaignGame& game = GameOf(campaign);
  GameStepDriver* driver = game.GetStepDriver();
  // A driver someone else owns stays where it is.
  if (driver == nullptr || game.ReleaseStepDriver() == nullptr) return nullptr;
  return std::unique_ptr<GameStepDriver>(driver);
}

void StartNewGame(GameStepDriver& driver, const GameSettings& settings) {
  CampaignScope scope(driver.GetCampaign());
  // The halt is set before there is a manager to advance, so TickGate answers 0 until Resume
  // clears it.
  driver.SetHalt(1);
  driver.CreateManager();
  if (GameManager* manager = driver.GetGameManager()) manager->NewGame(settings);
}

uint32_t GameStepDriver::CurrentStep() const {
  const GameManager* manager = GetGameManager();
  return manager != nullptr ? static_cast<uint32_t>(manager->Counters().step) : 0;
}

// ---------------------------------------------------------------------------------------------
// Set-up and the cycle

int32_t GameStepDriver::SetUpStep(int32_t* flag) {
  CampaignScope scope(*campaign_);
  GameManager* manager = GetGameManager();
  if (flag != nullptr) *flag = 1;
  // Each call moves on by at most one state, and a missing manager or session counts as finished.
  // With neither present and the start allowed, the first call goes from 1 to 2, the second to 3,
  // and the third sets 0 and answers 1. A fourth finds state 0 and answers 0, so the caller must
  // act on the 1 when it comes.
  switch (setup_state_) {
    case 1: {
      int32_t done = 0;
      if (manager == nullptr || manager->RunSetupStages(&done) != 0) setup_state_ = 2;
      break;
    }
    case 2: {
      int32_t ready = 0;
      if (session_ == nullptr || session_->SetupStep(&ready) != 0) setup_state_ = 3;
      break;
    }
    case 3:
      if (start_allowed_ != 0) {
        setup_state_ = 0;
        return 1;
      }
      break;
    default:
      break;
  }
  return 0;
}

int32_t GameStepDriver::TickGate() {
  GameManager* manager = GetGameManager();
  const int32_t due = shell_->StepTimerDue();
  if (manager != nullptr && manager->IsGameDecided() != 0) {
    // A decided game keeps the gate shut for good; the galaxy screen still hears of it on every call.
    shell_->GalaxyBattlesFinished();
    return 0;
  }
  if (due == 0 || halt_ != 0) return 0;
  shell_->ResetStepTimer();
  if (manager != nullptr) manager->AdvanceTick();
  return 1;
}

int32_t GameStepDriver::CycleStep(int32_t* holding) {
  CampaignScope scope(*campaign_);
  int32_t result = 0;
  GameManager* manager = GetGameManager();
  GameSession* session = session_.get();
  // A state that has to wait leaves cycle_state_ alone and is tried again on the next call. Where
  // a state asks the session or manager to finish something, a missing one counts as finished. No
  // call moves more than one state, so a whole step takes at least fourteen calls.
  switch (cycle_state_) {
    case kTickGate:
      if (TickGate() != 0) cycle_state_ = kHandshake;
      break;
    case kHandshake:
      if (session == nullptr || session->SyncTicks(CurrentStep()) != 0) cycle_state_ = kHoldCheck;
      break;
    case kHoldCheck:
      // Waits for as long as the step counter equals the hold step. With hold_step_ at 12, step 11
      // passes and step 12 stays here until ReleaseHold sets the hold to 0 or RaiseHold moves it
      // to, say, 15. Without a manager CurrentStep is 0 and matches a cleared hold, so the cycle
      // waits here too.
      if (CurrentStep() != hold_step_) cycle_state_ = kDeliverQueued;
      break;
    case kDeliverQueued:
      if (session == nullptr || session->DeliverQueued() != 0) cycle_state_ = kBeforeEvents;
      break;
    case kBeforeEvents:
      cycle_state_ = kEvents;
      break;
    case kEvents:
      // Step answers 1 once nothing was left to run.
      if (manager == nullptr || manager->Step() != 0) cycle_state_ = kCompareChecksums;
      break;
    case kCompareChecksums:
      if (manager != nullptr) manager->CompareChecksums();
      cycle_state_ = kResumeQueues;
      break;
    case kResumeQueues:
      if (session == nullptr || session->ResumeQueues() != 0) cycle_state_ = kPlayerSteps;
      break;
    case kPlayerSteps:
      // Only the exact answer 1 moves on; any other value, nonzero ones included, repeats the
      // state.
      if (session == nullptr || session->RoundStep() == 1) cycle_state_ = kHumanBusy;
      break;
    case kHumanBusy:
      if (session == nullptr || session->HumanIsBusy() == 0) cycle_state_ = kHumanQueue;
      break;
    case kHumanQueue:
      if (session == nullptr || session->HumanQueueIsIdle() != 0) cycle_state_ = kPlayersInStep;
      break;
    case kPlayersInStep: {
      const bool single_player = shell_->GameMode() == 1;
      if (session == nullptr || session->PlayersInStep() != 0) {
        if (!single_player) shell_->CloseWaitDialog();
        cycle_state_ = kRecomputeChecksum;
      } else if (!single_player) {
        shell_->ShowWaitDialog();
      }
      break;
    }
    case kRecomputeChecksum:
      if (manager != nullptr) manager->RecomputeChecksum();
      cycle_state_ = kEndOfStep;
      break;
    case kEndOfStep:
      if (session != nullptr) session->EndStep();
      if (manager != nullptr) {
        if (manager->Counters().day_complete != 0 && session != nullptr) session->NewDay();
        result = manager->BattleState();
      }
      // A result of 0 also covers a missing manager. A nonzero one is handed out on this call
      // only, because the cycle is back at the tick gate afterwards.
      if (result == 0) shell_->GalaxyBattlesFinished();
      cycle_state_ = kTickGate;
      break;
    default:
      // A state no cycle has (a damaged save) starts the step over.
      cycle_state_ = kTickGate;
      break;
  }
  if (session_ != nullptr) session_->PollPlayers();
  // The state is tested after the move, so the call that leaves the handshake already reports 1,
  // and the next one reports 0 if the hold check lets the step through.
  if (holding != nullptr) *holding = cycle_state_ == kHoldCheck ? 1 : 0;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Holds and halts

int32_t GameStepDriver::IsAtHoldStep() const { return CurrentStep() == hold_step_ ? 1 : 0; }

// The hold only moves up here. From 10, a value of 15 sets 15 and shows the notice; a following 12
// or 15 changes nothing, shows nothing and answers 15.
uint32_t GameStepDriver::RaiseHold(uint32_t value) {
  if (hold_step_ < value) {
    hold_step_ = value;
    shell_->ShowVoteNotice();
  }
  return hold_step_;
}

uint32_t GameStepDriver::HoldAtStep() {
  // 0 stands for no hold, so an existing hold is kept and simply answered. Unlike RaiseHold, this
  // passes the step on to the players and shows no notice.
  if (hold_step_ == 0) {
    hold_step_ = CurrentStep();
    if (session_ != nullptr) session_->SetPlayersHold(static_cast<int32_t>(hold_step_));
  }
  return hold_step_;
}

int32_t GameStepDriver::ReleaseHold() {
  // A hold the game has not reached yet cannot be released: with the hold at 15 and the step at 12
  // this answers 0 and keeps it. At step 15 it sets 0, which lets CycleStep leave the hold check.
  if (hold_step_ != CurrentStep()) return 0;
  hold_step_ = 0;
  shell_->CloseWaitDialog();
  return 1;
}

void GameStepDriver::Resume() {
  // Halt and hold are separate stops: the halt shuts the tick gate, the hold stops the cycle two
  // states later. Only the halt is cleared here.
  halt_ = 0;
  shell_->CloseWaitDialog();
}

int32_t GameStepDriver::CurrentBattleKey(ObjectKey* key) const {
  const GameManager* manager = GetGameManager();
  return manager != nullptr ? manager->CurrentBattleKey(key) : 0;
}

int32_t GameStepDriver::BattleSideStatus(int32_t side, int32_t* out1, int32_t* out2, int32_t* out3,
                                         int32_t* out4) const {
  const GameManager* manager = GetGameManager();
  return manager != nullptr ? manager->BattleSideStatus(side, out1, out2, out3, out4) : 0;
}

// ---------------------------------------------------------------------------------------------
// Saved form

void GameStepDriver::ResetWords() {
  // These values repeat the member initialisers in the header and have to match them. Load
  // overwrites seven of the words right after this call, so its lasting effect there is to clear
  // start_allowed_, which no save carries.
  valid_ = 1;
  cycle_state_ = kTickGate;
  setup_state_ = 1;
  hold_step_ = 0;
  halt_ = 0;
  save_request_ = 0;
  spare_ = 0;
  start_allowed_ = 0;
}

int32_t GameStepDriver::Save(io::ostream& out) {
  CampaignScope scope(*campaign_);
  WritePositionMarker(out);
  // This order is the saved format: Load reads the words by position and puts them back through
  // its fields array, so the two lists must change together.
  for (uint32_t word : {valid_, cycle_state_, setup_state_, hold_step_, halt_, save_request_, spare_})
    WriteInt32(out, static_cast<int32_t>(word));
  WritePositionMarker(out);
  const GameManager* manager = GetGameManager();
  if (manager == nullptr || manager->Save(out) == 0) return 0;
  WritePositionMarker(out);
  // A session that could not be written fails the save: a game without its players cannot be resumed.
  if (session_ == nullptr || session_->Save(out) == 0) return 0;
  WritePositionMarker(out);
  return io::IsStreamGood(out);
}

namespace {

int32_t DriverLoadFailed(std::string* why, const char* text) {
  // A reason already in the string is kept, so the detail from a nested load survives and the
  // general text only fills a gap.
  if (why != nullptr && why->empty()) *why = text;
  return 0;
}

}  // namespace

int32_t GameStepDriver::Load(io::istream& in, std::string* why) {
  CampaignScope scope(*campaign_);
  InstallServices();
  // Everything is read into fresh words, a fresh manager and a fresh session; the running game, its
  // players and the driver's own words give way only once all of it was read, so a bad save costs
  // nothing.
  if (ReadPositionMarker(in) == 0) return DriverLoadFailed(why, "the saved game is damaged at its start");
  // In Save's order, words[1] is the cycle state, 0 to 13, and words[2] the set-up state, 0 to 3
  // with 0 for finished. The words are unsigned, so a stored -1 reads as 4294967295 and fails the
  // range test below.
  uint32_t words[7] = {};
  for (uint32_t& word : words) ReadInt32(in, &word);
  if (!io::IsStreamGood(in)) return DriverLoadFailed(why, "the saved game is truncated");
  // A state neither sequence has would stall the game for good: the save is damaged.
  if (words[1] >= kCycleStateCount || words[2] > 3) {
    return DriverLoadFailed(why, "the saved game's driver is in a state it has not");
  }
  if (ReadPositionMarker(in) == 0) return DriverLoadFailed(why, "the saved game is damaged before its manager");
  auto manager = std::make_unique<GameManager>();
  if (manager->GetStatus() == 0) return DriverLoadFailed(why, "the game manager could not be created");
  std::unique_ptr<GameSession> session;
  std::string session_why;
  // The session is read before the loaded game replaces the running one, while the loaded game is the
  // current one, so whatever its players' queues name is looked up in it.
  auto read_session = [this, &session, &session_why](io::istream& rest) -> int32_t {
    if (ReadPositionMarker(rest) == 0) return DriverLoadFailed(&session_why, "the saved game is damaged before its session");
    auto read = std::make_unique<GameSession>(*shell_);
    if (read->GetStatus() == 0 || read->Load(rest, &session_why) == 0) {
      return DriverLoadFailed(&session_why, "the saved session is damaged");
    }
    if (ReadPositionMarker(rest) == 0) return DriverLoadFailed(&session_why, "the saved game is damaged at its end");
    session = std::move(read);
    return 1;
  };
  std::string manager_why;
  // The manager's load is handed read_session, which fills session as a side effect. A session
  // still empty after a successful answer therefore counts as a failure too.
  if (manager->Load(in, &manager_why, read_session) == 0 || session == nullptr) {
    const std::string& text = !session_why.empty() ? session_why : manager_why;
    return DriverLoadFailed(why, text.empty() ? "the saved game is damaged" : text.c_str());
  }

  // The players go before the game they play.
  session_.reset();
  // Detaches the services from the old session before the old manager is replaced; the second
  // ConnectSession then joins the new session to the new manager.
  ConnectSession();
  InstallGameManager(*campaign_, std::move(manager));
  session_ = std::move(session);
  ConnectSession();
  ResetWords();
  uint32_t* fields[] = {&valid_, &cycle_state_, &setup_state_, &hold_step_, &halt_, &save_request_, &spare_};
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = words[i];
  return 1;
}

// ---------------------------------------------------------------------------------------------
// The facade

GameStepDriver* CurrentStepDriver() { return GameOf(CurrentCampaign()).GetStepDriver(); }

namespace {

// The call's answer on the current campaign's driver; `fallback` without one.
template <class Result, class Call>
Result OnCurrentDriver(Result fallback, Call call) {
  GameStepDriver* driver = CurrentStepDriver();
  return driver != nullptr ? call(*driver) : fallback;
}

}  // namespace

GameSession* CurrentGameSession() {
  return OnCurrentDriver<GameSession*>(nullptr, [](GameStepDriver& driver) { return driver.GetSession(); });
}

int32_t CreateEmptyGameSession() {
  return OnCurrentDriver<int32_t>(0, [](GameStepDriver& driver) { return driver.CreateEmptySession(); });
}

uint32_t GameStepDriverCurrentTick() {
  return OnCurrentDriver<uint32_t>(0, [](GameStepDriver& driver) { return driver.CurrentStep(); });
}

uint32_t DriverRaiseHold(uint32_t value) {
  return OnCurrentDriver<uint32_t>(value, [value](GameStepDriver& driver) { return driver.RaiseHold(value); });
}

uint32_t DriverHoldAtStep() {
  return OnCurrentDriver<uint32_t>(0, [](GameStepDriver& driver) { return driver.HoldAtStep(); });
}

int32_t DriverReleaseHold() {
  return OnCurrentDriver<int32_t>(0, [](GameStepDriver& driver) { return driver.ReleaseHold(); });
}

int32_t DriverAtHold() {
  // With no driver the game reads as held here, and DriverFlag likewise reads as halted, so both
  // describe a game that stands still.
  return OnCurrentDriver<int32_t>(1, [](GameStepDriver& driver) { return driver.IsAtHoldStep(); });
}

void DriverClearFlag() {
  if (GameStepDriver* driver = CurrentStepDriver()) driver->Resume();
}

uint32_t DriverFlag() {
  return OnCurrentDriver<uint32_t>(1, [](GameStepDriver& driver) { return driver.GetHalt(); });
}

void DriverAllowStart() {
  if (GameStepDriver* driver = CurrentStepDriver()) driver->AllowStart();
}

}  // namespace qor
