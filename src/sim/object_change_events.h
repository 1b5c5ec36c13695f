// The change handlers the object-change events run, and what each kind runs.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/base/check_result.h"
#include "core/base/notify_context.h"
#include "core/base/object_key.h"
#include "core/posting/change_events.h"
#include "core/posting/event_base.h"

namespace qor {

class Campaign;

// ---- the change handlers ----
// A handler runs once the property has changed: it cannot refuse or undo it. It tells every listener
// (a failing one does not stop the later ones), combines their answers with logical and and answers that;
// the event discards the answer. "Key" is the event's target, "parent" and "location" the keys the event
// recorded when it was posted, "new" and "old" its values. Listeners that the running game does not have
// are skipped.

int32_t HandleExistingChange(ObjectKey key, ObjectKey parent, ObjectKey location, int32_t new_value,
                             const NotifyContext& ctx);
int32_t HandleUsableChange(ObjectKey key, ObjectKey parent, ObjectKey location, int32_t new_value,
                           const NotifyContext& ctx);
int32_t HandleDamagedChange(ObjectKey key, ObjectKey parent, ObjectKey location, int32_t new_value,
                            const NotifyContext& ctx);
int32_t HandleControlKindChange(ObjectKey key, int32_t old_side, int32_t new_side, const NotifyContext& ctx);
int32_t HandleControlKindViewRefresh(ObjectKey key, int32_t old_side, int32_t new_side,
                                     const NotifyContext& ctx);
int32_t HandleParentChange(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent,
                           const NotifyContext& ctx);
int32_t HandleCompletedChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleHyperdriveChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleAutoroutingChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleLockedChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleReadyForDeleteChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleCharacterStateChange(ObjectKey key, int32_t old_state, int32_t new_state,
                                   const NotifyContext& ctx);
int32_t HandleEscapeAttemptChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleStoryFlagChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleProcFacilStateEvent(ObjectKey key, int32_t old_state, int32_t new_state,
                                  const NotifyContext& ctx);
// Systems.
int32_t HandleUprisingChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleBattlePendingChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleBlockadeChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleBattleChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleAssaultChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleBombardChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleBattleManagementChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleSystemDestroyedChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleControlDataChange(ObjectKey key, int32_t old_value, int32_t new_value,
                                const NotifyContext& ctx);
// The role requests, each one reaction of the mission manager.
int32_t HandleRemoveRequestChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleRoleStateChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandlePersonRemovedChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
int32_t HandleResignRequestChange(ObjectKey key, int32_t new_value, const NotifyContext& ctx);
// A role changed mission: the new mission takes a lock, then the old one releases one. Keys that are null,
// below the mission type codes or name no mission are passed over. Answers 1.
int32_t HandleLockTransfer(ObjectKey key, ObjectKey old_mission, ObjectKey new_mission,
                           const NotifyContext& ctx);
// Moves the object (Destroyed or not) under the SideRoot unless it is there already; 0 when the object or
// the SideRoot is missing.
int32_t HandleReparentToRoot(ObjectKey key, const NotifyContext& ctx);

// ---- the event classes ----

// How an event hands its fields to a handler: the handler's parameter list picks the fields.
using ContentHandler = int32_t (*)(ObjectKey, ObjectKey, ObjectKey, int32_t, const NotifyContext&);
using ValuePairHandler = int32_t (*)(ObjectKey, int32_t, int32_t, const NotifyContext&);
using NewValueHandler = int32_t (*)(ObjectKey, int32_t, const NotifyContext&);
using KeyPairHandler = int32_t (*)(ObjectKey, ObjectKey, ObjectKey, const NotifyContext&);
using TargetHandler = int32_t (*)(ObjectKey, const NotifyContext&);

inline int32_t RunChangeHandler(ContentHandler handler, const SourceEvent& event, const NotifyContext& ctx) {
  return handler(event.GetTarget(), event.GetParentKey(), event.GetLocationKey(), event.GetNewValue(), ctx);
}
inline int32_t RunChangeHandler(ValuePairHandler handler, const SourceEvent& event,
                                const NotifyContext& ctx) {
  return handler(event.GetTarget(), event.GetOldValue(), event.GetNewValue(), ctx);
}
inline int32_t RunChangeHandler(NewValueHandler handler, const SourceEvent& event, const NotifyContext& ctx) {
  return handler(event.GetTarget(), event.GetNewValue(), ctx);
}
inline int32_t RunChangeHandler(KeyPairHandler handler, const TwoKeyEvent& event, const NotifyContext& ctx) {
  return handler(event.GetTarget(), event.GetOldKey(), event.GetNewKey(), ctx);
}
inline int32_t RunChangeHandler(TargetHandler handler, const PlainEvent& event, const NotifyContext& ctx) {
  return handler(event.GetTarget(), ctx);
}

// What one object-change kind runs: its handler, handed the fields its parameter list picks. One row of
// the simulation's list (sim/sim_classes.cpp) per kind.
struct ChangeHandlerRow {
  int32_t code;
  void (*run)(const EventBase& event, const NotifyContext& ctx);
};
template <class Kind, auto kHandler>
void RunHandledChange(const EventBase& event, const NotifyContext& ctx) {
  // The handler's answer is discarded: the change has happened.
  RunChangeHandler(kHandler, static_cast<const Kind&>(event), ctx);
}
// The handled form of a kind: its row.
template <class Kind, auto kHandler>
inline constexpr ChangeHandlerRow HandledChangeEvent{Kind::kTypeId, &RunHandledChange<Kind, kHandler>};

// What each object-change kind runs, one row per kind: the simulation's list (sim/sim_classes.cpp).
std::span<const ChangeHandlerRow> SimChangeHandlerRows();

// The simulation's change handlers (core/posting/change_events.h): the rows of its list, by code. It holds
// no state, so every campaign shares the one instance.
class SimChangeHandlers final : public ChangeHandlers {
 public:
  void Run(const EventBase& event, const NotifyContext& ctx) const override;
};
SimChangeHandlers& TheSimChangeHandlers();
// Installs the simulation's change handlers on the campaign unless it has them; the step that runs an
// event and the running-game part do, so every event the simulation runs reaches its handler.
void InstallSimChangeHandlers(Campaign& campaign);

}  // namespace qor
