// Command-line parsing of the named integer options.
#include "core/base/named_int_options.h"

#include <cstring>

namespace qor {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '-'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void NamedIntOptions::Add(const std::string& name, int32_t value) {
  // Goes in front so that Find and the parser, which both stop at the first match, meet the newest
  // of several options with the same name.
  options_.insert(options_.begin(), Option{name, value});
}

const NamedIntOptions::Option* NamedIntOptions::Find(const std::string& name) const {
  for (const Option& option : options_)
    if (option.name == name) return &option;
  return nullptr;
}

// The token lies inside the command line with no terminator of its own, so the lengths must agree
// before that many bytes are compared.
NamedIntOptions::Option* NamedIntOptions::FindMutable(const char* name, size_t length) {
  for (Option& option : options_)
    if (option.name.size() == length && std::memcmp(option.name.data(), name, length) == 0) return &option;
  return nullptr;
}

void NamedIntOptions::ParseCommandLine(const char* text) {
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  size_t pos = 0;
  while (true) {
    while (pos < length && IsSeparator(text[pos])) ++pos;
    if (pos == length) return;
    const size_t token = pos;
    while (pos < length && !IsSeparator(text[pos])) ++pos;
    Option* option = FindMutable(text + token, pos - token);
    if (option == nullptr) continue;

    while (pos < length && IsSeparator(text[pos])) ++pos;
    if (pos == length) return;
    // Not a number: the name is dropped and the character starts the next token.
    if (!IsDigit(text[pos])) continue;

    // 64 bits hold the largest step, 2147483647 * 10 + 9. Once too_large is set the sum stops, but
    // the remaining digits are still passed over.
    int64_t value = 0;
    bool too_large = false;
    while (pos < length && IsDigit(text[pos])) {
      if (!too_large) {
        value = value * 10 + (text[pos] - '0');
        too_large = value > INT32_MAX;
      }
      ++pos;
    }
    // The option keeps its old value here. After "50x" the scan stands on the x, which begins the
    // next token.
    if (too_large || (pos < length && !IsSeparator(text[pos]))) continue;
    option->value = static_cast<int32_t>(value);
  }
}

}  // namespace qor
