// String building and comparison helpers.
#include "core/base/string_utils.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qor {
namespace {

// Only the 26 ASCII capitals change ('A', 65, becomes 97), whatever the locale; bytes from 128 up
// pass through as they are.
unsigned char FoldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

int Sign(int difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

}  // namespace

std::string MakeString(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

int AppendSpaces(std::string& text, int n) {
  if (n > 0) text.append(static_cast<size_t>(n), ' ');
  return 1;
}

void InsertCharAt(std::string& text, char character, int position) {
  if (character == '\0') return;
  // The sign is tested before the cast, because a negative position cast to size_t would become
  // huge and land at the end instead of the front.
  size_t at = position <= 0 ? 0 : std::min(static_cast<size_t>(position), text.size());
  text.insert(at, 1, character);
}

void EraseStringRange(std::string& text, int first, int last) {
  // Once first >= 0 and first < last hold, last is positive, so its cast to size_t keeps the
  // value.
  if (first < 0 || first >= last || static_cast<size_t>(last) > text.size()) return;
  text.erase(static_cast<size_t>(first), static_cast<size_t>(last - first));
}

int CompareStrings(const std::string& a, const std::string& b) {
  size_t common = std::min(a.size(), b.size());
  // memcmp promises only the sign of its result, so Sign brings it to -1, 0 or 1.
  int bytes = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (bytes != 0) return Sign(bytes);
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareStringPrefix(const std::string& a, const std::string& b, int n, int exact_case) {
  if (n <= 0) return 0;
  size_t limit = static_cast<size_t>(n);
  for (size_t i = 0; i < limit; ++i) {
    bool a_ended = i >= a.size();
    bool b_ended = i >= b.size();
    // With n = 3, "ab" against "abc" ends at i = 2 and answers -1; with n = 2 the loop finishes
    // first and the answer is 0.
    if (a_ended || b_ended) return a_ended == b_ended ? 0 : (a_ended ? -1 : 1);
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (exact_case == 0) {
      ca = FoldCase(ca);
      cb = FoldCase(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

int StartsWithNonVowel(const std::string& text) {
  if (text.empty()) return 0;
  return std::string_view("aeiouAEIOU").find(text[0]) == std::string_view::npos ? 1 : 0;
}

}  // namespace qor
