// A block of text in a child window over a copy of its parent's background (TextScrollField): wrapped at
// blanks, tabs and newlines in one font and colour, scrolled a display line at a time with a vertical bar
// that shows only when the text is taller than the field, and optionally a small multi-line edit field with
// a caret. Owners set the text, margin and colour directly, then call Clear. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "minwin/font_face.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_scroll_bar.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

// Field flags.
inline constexpr uint32_t kTextFieldEditing = 0x1;
inline constexpr uint32_t kTextFieldDragging = 0x2;
inline constexpr uint32_t kTextFieldHeld = 0x4;
inline constexpr uint32_t kTextFieldInsert = 0x8;

class TextScrollField : public QorWindow, public QorScrollable {
 public:
  // `parent_bitmap` is the parent's background; the piece under the field is copied.
  TextScrollField(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                  const DibBitmap* parent_bitmap, bool editing);
  ~TextScrollField() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  int32_t PageUp() override;
  int32_t PageDown() override;
  // Minus the line height, also when the view is already at the top.
  int32_t LineUp() override;
  // The line height: one line step.
  int32_t LineDown() override;
  int32_t ScrollVertical(int32_t distance) override;

  void EnableCaret(bool on);
  // Lays the text out again from its start (the text stays); needs the window.
  void Clear();
  void SetFontSlot(int32_t slot);
  // Places the caret at the character nearest the probe point (client coordinates).
  void HitTest(int32_t probe_x, int32_t probe_y);
  void Relayout();

  // Set by the owner, then Clear.
  std::string text;
  int32_t left_margin = 0;
  uint32_t text_colour = 0x02FFFFFF;
  // Where the bar's ScrollBarRecord is; read when the window is created.
  uint16_t bar_slot = 7;
  uint16_t bar_record = 0x299A;

  uint32_t Flags() const { return flags_; }
  int32_t CaretIndex() const { return caret_index_; }
  int32_t CaretX() const { return caret_x_; }
  int32_t CaretY() const { return caret_y_; }
  int32_t FirstVisibleIndex() const { return first_visible_; }
  int32_t WrapWidth() const { return wrap_width_; }
  int32_t BlankWidth() const { return blank_width_; }
  const RECT& MeasureRect() const { return measure_rect_; }
  const std::vector<int32_t>& LineStarts() const { return line_starts_; }
  // At least 1, also for a font whose metrics could not be read.
  int32_t LineHeight() const;
  // The tab stop distance (four average characters), at least 1.
  int32_t TabUnit() const;
  DibBitmap* Background() const { return background_.get(); }
  HFONT FieldFont() const { return font_; }

 private:
  // One drawn line: its characters' extents and how it ended.
  struct Cell {
    int32_t index = 0;
    int32_t left = 0;
    int32_t right = 0;
  };
  struct Run {
    int32_t start = 0;
    int32_t length = 0;
    int32_t x = 0;
  };
  enum class LineEnd { kNewline, kWrap, kTextEnd };
  struct Line {
    int32_t top = 0;
    int32_t end_x = 0;
    LineEnd end = LineEnd::kTextEnd;
    int32_t newline_index = -1;
    std::vector<Cell> cells;
    std::vector<Run> words;
  };

  // Lines from the first visible index; `limit` > 0 stops before a line whose bottom passes it.
  std::vector<Line> LayOut(int32_t limit) const;
  int32_t Width(int32_t start, int32_t length) const;
  // One line forward; with `relayout` the bar follows.
  void StepLine(bool relayout);
  bool PopLine();
  void DrawText(HDC dc);
  void OnKeyDown(WPARAM key, LPARAM lParam);
  void InsertChar(char c);
  void PlaceCaret();
  void MakeCaret();
  void RepaintFromCaretLine();
  LRESULT ToParent(uint32_t message, WPARAM wParam, LPARAM lParam);

  std::unique_ptr<DibBitmap> background_;
  HFONT font_ = 0;
  RECT measure_rect_{};
  minwin::TEXTMETRICA metrics_{};
  int32_t caret_created_ = 0;
  HDC memory_dc_ = 0;
  minwin::HGDIOBJ previous_font_ = 0;
  bool font_selected_ = false;
  int32_t blank_width_ = 0;
  int32_t wrap_width_ = 0;
  uint32_t flags_ = 0;
  int32_t caret_index_ = 0;
  int32_t caret_x_ = 0;
  int32_t caret_y_ = 0;
  std::vector<int32_t> line_starts_;
  int32_t first_visible_ = 0;
};

}  // namespace qor::ui
