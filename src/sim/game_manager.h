// The game manager: the running simulation's owner. So far it holds the numbering of notifications
// and the two outgoing notification queues, the sink behind the host's PostNotification.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/host.h"
#include "core/base/state_checksum_record.h"
#include "data/tables/table_entry.h"
#include "sim/message_base.h"
#include "sim/notification_queue.h"
#include "sim/tick_table.h"

namespace qor {

class KeyedNotifPayload;
class NotifPayload;

class GameManager {
 public:
  GameManager();
  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;
  virtual ~GameManager();

  // Resets the counters and creates the outgoing queues and the tick table; answers the status
  // (0 when a member could not be created or reports a status of 0).
  int32_t Init();
  // Deletes all members.
  void Release();

  int32_t GetStatus() const { return status_; }

  // Adds 1 to the request serial and answers the new value; the source of sequence numbers.
  int32_t NextRequestSerial();
  int32_t GetRequestSerial() const { return request_serial_; }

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

  // Queue 1 holds the numbered notifications, queue 2 the announcements of new numbers.
  NotificationQueue* GetOutgoingQueue1() { return outgoing_queue_1_.get(); }
  NotificationQueue* GetOutgoingQueue2() { return outgoing_queue_2_.get(); }
  TickTable* GetTickTable() { return tick_table_.get(); }

  // This computer's own state checksum record, and the one last received from each side's player.
  StateChecksumRecord& OwnChecksum() { return own_checksum_; }
  const StateChecksumRecord& OwnChecksum() const { return own_checksum_; }
  // Null for a side other than 1 and 2.
  const StateChecksumRecord* SideChecksum(int32_t side) const;
  // Stores the record as side 1's or side 2's; 0 for any other side.
  int32_t StorePeerChecksum(const StateChecksumRecord& record, int32_t side);

  // Files a player's message in the pending store under its id, to run at a step (id 0 or an id
  // already filed deletes it).
  void PostMessage(std::unique_ptr<SidedMessage> message) { pending_messages_.FileMessage(std::move(message)); }
  MessageStore& PendingMessages() { return pending_messages_; }

 private:
  int32_t status_ = 1;
  int32_t request_serial_ = 0;
  std::unique_ptr<NotificationQueue> outgoing_queue_1_;
  std::unique_ptr<NotificationQueue> outgoing_queue_2_;
  std::unique_ptr<TickTable> tick_table_;
  StateChecksumRecord own_checksum_;
  StateChecksumRecord side_checksums_[2];
  MessageStore pending_messages_;
};

// The current campaign's game manager, through which GameManagerHost answers; null when no game runs.
GameManager* CurrentGameManager();
// Set by the owner of the running manager when it creates or deletes it (null: no game).
void SetCurrentGameManager(GameManager* manager);

// The running game's own state checksum record; nothing without a game.
void CopyOwnStateChecksum(StateChecksumRecord* out);
// GameManager::StorePeerChecksum on the running game; 1 without a game.
int32_t StorePeerStateChecksum(const StateChecksumRecord& record, int32_t side);

// The host services the game manager supplies, answered through CurrentGameManager: NextRequestSerial
// (0 without a game) and PostNotification (1 without a game; the payload is then dropped). Every other
// service keeps the default answer; a step driver's host derives from it.
class GameManagerHost : public Host {
 public:
  int32_t NextRequestSerial() override;
  int32_t PostNotification(std::unique_ptr<NotifPayload> payload) override;
};

}  // namespace qor
