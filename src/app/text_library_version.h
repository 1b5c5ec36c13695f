// The localisation flag, set once at start-up: whether the strategy-text library has no version resource or
// a version whose two minor fields are 0, and the language its version names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qor::app {

// Reads the strategy-text library's version and stores the flag and the language name; the flag.
int32_t ReadTextDllVersionFlag();
// The stored flag.
int32_t UsesBuiltInTexts();
// The stored language name (at most 255 characters), empty when none was found.
const std::string& TextLibraryLanguageName();

// 1 when the version text's fields after its first and second separator are both 0; a text shorter than
// six characters is no version (1).
int32_t VersionTextFlag(const std::string& version);
// The query path from the format, which must hold exactly two integer conversions (language, code page);
// absent for any other format, which outside data could otherwise make read beyond the two numbers.
std::optional<std::string> FormatVersionQuery(const std::string& format, uint32_t language, uint32_t code_page);

}  // namespace qor::app
