// The player queue: a side's numbered incoming messages and the lockstep handshake with which both
// computers agree that every message of a step has arrived before the step runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/message_base.h"

namespace qor {

class NetMsg1;
class StateChecksumRecord;

// What a controller reaches outside itself: the game session that routes the messages it sends, and the
// game that runs them. The session installs itself as its controllers' link, so two games can run side by
// side; the base answers are those of "no session and no game". Game thread only.
class PlayerLink {
 public:
  virtual ~PlayerLink() = default;

  // Routes a message of the side to the queues (the session's DeliverMessage); takes it. Deleted here.
  virtual void DeliverMessage(std::unique_ptr<MessageBase> message, int32_t side);
  // The ids of the messages the session holds back, ascending. None here.
  virtual std::vector<uint32_t> HeldMessageIds() const;
  // Files the message in the game's pending store, to run at a step; takes it. Deleted here.
  virtual void PostGameMessage(std::unique_ptr<SidedMessage> message);
  // The running game's own state checksum record (nothing without a game).
  virtual void CopyOwnStateChecksum(StateChecksumRecord* out) const;

  // The link of a controller that has none: every answer above. Stateless.
  static PlayerLink& None();
};

// The queue half of a player controller. Abstract: PlayerController implements the rest.
class PlayerQueue {
 public:
  // Flag bits: this step's tick marker is built, it is sent, the queue stopped at a received marker.
  static constexpr uint32_t kMarkerBuilt = 1;
  static constexpr uint32_t kMarkerSent = 2;
  static constexpr uint32_t kStoppedAtMarker = 4;

  PlayerQueue(const PlayerQueue&) = delete;
  PlayerQueue& operator=(const PlayerQueue&) = delete;
  virtual ~PlayerQueue();

  virtual int32_t Load(io::istream& in) = 0;
  virtual int32_t Save(io::ostream& out) const = 0;
  virtual int32_t Kind() const = 0;
  // One set-up step; 1 = ready.
  virtual int32_t SetUp() = 0;
  virtual void SetNextMessageId(uint32_t next) = 0;
  virtual uint32_t TakeMessageId() = 0;
  // Queues a message of this side. A tick marker raises the highest marker tick; a message without an
  // id, with an id already queued, or that is not sided is deleted.
  virtual void Enqueue(std::unique_ptr<MessageBase> message);
  // A message of the other side, offered before it is queued there; 1 = go on, 0 = the session holds it.
  virtual int32_t ObserveMessage(SidedMessage& message) = 0;
  // One unit of the player's per-step work; 1 = done.
  virtual int32_t Step() = 0;
  // The per-frame call.
  virtual void Poll() = 0;
  // Hands the next queued message to the game, one per call; 1 = done for this step: the queue is
  // empty or has handed over the side's tick marker, and what follows the marker waits for the next
  // step. Messages whose id is not above the last one handed over are stale and deleted.
  virtual int32_t ProcessNextMessage();
  // The handshake for the tick; 1 = complete.
  virtual int32_t SyncTick(uint32_t tick) = 0;
  // Clears the flags for the next step; answers 1.
  virtual int32_t ResumeQueue();
  // The end of a step cycle.
  virtual void EndStep() = 0;

  int32_t GetSide() const { return side_; }
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetMarkerId() const { return marker_id_; }
  uint32_t GetLastProcessedId() const { return last_processed_id_; }
  uint32_t GetLastSyncedTick() const { return last_synced_tick_; }
  uint32_t GetHighestMarkerTick() const { return highest_marker_tick_; }
  const NetMsg1* GetPendingMarker() const { return pending_marker_.get(); }
  const MessageStore& Messages() const { return messages_; }
  // Takes a queued message out before it is handed over (a self-test's own submissions); null when absent.
  std::unique_ptr<SidedMessage> TakeQueuedMessage(uint32_t id) { return messages_.TakeMessage(id); }
  // Why the last load of the queue's messages failed (the message named); empty when it did not, or
  // when something else failed first.
  const std::string& GetLoadFailure() const { return load_failure_; }

  // The session that owns the controller; null: PlayerLink::None().
  void SetLink(PlayerLink* link) { link_ = link; }
  PlayerLink& Link() const { return link_ != nullptr ? *link_ : PlayerLink::None(); }

 protected:
  explicit PlayerQueue(int32_t side);

  // The saved form: side, flags, marker id, last processed id, the pending marker's body while a built
  // marker is unsent, last synced tick, highest marker tick, the queued messages. The queue is emptied
  // first; answers 1 when everything was read.
  int32_t LoadQueue(io::istream& in);
  int32_t SaveQueue(io::ostream& out) const;

  void SetFlags(uint32_t flags) { flags_ = flags; }
  void SetMarkerId(uint32_t id) { marker_id_ = id; }
  void SetLastSyncedTick(uint32_t tick) { last_synced_tick_ = tick; }
  void SetPendingMarker(std::unique_ptr<NetMsg1> marker);
  std::unique_ptr<NetMsg1> TakePendingMarker();

 private:
  MessageStore messages_;
  uint32_t flags_ = 0;
  uint32_t marker_id_ = 0;
  uint32_t last_processed_id_ = 0;
  std::unique_ptr<NetMsg1> pending_marker_;
  int32_t side_ = 0;
  uint32_t last_synced_tick_ = 0;
  uint32_t highest_marker_tick_ = 0;
  PlayerLink* link_ = nullptr;
  std::string load_failure_;
};

}  // namespace qor
