// The order base: what every player order shares (its objects, target and serial, and the commands it
// builds one per object it reaches), the checks that run over those commands, the text order and the
// chat line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/check_result.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/base/order_origin.h"
#include "sim/message_base.h"

namespace qor {

class ChildIterator;
class Command;
class CommandQueue;
class EventBase;

// Validation reports only through the result and the answer, and changes nothing in the game; execution
// re-validates against the state of the moment, draws the order's serial and posts the built commands.
// An order whose command queue could not be made has ok flag 0 and refuses everything with (1, 1).
class OrderBase : public SidedMessage {
 public:
  ~OrderBase() override;

  // The sided part, then serial, spare, target key and the objects (key-set form): serial and spare
  // come before the target. Answers whether the stream is still good.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  // Rebuilds the commands and answers whether they are satisfied: every one of them, or (without
  // RequiresAllCommands) at least one.
  int32_t IsDone() override;
  // The order's own commands built and checked; 1 when accepted.
  int32_t Validate(CheckResult* result) override;
  // Validate, the order's state check, then every command's check against the current state.
  int32_t ValidateForExecution(CheckResult* result) override;
  // When still valid: the serial drawn and the commands posted to the game's command queue. Answers 1;
  // the outcome is in the result.
  int32_t Execute(CheckResult* result) override;

  // Replaces the objects by a copy of the set.
  virtual void CopyObjects(const ObjectKeyValueSet& set);
  ObjectKeyValueSet& Objects() { return objects_; }
  const ObjectKeyValueSet& Objects() const { return objects_; }
  // Answers the key set.
  virtual ObjectKey SetTarget(ObjectKey key);
  ObjectKey GetTarget() const { return target_; }
  // Copies the target out (a null out copies nothing).
  void GetTarget(ObjectKey* out) const {
    if (out != nullptr) *out = target_;
  }
  ObjectKey& TargetRef() { return target_; }
  // Copies the target out, as GetTarget does, and answers it.
  ObjectKey TargetValue(ObjectKey* out) const {
    GetTarget(out);
    return target_;
  }
  // Clears the set, then expands the objects under the order's origin into it; answers the expansion's.
  virtual int32_t ExpandObjects(ObjectKeySet* set, CheckResult* result) const;
  int32_t GetSerial() const { return serial_; }
  void SetSerial(int32_t serial) { serial_ = serial; }
  int32_t GetOrderSpare() const { return spare_; }
  void SetOrderSpare(int32_t spare) { spare_ = spare; }

  // A new command of the order's kind; null (the base): the order builds no commands.
  virtual std::unique_ptr<Command> MakeCommandPrototype() const;
  // Rebuilds the order's own commands, one per expanded object, from a prototype stamped with the
  // origin. 0 with (1, 1) when there is no prototype or the commands could not be built.
  virtual int32_t BuildCommands(CheckResult* result);
  // The order's own re-check against the current state; here only an order that could not be built
  // refuses (1, 1). Answers the ok flag.
  virtual int32_t CheckState(CheckResult* result);
  // Whether IsDone needs every command satisfied.
  virtual int32_t RequiresAllCommands() const { return 1; }
  // Whether the order, as its last check for execution built it, would leave the game as it is (a move of
  // objects all already where it sends them, say): such an order is worth nobody's turn. The base: false.
  virtual bool ChangesNothing() const { return false; }

  // Side, serial, target and type id of the order.
  OrderOrigin MakeOrigin() const;
  // The commands built by the last validation; null only when they could not be made.
  CommandQueue* Commands() const { return commands_.get(); }

 protected:
  OrderBase();

 private:
  ObjectKeyValueSet objects_;
  ObjectKey target_;
  int32_t serial_ = 0;
  int32_t spare_ = 0;
  std::unique_ptr<CommandQueue> commands_;
};

// An order that carries a text (the renames, the chat line).
class TextMessage : public OrderBase {
 public:
  // The order form, then the text (16-bit length and bytes, at most 65535); each answers the text
  // operation's result, so a failed order part shows there too.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;

  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

// A chat line between the two players, carried like an order so that it reaches the other computer:
// accepted without building commands, and its execution changes nothing in the game.
class MpChatMsg : public TextMessage {
 public:
  static constexpr int32_t kTypeId = 0x11;

  int32_t TypeId() const override { return kTypeId; }
  int32_t Validate(CheckResult* result) override;
  int32_t ValidateForExecution(CheckResult* result) override;
  int32_t Execute(CheckResult* result) override;
};

namespace order_base_detail {
// The events an order's own queue holds, in queue order, for the checks that run or adjust them: the
// queue owns them and they are not const objects.
std::vector<EventBase*> QueuedEvents(const CommandQueue& queue);
}  // namespace order_base_detail

// An order kind that differs from its family only by its type id: `class MyOrder : public
// OrderOf<MyOrderFamily, kMyOrder> {};`.
template <class Family, int32_t TypeIdOfKind>
class OrderOf : public Family {
 public:
  static constexpr int32_t kTypeId = TypeIdOfKind;

  int32_t TypeId() const override { return kTypeId; }
};

// ---- the checks over a queue of built commands (also used on the orders' second queues) ----

// Which targets the command checks take: live ones only (every order but one), or destroyed ones too
// (the order that acknowledges destroyed objects, which are all it is ever given).
enum class CommandTargets { kLive, kDestroyedToo };
// Each command's own check in order, then its target's existence and allegiance: a missing object, or a
// destroyed one unless `targets` takes them, gives (1, 0x12), one of another allegiance than the first
// command's (1, 0x14); an empty queue refuses (1, 0x16) and answers 1. Stops at the first refusal;
// answers the last command check's answer.
int32_t ValidateCommands(const OrderOrigin& origin, const CommandQueue& queue, CheckResult* result,
                         CommandTargets targets = CommandTargets::kLive);
// Each command's check against the current state, stopping at a 0 answer or a refusal; empty accepts.
int32_t ValidateCommandsForExecution(const OrderOrigin& origin, const CommandQueue& queue, CheckResult* result);
// Whether any command is satisfied and whether any is not; answers 1.
int32_t ScanCommandsSatisfied(const OrderOrigin& origin, const CommandQueue& queue, int32_t* any_satisfied,
                              int32_t* any_unsatisfied);
// Moves every command to the game's command queue, each stamped with the origin's serial as its cause.
// Answers 1.
int32_t PostOrderCommands(const OrderOrigin& origin, CommandQueue& queue);
// The allegiance of the object the first command targets (a destroyed object still counts); answers
// whether it is not 0, and 0 for an empty queue or a missing object.
int32_t FirstObjectSide(const CommandQueue& queue, int32_t* side);

}  // namespace qor
