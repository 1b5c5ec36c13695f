// The game manager: the running simulation's owner. It holds the step and day counters, the three event
// queues, the players' pending messages, the numbering and delivery of notifications, the state
// checksums of lockstep play and the GameRoot with the whole object tree.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/state_checksum_record.h"
#include "core/objects/game_services.h"
#include "core/tables/table_entry.h"
#include "sim/event_queue.h"
#include "sim/message_base.h"
#include "sim/notification_queue.h"
#include "sim/tick_table.h"

namespace qor {

class Campaign;
class Crc32;
class ObjectKeyValueSet;
class GameRoot;
class GameSession;
class GameSettings;
class KeyedNotifPayload;
class NotifPayload;
namespace io {
class istream;
class ostream;
}  // namespace io

// The counters and flags of the manager, in their saved order. The first eleven feed the state checksum.
struct GameCounters {
  int32_t status = 1;
  int32_t version = 1;
  int32_t step = 1;
  int32_t day = 1;
  int32_t request_serial = 0;
  int32_t cause_serial = 0;
  int32_t ticks_per_day = 1;
  int32_t tick_within_day = 0;
  int32_t day_complete = 0;
  int32_t battle_step = 0;
  int32_t notifications_enabled = 0;
  int32_t sync_lost = 0;
  int32_t sync_lost_acknowledged = 0;
  int32_t initial_data_mismatch = 0;
  int32_t initial_data_mismatch_acknowledged = 0;
  int32_t data_mismatch = 0;
  int32_t data_mismatch_acknowledged = 0;
  int32_t first_checksum_step = 0;
  int32_t compared = 0;

  static constexpr int32_t kCount = 19;
  static constexpr int32_t kChecksummed = 11;
  // Far beyond any game's length, and far enough below the int32 limit that a day plus a timer's delay
  // or a step plus one cannot overflow.
  static constexpr int32_t kMaxDay = 1 << 24;
  static constexpr int32_t kMaxCount = 1 << 30;
  // A saved timer is never due more than this many days before the saved day: the queue runs every timer
  // due on a day within that day's ticks.
  static constexpr int32_t kMaxTimerLagDays = 1;
  // Whether the step, the day, the serials and the tick and step words lie in the range a game reaches:
  // the step and day from 1, the others from 0.
  bool InPlayableRange() const;
  // The fields in saved order.
  std::array<int32_t*, kCount> Fields();
  std::array<int32_t, kCount> Values() const;
};

// What older saved games carry around the object tree and nothing reads. Kept so that such a game
// saves again as it loaded.
struct LegacyBlocks {
  static constexpr int32_t kMaxTexts = 10;
  static constexpr int32_t kIntCount = 20;
  static constexpr int32_t kRecordCount = 3;
  static constexpr int32_t kRecordWords = 10;

  LegacyBlocks();
  void ClearTexts();

  int32_t text_word = 0;
  std::vector<std::string> texts;
  std::array<int32_t, kIntCount> ints;
  std::array<std::array<int32_t, kRecordWords>, kRecordCount> records;
};

// One line of the orders open to a selection: whether the order would be accepted now, and whether its
// effect is already in place.
struct ObjectOrderEntry {
  int32_t valid = 0;
  int32_t done = 0;

  bool operator==(const ObjectOrderEntry&) const = default;
};
// Order type id to its line, in id order (the order of the menu built from it).
using ObjectOrderTable = std::map<int32_t, ObjectOrderEntry>;

class GameManager {
 public:
  // The game-decided bit of the root's victory word.
  static constexpr int32_t kGameDecidedBit = 1 << 28;
  // The own checksum is not recomputed at steps that are multiples of this (but see RecomputeChecksum).
  static constexpr int32_t kChecksumSkipPeriod = 40;

  GameManager();
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;
  virtual ~GameManager();

  // Resets the counters and creates the pending-message store, the three queues, the outgoing queues and
  // the tick table; answers the status (0 when a member could not be created or reports a status of 0).
  int32_t Init();
  // Deletes all members, the root included.
  void Release();

  int32_t GetStatus() const { return counters_.status; }
  const GameCounters& Counters() const { return counters_; }
  GameCounters& MutableCounters() { return counters_; }

  // ---- the game ----
  // Clears the legacy texts, disables notifications, deletes the root and begins a new game on a fresh
  // GameRoot with the settings. The current campaign is the game's. Answers 1.
  int32_t NewGame(const GameSettings& settings);
  // One call of the current campaign's set-up stages (CampaignGame::setup_stages) on the root: `result` is
  // set to 1, then to the stage routine's answer. Answers 1 once set-up has finished, and from then on
  // notifications are enabled; 0 (and result 0) without a root or without set-up stages.
  int32_t RunSetupStages(int32_t* result);
  // The root's settings, or the defaults without a root; 1.
  int32_t GetSettings(GameSettings* out) const;
  GameRoot* GetRoot() const { return root_.get(); }
  // Gives the manager a root built elsewhere (a test's, or a loaded one); the one held before is deleted.
  void SetRoot(std::unique_ptr<GameRoot> root);
  std::unique_ptr<GameRoot> TakeRoot();

  // ---- the step ----
  // One unit of work: the first due event of the type queue, the timer queue or the command queue, in
  // that order; else the pending message with the lowest id. Delivers outgoing queue 1 afterwards, ran or
  // not. Answers 1 when nothing ran (also when a member is missing), else 0.
  int32_t Step();
  // Step until it answers 1; answers 1.
  int32_t DrainQueues();
  // The queue whose event Step runs next: the first of the type queue, the timer queue and the command
  // queue that offers a due event; null when none does or a member is missing.
  EventQueue* DueQueue() const;
  // The next tick: step counter + 1, the day moved on once the day is complete, the ticks per day taken
  // from the two Sides' day lengths. Nothing once the game is decided. Answers 1.
  int32_t AdvanceTick();
  // The comparison of the two sides' checksum records (once the own checksum exists), the end-of-step
  // victory pass, then the delivery of outgoing queue 1, the clear of the tick table and the delivery of
  // the announcements. Delivery runs even when the victory pass fails, so the step's notice groups always
  // complete. Answers 1.
  int32_t CompareChecksums();
  // The own record stamped with the step, and its checksums recomputed unless the step is skipped.
  // Answers 1.
  int32_t RecomputeChecksum();
  // Feeds the counters, the three queues and the object tree; answers the tree's result (1 without a
  // root).
  int32_t StateChecksum(Crc32& crc) const;
  // The register of the checksum of the static data (type tables, then game data tables) the current
  // campaign uses. Kept while the campaign holds the same tables, which do not change while they are held.
  uint32_t StaticDataChecksumRegister();

  // ---- battles ----
  // The root's choice of the next battle system (0 without a root); the battle step becomes this step.
  int32_t SelectNextBattle();
  // After a battle: the control pass, the queues drained, the ownership pass, drained again, then the
  // comparison of the checksums. 1 when both passes succeeded; 0 without a root.
  int32_t SettleBattle();
  // The root's game-decided bit; 0 without a root.
  int32_t IsGameDecided() const;
  // The root's battle word, nonzero while a battle is pending; 0 without a root.
  int32_t BattleState() const;
  // Copies the root's current battle system key; 0 without a root.
  int32_t CurrentBattleKey(ObjectKey* out) const;
  // The root's withdrawal assessment of the side; 0 without a root.
  int32_t BattleSideStatus(int32_t side, int32_t* enemy_word55, int32_t* can_leave, int32_t* has_destination,
                           int32_t* days) const;

  // ---- the orders open to a selection ----
  // The two lines that follow the orders: one open for exactly one object, one for exactly one object
  // that is not a system.
  static constexpr int32_t kSingleObjectEntry = 256;
  static constexpr int32_t kSingleNonSystemEntry = 259;
  // Fills the table (cleared first) with the orders the side may give all the objects together: each
  // order type every object accepts, made for the objects without a target, with its validity (none
  // once the game is decided) and whether it is done; then the two lines above. 0, with the table
  // empty, when an object is missing, its command set cannot be had, or an accepted type makes no order.
  int32_t CollectObjectOrders(int32_t side, const ObjectKeyValueSet& objects, ObjectOrderTable* out) const;

  // ---- posting ----
  // Files a sided message in the pending store under its id; id 0 or a present id deletes it.
  void PostMessage(std::unique_ptr<SidedMessage> message);
  // Due day = delay + the day counter; only timed events are filed. Null or refused events are deleted.
  void ScheduleTimer(std::unique_ptr<EventBase> event, int32_t delay_days);
  void PostCommand(std::unique_ptr<EventBase> event);
  void PostTypeEvent(std::unique_ptr<EventBase> event);

  // Each adds 1 to its serial and answers the new value.
  int32_t NextRequestSerial();
  int32_t NextCauseSerial();
  int32_t GetRequestSerial() const { return counters_.request_serial; }

  // ---- notifications ----
  // The notification sink. Numbers the payload by its sequence kind (1: number 0; 2, 3, 4: through
  // AllocateSequence), resolves its keys and appends it to outgoing queue 1. Answers 1 when the
  // manager took the payload (the argument is then empty); 0 for another kind, a failed numbering or
  // a missing queue, and the payload stays with the caller.
  int32_t PostNotification(std::unique_ptr<NotifPayload>& payload);
  // Kinds 2, 3 and 4: forms the numbering key (kind, code or 0 for kind 4, view index, cause serial,
  // cause code) and stores the number found or drawn for it as the payload's sequence number.
  int32_t NumberNotification(KeyedNotifPayload& payload);
  // Out number = the key's number: for kinds 3 and 4 the one already drawn for an equal key, else a
  // new request serial, announced by a code-2 payload on outgoing queue 2 addressed to the viewing
  // side's Side object. Answers 1 when a number was found or made; a failure draws nothing.
  int32_t AllocateSequence(const SeedKey& key, int32_t* number);
  // Hands every payload of the queue, in order, to the game-loop services' DeliverNotification.
  static void Deliver(NotificationQueue* queue);

  // Queue 1 holds the numbered notifications, queue 2 the announcements of new numbers.
  NotificationQueue* GetOutgoingQueue1() { return outgoing_queue_1_.get(); }
  NotificationQueue* GetOutgoingQueue2() { return outgoing_queue_2_.get(); }
  TickTable* GetTickTable() { return tick_table_.get(); }
  TimerQueue* GetTimerQueue() const { return timer_queue_.get(); }
  CommandQueue* GetCommandQueue() const { return command_queue_.get(); }
  TypeQueue* GetTypeQueue() const { return type_queue_.get(); }
  MessageStore* GetPendingMessages() const { return pending_.get(); }
  // The pending store; the manager must have one (its status is not 0).
  MessageStore& PendingMessages() { return *pending_; }

  // ---- lockstep checksums ----
  // This computer's own state checksum record, and the one last received from each side's player.
  StateChecksumRecord& OwnChecksum() { return own_checksum_; }
  const StateChecksumRecord& OwnChecksum() const { return own_checksum_; }
  // Null for a side other than 1 and 2.
  const StateChecksumRecord* SideChecksum(int32_t side) const;
  // Stores the record as side 1's or side 2's; 0 for any other side.
  int32_t StorePeerChecksum(const StateChecksumRecord& record, int32_t side);

  // ---- saved form ----
  // The whole manager, the object tree included. 0 as soon as a member is missing or a part fails.
  int32_t Save(io::ostream& out) const;
  // Reads a saved manager into a fresh manager and campaign; only when all of it was read do they replace
  // this manager's members and the current campaign's game, and then the sync and mismatch flags, the
  // first checksum step and the checksum records start afresh. A failure leaves both as they were, the
  // running game's checksum state included. `failure`, when given, says why a load failed. `read_after`,
  // when given, reads what its owner saved after the manager, before anything is replaced: its failure
  // fails the load, so the owner's part is swapped in with the game or not at all.
  int32_t Load(io::istream& in, std::string* failure = nullptr,
               const std::function<int32_t(io::istream&)>& read_after = nullptr);

  const LegacyBlocks& Legacy() const { return legacy_; }

 private:
  // The members of both managers trade places.
  void SwapWith(GameManager& other);
  // Reads everything before the object tree.
  int32_t LoadHead(io::istream& in, std::string* why);
  // Reads what follows the object tree.
  int32_t LoadTail(io::istream& in);
  void ResetSyncState();

  // A checked build sums the tree whole beside the kept runs on every this many of the step's checksums.
  static constexpr uint32_t kKeptRunCheckPeriod = 4;

  GameCounters counters_;
  mutable uint32_t checksums_summed_ = 0;
  StateChecksumRecord own_checksum_;
  std::array<StateChecksumRecord, 2> side_checksums_;
  std::unique_ptr<MessageStore> pending_;
  std::unique_ptr<TimerQueue> timer_queue_;
  std::unique_ptr<CommandQueue> command_queue_;
  std::unique_ptr<TypeQueue> type_queue_;
  std::unique_ptr<NotificationQueue> outgoing_queue_1_;
  std::unique_ptr<NotificationQueue> outgoing_queue_2_;
  std::unique_ptr<TickTable> tick_table_;
  std::unique_ptr<GameRoot> root_;
  LegacyBlocks legacy_;
  // The static data does not change while a campaign holds it: its checksum is kept for the tables it
  // was made of (weak, so tables freed and made again at the same address are not taken for the same).
  std::weak_ptr<const void> static_checksum_type_db_;
  std::weak_ptr<const void> static_checksum_tables_;
  uint32_t static_checksum_register_ = 0;
};

// ---- the running game ----

// The current campaign's game manager, through which GameManagerServices answers; null when no game runs.
GameManager* CurrentGameManager();
// Makes the manager the campaign's; the campaign owns it from now on (and deletes the one it held).
GameManager* InstallGameManager(Campaign& campaign, std::unique_ptr<GameManager> manager);
// Takes the campaign's manager away; the caller owns it then. Null when it had none or did not own it.
std::unique_ptr<GameManager> TakeGameManager(Campaign& campaign);
// Points the current campaign at a manager someone else owns (null: no game).
void SetCurrentGameManager(GameManager* manager);

// The facade of the running game; each answers its stated default without one.
int32_t CurrentGameTick();   // the step counter; 0
int32_t CurrentGameDay();    // the day counter; 0
int32_t CopyCurrentGameSettings(GameSettings* out);  // defaults without a game; 1
// Clears the four outs; the manager's answer for side 1 or 2 (another side asks as side 0); 1.
int32_t CurrentBattleSideStatus(int32_t side, int32_t* enemy_word55, int32_t* can_leave, int32_t* has_destination,
                                int32_t* days);
// The running game's own state checksum record; nothing without a game.
void CopyOwnStateChecksum(StateChecksumRecord* out);
// GameManager::StorePeerChecksum on the running game; 1 without a game.
int32_t StorePeerStateChecksum(const StateChecksumRecord& record, int32_t side);
// GameManager::CollectObjectOrders on the running game; 0 (and the table emptied) without one.
int32_t CollectObjectOrders(int32_t side, const ObjectKeyValueSet& objects, ObjectOrderTable* out);
// Files the message in the running game's pending store; 1 (a message without a game is deleted).
int32_t PostMessageToGame(std::unique_ptr<SidedMessage> message);
// The flags the application checks after a frame that stepped, and their acknowledgements; 0.
int32_t SyncLostFlag();
int32_t SyncLostAcknowledged();
void AcknowledgeSyncLost(int32_t value);
int32_t InitialDataMismatchFlag();
int32_t InitialDataMismatchAcknowledged();
void AcknowledgeInitialDataMismatch(int32_t value);
int32_t DataMismatchFlag();
int32_t DataMismatchAcknowledged();
void AcknowledgeDataMismatch(int32_t value);

// The game loop's services, supplied by the game manager and answered through CurrentGameManager: the
// serials, the step and the day (0 without a game), the three queues (the event is deleted without a
// game), the notification sink (1 without a game; the payload is then dropped) and whether notifications
// are enabled (0 without a game); and, through the session, the delivery of notifications to its
// controllers (deleted without a session) and their ReadyForDelete orders (nothing without one). The
// object serials and the trace keep the default answers. The step driver installs one on its campaign.
class GameManagerServices : public GameServices {
 public:
  // The session whose controllers receive the delivered notifications and send the acknowledgements
  // (null: none).
  void SetSession(GameSession* session) { session_ = session; }
  GameSession* GetSession() const { return session_; }

  int32_t NotificationsEnabled() override;
  int32_t PostNotification(std::unique_ptr<NotifPayload> payload) override;
  int32_t NextCauseSerial() override;
  int32_t NextRequestSerial() override;
  int32_t GetStepCount() override;
  int32_t GetGameDay() override;
  void ScheduleTimerEvent(std::unique_ptr<EventBase> event, int32_t delay_days) override;
  void PostCommandEvent(std::unique_ptr<EventBase> event) override;
  void PostTypeQueueEvent(std::unique_ptr<EventBase> event) override;
  void DeliverNotification(std::unique_ptr<NotifPayload> payload) override;
  void SessionSendReadyForDelete(int32_t view_index, ObjectKey key) override;

 private:
  GameSession* session_ = nullptr;
};

}  // namespace qor
