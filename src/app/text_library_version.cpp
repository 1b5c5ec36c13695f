/*
 * Reduces a library's version resource to a flag of 0 or 1 and a language name, both kept in the
 * toolkit state. The read goes from the translation pair to a query path made from it, and then to
 * the version text, whose fields decide the flag. A step that fails gives 1, the same answer as a
 * version with both fields 0. The stored values mean something only after ReadTextDllVersionFlag
 * has run.
 */
#include "app/text_library_version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "minwin/version_info.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

constexpr size_t kLanguageNameMax = 255;
// Six characters reach offset 5, where the second of the tested fields begins.
constexpr size_t kMinVersionText = 6;

// The name is filled in as soon as the translation is known, so it can be set even when a later
// step fails and the flag is 1.
int32_t ReadFlag(std::string* language_name) {
  const char* name = ui::StartupText(ui::StartupAssetId::kOrbwordDllName);
  minwin::DWORD handle = 0;
  const minwin::DWORD size = minwin::GetFileVersionInfoSizeA(name, &handle);
  if (size == 0) return 1;
  std::vector<uint8_t> block(size, 0);
  if (minwin::GetFileVersionInfoA(name, handle, size, block.data()) == 0) return 1;
  void* translation = nullptr;
  minwin::UINT length = 0;
  if (minwin::VerQueryValueA(block.data(), ui::StartupText(ui::StartupAssetId::kTranslationQuery), &translation,
                             &length) == 0 ||
      translation == nullptr || length < 4) {
    return 1;
  }
  const auto* words = static_cast<const uint8_t*>(translation);
  // The pair is read byte by byte, low byte first: 09 04 E4 04 gives language 0x0409 and code page
  // 0x04E4. Only the first pair in the block is used.
  const uint32_t language = static_cast<uint32_t>(words[0] | words[1] << 8);
  const uint32_t code_page = static_cast<uint32_t>(words[2] | words[3] << 8);
  char language_buffer[kLanguageNameMax + 1] = {};
  minwin::VerLanguageNameA(language, language_buffer, sizeof language_buffer);
  *language_name = language_buffer;
  const std::optional<std::string> query =
      FormatVersionQuery(ui::StartupText(ui::StartupAssetId::kFileVersionQueryFormat), language, code_page);
  if (!query.has_value()) return 1;
  void* value = nullptr;
  length = 0;
  if (minwin::VerQueryValueA(block.data(), query->c_str(), &value, &length) == 0 || value == nullptr) return 1;
  const char* text = static_cast<const char*>(value);
  // The length bounds the search for the terminator, so a text without one is not read past its
  // end.
  return VersionTextFlag(std::string(text, strnlen(text, length)));
}

}  // namespace

// The fields are taken at fixed offsets. "1, 0, 0, 5" is cut at 1 and 4, strtol reads " 0" and "
// 0, 5", and the flag is 1; "1, 2, 0, 5" gives 2 and 0, so the flag is 0.
int32_t VersionTextFlag(const std::string& version) {
  if (version.size() < kMinVersionText) return 1;
  std::string text = version;
  text[1] = '\0';
  text[4] = '\0';
  const long minor = std::strtol(text.c_str() + 2, nullptr, 10);
  const long build = std::strtol(text.c_str() + 5, nullptr, 10);
  return minor == 0 && build == 0 ? 1 : 0;
}

// Each conversion is checked and printed on its own. "%04x%04x" with 0x0409 and 0x04E4 gives
// "040904e4", and "%%" gives a single percent sign without using up a number.
std::optional<std::string> FormatVersionQuery(const std::string& format, uint32_t language, uint32_t code_page) {
  const uint32_t values[2] = {language, code_page};
  int used = 0;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[0][width][l]{x,X,d,u,i}
    std::string spec = "%";
    size_t j = i + 1;
    // The spec stops growing at four characters; a further digit is then taken for the conversion
    // and the format is refused.
    if (j < format.size() && format[j] == '0') spec += format[j++];
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && spec.size() < 4) spec += format[j++];
    // The 'l' is dropped because the numbers passed to snprintf are 32 bits wide.
    if (j < format.size() && format[j] == 'l') ++j;
    // A third conversion is refused here, before it could index past the two values.
    if (j >= format.size() || used >= 2) return std::nullopt;
    const char conversion = format[j];
    if (conversion != 'x' && conversion != 'X' && conversion != 'd' && conversion != 'u' && conversion != 'i') {
      return std::nullopt;
    }
    spec += conversion == 'i' ? 'd' : conversion;
    char piece[32] = {};
    std::snprintf(piece, sizeof piece, spec.c_str(), values[used++]);
    out += piece;
    i = j;
  }
  if (used != 2) return std::nullopt;
  return out;
}

int32_t ReadTextDllVersionFlag() {
  ui::ToolkitState& state = ui::Toolkit();
  std::string language;
  state.uses_built_in_texts = ReadFlag(&language);
  state.text_library_language = language.substr(0, kLanguageNameMax);
  return state.uses_built_in_texts;
}

int32_t UsesBuiltInTexts() { return ui::Toolkit().uses_built_in_texts; }

const std::string& TextLibraryLanguageName() { return ui::Toolkit().text_library_language; }

}  // namespace qor::app
