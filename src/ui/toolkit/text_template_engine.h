// Message templates of the strategy-text library expanded into sentences (TextTemplateEngine): RCDATA
// byte strings of literal text with six-byte fields that name one of four objects and the form of its
// name. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/base_node.h"
#include "minwin/win32_types.h"

namespace qor::ui {

class TextTemplateEngine {
 public:
  // Reads the two marker bytes from the RCDATA resources of those ids; a null module gives both 0.
  TextTemplateEngine(uint16_t terminator_id, uint16_t escape_id, minwin::HMODULE module);

  // Appends the expansion of the template to the output; up to four objects (null for none).
  void Expand(std::string& output, uint16_t template_id, const ObjectBase* first, const ObjectBase* second,
              const ObjectBase* third, const ObjectBase* fourth) const;

  uint8_t EndByte() const { return end_byte_; }
  uint8_t EscapeByte() const { return escape_byte_; }
  minwin::HMODULE Module() const { return module_; }

 private:
  int32_t reserved_ = 0;
  uint8_t end_byte_ = 0;
  uint8_t escape_byte_ = 0;
  minwin::HMODULE module_ = nullptr;
};

// Replaces the toolkit's engine: none for a null module.
void SetTextTemplateModule(uint16_t terminator_id, uint16_t escape_id, minwin::HMODULE module);
// Whether the toolkit has an engine over a module.
bool TextTemplateModuleInstalled();
// Through the toolkit's engine; without one the output is left as it is.
void ExpandTextTemplate(std::string& output, uint16_t template_id, const ObjectBase* first,
                        const ObjectBase* second, const ObjectBase* third, const ObjectBase* fourth);

}  // namespace qor::ui
