// Character cursor steps.
#include "core/base/text_cursor.h"

namespace qor {

TextCursor& TextCursor::Advance() {
  if (current_ != nullptr && *current_ != '\0') ++current_;
  return *this;
}

TextCursor TextCursor::PostAdvance() {
  TextCursor before = *this;
  Advance();
  return before;
}

TextCursor TextCursor::PostRetreat() {
  TextCursor before = *this;
  // Stopping at start_ keeps the pointer from leaving the text at its front.
  if (current_ != nullptr && current_ != start_) --current_;
  return before;
}

// The cast keeps bytes above 127 positive where char is signed: 0xE9 answers 233, not -23.
int TextCursor::Current() const { return current_ != nullptr ? static_cast<unsigned char>(*current_) : 0; }

}  // namespace qor
