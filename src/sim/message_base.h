// The message bases: what every player, lockstep and lobby message shares, and the store of a side's
// messages by id that queues, the session and the game manager hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/base_node.h"
#include "core/base/check_result.h"
#include "core/base/id_map.h"

namespace qor {

namespace io {
class istream;
class ostream;
}  // namespace io

// A message travels by its 16-bit type id and its saved form, which is also its wire form between the two
// computers; the message id is its IdNode id (0: not yet stamped).
class MessageBase : public IdNode {
 public:
  ~MessageBase() override = default;

  // Reads the id (0 when that read failed) and the ok flag; answers whether the stream is still good.
  virtual int32_t Load(io::istream& in);
  // Writes id and ok flag; answers 1.
  virtual int32_t Save(io::ostream& out) const;
  virtual int32_t TypeId() const = 0;

  uint32_t GetMessageId() const { return static_cast<uint32_t>(GetId()); }
  void SetMessageId(uint32_t id) { SetId(static_cast<int32_t>(id)); }
  // 0 marks a message that could not be built completely.
  int32_t GetOk() const { return ok_; }
  void SetOk(int32_t ok) { ok_ = ok; }

 protected:
  MessageBase() = default;
  MessageBase(const MessageBase&) = default;
  MessageBase& operator=(const MessageBase&) = default;

 private:
  int32_t ok_ = 1;
};

// A message of one side: it passes through that side's player queue into the game manager's pending
// store, which executes it at a step.
class SidedMessage : public MessageBase {
 public:
  // Side 1 or 2 (0 none).
  int32_t GetSide() const { return side_; }
  void SetSide(int32_t side) { side_ = side; }
  // While 1, a link to the other computer passes a message of the other side on to it.
  int32_t GetForward() const { return forward_; }
  void SetForward(int32_t forward) { forward_ = forward; }
  int32_t GetSideSpare() const { return side_spare_; }
  void SetSideSpare(int32_t spare) { side_spare_ = spare; }

  // id, ok flag, side, forward flag, spare. Load stops with 0 after a failed id or ok-flag read.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // 0 for the kinds the list of orders open to a set of objects leaves out.
  virtual int32_t IsSided() const { return 1; }
  // Whether the message's effect is already in place.
  virtual int32_t IsDone() { return 0; }
  virtual int32_t Validate(CheckResult* result) = 0;
  // The same against the state of the moment just before execution.
  virtual int32_t ValidateForExecution(CheckResult* result) = 0;
  // Carries the message out on the game; the step passes the result preset to accepted.
  virtual int32_t Execute(CheckResult* result) = 0;

 protected:
  SidedMessage() = default;
  SidedMessage(const SidedMessage&) = default;
  SidedMessage& operator=(const SidedMessage&) = default;

 private:
  int32_t side_ = 0;
  int32_t forward_ = 1;
  int32_t side_spare_ = 0;
};

// A store of owned sided messages by id, walked in ascending (unsigned) id order. Game thread only.
class MessageStore {
 public:
  MessageStore() = default;
  MessageStore(const MessageStore&) = delete;
  MessageStore& operator=(const MessageStore&) = delete;

  // Files the message under its id. A null message does nothing; id 0 or an id already present deletes
  // the message. Answers 1 when filed.
  int32_t FileMessage(std::unique_ptr<SidedMessage> message);
  // Removes and returns the message of the id; null when absent.
  std::unique_ptr<SidedMessage> TakeMessage(uint32_t id);
  // Removes and returns the message with the lowest id; null when empty.
  std::unique_ptr<SidedMessage> TakeFirst();
  SidedMessage* Find(uint32_t id) const;
  // The lowest id; 0 when empty.
  uint32_t FirstId() const;
  std::vector<uint32_t> Ids() const;
  std::size_t Size() const { return items_.Size(); }
  bool Empty() const { return items_.Empty(); }
  void Clear() { items_.Clear(); }

  // Count, then in id order each message's type id and body. 0 when the count does not fit or the
  // stream failed.
  int32_t SaveMessages(io::ostream& out) const;
  // Reads a count and that many messages, each created through CreatePlayerMessage so that no lobby or
  // link-only message enters a game store. An unknown id, a failed body, a message that is not sided or
  // one that cannot be filed sets the fail bit and stops, keeping what was filed. Answers 1 when all
  // were read. `why`, when given, names what stopped the load (the type id no player message carries,
  // the message whose body was damaged or whose id was taken).
  int32_t LoadMessages(io::istream& in, std::string* why = nullptr);

 private:
  StatusIdMap items_;
};

}  // namespace qor
