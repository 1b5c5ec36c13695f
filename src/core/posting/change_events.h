// The object-change events the game objects post: each kind's code, payload and priority, one line each.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/campaign.h"
#include "core/base/check_result.h"
#include "core/base/notify_context.h"
#include "core/posting/event_base.h"

namespace qor {

// What an object-change event does when it runs lies above the objects that post it: the simulation
// implements this and installs it on every campaign it runs events in (a part the campaign does not own).
// Without one installed an event runs nothing, so the layers below the simulation post and run their
// change events on their own.
class ChangeHandlers : public CampaignPart {
 public:
  // Runs the handler of the event's kind (by its TypeId) with the event's fields; a kind without one is
  // passed over.
  virtual void Run(const EventBase& event, const NotifyContext& ctx) const = 0;
};

// Hands the event to the current campaign's change handlers: what the core's kinds do when they run.
inline void RunChangeHandlers(const EventBase& event, const NotifyContext& ctx) {
  if (const ChangeHandlers* handlers = CurrentCampaign().Find<ChangeHandlers>()) handlers->Run(event, ctx);
}

// One kind of object-change event: its code and its place in the type queue, on the payload it carries
// (SourceEvent, TwoKeyEvent or PlainEvent). It adds no field to its payload, accepts every check, and on
// execution hands itself and a copy of its context to its runner and answers 0, so the queue deletes it
// after its single run. The core's kinds, filed by its list, run the campaign's change handlers; a layer
// above that knows what its own kinds do gives them a runner of its own.
template <class Base, int32_t kCode, int32_t kPriority,
          void (*kRun)(const EventBase&, const NotifyContext&) = &RunChangeHandlers>
class ChangeEvent final : public Base {
 public:
  static constexpr int32_t kTypeId = kCode;

  int32_t TypeId() const override { return kCode; }
  int32_t Priority() const override { return kPriority; }
  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<ChangeEvent>(*this); }
  int32_t Validate(CheckResult* out) override {
    out->SetAccepted();
    return 1;
  }
  int32_t ValidateForExecution(CheckResult* out) override { return Validate(out); }
  int32_t Execute() override {
    const NotifyContext ctx(this->GetContext());
    kRun(*this, ctx);
    return 0;
  }
};

// The kinds, by type code. The type queue runs lower priorities first: every 0x302 before any 0x318, and
// 0x318 after all of these but 0x319 and 0x31a.
using Event300 = ChangeEvent<SourceEvent, 0x300, 16>;
using Event301 = ChangeEvent<SourceEvent, 0x301, 16>;
using Event302 = ChangeEvent<SourceEvent, 0x302, 16>;
using SystemEvent303 = ChangeEvent<SourceEvent, 0x303, 16>;
using SystemEvent304 = ChangeEvent<SourceEvent, 0x304, 16>;
using SystemEvent305 = ChangeEvent<SourceEvent, 0x305, 16>;
using Event306 = ChangeEvent<SourceEvent, 0x306, 16>;
using Event307 = ChangeEvent<SourceEvent, 0x307, 768>;
using Event308 = ChangeEvent<SourceEvent, 0x308, 16>;
using SystemEvent309 = ChangeEvent<SourceEvent, 0x309, 16>;
using CharacterStateEvent = ChangeEvent<SourceEvent, 0x30a, 16>;
using RemoveRequestEvent = ChangeEvent<SourceEvent, 0x30b, 336>;
using RoleStateEvent = ChangeEvent<SourceEvent, 0x30e, 512>;
using SystemEvent30f = ChangeEvent<SourceEvent, 0x30f, 16>;
using SystemEvent310 = ChangeEvent<SourceEvent, 0x310, 16>;
using SystemEvent311 = ChangeEvent<SourceEvent, 0x311, 1024>;
using PersonRemovedEvent = ChangeEvent<SourceEvent, 0x312, 16>;
using Event313 = ChangeEvent<SourceEvent, 0x313, 16>;
using ResignRequestEvent = ChangeEvent<SourceEvent, 0x314, 338>;
using ProcFacilStateEvent = ChangeEvent<SourceEvent, 0x315, 16>;
using Event316 = ChangeEvent<SourceEvent, 0x316, 16>;
using EscapeAttemptEvent = ChangeEvent<SourceEvent, 0x317, 16>;
using Event318 = ChangeEvent<SourceEvent, 0x318, 2048>;
using SystemEvent319 = ChangeEvent<SourceEvent, 0x319, 2049>;
using Event31a = ChangeEvent<SourceEvent, 0x31a, 2457>;
using SystemEvent31b = ChangeEvent<SourceEvent, 0x31b, 16>;
using Event31d = ChangeEvent<SourceEvent, 0x31d, 16>;
using Event320 = ChangeEvent<TwoKeyEvent, 0x320, 16>;
using LockTransferEvent = ChangeEvent<TwoKeyEvent, 0x321, 16>;
// Runs after every change event but 0x31a, so an emptied object moves once its last changes are told.
using ReparentToRootEvent = ChangeEvent<PlainEvent, 0x372, 2456>;

}  // namespace qor
