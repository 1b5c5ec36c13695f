// The property protocol: one table row per property gives its setter, view sync step and view handler.
#pragma once

// clang-format off
// How a class declares its properties. A class with an int32, a packed byte, an int16, a flag and a key
// (hooks and handlers are virtual operations: all hooks first, then all handlers, in table order):
//
//   // fleet.h
//   class Fleet : public GameObj {
//    public:
//     QOR_INT_PROPERTY(Energy);    // GetEnergy, SetEnergy(value, ctx), SyncEnergy(ctx)
//     QOR_INT_PROPERTY(Crew);
//     QOR_INT_PROPERTY(Rating);
//     QOR_FLAG_PROPERTY(Battle);   // GetBattle, SetBattle(on, ctx), SyncBattle(ctx)
//     QOR_KEY_PROPERTY(Patron);    // ObjectKey GetPatron, SetPatron(key, ctx), SyncPatron(ctx)
//     int32_t SyncView(const NotifyContext& ctx) override;
//     virtual int32_t OnEnergyChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
//     ...                          // OnCrewChanged, OnRatingChanged, OnBattleChanged(flag, ctx), OnPatronChanged
//     virtual int32_t EnergyNotif(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
//     ...                          // CrewNotif, RatingNotif, BattleNotif(flag, ctx), PatronNotif(old, new, ctx)
//    private:
//     struct Props;                // the table (fleet.cpp); as a nested type it may name the fields
//     int32_t energy_ = 0;
//     uint32_t packed_ = 0;        // bits 8-15: Crew
//     int16_t rating_ = 0;
//     uint32_t flags_ = 0;
//     ObjectKey patron_;
//   };
//
//   // fleet.cpp
//   struct Fleet::Props : Properties<Fleet> {
//     static constexpr auto Energy = Int<&Fleet::energy_>(AtLeastZero("Invalid Energy value!"),
//         QOR_HOOKS(Fleet, Energy), Posts("FleetEnergyNotif", "Energy", 0x141));
//     static constexpr auto Crew = Bits<&Fleet::packed_, 8, 8>(AnyValue(),
//         QOR_HOOKS(Fleet, Crew), TraceOnly("FleetCrewNotif", "Crew"));         // posts nothing
//     static constexpr auto Rating = Int<&Fleet::rating_>(Between(0, 100, "Invalid Rating value!"),
//         QOR_HOOKS(Fleet, Rating), TraceOnly("FleetRatingNotif", "Rating"));
//     static constexpr auto Battle = Flag(&Fleet::flags_, 1u << 4,
//         QOR_HOOKS(Fleet, Battle), Posts("FleetBattleNotif", "Battle", 0x180));  // a flag notification
//     static constexpr auto Patron = Key(&Fleet::patron_,
//         QOR_HOOKS(Fleet, Patron), Posts("FleetPatronNotif", "Patron", 0x380));  // a key-pair notification
//     static constexpr auto kAll = List(Energy, Crew, Rating, Battle, Patron);     // the SyncView order
//     using Saved = SavedFields<&Fleet::energy_, &Fleet::packed_, &Fleet::rating_, &Fleet::flags_,
//                               &Fleet::patron_>;                                 // Read, Write, AddToCrc
//   };
//   QOR_DEFINE_INT_PROPERTY(Fleet, Energy)       // GetEnergy, SetEnergy, SyncEnergy and the default EnergyNotif
//   QOR_DEFINE_INT_PROPERTY(Fleet, Crew)
//   QOR_DEFINE_INT_PROPERTY(Fleet, Rating)
//   QOR_DEFINE_FLAG_PROPERTY(Fleet, Battle)
//   QOR_DEFINE_KEY_PROPERTY(Fleet, Patron)
//   int32_t Fleet::SyncView(const NotifyContext& ctx) {
//     return Props::kAll.SyncViewAfter(SyncViewBase(ctx), *this, ctx);      // the base part, then syncMode 1 only
//   }
//   int32_t Fleet::Write(io::ostream& out) const { return WriteBase(out) && Props::Saved::Write(out, *this); }
//
// A handler with a body of its own uses the _OWN_NOTIF form of the define macro and may call the row's
// Notify, or TracePropertyNotif and a post function. Every packed or narrow field refuses a value its width
// cannot hold; Masked() keeps the low bits instead. A view step of the class's own (Parent, Name) may stand
// in List() as a member pointer.
// clang-format on

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>

#include "core/base/crc32.h"
#include "core/objects/game_obj.h"
#include "core/objects/notif_payload.h"
#include "core/base/notify_context.h"
#include "core/base/object_key.h"
#include "core/objects/property_decl.h"
#include "core/base/range_check.h"
#include "core/base/save_stream.h"

namespace qor {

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

using PropertyTraceFunction = void (*)(const GameObj& object, const char* notif_name, const char* property_name,
                                       const PropertyTraceValues& values, const NotifyContext& ctx);

// Called by every view notification handler with its labels before it posts. Does nothing unless a
// function is installed (tests and diagnostics install one); answers 1 either way.
int32_t PropertyTraceHook(const GameObj& object, const char* notif_name, const char* property_name,
                          const PropertyTraceValues& values, const NotifyContext& ctx);
// Installing null removes the function. Game thread only.
void InstallPropertyTraceHook(PropertyTraceFunction function);

// ---------------------------------------------------------------------------------------------------------
// The parts of a table row

// The labels of a view handler and the code it posts; code 0 posts nothing (a name the tables write in
// parentheses). The payload shape follows the property's kind: int pair, flag, or key pair.
struct PropertyNotif {
  const char* notif_name;
  const char* property_name;
  int32_t code;
};

// The setter's check. Whatever it says, a value outside what the field can store is refused, except
// for kMasked, where the field keeps only the bits it has.
struct PropertyRange {
  enum class Kind { kAny, kBetween, kAtLeastZero, kMasked };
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

// A copy of the same identity, as the class of the table: all three copies are made by one class's New.
template <class Obj>
Obj* CopyAt(const GameObj& object, int32_t view_index) {
  GameObj* copy = object.GetView(view_index);
  if constexpr (std::is_same_v<Obj, GameObj>) {
    return copy;
  } else {
    return dynamic_cast<Obj*>(copy);
  }
}

template <class Obj, auto Member>
int32_t GetMember(const Obj& object) {
  return static_cast<int32_t>(object.*Member);
}

template <class Obj, auto Member>
void StoreMember(Obj& object, int32_t value) {
  using Field = std::remove_cvref_t<decltype(object.*Member)>;
  object.*Member = static_cast<Field>(value);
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
}

// The int32 a value shows in traces and int-pair payloads.
inline int32_t WordOf(ObjectKey key) { return static_cast<int32_t>(key.Value()); }
inline int32_t WordOf(TypeKey key) { return static_cast<int32_t>(key.Value()); }
template <class T>
int32_t WordOf(const T& value) {
  return static_cast<int32_t>(value.Value());
}

}  // namespace property_detail

// What a view step's first half found: not a view (or no master), nothing to take, or a taken value.
enum class ViewTake { kRefused, kKept, kTaken };

inline int32_t TakeResult(ViewTake take) { return take == ViewTake::kRefused ? 0 : 1; }

// The trace of one handler; 0 on a master.
inline int32_t TracePropertyNotif(const GameObj& copy, const PropertyNotif& notif,
                                  const PropertyTraceValues& values, const NotifyContext& ctx) {
  if (!copy.IsView()) return 0;
  PropertyTraceHook(copy, notif.notif_name, notif.property_name, values, ctx);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Integer properties: an int32 or narrower member, or a bit field of a word

template <class Obj>
struct IntProperty {
  using Hook = int32_t (Obj::*)(int32_t, int32_t, const NotifyContext&);

  int32_t (*get)(const Obj&);
  void (*store)(Obj&, int32_t);
  FieldShape shape;
  PropertyRange range;
  Hook hook;
  Hook notif;
  PropertyNotif labels;

  int32_t Get(const Obj& object) const { return get(object); }

  // The value the field would hold, or 0 when the setter refuses it.
  int32_t Admit(int32_t value, int32_t* stored) const {
    using Kind = PropertyRange::Kind;
    *stored = value;
    switch (range.kind) {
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
    if (object.IsView() || !Admit(value, &stored)) return 0;
    const int32_t old_value = get(object);
    if (stored == old_value) return 1;
    store(object, stored);
    for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
      if (Obj* copy = property_detail::CopyAt<Obj>(object, view)) Sync(*copy, ctx);
    }
    (object.*hook)(old_value, stored, ctx);
    return 1;
  }

  ViewTake Take(Obj& copy, const NotifyContext& ctx, int32_t* old_value, int32_t* new_value) const {
    if (!copy.IsView()) return ViewTake::kRefused;
    const Obj* master = property_detail::CopyAt<Obj>(copy, kMasterView);
    if (master == nullptr) return ViewTake::kRefused;
    if (!copy.IsVisibleTo(ctx.visibleSides)) return ViewTake::kKept;
    *old_value = get(copy);
    *new_value = get(*master);
    if (*old_value == *new_value) return ViewTake::kKept;
    store(copy, *new_value);
    return ViewTake::kTaken;
  }

  int32_t Sync(Obj& copy, const NotifyContext& ctx) const {
    int32_t old_value = 0;
    int32_t new_value = 0;
    const ViewTake take = Take(copy, ctx, &old_value, &new_value);
    if (take != ViewTake::kTaken) return TakeResult(take);
    if (copy.ShouldNotifyView(ctx)) return (copy.*notif)(old_value, new_value, ctx);
    return 1;
  }

  // The default handler: trace, then post the int pair when the row has a code.
  int32_t Notify(const Obj& copy, int32_t old_value, int32_t new_value, const NotifyContext& ctx) const {
    if (!TracePropertyNotif(copy, labels, {.old_value = old_value, .new_value = new_value}, ctx)) return 0;
    if (labels.code == 0) return 1;
    return PostIntPairNotif(labels.code, copy, old_value, new_value, ctx);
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
  // A view step of the class's own that the setter and the lists run instead of Sync.
  Step own_sync = nullptr;

  constexpr FlagProperty WithSync(Step step) const {
    FlagProperty row = *this;
    row.own_sync = step;
    return row;
  }

  int32_t Get(const Obj& object) const { return (object.*word & mask) != 0 ? 1 : 0; }

  int32_t Set(Obj& object, int32_t on, const NotifyContext& ctx) const {
    if (object.IsView()) return 0;
    if (!SetFlagBits(mask, on, &(object.*word))) return 1;
    for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
      if (Obj* copy = property_detail::CopyAt<Obj>(object, view)) RunViewStep(*copy, ctx);
    }
    (object.*hook)(on, ctx);
    return 1;
  }

  int32_t RunViewStep(Obj& copy, const NotifyContext& ctx) const {
    return own_sync != nullptr ? (copy.*own_sync)(ctx) : Sync(copy, ctx);
  }

  ViewTake Take(Obj& copy, const NotifyContext& ctx, int32_t* flag) const {
    if (!copy.IsView()) return ViewTake::kRefused;
    const Obj* master = property_detail::CopyAt<Obj>(copy, kMasterView);
    if (master == nullptr) return ViewTake::kRefused;
    if (!copy.IsVisibleTo(ctx.visibleSides)) return ViewTake::kKept;
    if (!CopyFlagBits(mask, master->*word, &(copy.*word))) return ViewTake::kKept;
    *flag = Get(copy);
    return ViewTake::kTaken;
  }

  int32_t Sync(Obj& copy, const NotifyContext& ctx) const {
    int32_t flag = 0;
    const ViewTake take = Take(copy, ctx, &flag);
    if (take != ViewTake::kTaken) return TakeResult(take);
    if (copy.ShouldNotifyView(ctx)) return (copy.*notif)(flag, ctx);
    return 1;
  }

  int32_t Notify(const Obj& copy, int32_t flag, const NotifyContext& ctx) const {
    if (!TracePropertyNotif(copy, labels, {.old_value = flag == 0 ? 1 : 0, .new_value = flag}, ctx)) return 0;
    if (labels.code == 0) return 1;
    return PostFlagNotif(labels.code, copy, flag, ctx);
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
    for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
      if (Obj* copy = property_detail::CopyAt<Obj>(object, view)) Sync(*copy, ctx);
    }
    (object.*hook)(old_value, value, ctx);
    return 1;
  }

  ViewTake Take(Obj& copy, const NotifyContext& ctx, T* old_value, T* new_value) const {
    if (!copy.IsView()) return ViewTake::kRefused;
    const Obj* master = property_detail::CopyAt<Obj>(copy, kMasterView);
    if (master == nullptr) return ViewTake::kRefused;
    if (!copy.IsVisibleTo(ctx.visibleSides)) return ViewTake::kKept;
    *old_value = copy.*member;
    *new_value = master->*member;
    if (*old_value == *new_value) return ViewTake::kKept;
    copy.*member = *new_value;
    return ViewTake::kTaken;
  }

  int32_t Sync(Obj& copy, const NotifyContext& ctx) const {
    T old_value{};
    T new_value{};
    const ViewTake take = Take(copy, ctx, &old_value, &new_value);
    if (take != ViewTake::kTaken) return TakeResult(take);
    if (copy.ShouldNotifyView(ctx)) return (copy.*notif)(old_value, new_value, ctx);
    return 1;
  }

  // Keys post a key pair; other values post their words as an int pair.
  int32_t Notify(const Obj& copy, T old_value, T new_value, const NotifyContext& ctx) const {
    using property_detail::WordOf;
    const PropertyTraceValues values{.old_value = WordOf(old_value), .new_value = WordOf(new_value)};
    if (!TracePropertyNotif(copy, labels, values, ctx)) return 0;
    if (labels.code == 0) return 1;
    if constexpr (std::is_same_v<T, ObjectKey>) {
      return PostKeyPairNotif(labels.code, copy, old_value, new_value, ctx);
    } else {
      return PostIntPairNotif(labels.code, copy, WordOf(old_value), WordOf(new_value), ctx);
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
  template <class O>
  static int32_t RunStep(const FlagProperty<O>& row, Obj& copy, const NotifyContext& ctx) {
    return row.RunViewStep(copy, ctx);
  }
  template <class Row>
  static int32_t RunStep(const Row& row, Obj& copy, const NotifyContext& ctx) {
    return row.Sync(copy, ctx);
  }

  std::tuple<Steps...> steps_;
};

// ---------------------------------------------------------------------------------------------------------
// Saved fields: members read, written and checksummed in the order given, each in the form of its type

namespace property_detail {

template <class Field>
void ReadField(io::istream& in, Field& field) {
  if constexpr (std::is_same_v<Field, ObjectKey>) {
    field.Read(in);
  } else if constexpr (std::is_same_v<Field, TypeKey>) {
    uint32_t word = 0;
    ReadInt32(in, &word);
    if (in.good()) field = TypeKey(word);
  } else if constexpr (std::is_same_v<Field, int32_t> || std::is_same_v<Field, uint32_t>) {
    ReadInt32(in, &field);
  } else if constexpr (std::is_same_v<Field, int16_t> || std::is_same_v<Field, uint16_t>) {
    uint16_t half = 0;
    ReadUInt16(in, &half);
    if (in.good()) field = static_cast<Field>(half);
  } else {
    static_assert(std::is_same_v<Field, uint8_t>, "saved fields are 8, 16 or 32 bits wide, or keys");
    ReadByte(in, &field);
  }
}

template <class Field>
void WriteField(io::ostream& out, const Field& field) {
  if constexpr (std::is_same_v<Field, ObjectKey>) {
    field.Write(out);
  } else if constexpr (std::is_same_v<Field, TypeKey>) {
    WriteInt32(out, static_cast<int32_t>(field.Value()));
  } else if constexpr (std::is_same_v<Field, int32_t> || std::is_same_v<Field, uint32_t>) {
    WriteInt32(out, static_cast<int32_t>(field));
  } else if constexpr (std::is_same_v<Field, int16_t> || std::is_same_v<Field, uint16_t>) {
    WriteUInt16(out, static_cast<uint16_t>(field));
  } else {
    static_assert(std::is_same_v<Field, uint8_t>, "saved fields are 8, 16 or 32 bits wide, or keys");
    WriteByte(out, field);
  }
}

template <class Field>
void AddFieldToCrc(Crc32& crc, const Field& field) {
  if constexpr (std::is_same_v<Field, ObjectKey>) {
    field.AddToCrc(crc);
  } else if constexpr (std::is_same_v<Field, TypeKey>) {
    crc.AddUInt32(field.Value());
  } else if constexpr (std::is_same_v<Field, int32_t> || std::is_same_v<Field, uint32_t>) {
    crc.AddUInt32(static_cast<uint32_t>(field));
  } else if constexpr (std::is_same_v<Field, int16_t> || std::is_same_v<Field, uint16_t>) {
    crc.AddUInt16(static_cast<uint16_t>(field));
  } else {
    static_assert(std::is_same_v<Field, uint8_t>, "saved fields are 8, 16 or 32 bits wide, or keys");
    crc.AddBytes(&field, 1);
  }
}

}  // namespace property_detail

template <auto... Members>
struct SavedFields {
  // A short read leaves the remaining fields as they were and shows in the stream's state: 0.
  template <class Obj>
  static int32_t Read(io::istream& in, Obj& object) {
    (property_detail::ReadField(in, object.*Members), ...);
    return in.good() ? 1 : 0;
  }
  template <class Obj>
  static int32_t Write(io::ostream& out, const Obj& object) {
    (property_detail::WriteField(out, object.*Members), ...);
    return out.good() ? 1 : 0;
  }
  template <class Obj>
  static int32_t AddToCrc(Crc32& crc, const Obj& object) {
    (property_detail::AddFieldToCrc(crc, object.*Members), ...);
    return 1;
  }
};

// ---------------------------------------------------------------------------------------------------------
// The row builders: a class's Props struct derives from Properties<Class> and names them unqualified

template <class Obj>
struct Properties {
  static constexpr PropertyRange AnyValue() { return {PropertyRange::Kind::kAny, 0, 0, nullptr}; }
  static constexpr PropertyRange AtLeastZero(const char* message) {
    return {PropertyRange::Kind::kAtLeastZero, 0, 0, message};
  }
  static constexpr PropertyRange Between(int32_t lo, int32_t hi, const char* message) {
    return {PropertyRange::Kind::kBetween, lo, hi, message};
  }
  // The field keeps the low bits of any value; nothing is refused.
  static constexpr PropertyRange Masked() { return {PropertyRange::Kind::kMasked, 0, 0, nullptr}; }

  static constexpr PropertyNotif Posts(const char* notif_name, const char* property_name, int32_t code) {
    return {notif_name, property_name, code};
  }
  static constexpr PropertyNotif TraceOnly(const char* notif_name, const char* property_name) {
    return {notif_name, property_name, 0};
  }

  // A whole integer member of 8, 16 or 32 bits.
  template <auto Member>
  static constexpr IntProperty<Obj> Int(PropertyRange range, typename IntProperty<Obj>::Hook hook,
                                        typename IntProperty<Obj>::Hook notif, PropertyNotif labels) {
    using Field = std::remove_cvref_t<decltype(std::declval<const Obj&>().*Member)>;
    static_assert(std::is_integral_v<Field> && sizeof(Field) <= 4, "integer properties are at most 32 bits");
    constexpr FieldShape shape{static_cast<int32_t>(8 * sizeof(Field)), std::is_signed_v<Field>};
    return {&property_detail::GetMember<Obj, Member>,
            &property_detail::StoreMember<Obj, Member>,
            shape,
            range,
            hook,
            notif,
            labels};
  }

  // An unsigned field of `Width` bits at bit `Shift` of a 32-bit word.
  template <auto Word, int Shift, int Width>
  static constexpr IntProperty<Obj> Bits(PropertyRange range, typename IntProperty<Obj>::Hook hook,
                                         typename IntProperty<Obj>::Hook notif, PropertyNotif labels) {
    static_assert(Width > 0 && Width < 32 && Shift >= 0 && Shift + Width <= 32, "the field lies inside its word");
    return {&property_detail::GetBits<Obj, Word, Shift, Width>,
            &property_detail::StoreBits<Obj, Word, Shift, Width>,
            FieldShape{Width, false},
            range,
            hook,
            notif,
            labels};
  }

  template <class C>
  static constexpr FlagProperty<Obj> Flag(uint32_t C::*word, uint32_t mask, typename FlagProperty<Obj>::Hook hook,
                                          typename FlagProperty<Obj>::Hook notif, PropertyNotif labels) {
    return {word, mask, hook, notif, labels};
  }

  template <class T, class C>
  static constexpr ValueProperty<Obj, T> Key(T C::*member, typename ValueProperty<Obj, T>::Hook hook,
                                             typename ValueProperty<Obj, T>::Hook notif, PropertyNotif labels) {
    return {member, hook, notif, labels};
  }

  template <class... Steps>
  static constexpr PropertyList<Obj, Steps...> List(Steps... steps) {
    return PropertyList<Obj, Steps...>(steps...);
  }
};

}  // namespace qor

// The master hook On<Prop>Changed and the view handler <Prop>Notif of a row, named as every class names them.
#define QOR_HOOKS(Class, Prop) &Class::On##Prop##Changed, &Class::Prop##Notif

// ---------------------------------------------------------------------------------------------------------
// Member definitions (in the class's .cpp, after its Props struct); the declarations are in property_decl.h.
// The _OWN_NOTIF forms leave the view handler to the class.

#define QOR_DEFINE_PROPERTY_STEPS_(Class, Type, Prop)                     \
  Type Class::Get##Prop() const { return Class::Props::Prop.Get(*this); } \
  int32_t Class::Set##Prop(Type value, const ::qor::NotifyContext& ctx) { \
    return Class::Props::Prop.Set(*this, value, ctx);                     \
  }                                                                       \
  int32_t Class::Sync##Prop(const ::qor::NotifyContext& ctx) { return Class::Props::Prop.Sync(*this, ctx); }

#define QOR_DEFINE_INT_PROPERTY_OWN_NOTIF(Class, Prop) QOR_DEFINE_PROPERTY_STEPS_(Class, int32_t, Prop)
#define QOR_DEFINE_INT_PROPERTY(Class, Prop)                                                          \
  QOR_DEFINE_INT_PROPERTY_OWN_NOTIF(Class, Prop)                                                      \
  int32_t Class::Prop##Notif(int32_t old_value, int32_t new_value, const ::qor::NotifyContext& ctx) { \
    return Class::Props::Prop.Notify(*this, old_value, new_value, ctx);                               \
  }

#define QOR_DEFINE_FLAG_PROPERTY_OWN_NOTIF(Class, Prop) QOR_DEFINE_PROPERTY_STEPS_(Class, int32_t, Prop)
#define QOR_DEFINE_FLAG_PROPERTY(Class, Prop)                                 \
  QOR_DEFINE_FLAG_PROPERTY_OWN_NOTIF(Class, Prop)                             \
  int32_t Class::Prop##Notif(int32_t flag, const ::qor::NotifyContext& ctx) { \
    return Class::Props::Prop.Notify(*this, flag, ctx);                       \
  }

#define QOR_DEFINE_VALUE_PROPERTY_OWN_NOTIF(Class, Type, Prop) QOR_DEFINE_PROPERTY_STEPS_(Class, Type, Prop)
#define QOR_DEFINE_VALUE_PROPERTY(Class, Type, Prop)                                            \
  QOR_DEFINE_VALUE_PROPERTY_OWN_NOTIF(Class, Type, Prop)                                        \
  int32_t Class::Prop##Notif(Type old_value, Type new_value, const ::qor::NotifyContext& ctx) { \
    return Class::Props::Prop.Notify(*this, old_value, new_value, ctx);                         \
  }
#define QOR_DEFINE_KEY_PROPERTY_OWN_NOTIF(Class, Prop) \
  QOR_DEFINE_VALUE_PROPERTY_OWN_NOTIF(Class, ::qor::ObjectKey, Prop)
#define QOR_DEFINE_KEY_PROPERTY(Class, Prop) QOR_DEFINE_VALUE_PROPERTY(Class, ::qor::ObjectKey, Prop)

// The saved form and view refresh of a class whose own part is exactly its property table: Read, Write and
// AddToCrc run the base class's part, then the table's saved fields; SyncView runs the base's part, then
// the table's own steps.
#define QOR_DEFINE_SAVED_PROPERTIES(Class, Base)                                              \
  int32_t Class::Read(::qor::io::istream& in) {                                               \
    return Base::Read(in) && Class::Props::Saved::Read(in, *this) ? 1 : 0;                    \
  }                                                                                           \
  int32_t Class::Write(::qor::io::ostream& out) const {                                       \
    return Base::Write(out) && Class::Props::Saved::Write(out, *this) ? 1 : 0;                \
  }                                                                                           \
  int32_t Class::AddToCrc(::qor::Crc32& crc) const {                                          \
    Base::AddToCrc(crc);                                                                      \
    return Class::Props::Saved::AddToCrc(crc, *this);                                         \
  }                                                                                           \
  int32_t Class::SyncView(const ::qor::NotifyContext& ctx) {                                  \
    return Class::Props::kAll.SyncViewAfter(Base::SyncView(ctx), *this, ctx);                 \
  }
