// The property protocol: each property is one declaration line in its class, which gives its setter,
// view step, handler and saved field. The rows themselves are in typed_property.h, their saved form in
// saved_fields.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/base/crc32.h"
#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/saved_fields.h"
#include "core/objects/typed_property.h"

namespace qor {

// ---------------------------------------------------------------------------------------------------------
// Declaring a class's properties: one line per property in the class body (the macros at the end)

template <class Obj>
struct PropertyTable;

namespace property_detail {

// A declaration line's place in its class: the lists follow the order of the lines.
template <int Line>
struct LineTag {};

// What the options of one declaration line say.
template <class Obj>
struct PropertySpec {
  PropertyRange range{PropertyRange::Kind::kAny, 0, 0, nullptr};
  bool message_given = false;
  const char* message = nullptr;
  NotifCode code;
  bool notif_name_given = false;
  const char* notif_name = nullptr;
  const char* property_name = nullptr;
  bool hooked = false;
  bool own_notif = false;
  int32_t (Obj::*upper)() const = nullptr;
  int32_t (Obj::*admits)() const = nullptr;
  int32_t (Obj::*own_sync)(const NotifyContext&) = nullptr;
  // A flag's master hook under a name of its own.
  int32_t (Obj::*flag_hook)(int32_t, const NotifyContext&) = nullptr;
  bool saved = true;
  int64_t initial = 0;
};

// One option of a declaration line: `apply` writes what the option says into the property's PropertySpec.
template <class Apply>
struct SpecOption {
  Apply apply;
  template <class Obj>
  constexpr void ApplyTo(PropertySpec<Obj>& spec) const {
    apply(spec);
  }
};
template <class Apply>
SpecOption(Apply) -> SpecOption<Apply>;

// The options a declaration line may name, unqualified. Without a range any value the field can hold
// is taken; without Posts the handler only traces; without Hooked the master hook does nothing.
template <class Obj>
struct PropertyOptions {
  static constexpr auto Range(PropertyRange::Kind kind, int32_t lo, int32_t hi) {
    return SpecOption{[=](auto& spec) {
      spec.range.kind = kind;
      spec.range.lo = lo;
      spec.range.hi = hi;
    }};
  }
  static constexpr auto AnyValue() { return Range(PropertyRange::Kind::kAny, 0, 0); }
  // The value is its own upper bound: only negative values are refused.
  static constexpr auto AtLeastZero() { return Range(PropertyRange::Kind::kAtLeastZero, 0, 0); }
  static constexpr auto Between(int32_t lo, int32_t hi) { return Range(PropertyRange::Kind::kBetween, lo, hi); }
  // The field keeps the low bits of any value; nothing is refused.
  static constexpr auto Masked() { return Range(PropertyRange::Kind::kMasked, 0, 0); }
  // 0 up to what the object answers.
  template <class C>
  static constexpr auto UpTo(int32_t (C::*upper)() const) {
    return SpecOption{[=](auto& spec) {
      spec.range.kind = PropertyRange::Kind::kUpTo;
      spec.upper = upper;
    }};
  }
  // The range check's message is "Invalid <Prop> value!" unless the line gives another (or none).
  static constexpr auto Message(const char* text) {
    return SpecOption{[=](auto& spec) {
      spec.message_given = true;
      spec.message = text;
    }};
  }
  static constexpr auto NoMessage() { return Message(nullptr); }
  // The notification the view handler posts, named by its class; the line's header may only declare it.
  template <class Notif>
  static constexpr auto Posts() {
    return SpecOption{[](auto& spec) { spec.code = NotifCode::Of<Notif>(); }};
  }
  // The labels the handler traces are "<Class><Prop>Notif" and "<Prop>" unless the line gives others.
  static constexpr auto NotifName(const char* text) {
    return SpecOption{[=](auto& spec) {
      spec.notif_name_given = true;
      spec.notif_name = text;
    }};
  }
  static constexpr auto PropertyName(const char* text) {
    return SpecOption{[=](auto& spec) { spec.property_name = text; }};
  }
  // The class has a master hook On<Prop>Changed / a view handler <Prop>Notif of its own.
  static constexpr auto Hooked() {
    return SpecOption{[](auto& spec) { spec.hooked = true; }};
  }
  static constexpr auto OwnNotif() {
    return SpecOption{[](auto& spec) { spec.own_notif = true; }};
  }
  // A flag's master hook whose name does not follow the property's (a property named On...).
  template <class C>
  static constexpr auto HookedBy(int32_t (C::*hook)(int32_t, const NotifyContext&)) {
    return SpecOption{[=](auto& spec) { spec.flag_hook = hook; }};
  }
  // The setter refuses every value while the object answers 0.
  template <class C>
  static constexpr auto OnlyWhile(int32_t (C::*admits)() const) {
    return SpecOption{[=](auto& spec) { spec.admits = admits; }};
  }
  // A view step of the class's own runs in place of the flag's plain one.
  template <class C>
  static constexpr auto OwnSync(int32_t (C::*step)(const NotifyContext&)) {
    return SpecOption{[=](auto& spec) { spec.own_sync = step; }};
  }
  // The property's own member is not part of the class's saved fields (the class writes it itself).
  static constexpr auto NotSaved() {
    return SpecOption{[](auto& spec) { spec.saved = false; }};
  }
  static constexpr auto Initially(int64_t value) {
    return SpecOption{[=](auto& spec) { spec.initial = value; }};
  }

  template <class... Options>
  static constexpr PropertySpec<Obj> MakeSpec(Options... options) {
    PropertySpec<Obj> spec;
    (options.ApplyTo(spec), ...);
    return spec;
  }
};

// "<Class><Prop>Notif" as one text.
template <size_t A, size_t B>
constexpr std::array<char, A + B + 4> JoinNotifName(const char (&class_name)[A], const char (&prop)[B]) {
  std::array<char, A + B + 4> text{};
  size_t at = 0;
  for (size_t i = 0; i + 1 < A; ++i) text[at++] = class_name[i];
  for (size_t i = 0; i + 1 < B; ++i) text[at++] = prop[i];
  for (char c : {'N', 'o', 't', 'i', 'f'}) text[at++] = c;
  text[at] = '\0';
  return text;
}

template <class Obj, class Spec>
constexpr PropertyNotif LabelsOf() {
  constexpr PropertySpec<Obj> spec = Spec::Options();
  return {spec.notif_name_given ? spec.notif_name : Spec::kNotifName.data(),
          spec.property_name != nullptr ? spec.property_name : Spec::kName, spec.code};
}

template <class Obj, class Spec>
constexpr PropertyRange RangeOf() {
  constexpr PropertySpec<Obj> spec = Spec::Options();
  PropertyRange range = spec.range;
  using Kind = PropertyRange::Kind;
  const bool checked = range.kind == Kind::kAtLeastZero || range.kind == Kind::kBetween || range.kind == Kind::kUpTo;
  range.message = !checked ? nullptr : spec.message_given ? spec.message : Spec::kMessage;
  return range;
}

// The master hook (kMasterHook) or the view handler the line asks for with Hooked() / OwnNotif(), else
// null; a class that declares one its line does not ask for fails to compile.
template <class Obj, class Spec, class Hook, bool kMasterHook>
constexpr Hook OwnMemberOf() {
  constexpr PropertySpec<Obj> spec = Spec::Options();
  constexpr bool asked = kMasterHook ? spec.hooked : spec.own_notif;
  if constexpr (kMasterHook) {
    static_assert(asked || !Spec::template DeclaresHook<Obj>(),
                  "the class declares a master hook for this property: the line needs Hooked()");
  } else {
    static_assert(asked || !Spec::template DeclaresHandler<Obj>(),
                  "the class declares a view handler for this property: the line needs OwnNotif()");
  }
  if constexpr (!asked) {
    return nullptr;
  } else if constexpr (kMasterHook) {
    return Spec::template Hook<Obj>();
  } else {
    return Spec::template Handler<Obj>();
  }
}

template <class Obj, class Spec, class Hook>
constexpr Hook HookOf() {
  return OwnMemberOf<Obj, Spec, Hook, true>();
}

template <class Obj, class Spec, class Hook>
constexpr Hook HandlerOf() {
  return OwnMemberOf<Obj, Spec, Hook, false>();
}

// The integer row of a line whose field `get` and `store` reach.
template <class Obj, class Spec>
constexpr IntProperty<Obj> MakeIntRow(int32_t (*get)(const Obj&), void (*store)(Obj&, int32_t), FieldShape shape) {
  constexpr PropertySpec<Obj> spec = Spec::Options();
  using Hook = typename IntProperty<Obj>::Hook;
  return {get,
          store,
          shape,
          RangeOf<Obj, Spec>(),
          HookOf<Obj, Spec, Hook>(),
          HandlerOf<Obj, Spec, Hook>(),
          LabelsOf<Obj, Spec>(),
          spec.upper,
          spec.admits};
}

template <class Obj, class Spec, auto Member>
constexpr IntProperty<Obj> MakeInt() {
  using Field = std::remove_cvref_t<decltype(std::declval<const Obj&>().*Member)>;
  static_assert(std::is_integral_v<Field> && sizeof(Field) <= 4, "integer properties are at most 32 bits");
  return MakeIntRow<Obj, Spec>(&GetMember<Obj, Member>, &StoreMember<Obj, Member>,
                               FieldShape{static_cast<int32_t>(8 * sizeof(Field)), std::is_signed_v<Field>});
}

// An unsigned field of `Width` bits at bit `Shift` of a 32-bit word.
template <class Obj, class Spec, auto Word, int Shift, int Width>
constexpr IntProperty<Obj> MakeBits() {
  static_assert(Width > 0 && Width < 32 && Shift >= 0 && Shift + Width <= 32, "the field lies inside its word");
  return MakeIntRow<Obj, Spec>(&GetBits<Obj, Word, Shift, Width>, &StoreBits<Obj, Word, Shift, Width>,
                               FieldShape{Width, false});
}

template <class Obj, class Spec, class C>
constexpr FlagProperty<Obj> MakeFlag(uint32_t C::*word, uint32_t mask) {
  using Hook = typename FlagProperty<Obj>::Hook;
  constexpr PropertySpec<Obj> spec = Spec::Options();
  const Hook hook = spec.flag_hook != nullptr ? spec.flag_hook : HookOf<Obj, Spec, Hook>();
  return {word, mask, hook, HandlerOf<Obj, Spec, Hook>(), LabelsOf<Obj, Spec>(), spec.own_sync};
}

template <class Obj, class Spec, class T, class C>
constexpr ValueProperty<Obj, T> MakeValue(T C::*member) {
  using Hook = typename ValueProperty<Obj, T>::Hook;
  return {member, HookOf<Obj, Spec, Hook>(), HandlerOf<Obj, Spec, Hook>(), LabelsOf<Obj, Spec>()};
}

// A view step of a class's own.
template <class Obj>
using ViewStep = int32_t (Obj::*)(const NotifyContext&);

// A member of the saved form, and whether the class's saved fields hold it.
template <class Member>
struct FieldEntry {
  Member member;
  bool saved;
};
template <class Member>
constexpr FieldEntry<Member> Field(Member member, bool saved) {
  return {member, saved};
}

template <class Type, class Obj>
constexpr Type InitialOf(const PropertySpec<Obj>& spec) {
  if constexpr (std::is_integral_v<Type>) {
    return static_cast<Type>(spec.initial);
  } else {
    return Type{};
  }
}

}  // namespace property_detail

// What a class's declaration lines give: its own view steps in line order, and its saved fields (the
// members the lines declare, and their words) in line order, each in the form of its type.
template <class Obj>
struct PropertyTable {
  // Runs every step in order whatever each answers; 1 on a view, 0 on a master.
  static int32_t SyncAll(Obj& copy, const NotifyContext& ctx) { return kSteps.SyncAll(copy, ctx); }
  // The tail of a class's SyncView: its own steps only in a full refresh; answers the base part's result.
  static int32_t SyncViewAfter(int32_t base_result, Obj& copy, const NotifyContext& ctx) {
    return kSteps.SyncViewAfter(base_result, copy, ctx);
  }
  // A short read leaves the remaining fields as they were and shows in the stream's state: 0.
  static int32_t Read(io::istream& in, Obj& object) {
    std::apply([&](auto... member) { property_detail::ReadFields(in, object.*member...); }, kFields);
    return in.good() ? 1 : 0;
  }
  static int32_t Write(io::ostream& out, const Obj& object) {
    std::apply([&](auto... member) { property_detail::WriteFields(out, object.*member...); }, kFields);
    return out.good() ? 1 : 0;
  }
  static int32_t AddToCrc(Crc32& crc, const Obj& object) {
    std::apply([&](auto... member) { property_detail::AddFieldsToCrc(crc, object.*member...); }, kFields);
    return 1;
  }
  // A class's saved form and checksum after its base part, which ran first and answered `base`:
  //   int32_t Fleet::Read(io::istream& in) { return PropertyTable<Fleet>::ReadAfter(ReadBase(in), in, *this); }
  // Read and Write stop at a failed base part; the checksum takes the table's fields either way. Each
  // answers 1 when both parts did.
  static int32_t ReadAfter(int32_t base, io::istream& in, Obj& object) { return base && Read(in, object) ? 1 : 0; }
  static int32_t WriteAfter(int32_t base, io::ostream& out, const Obj& object) {
    return base && Write(out, object) ? 1 : 0;
  }
  static int32_t AddToCrcAfter(int32_t base, Crc32& crc, const Obj& object) {
    return AddToCrc(crc, object) && base ? 1 : 0;
  }

 private:
  static constexpr int kFirstLine = Obj::kFirstPropertyLine + 1;
  using Lines = std::make_integer_sequence<int, Obj::kLastPropertyLine - kFirstLine>;

  template <int Line>
  static constexpr auto StepAt() {
    if constexpr (requires { Obj::PropertyStepAt(property_detail::LineTag<Line>{}); }) {
      return std::tuple(Obj::PropertyStepAt(property_detail::LineTag<Line>{}));
    } else {
      return std::tuple<>();
    }
  }
  template <int Line>
  static constexpr auto FieldAt() {
    if constexpr (requires { Obj::PropertyFieldAt(property_detail::LineTag<Line>{}); }) {
      constexpr auto entry = Obj::PropertyFieldAt(property_detail::LineTag<Line>{});
      if constexpr (entry.saved) {
        return std::tuple(entry.member);
      } else {
        return std::tuple<>();
      }
    } else {
      return std::tuple<>();
    }
  }
  template <int... Offsets>
  static constexpr auto StepsOn(std::integer_sequence<int, Offsets...>) {
    return std::apply([](auto... steps) { return PropertyList<Obj, decltype(steps)...>(steps...); },
                      std::tuple_cat(StepAt<kFirstLine + Offsets>()...));
  }
  template <int... Offsets>
  static constexpr auto FieldsOn(std::integer_sequence<int, Offsets...>) {
    return std::tuple_cat(FieldAt<kFirstLine + Offsets>()...);
  }

  static constexpr auto kSteps = StepsOn(Lines{});
  static constexpr auto kFields = FieldsOn(Lines{});
};

}  // namespace qor

// ---------------------------------------------------------------------------------------------------------
// The declaration lines. A class lists its properties in its public part, between QOR_PROPERTIES and
// QOR_END_PROPERTIES, one line each; the order of the lines is the order of its view steps and of its
// saved fields:
//
//   class Fleet : public GameObj {
//    public:
//     QOR_PROPERTIES(Fleet);
//     QOR_FIELD(uint32_t, fleet_flags_);                                   // a saved word
//     QOR_FLAG(AutoDisband, fleet_flags_, 1u << 0);                        // traces only, no hook
//     QOR_FLAG(Battle, fleet_flags_, 1u << 4, Posts<UiNotif180>());
//     QOR_INT(Energy, int32_t, energy_, AtLeastZero(), Posts<UiNotif141>(), Hooked());
//     QOR_BITS(Crew, packed_, 8, 8, Between(0, 100), Message("fleet: Invalid Crew value!"));
//     QOR_KEY(Patron, patron_, Posts<UiNotif380>(), OwnNotif());
//     QOR_END_PROPERTIES();
//     virtual int32_t OnEnergyChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx);
//     virtual int32_t PatronNotif(ObjectKey old_key, ObjectKey new_key, const NotifyContext& ctx);
//   };
//
//   int32_t Fleet::SyncView(const NotifyContext& ctx) {
//     return PropertyTable<Fleet>::SyncViewAfter(SyncViewBase(ctx), *this, ctx);
//   }
//   int32_t Fleet::Write(io::ostream& out) const { return PropertyTable<Fleet>::WriteAfter(WriteBase(out), out, *this); }
//
// Each property line gives Get<Prop>, Set<Prop>(value, ctx) (master only; 0 on a view or for a refused
// value), Sync<Prop>(ctx) (view only; 0 on a master) and <Prop>Property(), its row. QOR_INT, QOR_KEY and
// QOR_VALUE also declare the property's own member (private, zero unless Initially() says otherwise);
// QOR_FLAG and QOR_BITS live in a word a QOR_FIELD line (or a base class) declares. A master hook
// On<Prop>Changed and a view handler <Prop>Notif exist only where the class has behaviour for them: it
// declares them as virtual operations and marks the line Hooked() / OwnNotif(); the default handler
// traces and posts the row's notification. QOR_VIEW_STEP places a view step of the class's own. The
// lists are read from the finished class: the operations that use PropertyTable<Class> are defined outside
// its body (a body inside it fails to compile rather than see a short list).

#define QOR_PROPERTIES(Class)                                                  \
  using PropertyClass = Class;                                                 \
  friend struct ::qor::PropertyTable<Class>;                                   \
  static constexpr char kPropertyLabel[] = #Class;                             \
  static constexpr int kFirstPropertyLine = __LINE__;                          \
  static void PropertyStepAt(::qor::property_detail::LineTag<0>);              \
  static void PropertyFieldAt(::qor::property_detail::LineTag<0>)

#define QOR_END_PROPERTIES() static constexpr int kLastPropertyLine = __LINE__

// The options, labels and hook names of one property.
#define QOR_PROPERTY_SPEC_(Prop, ...)                                                                         \
  struct Prop##Spec_ : ::qor::property_detail::PropertyOptions<PropertyClass> {                               \
    static constexpr const char kName[] = #Prop;                                                              \
    static constexpr const char kMessage[] = "Invalid " #Prop " value!";                                      \
    static constexpr auto kNotifName = ::qor::property_detail::JoinNotifName(PropertyClass::kPropertyLabel, #Prop); \
    static constexpr ::qor::property_detail::PropertySpec<PropertyClass> Options() { return MakeSpec(__VA_ARGS__); } \
    template <class S>                                                                                        \
    static constexpr auto Hook() {                                                                            \
      return &S::On##Prop##Changed;                                                                           \
    }                                                                                                         \
    template <class S>                                                                                        \
    static constexpr auto Handler() {                                                                         \
      return &S::Prop##Notif;                                                                                 \
    }                                                                                                         \
    template <class S>                                                                                        \
    static constexpr bool DeclaresHook() {                                                                    \
      return requires { &S::On##Prop##Changed; };                                                             \
    }                                                                                                         \
    template <class S>                                                                                        \
    static constexpr bool DeclaresHandler() {                                                                 \
      return requires { &S::Prop##Notif; };                                                                   \
    }                                                                                                         \
  }

// The row functions have declared types, so the class's lists find every line wherever they are used.
// Each member reads its row as a constant: built per call, as an unoptimised build does, the row cost
// more than the field it reads, in the checksum's every step.
#define QOR_PROPERTY_MEMBERS_(access, Type, Prop)                                                         \
  Type Get##Prop() const {                                                                                \
    static_assert(std::is_same_v<PropertyClass, std::remove_cvref_t<decltype(*this)>>,                    \
                  "the class's property lines follow its own QOR_PROPERTIES");                            \
    static constexpr auto kRow = Prop##Property();                                                        \
    return kRow.Get(*this);                                                                               \
  }                                                                                                       \
  QOR_SETTER_BEGIN_##access int32_t Set##Prop(Type value, const ::qor::NotifyContext& ctx) {              \
    static constexpr auto kRow = Prop##Property();                                                        \
    return kRow.Set(*this, value, ctx);                                                                   \
  }                                                                                                       \
  QOR_SETTER_END_##access int32_t Sync##Prop(const ::qor::NotifyContext& ctx) {                           \
    static constexpr auto kRow = Prop##Property();                                                        \
    return kRow.Sync(*this, ctx);                                                                         \
  }                                                                                                       \
  static constexpr decltype(Prop##Property()) PropertyStepAt(::qor::property_detail::LineTag<__LINE__>) { \
    return Prop##Property();                                                                              \
  }

// A setter of the public line form stays where the line stands; a private one (QOR_PRIVATE_SETTER, on a
// line in a public section) is reached by the class itself only.
#define QOR_SETTER_BEGIN_public
#define QOR_SETTER_END_public
#define QOR_SETTER_BEGIN_private private:
#define QOR_SETTER_END_private public:

#define QOR_PROPERTY_STORAGE_(Type, member, Prop)                                                     \
  static constexpr ::qor::property_detail::FieldEntry<Type PropertyClass::*> PropertyFieldAt(         \
      ::qor::property_detail::LineTag<__LINE__>) {                                                    \
    return ::qor::property_detail::Field(&PropertyClass::member, Prop##Spec_::Options().saved);          \
  }                                                                                                   \
                                                                                                      \
 private:                                                                                             \
  Type member = ::qor::property_detail::InitialOf<Type>(Prop##Spec_::Options());                         \
                                                                                                      \
 public:                                                                                              \
  static_assert(true)

// An integer property with a member of its own (8, 16 or 32 bits).
#define QOR_INT(Prop, Type, member, ...) QOR_INT_AS_(public, Prop, Type, member __VA_OPT__(, ) __VA_ARGS__)
#define QOR_INT_AS_(access, Prop, Type, member, ...)                                              \
  QOR_PROPERTY_SPEC_(Prop __VA_OPT__(, ) __VA_ARGS__);                                            \
  static constexpr ::qor::IntProperty<PropertyClass> Prop##Property() {                           \
    return ::qor::property_detail::MakeInt<PropertyClass, Prop##Spec_, &PropertyClass::member>(); \
  }                                                                                               \
  QOR_PROPERTY_MEMBERS_(access, int32_t, Prop)                                                    \
  QOR_PROPERTY_STORAGE_(Type, member, Prop)

// An unsigned integer property of `width` bits at bit `shift` of a 32-bit word.
#define QOR_BITS(Prop, word, shift, width, ...) \
  QOR_BITS_AS_(public, Prop, word, shift, width __VA_OPT__(, ) __VA_ARGS__)
#define QOR_BITS_AS_(access, Prop, word, shift, width, ...)                                                    \
  QOR_PROPERTY_SPEC_(Prop __VA_OPT__(, ) __VA_ARGS__);                                                         \
  static constexpr ::qor::IntProperty<PropertyClass> Prop##Property() {                                        \
    return ::qor::property_detail::MakeBits<PropertyClass, Prop##Spec_, &PropertyClass::word, shift, width>(); \
  }                                                                                                            \
  QOR_PROPERTY_MEMBERS_(access, int32_t, Prop)                                                                 \
  static_assert(true)

// A flag: the bits of `mask` in a 32-bit word; Get answers 0 or 1, Set takes any nonzero value as set.
#define QOR_FLAG(Prop, word, mask, ...) QOR_FLAG_AS_(public, Prop, word, mask __VA_OPT__(, ) __VA_ARGS__)
#define QOR_FLAG_AS_(access, Prop, word, mask, ...)                                                    \
  QOR_PROPERTY_SPEC_(Prop __VA_OPT__(, ) __VA_ARGS__);                                                 \
  static constexpr ::qor::FlagProperty<PropertyClass> Prop##Property() {                               \
    return ::qor::property_detail::MakeFlag<PropertyClass, Prop##Spec_>(&PropertyClass::word, (mask)); \
  }                                                                                                    \
  QOR_PROPERTY_MEMBERS_(access, int32_t, Prop)                                                         \
  static_assert(true)

// A value compared as a whole, with a member of its own: a TypeKey, a ControlData, a text, a pair.
#define QOR_VALUE(Prop, Type, member, ...) QOR_VALUE_AS_(public, Prop, Type, member __VA_OPT__(, ) __VA_ARGS__)
#define QOR_VALUE_AS_(access, Prop, Type, member, ...)                                                  \
  QOR_PROPERTY_SPEC_(Prop __VA_OPT__(, ) __VA_ARGS__);                                                  \
  static constexpr ::qor::ValueProperty<PropertyClass, Type> Prop##Property() {                         \
    return ::qor::property_detail::MakeValue<PropertyClass, Prop##Spec_, Type>(&PropertyClass::member); \
  }                                                                                                     \
  QOR_PROPERTY_MEMBERS_(access, Type, Prop)                                                             \
  QOR_PROPERTY_STORAGE_(Type, member, Prop)

// An ObjectKey property; its handler posts a key pair.
#define QOR_KEY(Prop, member, ...) QOR_VALUE(Prop, ::qor::ObjectKey, member __VA_OPT__(, ) __VA_ARGS__)
// An ObjectKey property over a member a base class declares and saves itself: the line adds neither storage
// nor a saved field, so kinds that share the base's field each give it their own name, hook and labels.
#define QOR_BASE_KEY(Prop, member, ...)                                                                    \
  QOR_PROPERTY_SPEC_(Prop __VA_OPT__(, ) __VA_ARGS__);                                                     \
  static constexpr ::qor::ValueProperty<PropertyClass, ::qor::ObjectKey> Prop##Property() {                \
    return ::qor::property_detail::MakeValue<PropertyClass, Prop##Spec_, ::qor::ObjectKey>(&PropertyClass::member); \
  }                                                                                                        \
  QOR_PROPERTY_MEMBERS_(public, ::qor::ObjectKey, Prop)                                                    \
  static_assert(true)
#define QOR_KEY_AS_(access, Prop, member, ...) \
  QOR_VALUE_AS_(access, Prop, ::qor::ObjectKey, member __VA_OPT__(, ) __VA_ARGS__)

// Any line form with a setter only the class itself reaches: QOR_PRIVATE_SETTER(QOR_FLAG, Prop, word, mask, ...).
#define QOR_PRIVATE_SETTER(Line, ...) Line##_AS_(private, __VA_ARGS__)

// A saved member that is no property itself (a word of flags or bit fields); braces take its initial value.
#define QOR_FIELD(Type, member, ...)                                                  \
  static constexpr ::qor::property_detail::FieldEntry<Type PropertyClass::*> PropertyFieldAt( \
      ::qor::property_detail::LineTag<__LINE__>) {                                    \
    return ::qor::property_detail::Field(&PropertyClass::member, true);               \
  }                                                                                   \
                                                                                      \
 private:                                                                             \
  Type member{__VA_ARGS__};                                                           \
                                                                                      \
 public:                                                                              \
  static_assert(true)

// A view step of the class's own (int32_t (Class::*)(const NotifyContext&)) in the list.
#define QOR_VIEW_STEP(Step)                                                                               \
  static constexpr ::qor::property_detail::ViewStep<PropertyClass> PropertyStepAt(                       \
      ::qor::property_detail::LineTag<__LINE__>) {                                                        \
    return &PropertyClass::Step;                                                                          \
  }                                                                                                       \
  static_assert(true)
