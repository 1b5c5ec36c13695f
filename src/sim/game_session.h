// The game session: who plays the two sides of a running game, the routing of the players' messages and of
// the notifications to them, the battle answers and votes, and its saved form.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/object_key.h"
#include "core/base/platform_services.h"
#include "core/base/random_generator.h"
#include "sim/player_queue.h"
#include "sim/ui_phases.h"

namespace qor {

namespace io {
class istream;
class ostream;
}  // namespace io

class GameManager;
class NoticeMap;
class NotifPayload;
class ObjectKeyValueSet;
class PlayerController;
class UiNotice;

// The state of one entry of an options or advisor menu, by the entry's command id.
struct MenuItemState {
  int32_t enabled = 0;
  int32_t checked = 0;
};
using MenuItemStates = std::map<int32_t, MenuItemState>;

// Game kinds: a local game, a LAN game; any other kind plays the non-local side through a remote player.
inline constexpr uint32_t kLocalGameKind = 1;
inline constexpr uint32_t kLanGameKind = 6;

// The local human's store of mission repeats, saved at the end of the session.
class MissionRepeatStore {
 public:
  virtual ~MissionRepeatStore() = default;
  virtual bool IsEmpty() const = 0;
  virtual void Clear() = 0;
  // The version 1 form (without the block's tag and version); 1 when the stream is still good.
  virtual int32_t Save(io::ostream& out) const = 0;
  virtual int32_t Load(io::istream& in) = 0;
};

// What the session asks of the local human's controller (kind 1) beyond being a PlayerController.
class HumanSeat {
 public:
  virtual ~HumanSeat() = default;
  // 1 while the human has work pending that the step must wait for.
  virtual int32_t IsBusy() = 0;
  // 1 when the human's notice queue has nothing to show.
  virtual int32_t QueueIsIdle() = 0;
  // Takes an acknowledged notice into the notice queue.
  virtual void QueueNotice(UiNotice* notice) = 0;
  // The battle notice with this id while the human's notice queue still holds it; null once it is gone.
  virtual UiNotice* FindBattleNotice(int32_t id) {
    (void)id;
    return nullptr;
  }
  virtual MissionRepeatStore& MissionRepeats() = 0;
  // The human's current messages count as seen by the mission repeats (a loaded game's reports make no
  // new offers).
  virtual void ResetMissionRepeatsSeen() {}
  // One set-up step of the human's advisor; 1 = ready. A new human is installed only once it is.
  virtual int32_t AdvisorSetUpStep() = 0;
  // 1 while a new game's introduction is still to be spoken or still plays: the game's halt is its.
  virtual int32_t IntroductionToCome() { return 0; }
  // The speed level (1-4) and the one remembered while the speed is suspended.
  virtual int32_t GetSpeedLevel() const = 0;
  virtual void SetSpeedLevel(int32_t level) = 0;
  virtual int32_t GetRememberedSpeedLevel() const = 0;
  virtual void SetRememberedSpeedLevel(int32_t level) = 0;

  // What the interface asks of the local human through the session. Each does nothing (or answers 0)
  // here; the human player of the interface implements them.
  // A command of the interface (menu entry, key, drop) for the objects, a key and an optional text.
  virtual void DoCommand(int32_t, const ObjectKeyValueSet&, ObjectKey, const char*) {}
  // Takes the order; with `no_confirmation` 0 the orders that need it are confirmed first.
  virtual void SubmitOrder(std::unique_ptr<MessageBase>, int32_t /*no_confirmation*/) {}
  // 1: remember the speed level and run at level 1; 0: back to the remembered level.
  virtual void SuspendSpeed(int32_t) {}
  virtual int32_t ChooseMusicTrack() { return 0; }
  // The answer to a battle question (resolve, heavy) and the acknowledgement of a battle's result.
  virtual void ChooseBattleType(int32_t, int32_t, UiNotice*) {}
  virtual void ConfirmBattleDone(UiNotice*) {}
  // The advisor: note an object, raise a tip topic, mute, the pending request, the menus, a refresh.
  virtual void AdvisorNote(ObjectKey) {}
  virtual void RaiseAdvisorTopic(int32_t) {}
  virtual void SetAdvisorMute(int32_t) {}
  virtual void SetAdvisorValues(int32_t, int32_t) {}
  virtual void UpdateAdvisorMenu(MenuItemStates*) {}
  virtual void UpdateOptionsMenu(MenuItemStates*) {}
  virtual void PokeAdvisor() {}
  // The notice desk: the message notices, one deleted by id, the hold, the category bits, the unread
  // marks and the chat line.
  virtual NoticeMap* MessageStore() { return nullptr; }
  virtual void DeleteMessage(int32_t) {}
  virtual void SetQueueHold(int32_t) {}
  virtual void SetCategoryBits(int32_t, int32_t) {}
  virtual int32_t GetCategoryBits(int32_t) { return 0; }
  virtual int32_t DefaultCategoryBits() { return 0; }
  virtual void ResetCategories(int32_t) {}
  virtual void ClearUnread(int32_t) {}
  virtual void SendChat(const char*) {}
};

// Copies the PlayerController state (queue, ids, battle answers, hold and step counters) of one
// controller into another through their saved form. 1 when both the save and the load succeeded.
int32_t CopyControllerState(const PlayerController& from, PlayerController& to);

// The platform services: what the application supplies to the simulation. The part the lower layers ask
// (texts, resource modules, data folder, log) is PlatformServices, of their rank; the step driver and its
// session ask the rest here: the players of each kind, the configured AI kinds, the step timer, the
// dialogs, the galaxy screen and the LAN layer. The step driver installs its shell as its campaign's
// platform while it lives. The defaults are those of a headless run (timer always due, single-player mode,
// screen ready, no LAN, no controllers, and the headless texts, modules, folder and log). Game thread only.
class GameShell : public PlatformServices {
 public:
  ~GameShell() override;

  // A new controller of the kind for the side (side 0: blank, for a load); null when the kind is unknown.
  // A kind-1 controller must also be a HumanSeat.
  virtual std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side);
  // The AI kind configured for side 1 or 2 (3 "classic" by default).
  virtual int32_t ConfiguredAiKind(int32_t side);
  // The option text of an AI kind ("classic", "quarn", "zorrin"); null for a kind that is no AI.
  virtual const char* AiKindName(int32_t kind);
  // A store a saved mission-repeat block is read into when no local human takes it; null: none.
  virtual std::unique_ptr<MissionRepeatStore> CreateScratchRepeatStore();

  // 1 single-player, 2 multiplayer.
  virtual int32_t GameMode();
  // 1 once the step timer has run out; it stays due until reset.
  virtual int32_t StepTimerDue();
  virtual void ResetStepTimer();
  virtual void ShowVoteNotice();
  virtual void ShowWaitDialog();
  virtual void CloseWaitDialog();
  // 1 when the galaxy screen is shown and ready.
  virtual int32_t GalaxyIsReady();
  // The day's battles are over: the galaxy screen takes up its pending message.
  virtual void GalaxyBattlesFinished();
  // The advisors' shared timer: one step (the chance that an advisor speaks now) and its reset.
  virtual int32_t AdvisorSpeechChance();
  virtual void AdvisorSetResetFlag();

  // 1 when a LAN game runs and this computer is its guest.
  virtual int32_t IsLanGuest();
  // Offers a message to the LAN layer before local delivery; true when it took it (the pointer is then
  // empty).
  virtual bool LanSubmit(std::unique_ptr<MessageBase>& message, int32_t side);

  // ---- what the game flow asks of the application (headless: no application, nothing open) ----
  // The application's quit-and-switch request to a UI phase (sim/ui_phases.h); the flow asks for the battle
  // screen, the after-battle switch, the save and load screen and the quit question.
  virtual void QuitToPhase(int32_t phase);
  // 1 when an application with its windows runs.
  virtual int32_t HasApplication();
  // The application's current UI phase; 0 without one.
  virtual int32_t UiPhase();
  // 1 while the application shows a dialog of its own.
  virtual int32_t ApplicationDialogOpen();
  // Refreshes the galaxy screen's status panel when the galaxy screen is shown.
  virtual void RefreshStatusPanel();
  // 1 while a LAN game is set up.
  virtual int32_t LanGameActive();
  // 1 in a game started as the classic multiplayer kind (Take Command then resolves headless).
  virtual int32_t MultiplayerGameFlag();
  // The strategic screen's window state in a saved game, and its reading back (which switches to the
  // galaxy screen first); 1 on success. Headless: nothing written or read, 1.
  virtual int32_t SaveScreenState(io::ostream& out);
  virtual int32_t LoadScreenState(io::istream& in);
  // Reads the saved state as LoadScreenState would and changes nothing: a restore's check of a save before
  // it replaces the running game. 0 when the state is refused. Headless: nothing read, 1.
  virtual int32_t CheckScreenState(io::istream& in);
};

// The headless shell: every default. Stateless.
GameShell& DefaultGameShell();

// The holds of the step cycle that the session raises and releases (the step driver's).
class SessionHolds {
 public:
  virtual ~SessionHolds() = default;
  // 1 when the cycle sits at its hold step.
  virtual int32_t IsAtHoldStep() const = 0;
  // Clears the hold step when the cycle sits at it; 1 when it did.
  virtual int32_t ReleaseHold() = 0;
  // Raises the hold step to the value when it is below it; answers the hold step.
  virtual uint32_t RaiseHold(uint32_t value) = 0;
};

// The record of the two sides' controllers. Owned by the step driver; it is its controllers' link, through
// which their messages are routed and reach the game. Game thread only.
class GameSession : public PlayerLink {
 public:
  // The tag of the optional mission-repeat block ("RTPM" in the stream) and its version.
  static constexpr int32_t kRepeatBlockTag = 0x4D505452;
  static constexpr int32_t kRepeatBlockVersion = 1;
  // Bounds the set-up calls of a controller that replaces another.
  static constexpr int32_t kMaxSetUpCalls = 100000;
  // The link takes at most this many of the peer's messages in one step (far more than a player sends,
  // a destroyed-object acknowledgement for each of a whole fleet of squadrons included).
  static constexpr uint32_t kMaxLinkMessagesPerStep = 4096;
  // A peer's tick marker is taken only within this many steps of the current step.
  static constexpr uint32_t kLinkTickWindow = 2;
  // A peer's message id must lie above the last id its controller handed to the game and at most this far
  // above it: its controller numbers one by one, and an id far ahead would make every later one stale.
  static constexpr uint32_t kLinkIdWindow = 1u << 20;
  // The most keys a peer's order may name (a player's selection never comes near it).
  static constexpr uint32_t kMaxLinkOrderKeys = 0x4000;
  // The link takes at most this many bytes of the peer's messages (their saved form) in one step.
  static constexpr uint64_t kMaxLinkBytesPerStep = uint64_t{4} << 20;

  // A new game: the controllers by game kind and local side (0: no local human, two AIs in a local game).
  // The status is 0 when a controller could not be made.
  GameSession(GameShell& shell, uint32_t game_kind, int32_t local_side);
  // Empty, for a load.
  explicit GameSession(GameShell& shell);
  ~GameSession() override;
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The holds the session raises and releases, and the game manager its players' messages go to
  // (null: the current campaign's); neither owned.
  void SetHolds(SessionHolds* holds) { holds_ = holds; }
  void SetGameManager(GameManager* manager) { manager_ = manager; }

  uint32_t GetStatus() const { return status_; }
  uint32_t GetGameKind() const { return game_kind_; }
  int32_t GetDisplayReady() const { return display_ready_; }
  void SetDisplayReady(int32_t value) { display_ready_ = value; }
  uint32_t GetSetupComplete() const { return setup_complete_; }
  int32_t GetTurnIndex() const { return turn_index_; }
  // The controller of side 1 or 2; null for another side or none.
  PlayerController* GetController(int32_t side) const;
  PlayerController* GetLocalHuman() const { return local_human_; }
  RandomGenerator& GetRandom() { return random_; }

  // Makes a blank controller of the kind for a slot (0 side 1, 1 side 2), replacing the slot's; a kind-1
  // controller becomes the local human (a second one fails). 1 when made.
  int32_t CreateController(int32_t kind, int32_t slot);

  // ---- player phases ("both": side 1's controller, then side 2's, each always called) ----
  // One set-up step of the side whose turn it is; 1 (and the flag 1) once side 2 became ready.
  int32_t SetupStep(int32_t* flag);
  // Both SyncTick; 1 when both answered 1.
  int32_t SyncTicks(uint32_t step);
  // Both ProcessNextMessage; 1 when both answered 1.
  int32_t DeliverQueued();
  // Both ResumeQueue; 1 when both answered 1.
  int32_t ResumeQueues();
  // One Step of the side whose turn it is; an answer other than 1 is returned as it is; on 1 the turn
  // passes, and the answer is 1 when it was side 2's turn.
  int32_t RoundStep();
  void EndStep();
  void NewDay();
  // 1 when both controllers' step counters are equal.
  int32_t PlayersInStep() const;
  // After every call of the step cycle: asks for the galaxy screen until it is ready, then polls both
  // players and releases the driver's hold once neither holds.
  void PollPlayers();
  int32_t NeitherHolding() const;
  // The local human's busy word; 0 without a human.
  int32_t HumanIsBusy() const;
  // 1 when the local human's notice queue has nothing to show; 1 without a human.
  int32_t HumanQueueIsIdle() const;
  // The local human's seat, through which the interface's calls reach it; null without a human.
  HumanSeat* GetLocalSeat() const { return Seat(); }
  // Marks the local human's advisors as changed, so that they refresh; nothing without a human.
  void PokeAdvisor();
  // The advisors' shared timer, which the session's shell keeps.
  int32_t AdvisorTimerStep() { return shell_->AdvisorSpeechChance(); }
  void AdvisorTimerReset() { shell_->AdvisorSetResetFlag(); }

  // ---- messages and notifications ----
  // A player's message for a side (a sided message's own side holds): queued into the side's controller
  // when the other side's controller accepts it, else held until released. A message for no side is
  // deleted.
  void DeliverMessage(std::unique_ptr<MessageBase> message, int32_t side) override;
  // A message that arrived over the link for the side the peer plays. A peer speaks only for that side:
  // a message that is not a player's sided message of that side with an id in that side's range and within
  // kLinkIdWindow above the peer's last processed id, or for a side played on this computer, is dropped and
  // reported; so is an order naming more than kMaxLinkOrderKeys keys, a message past the step's bounds
  // (kMaxLinkMessagesPerStep, kMaxLinkBytesPerStep) and a tick marker outside kLinkTickWindow of the
  // current step. 1 when it was routed.
  int32_t DeliverFromLink(std::unique_ptr<MessageBase> message, int32_t link_side);
  // Queues the held message of the id into its side's controller (deleted when its side is not known).
  void ReleaseHeldMessage(uint32_t id);
  // The ids of the held messages, in id order.
  std::vector<uint32_t> HeldMessageIds() const override;
  // Files the message in the driver's game manager's pending store.
  void PostGameMessage(std::unique_ptr<SidedMessage> message) override;
  void CopyOwnStateChecksum(StateChecksumRecord* out) const override;
  size_t HeldMessageCount() const { return held_.size(); }
  // View index 1 to side 1's controller, 2 to side 2's; any other payload is deleted.
  void DeliverNotification(std::unique_ptr<NotifPayload> payload);

  // ---- votes, holds and acknowledgements ----
  int32_t StartVote(uint32_t step);
  void AnswerVote(int32_t side);
  void SetPlayersHold(int32_t value);
  void Acknowledge(UiNotice* notice);

  // ---- battles ----
  void AskBattleChoice(int32_t tick, ObjectKey battle_key, int32_t value);
  // Decided when both sides answered; then `all_resolve` says both answered 1 (resolve without the
  // battle screen). Each side is told of the other's answer.
  void CollectBattleChoices(int32_t* decided, int32_t* all_resolve, float* side1_weight, float* side2_weight);
  void AskBattleDone(int32_t tick, ObjectKey battle_key, int32_t value);
  // Done when both answered 3 (result acknowledged).
  void CollectBattleDone(int32_t* done);

  // ---- changing the players (each carries the replaced controller's state over) ----
  // Replaces side 1's or 2's AI by one of another AI kind; the same kind answers 1 at once.
  int32_t ChangeAiKind(int32_t side, int32_t kind);
  // Both sides played by AIs of the kinds (the headless runner); installed only when both were built.
  // Afterwards there is no local human and the game is a local one.
  int32_t SetAiKinds(int32_t kind1, int32_t kind2);
  // The local human takes the other side over from its AI, which takes the human's old side.
  int32_t SwapHumanSide();
  // A local game becomes a LAN game: a human for the local side, a LAN player for the other.
  int32_t ConvertToLan(int32_t local_side);

  // ---- other ----
  uint32_t NextId() { return id_counter_++; }
  int32_t LocalHumanSide() const;
  int32_t OpponentIsAi() const;
  // Side 1's or side 2's controller sends a ReadyForDelete order for the key; other sides nothing.
  void SendReadyForDelete(int32_t side, ObjectKey key);
  // Uniform in [0, n) from the session's generator (cosmetic choices only; the campaign never draws
  // from it).
  int32_t Random(int32_t n) { return random_.UniformBelow(n); }

  // ---- saved form ----
  // 1 only when every part was written.
  int32_t Save(io::ostream& out) const;
  // Reads a saved session, which replaces this one's players, words and generator only when all of it was
  // read: both players made and loaded, each for the side of its slot, the generator state in range and
  // the mission-repeat block, when there is one, read whole. 0 otherwise, with the session as it was and
  // `why`, when given, saying what failed. Held messages are not saved; a load drops them.
  int32_t Load(io::istream& in, std::string* why = nullptr);

 private:
  std::unique_ptr<PlayerController> MakeController(int32_t kind, int32_t side);
  std::unique_ptr<PlayerController> MakeRemoteSideController(int32_t side);
  // A new AI of the kind, set up until ready (bounded) and given the state of `from`; null on failure.
  std::unique_ptr<PlayerController> ReplacementAi(int32_t kind, int32_t side, const PlayerController& from);
  // A new human of the side whose advisor is ready (bounded), given the state of `from`; null on failure.
  std::unique_ptr<PlayerController> ReplacementHuman(int32_t side, const PlayerController& from);
  void Route(std::unique_ptr<MessageBase> message, int32_t side);
  HumanSeat* Seat() const;
  GameManager* Manager() const;
  // Makes the session the controller's link and installs it in the slot.
  void Install(int32_t slot, std::unique_ptr<PlayerController> controller);
  bool IsAiKind(int32_t kind) const;

  GameShell* shell_;
  SessionHolds* holds_ = nullptr;
  GameManager* manager_ = nullptr;
  int32_t display_ready_ = 0;
  uint32_t setup_complete_ = 0;
  uint32_t id_counter_ = 1;
  PlayerController* local_human_ = nullptr;
  std::unique_ptr<PlayerController> controllers_[2];
  int32_t turn_index_ = 0;
  uint32_t game_kind_ = 0;
  uint32_t status_ = 1;
  std::map<uint32_t, std::unique_ptr<MessageBase>> held_;
  std::map<uint32_t, int32_t> message_sides_;
  RandomGenerator random_;
  // The step the link's count of accepted peer messages is for, and the count.
  uint32_t link_step_ = 0;
  uint32_t link_accepted_ = 0;
  uint64_t link_bytes_ = 0;
  // The peer's messages dropped in this game, for the log's bound.
  uint32_t link_dropped_ = 0;
};

}  // namespace qor
