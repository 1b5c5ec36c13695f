// The single-line text entry (QorStringField): shadowed text over the piece of the parent's background
// behind it, with a caret, mouse and keyboard selection, insert and overwrite modes, horizontal scrolling
// that keeps the caret in view and a maximum length; it tells its parent of Enter (0x407) and of every
// change (0x408). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

inline constexpr uint32_t kStringFieldChangedMessage = 0x408;

// Field flags.
inline constexpr uint32_t kFieldParentBackground = 0x1;
inline constexpr uint32_t kFieldOwnBackground = 0x4;
inline constexpr uint32_t kFieldUntouched = 0x10000;
inline constexpr uint32_t kFieldFocused = 0x10000000;
inline constexpr uint32_t kFieldOverwrite = 0x20000000;

// The longest maximum length a field takes.
inline constexpr int32_t kFieldLengthLimit = 259;

class QorStringField : public QorWindow {
 public:
  // `background_source` is the parent's background picture (not owned; may be null).
  QorStringField(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                 const DibBitmap* background_source, uint32_t extra_style);
  ~QorStringField() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  void SetFont(int32_t slot) override;

  // Null empties the field. With a maximum, a text that long or longer keeps maximum - 1 characters.
  void SetText(const char* text);
  void Clear();
  void SetMaxLength(int32_t length);
  void SetSelection(int32_t start, int32_t end);
  // The caret position for a click at x (client coordinates).
  int32_t CharIndexAtX(int32_t x);
  // The own backdrop drawn with flag 4 (owned).
  void SetOwnBackground(std::unique_ptr<DibBitmap> bitmap) { own_background_ = std::move(bitmap); }

  const std::string& Text() const { return text_; }
  uint32_t flags = kFieldParentBackground;
  int32_t margin = 1;
  uint32_t text_colour = 0xFFFFFF;
  uint32_t shadow_colour = 0;
  // Set by creators; the field does not draw with them.
  uint32_t extra_colour = 0xFF;
  uint32_t border_colour = 0x808080;

  int32_t MaxLength() const { return max_length_; }
  int32_t Caret() const { return caret_; }
  int32_t SelectionStart() const { return selection_start_; }
  int32_t SelectionEnd() const { return selection_end_; }
  int32_t SelectionLeftX() const { return selection_left_x_; }
  int32_t SelectionRightX() const { return selection_right_x_; }
  int32_t ScrollOffset() const { return scroll_offset_; }
  int32_t CaretX() const { return caret_x_; }
  int32_t MeasuredLength() const { return measured_length_; }
  DibBitmap* DrawingBitmap() const { return drawing_.get(); }

 private:
  // The drawn width of the first `count` characters.
  int32_t WidthOf(int32_t count);
  void MeasureText();
  void UpdateCaretAndScroll();
  bool HasSelection() const { return selection_start_ != selection_end_; }
  void ClearSelection();
  void DeleteSelection();
  // A selection from a start to the end gets the length as its end.
  void FixOpenEnd();
  void OnKeyDown(WPARAM key, LPARAM lParam);
  void OnChar(WPARAM code);
  void SelectWord();
  void Paint(HDC dc);
  void PostToParent(uint32_t message, LPARAM lParam);
  bool ShiftDown() const;
  int32_t Length() const { return static_cast<int32_t>(text_.size()); }

  std::string text_;
  int32_t max_length_ = 0;
  const DibBitmap* background_source_ = nullptr;
  std::unique_ptr<DibBitmap> drawing_;
  std::unique_ptr<DibBitmap> own_background_;
  int32_t selection_start_ = -1;
  int32_t selection_end_ = -1;
  int32_t selection_left_x_ = 0;
  int32_t selection_right_x_ = 0;
  int32_t position_x_ = 0;
  int32_t position_y_ = 0;
  int32_t caret_ = -1;
  int32_t measured_length_ = 0;
  int32_t scroll_offset_ = 0;
  int32_t caret_x_ = 0;
  bool mouse_selecting_ = false;
};

}  // namespace qor::ui
