// The command: the event an order builds for one of its objects, carrying who gave the order and why.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/order_origin.h"
#include "core/posting/event_base.h"

namespace qor {

class CommandQueue;
class ObjectKeySet;
class ObjectKeyValueSet;

// The event's own target is the one object the command acts on; the origin's target is the order's (the
// destination of a move, say). Runs from the game manager's command queue.
class Command : public EventBase {
 public:
  const OrderOrigin& GetOrigin() const { return origin_; }
  void SetOrigin(const OrderOrigin& origin) { origin_ = origin; }
  // Marks the context with the order's serial and this command's type, so that every notification raised
  // while the command runs names its cause; a command of no order (serial 0) keeps its context.
  void StampCause();
  // On a prototype stamped with its order's origin: refills the queue with one clone per object that the
  // order's objects expand to (ExpandObjectKeys under the origin), each targeting its object, in key
  // order. A refused expansion answers 1 with the refusal and builds nothing; a failed expansion, a
  // clone that could not be made or a queue that refuses it answers 0 with (1, 1).
  int32_t BuildClones(const ObjectKeyValueSet& objects, CommandQueue* queue, CheckResult* result) const;
  // Refills the queue with one clone per key, each targeting its key, in key order: BuildClones once the
  // objects are expanded, and the orders whose second queue targets places they collect themselves. A
  // clone that could not be made or a queue that refuses it answers 0 with (1, 1).
  int32_t CloneEach(const ObjectKeySet& keys, CommandQueue* queue, CheckResult* result) const;

  // status, spare, target, context, then the origin's side, serial, target key and order type id.
  int32_t Load(io::istream& in) override;
  int32_t Save(io::ostream& out) const override;
  int32_t Checksum(Crc32& crc) const override;

 protected:
  Command() = default;
  Command(const Command&) = default;

 private:
  OrderOrigin origin_;
};

// The code, the type id and the copy of a command class, written once: `class MyCommand : public
// CommandOf<MyCommand, kMyCommand>` needs only its checks and its effect. A command family with shared
// checks of its own sits between as `Base` (ManagerCommand), and so does the event a command posts to a
// timer queue (TimedEvent): every command class writes its code here and nowhere else.
template <class Derived, int32_t Code, class Base = Command>
class CommandOf : public Base {
 public:
  static constexpr int32_t kTypeId = Code;

  std::unique_ptr<EventBase> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  int32_t TypeId() const override { return kTypeId; }
};

}  // namespace qor
