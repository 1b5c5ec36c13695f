// Regular-expression checks of whole texts (log lines, file names), compiled here once: the standard
// library's regex instantiated in a test batch is seconds of its unoptimised compile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor::test {

// Whether the whole of `text` matches the ECMAScript expression `pattern`.
bool MatchesPattern(std::string_view text, const std::string& pattern);
// Whether any of `lines` matches `pattern` whole.
bool AnyLineMatches(const std::vector<std::string>& lines, const std::string& pattern);

}  // namespace qor::test
