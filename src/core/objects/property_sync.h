// What every property row shares: the view indexes, the flag-word helpers, the trace hook with its
// labels, and the two halves of a view step (taking the master's value, then the handler).
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/base/class_code.h"
#include "core/base/exact_cast.h"
#include "core/base/notify_context.h"

namespace qor {

class GameObj;

// View indexes: the master and the two side views of one identity.
inline constexpr int32_t kMasterView = 0;
inline constexpr int32_t kAllianceView = 1;
inline constexpr int32_t kEmpireView = 2;

// Copies the masked bits of source into target; 1 when target changed.
int32_t CopyFlagBits(uint32_t mask, uint32_t source, uint32_t* target);
// Sets or clears the masked bits of target; 1 when target changed.
int32_t SetFlagBits(uint32_t mask, int32_t on, uint32_t* target);

// ---------------------------------------------------------------------------------------------------------
// The trace hook

// What a view handler traces: integers as they are, a flag as (not flag, flag), keys as their words;
// the name handler passes the two display names as texts.
struct PropertyTraceValues {
  int32_t old_value = 0;
  int32_t new_value = 0;
  const char* old_text = nullptr;
  const char* new_text = nullptr;
};

// Called by every view notification handler with its labels before it posts: hands them to the current
// campaign's game-loop services (GameServices::TraceProperty, which does nothing unless a test or
// diagnostics implementation overrides it); answers 1 either way. Game thread only.
int32_t PropertyTraceHook(const GameObj& object, const char* notif_name, const char* property_name,
                          const PropertyTraceValues& values, const NotifyContext& ctx);

// ---------------------------------------------------------------------------------------------------------
// View steps

// The code of a notification class, read where the class is complete: ui_notif_handlers.cpp defines it
// for every class of the code lists. A line that names a class therefore needs only its declaration, and a
// new row of a list rebuilds the sources that include the list, not every user of the classes that post.
template <class Notif>
ClassCode NotifCodeOf();

// The notification a view handler posts, named by its class (Of<UiNotif141>()); the empty one posts
// nothing.
class NotifCode {
 public:
  constexpr NotifCode() = default;
  template <class Notif>
  static constexpr NotifCode Of() {
    return NotifCode(&NotifCodeOf<Notif>);
  }

  constexpr bool Posts() const { return read_ != nullptr; }
  // Only for a code that Posts.
  ClassCode Get() const { return read_(); }

 private:
  constexpr explicit NotifCode(ClassCode (*read)()) : read_(read) {}

  ClassCode (*read_)() = nullptr;
};

// The labels of a view handler and the notification it posts; a line without one (a name the tables
// write in parentheses) posts nothing. The payload shape follows the property's kind: int pair, flag, or
// key pair.
struct PropertyNotif {
  const char* notif_name;
  const char* property_name;
  NotifCode code;
};

namespace property_detail {

// A copy of the same identity, as the class of the table: all three copies are made by one class's New,
// so the copy is checked against the object's own class before any full cast.
template <class Obj, class From>
Obj* CopyAt(const From& object, int32_t view_index) {
  auto* copy = object.GetView(view_index);
  if constexpr (std::is_same_v<Obj, std::remove_pointer_t<decltype(copy)>>) {
    return copy;
  } else if constexpr (std::is_base_of_v<Obj, From>) {
    return CastLike<Obj>(copy, object);
  } else {
    return dynamic_cast<Obj*>(copy);
  }
}

}  // namespace property_detail

// What a view step's first half found: not a view (or no master), nothing to take, or a taken value.
enum class ViewTake { kRefused, kKept, kTaken };

inline int32_t TakeResult(ViewTake take) { return take == ViewTake::kRefused ? 0 : 1; }

namespace property_detail {

// A master's step after it stored a change: view 1 then view 2 take it.
template <class Obj, class Row>
void SyncViews(const Row& row, Obj& object, const NotifyContext& ctx) {
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    if (Obj* copy = CopyAt<Obj>(object, view)) row.Sync(*copy, ctx);
  }
}

// The master a view takes a value from; null with the verdict when there is no taking: not a view, no
// master, or a copy its sides do not see.
template <class Obj>
const Obj* MasterToTakeFrom(const Obj& copy, const NotifyContext& ctx, ViewTake* verdict) {
  *verdict = ViewTake::kRefused;
  if (!copy.IsView()) return nullptr;
  const Obj* master = CopyAt<Obj>(copy, kMasterView);
  if (master == nullptr) return nullptr;
  *verdict = ViewTake::kKept;
  return copy.IsVisibleTo(ctx.visibleSides) ? master : nullptr;
}

// The first half of a view step for a value compared as a whole: the copy takes the master's value
// (`read` and `write` reach it) and answers both.
template <class Obj, class T, class Read, class Write>
ViewTake TakeValue(Obj& copy, const NotifyContext& ctx, T* old_value, T* new_value, Read read, Write write) {
  ViewTake verdict = ViewTake::kRefused;
  const Obj* master = MasterToTakeFrom(copy, ctx, &verdict);
  if (master == nullptr) return verdict;
  *old_value = read(copy);
  *new_value = read(*master);
  if (*old_value == *new_value) return ViewTake::kKept;
  write(copy, *new_value);
  copy.MarkChanged();
  return ViewTake::kTaken;
}

// A whole view step of an old-and-new-value row: take, then the class's handler or the row's default.
template <class T, class Row, class Obj>
int32_t SyncValue(const Row& row, Obj& copy, const NotifyContext& ctx) {
  T old_value{};
  T new_value{};
  const ViewTake take = row.Take(copy, ctx, &old_value, &new_value);
  if (take != ViewTake::kTaken) return TakeResult(take);
  if (!copy.ShouldNotifyView(ctx)) return 1;
  return row.notif != nullptr ? (copy.*row.notif)(old_value, new_value, ctx)
                              : row.Notify(copy, old_value, new_value, ctx);
}

}  // namespace property_detail

// The trace of one handler; 0 on a master.
template <class Obj>
int32_t TracePropertyNotif(const Obj& copy, const PropertyNotif& notif, const PropertyTraceValues& values,
                           const NotifyContext& ctx) {
  if (!copy.IsView()) return 0;
  PropertyTraceHook(copy, notif.notif_name, notif.property_name, values, ctx);
  return 1;
}

}  // namespace qor
