/*
 * Builds sentences from templates stored as RCDATA: literal bytes are copied to the output, and
 * where a field stands the caller's object writes its own name. The two marker bytes are read
 * once, at construction, and each expansion then finds its template in the same module. The free
 * functions at the end work on the engine held by the installed ToolkitState, so a state must be
 * installed before they are called, and ExpandTextTemplate adds nothing until
 * SetTextTemplateModule has been given a module.
 */
#include "ui/toolkit/text_template_engine.h"

#include <memory>

#include "minwin/little_endian.h"
#include "minwin/module_cache.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

// The escape byte, one argument byte and a four-byte little-endian code: 1 + 1 + 4.
constexpr size_t kFieldBytes = 6;

// The bytes of an RCDATA resource; false when it is missing or cannot be loaded.
bool RcData(minwin::HMODULE module, uint16_t id, const uint8_t*& bytes, uint32_t& size) {
  if (module == nullptr) return false;
  const minwin::HRSRC found =
      minwin::FindResourceA(module, os::MakeIntResource(id), os::MakeIntResource(os::RT_RCDATA));
  if (found == nullptr) return false;
  const minwin::HGLOBAL data = minwin::LoadResource(module, found);
  if (data == nullptr) return false;
  bytes = static_cast<const uint8_t*>(minwin::LockResource(data));
  size = minwin::SizeofResource(module, found);
  return bytes != nullptr;
}

// Answers 0 for a missing or empty resource as well, so a marker of 0 does not show that the
// resource was there.
uint8_t FirstByte(minwin::HMODULE module, uint16_t id) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  return RcData(module, id, bytes, size) && size > 0 ? bytes[0] : 0;
}

}  // namespace

TextTemplateEngine::TextTemplateEngine(uint16_t terminator_id, uint16_t escape_id, minwin::HMODULE module)
    : end_byte_(FirstByte(module, terminator_id)), escape_byte_(FirstByte(module, escape_id)), module_(module) {
  (void)reserved_;
}

void TextTemplateEngine::Expand(std::string& output, uint16_t template_id, const ObjectBase* first,
                                const ObjectBase* second, const ObjectBase* third, const ObjectBase* fourth) const {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (!RcData(module_, template_id, bytes, size)) return;
  const ObjectBase* arguments[4] = {first, second, third, fourth};
  size_t offset = 0;
  while (offset < size) {
    const uint8_t byte = bytes[offset];
    // The end byte is tested first: with both markers 0 a zero byte ends the text.
    if (byte == end_byte_) return;
    if (byte != escape_byte_) {
      output.push_back(static_cast<char>(byte));
      ++offset;
      continue;
    }
    // A field cut short by the end of the resource ends the expansion, and what was appended
    // before it stays: with 10 bytes and an escape at offset 5, only 5 are left.
    if (size - offset < kFieldBytes) return;
    const auto argument = static_cast<int8_t>(bytes[offset + 1]);
    const auto code = static_cast<int32_t>(minwin::ReadLe32(bytes + offset + 2));
    // Arguments count from 1: the field escape, 2, 5, 0, 0, 0 calls FormatName on the second
    // object with code 5. Another number or a null object adds no text, yet the six bytes are
    // still skipped.
    if (argument >= 1 && argument <= 4 && arguments[argument - 1] != nullptr) {
      arguments[argument - 1]->FormatName(output, code, escape_byte_);
    }
    offset += kFieldBytes;
  }
}

void SetTextTemplateModule(uint16_t terminator_id, uint16_t escape_id, minwin::HMODULE module) {
  ToolkitState& state = Toolkit();
  state.text_templates.reset();
  if (module != nullptr) state.text_templates = std::make_unique<TextTemplateEngine>(terminator_id, escape_id, module);
}

bool TextTemplateModuleInstalled() {
  const TextTemplateEngine* engine = Toolkit().text_templates.get();
  return engine != nullptr && engine->Module() != nullptr;
}

void ExpandTextTemplate(std::string& output, uint16_t template_id, const ObjectBase* first,
                        const ObjectBase* second, const ObjectBase* third, const ObjectBase* fourth) {
  const TextTemplateEngine* engine = Toolkit().text_templates.get();
  if (engine == nullptr || engine->Module() == nullptr) return;
  engine->Expand(output, template_id, first, second, third, fourth);
}

}  // namespace qor::ui
