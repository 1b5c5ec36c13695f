// The typed property rows: integer (a member or a bit field), flag and whole-value properties, each
// with its setter, view step and default handler, and a class's sync order of rows and view steps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>

#include "core/base/notify_context.h"
#include "core/base/object_key.h"
#include "core/base/range_check.h"
#include "core/objects/notif_payload.h"
#include "core/objects/property_sync.h"

namespace qor {

// ---------------------------------------------------------------------------------------------------------
// The parts of a typed row

// The setter's check. Whatever it says, a value outside what the field can store is refused, except
// for kMasked, where the field keeps only the bits it has.
struct PropertyRange {
  enum class Kind { kAny, kBetween, kAtLeastZero, kMasked, kUpTo };
  Kind kind;
  int32_t lo;
  int32_t hi;
  // Handed to IsInRange; never shown.
  const char* message;
};

// The width and signedness of an integer field: 32 bits store every int32.
struct FieldShape {
  int32_t width;
  bool is_signed;

  constexpr int32_t Min() const {
    if (width >= 32) return std::numeric_limits<int32_t>::min();
    return is_signed ? static_cast<int32_t>(-(int64_t{1} << (width - 1))) : 0;
  }
  constexpr int32_t Max() const {
    if (width >= 32) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>((int64_t{1} << (is_signed ? width - 1 : width)) - 1);
  }
  // The value as the field holds it after keeping its low `width` bits.
  constexpr int32_t Narrow(int32_t value) const {
    if (width >= 32) return value;
    const uint32_t mask = (1u << width) - 1u;
    const uint32_t bits = static_cast<uint32_t>(value) & mask;
    if (is_signed && (bits >> (width - 1)) != 0) return static_cast<int32_t>(bits | ~mask);
    return static_cast<int32_t>(bits);
  }
};

namespace property_detail {

template <class Obj, auto Member>
int32_t GetMember(const Obj& object) {
  return static_cast<int32_t>(object.*Member);
}

template <class Obj, auto Member>
void StoreMember(Obj& object, int32_t value) {
  using Field = std::remove_cvref_t<decltype(object.*Member)>;
  object.*Member = static_cast<Field>(value);
  object.MarkChanged();
}

template <class Obj, auto Word, int Shift, int Width>
int32_t GetBits(const Obj& object) {
  return static_cast<int32_t>((static_cast<uint32_t>(object.*Word) >> Shift) & ((1u << Width) - 1u));
}

template <class Obj, auto Word, int Shift, int Width>
void StoreBits(Obj& object, int32_t value) {
  const uint32_t mask = ((1u << Width) - 1u) << Shift;
  const uint32_t word = static_cast<uint32_t>(object.*Word);
  object.*Word = (word & ~mask) | ((static_cast<uint32_t>(value) << Shift) & mask);
  object.MarkChanged();
}

// The int32 a value shows in traces and int-pair payloads.
inline int32_t WordOf(ObjectKey key) { return static_cast<int32_t>(key.Value()); }
inline int32_t WordOf(TypeKey key) { return static_cast<int32_t>(key.Value()); }
template <class T>
  requires requires(const T& value) { value.Value(); }
int32_t WordOf(const T& value) {
  return static_cast<int32_t>(value.Value());
}

}  // namespace property_detail

// ---------------------------------------------------------------------------------------------------------
// Integer properties: an int32 or narrower member, or a bit field of a word

template <class Obj>
struct IntProperty {
  using Hook = int32_t (Obj::*)(int32_t, int32_t, const NotifyContext&);
  using Query = int32_t (Obj::*)() const;

  int32_t (*get)(const Obj&);
  void (*store)(Obj&, int32_t);
  FieldShape shape;
  PropertyRange range;
  // The master hook and the class's own view handler; null for none (the default handler runs).
  Hook hook;
  Hook notif;
  PropertyNotif labels;
  // The upper bound of kUpTo, which depends on the object.
  Query upper = nullptr;
  // When set, the setter refuses every value while it answers 0.
  Query admits = nullptr;

  int32_t Get(const Obj& object) const { return get(object); }

  // The value the field would hold, or 0 when the setter refuses it.
  int32_t Admit(const Obj& object, int32_t value, int32_t* stored) const {
    using Kind = PropertyRange::Kind;
    *stored = value;
    switch (range.kind) {
      case Kind::kUpTo:
        if (!IsInRange(value, 0, (object.*upper)(), range.message)) return 0;
        return shape.width >= 32 ? 1 : IsInRange(value, shape.Min(), shape.Max(), nullptr);
      case Kind::kMasked:
        *stored = shape.Narrow(value);
        return 1;
      case Kind::kAny:
        return shape.width >= 32 ? 1 : IsInRange(value, shape.Min(), shape.Max(), nullptr);
      case Kind::kAtLeastZero:
        // The value is its own upper bound, so only negative values fail, and those the field cannot hold.
        return IsInRange(value, std::max(0, shape.Min()), std::min(value, shape.Max()), range.message);
      case Kind::kBetween:
        return IsInRange(value, std::max(range.lo, shape.Min()), std::min(range.hi, shape.Max()), range.message);
    }
    return 0;
  }

  // Master only: check, store, sync view 1 then view 2, run the hook (its result does not count).
  int32_t Set(Obj& object, int32_t value, const NotifyContext& ctx) const {
    int32_t stored = 0;
    if (object.IsView() || (admits != nullptr && !(object.*admits)())) return 0;
    if (!Admit(object, value, &stored)) return 0;
    const int32_t old_value = get(object);
    if (stored == old_value) return 1;
    store(object, stored);
    property_detail::SyncViews(*this, object, ctx);
    if (hook != nullptr) (object.*hook)(old_value, stored, ctx);
    return 1;
  }

  ViewTake Take(Obj& copy, const NotifyContext& ctx, int32_t* old_value, int32_t* new_value) const {
    return property_detail::TakeValue(
        copy, ctx, old_value, new_value, [this](const Obj& object) { return get(object); },
        [this](Obj& object, int32_t value) { store(object, value); });
  }

  int32_t Sync(Obj& copy, const NotifyContext& ctx) const {
    return property_detail::SyncValue<int32_t>(*this, copy, ctx);
  }

  // The default handler: trace, then post the int pair when the row has a code.
  int32_t Notify(const Obj& copy, int32_t old_value, int32_t new_value, const NotifyContext& ctx) const {
    if (!TracePropertyNotif(copy, labels, {.old_value = old_value, .new_value = new_value}, ctx)) return 0;
    if (!labels.code.Posts()) return 1;
    return PostIntPairNotif(labels.code.Get(), copy, old_value, new_value, ctx);
  }
};

// ---------------------------------------------------------------------------------------------------------
// Flag properties: one bit of a flag word

template <class Obj>
struct FlagProperty {
  using Hook = int32_t (Obj::*)(int32_t, const NotifyContext&);
  using Step = int32_t (Obj::*)(const NotifyContext&);

  uint32_t Obj::*word;
  uint32_t mask;
  Hook hook;
  Hook notif;
  PropertyNotif labels;
  // A view step of the class's own that runs in place of the plain one (it may use Take).
  Step own_sync = nullptr;

  int32_t Get(const Obj& object) const { return (object.*word & mask) != 0 ? 1 : 0; }

  int32_t Set(Obj& object, int32_t on, const NotifyContext& ctx) const {
    if (object.IsView()) return 0;
    if (!SetFlagBits(mask, on, &(object.*word))) return 1;
    object.MarkChanged();
    property_detail::SyncViews(*this, object, ctx);
    if (hook != nullptr) (object.*hook)(on, ctx);
    return 1;
  }

  ViewTake Take(Obj& copy, const NotifyContext& ctx, int32_t* flag) const {
    ViewTake verdict = ViewTake::kRefused;
    const Obj* master = property_detail::MasterToTakeFrom(copy, ctx, &verdict);
    if (master == nullptr) return verdict;
    if (!CopyFlagBits(mask, master->*word, &(copy.*word))) return ViewTake::kKept;
    copy.MarkChanged();
    *flag = Get(copy);
    return ViewTake::kTaken;
  }

  int32_t Sync(Obj& copy, const NotifyContext& ctx) const {
    if (own_sync != nullptr) return (copy.*own_sync)(ctx);
    int32_t flag = 0;
    const ViewTake take = Take(copy, ctx, &flag);
    if (take != ViewTake::kTaken) return TakeResult(take);
    if (!copy.ShouldNotifyView(ctx)) return 1;
    return notif != nullptr ? (copy.*notif)(flag, ctx) : Notify(copy, flag, ctx);
  }

  int32_t Notify(const Obj& copy, int32_t flag, const NotifyContext& ctx) const {
    if (!TracePropertyNotif(copy, labels, {.old_value = flag == 0 ? 1 : 0, .new_value = flag}, ctx)) return 0;
    if (!labels.code.Posts()) return 1;
    return PostFlagNotif(labels.code.Get(), copy, flag, ctx);
  }
};

// ---------------------------------------------------------------------------------------------------------
// Key properties: an ObjectKey, or another value compared as a whole (TypeKey, ControlData)

template <class Obj, class T>
struct ValueProperty {
  using Hook = int32_t (Obj::*)(T, T, const NotifyContext&);

  T Obj::*member;
  Hook hook;
  Hook notif;
  PropertyNotif labels;

  T Get(const Obj& object) const { return object.*member; }

  int32_t Set(Obj& object, T value, const NotifyContext& ctx) const {
    if (object.IsView()) return 0;
    const T old_value = object.*member;
    if (old_value == value) return 1;
    object.*member = value;
    object.MarkChanged();
    property_detail::SyncViews(*this, object, ctx);
    if (hook != nullptr) (object.*hook)(old_value, value, ctx);
    return 1;
  }

  ViewTake Take(Obj& copy, const NotifyContext& ctx, T* old_value, T* new_value) const {
    return property_detail::TakeValue(
        copy, ctx, old_value, new_value, [this](const Obj& object) { return object.*member; },
        [this](Obj& object, const T& value) { object.*member = value; });
  }

  int32_t Sync(Obj& copy, const NotifyContext& ctx) const { return property_detail::SyncValue<T>(*this, copy, ctx); }

  // Values without a word of their own (texts, pairs) need a handler of the class's own.
  static constexpr bool kHasDefaultNotify = requires(const T& value) { property_detail::WordOf(value); };

  // Keys post a key pair; other values post their words as an int pair; a value without a word posts
  // nothing.
  int32_t Notify(const Obj& copy, T old_value, T new_value, const NotifyContext& ctx) const {
    using property_detail::WordOf;
    if constexpr (!kHasDefaultNotify) {
      return 1;
    } else {
      const PropertyTraceValues values{.old_value = WordOf(old_value), .new_value = WordOf(new_value)};
      if (!TracePropertyNotif(copy, labels, values, ctx)) return 0;
      if (!labels.code.Posts()) return 1;
      if constexpr (std::is_same_v<T, ObjectKey>) {
        return PostKeyPairNotif(labels.code.Get(), copy, old_value, new_value, ctx);
      } else {
        return PostIntPairNotif(labels.code.Get(), copy, WordOf(old_value), WordOf(new_value), ctx);
      }
    }
  }
};

template <class Obj>
using KeyProperty = ValueProperty<Obj, ObjectKey>;

// ---------------------------------------------------------------------------------------------------------
// A class's sync order: table rows and view steps of its own (int32_t (Class::*)(const NotifyContext&))

template <class Obj, class... Steps>
class PropertyList {
 public:
  constexpr explicit PropertyList(Steps... steps) : steps_(steps...) {}

  // Runs every step in order whatever each answers; 1 on a view, 0 on a master.
  int32_t SyncAll(Obj& copy, const NotifyContext& ctx) const {
    std::apply([&](const auto&... step) { (RunStep(step, copy, ctx), ...); }, steps_);
    return copy.IsView();
  }

  // The tail of a class's SyncView: its own steps only in a full refresh; answers the base part's result.
  int32_t SyncViewAfter(int32_t base_result, Obj& copy, const NotifyContext& ctx) const {
    if (ctx.syncMode == 1) SyncAll(copy, ctx);
    return base_result;
  }

 private:
  template <class C>
  static int32_t RunStep(int32_t (C::*step)(const NotifyContext&), Obj& copy, const NotifyContext& ctx) {
    return (copy.*step)(ctx);
  }
  template <class Row>
  static int32_t RunStep(const Row& row, Obj& copy, const NotifyContext& ctx) {
    return row.Sync(copy, ctx);
  }

  std::tuple<Steps...> steps_;
};

}  // namespace qor
