// Downcasts for the hot paths of a game step, where the object is nearly always of one known class.
#pragma once

#include <type_traits>
#include <typeinfo>

namespace qor {

// dynamic_cast's answer, found first by comparing the object's class identity with To's and with that of
// each of the classes Likely (classes derived from To that the object is expected to be of) or with the
// class of `like`: the library's cast walks the class tree comparing mangled names, a cost the game step
// paid thousands of times a day on facilities, records and events whose class is known in advance. Equal
// identities prove the class; unequal ones (possible for one class across shared objects) fall back to
// the full cast, so the answer never differs from dynamic_cast's. Null gives null.
template <class To, class... Likely, class From>
To* ExactOrDynamicCast(From* from) {
  static_assert(std::is_polymorphic_v<From> && std::is_polymorphic_v<To>);
  static_assert((std::is_base_of_v<std::remove_cv_t<To>, Likely> && ...));
  if (from == nullptr) return nullptr;
  const std::type_info* type = &typeid(*from);
  if (type == &typeid(To) || ((type == &typeid(Likely)) || ...)) return static_cast<To*>(from);
  return dynamic_cast<To*>(from);
}

// The same with the class of another object, say a copy of the same identity, which all share one class.
template <class To, class From>
To* CastLike(From* from, const std::remove_cv_t<To>& like) {
  static_assert(std::is_polymorphic_v<From> && std::is_polymorphic_v<To>);
  if (from == nullptr) return nullptr;
  if (&typeid(*from) == &typeid(like)) return static_cast<To*>(from);
  return dynamic_cast<To*>(from);
}

}  // namespace qor
