// A character cursor over a 0-terminated text, used by the text-editing controls.
#pragma once

namespace qor {

// Does not own the text; the text must outlive the cursor. A cursor over null is empty everywhere.
class TextCursor {
 public:
  TextCursor() = default;
  explicit TextCursor(const char* text) : current_(text), start_(text) {}

  // Moves to the next character unless at the terminating 0 (or null).
  TextCursor& Advance();
  // Answers a copy, then advances.
  TextCursor PostAdvance();
  // Answers a copy, then moves back one character unless at the start.
  TextCursor PostRetreat();
  // The current character as 0..255; 0 at the end or for a null cursor.
  int Current() const;
  void Reset() { current_ = start_; }
  // 1 while the current character exists and is not 0.
  int HasMore() const { return Current() != 0 ? 1 : 0; }

  const char* Position() const { return current_; }

 private:
  const char* current_ = nullptr;
  const char* start_ = nullptr;
};

}  // namespace qor
