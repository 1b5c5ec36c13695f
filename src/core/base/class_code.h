// A code that only a class can give: posts, timers and orders name their class, never a number.
#pragma once

#include <concepts>
#include <cstdint>

namespace qor {

// Whether T carries its code as T::kTypeId (events, timers, orders) or T::kCode (notifications).
template <class T>
concept HasClassCode = requires {
  { T::kTypeId } -> std::convertible_to<int32_t>;
} || requires {
  { T::kCode } -> std::convertible_to<int32_t>;
};

// The code of one class. Made only by CodeOf<T>(), so a code with no class behind it does not compile;
// the functions that post or schedule by code take one of these instead of an int.
class ClassCode {
 public:
  constexpr int32_t Value() const { return value_; }
  friend constexpr bool operator==(ClassCode, ClassCode) = default;

 private:
  constexpr explicit ClassCode(int32_t value) : value_(value) {}
  template <HasClassCode T>
  friend constexpr ClassCode CodeOf();

  int32_t value_;
};

template <HasClassCode T>
constexpr ClassCode CodeOf() {
  if constexpr (requires { T::kTypeId; }) {
    return ClassCode(T::kTypeId);
  } else {
    return ClassCode(T::kCode);
  }
}

}  // namespace qor
