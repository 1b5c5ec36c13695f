// Regular-expression checks of whole texts. Every match runs over character pointers, so the matcher is
// instantiated once.
#include "support/text_pattern.h"

#include <algorithm>
#include <regex>

namespace qor::test {

namespace {

bool WholeMatch(std::string_view text, const std::regex& expression) {
  return std::regex_match(text.data(), text.data() + text.size(), expression);
}

}  // namespace

bool MatchesPattern(std::string_view text, const std::string& pattern) {
  return WholeMatch(text, std::regex(pattern));
}

bool AnyLineMatches(const std::vector<std::string>& lines, const std::string& pattern) {
  const std::regex expression(pattern);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return WholeMatch(line, expression); });
}

}  // namespace qor::test
