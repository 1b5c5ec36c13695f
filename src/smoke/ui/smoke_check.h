// The one shape of every check of the interface self-tests: a fixed label and a condition; the first that
// fails ends the run with a standard runtime error whose text is the check's prefix and its label, nothing
// after it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qor::smoke {

// The prefix most checks of the interface self-test carry.
inline constexpr std::string_view kAiMenuSmokePrefix = "Native AI menu smoke: ";

// Throws std::runtime_error(prefix + label) when the condition is false.
inline void RequireCheck(bool condition, std::string_view prefix, std::string_view label) {
  if (condition) return;
  std::string text(prefix);
  text += label;
  throw std::runtime_error(text);
}

// The checks whose failure is one whole text, with no label of their own.
inline void RequireWholeText(bool condition, const char* text) {
  if (!condition) throw std::runtime_error(text);
}

inline void RequireSmokeCheck(bool condition, std::string_view label) {
  RequireCheck(condition, kAiMenuSmokePrefix, label);
}

}  // namespace qor::smoke
