/*
 * Shows word-wrapped text over a piece of the parent's picture, scrolled by whole lines, with an
 * optional caret for editing. LayOut is the shared core: starting at first_visible_ it works out
 * lines, word runs and character cells, which DrawText paints and HitTest searches to turn a point
 * into a caret index. StepLine and PopLine move first_visible_ with the help of a stack of earlier
 * line starts, while Relayout measures the text and sets the wrap width and the scroll bar.
 * Measuring needs the memory DC made on WM_CREATE, with the font that Clear selects into it.
 */
#include "ui/toolkit/text_scroll_field.h"

#include <algorithm>
#include <cctype>

#include "minwin/cursor_image.h"
#include "minwin/device_context.h"
#include "minwin/bitmap_blit.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr uint32_t kScrollFieldStyle = 0x56000000;
constexpr int32_t kDefaultFontSlot = 4;
// DT_CALCRECT makes DrawTextA measure without drawing: it sets the bottom of the rectangle to the
// height of the wrapped text.
constexpr uint32_t kWrappedMeasure = minwin::DT_WORDBREAK | minwin::DT_CALCRECT | minwin::DT_EDITCONTROL;

// LayOut and StepLine both cut words with this test, which keeps their line breaks in step; a new
// separator needs handling in both.
bool Separates(char c) { return c == '\n' || c == ' ' || c == '\t'; }

std::unique_ptr<DibBitmap> PieceOf(const DibBitmap* parent_bitmap, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
  // The copy is cut from the parent's bitmap at the field's own position, so the field looks
  // transparent over the parent's picture.
  auto piece = DibBitmap::ConstructBlankLike(width, height, parent_bitmap);
  DibBitmap::CopyTo(parent_bitmap, piece.get(), 0, 0, x, y, width, height);
  return piece;
}

}  // namespace

TextScrollField::TextScrollField(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                 QorWindow* parent, const DibBitmap* parent_bitmap, bool editing)
    : QorWindow(module, "TextScrollField", kScrollFieldStyle, x, y, width, height, parent, nullptr,
                static_cast<HBRUSH>(minwin::GetStockObject(minwin::GRAY_BRUSH)), nullptr,
                minwin::LoadCursorA(nullptr, minwin::IDC_ARROW), 0, 0),
      background_(PieceOf(parent_bitmap, x, y, width, height)),
      font_(QorApp::GetFont(kDefaultFontSlot)) {
  EnableCaret(editing);
}

TextScrollField::~TextScrollField() {
  if (memory_dc_ != 0) {
    // The DC gets its original font back before it is deleted. font_ comes from QorApp and is not
    // deleted here.
    if (font_selected_) minwin::SelectObject(memory_dc_, previous_font_);
    minwin::DeleteDC(memory_dc_);
  }
}

// At least 1, because the paging and scrolling methods divide by it and Relayout zeroes the
// metrics when they cannot be read.
int32_t TextScrollField::LineHeight() const { return std::max<int32_t>(metrics_.tmHeight, 1); }

// Four average characters, such as 24 for a width of 6; at least 1, since LayOut takes a remainder
// by it.
int32_t TextScrollField::TabUnit() const { return std::max<int32_t>(4 * metrics_.tmAveCharWidth, 1); }

// Measures the run as a whole in the memory DC, and gives 0 before that DC exists. The range must
// lie inside the text, as nothing here clips it.
int32_t TextScrollField::Width(int32_t start, int32_t length) const {
  if (memory_dc_ == 0 || length <= 0) return 0;
  minwin::SIZE size{0, 0};
  minwin::GetTextExtentPoint32A(memory_dc_, text.data() + start, length, &size);
  return size.cx;
}

void TextScrollField::EnableCaret(bool on) {
  // Windows counts calls to HideCaret and needs as many ShowCaret calls to undo them, so a
  // repeated request must not reach them.
  if (on == ((flags_ & kTextFieldEditing) != 0)) return;
  if (!on) {
    minwin::HideCaret(Handle());
    flags_ &= ~kTextFieldEditing;
    return;
  }
  flags_ |= kTextFieldEditing;
  caret_x_ = left_margin;
  caret_y_ = 0;
  caret_index_ = 0;
  if (Handle() != 0 && memory_dc_ != 0) {
    MakeCaret();
    minwin::ShowCaret(Handle());
  }
  if (Handle() != 0) minwin::SetFocus(Handle());
}

void TextScrollField::MakeCaret() {
  caret_created_ = minwin::CreateCaret(Handle(), 0, 2, LineHeight());
  minwin::SetCaretPos(caret_x_, caret_y_);
}

// The text itself stays. This returns the view and the caret to the start, switches insert mode
// on, reselects the font and measures afresh.
void TextScrollField::Clear() {
  if (Handle() == 0) return;
  flags_ |= kTextFieldInsert;
  line_starts_.clear();
  caret_index_ = 0;
  first_visible_ = 0;
  if (memory_dc_ != 0) {
    const minwin::HGDIOBJ previous = minwin::SelectObject(memory_dc_, font_);
    // Only the first selection returns the DC's original font, which the destructor needs; later
    // ones return a font of this field.
    if (!font_selected_) {
      previous_font_ = previous;
      font_selected_ = true;
    }
    const char* blank = StartupText(StartupAssetId::kSpaceString);
    minwin::SIZE size{0, 0};
    minwin::GetTextExtentPoint32A(memory_dc_, blank, static_cast<int32_t>(std::char_traits<char>::length(blank)),
                                  &size);
    blank_width_ = size.cx;
  }
  // Relayout must come before HitTest, which depends on the line height and wrap width it sets.
  Relayout();
  HitTest(left_margin, 0);
  minwin::SetCaretPos(caret_x_, caret_y_);
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

void TextScrollField::SetFontSlot(int32_t slot) {
  font_ = QorApp::GetFont(slot);
  Clear();
}

void TextScrollField::Relayout() {
  if (memory_dc_ == 0) return;
  if (minwin::GetTextMetricsA(memory_dc_, &metrics_) == 0) metrics_ = minwin::TEXTMETRICA{};
  const int32_t client_height = ClientHeight();
  RECT rect{0, 0, ClientWidth(), client_height};
  // The first pass measures at the full client width, without a scroll bar. If the text fits, that
  // width stands.
  minwin::DrawTextA(memory_dc_, text.c_str(), static_cast<int32_t>(text.size()), &rect, kWrappedMeasure);
  measure_rect_ = rect;
  wrap_width_ = ClientWidth();
  QorScrollBar* bar = VerticalBar();
  if (rect.bottom - rect.top <= client_height || bar == nullptr) {
    HideVerticalScrollBar();
    return;
  }
  bar->Relayout();
  ShowVerticalScrollBar();
  // The bar takes room from the text, which may now wrap into more lines, so it is measured again:
  // a client 200 wide with a bar of 16 wraps at 184.
  wrap_width_ -= bar->BarWidth();
  rect = RECT{0, 0, wrap_width_, client_height};
  minwin::DrawTextA(memory_dc_, text.c_str(), static_cast<int32_t>(text.size()), &rect, kWrappedMeasure);
  measure_rect_ = rect;
  SetVerticalRange(rect.bottom);
  // The height of the text above the first visible character places the scroll window: three
  // hidden lines of 14 in a client 100 high give 42 to 142.
  int32_t before = 0;
  if (first_visible_ > 0) {
    RECT head{0, 0, wrap_width_, client_height};
    minwin::DrawTextA(memory_dc_, text.c_str(), first_visible_, &head, kWrappedMeasure);
    before = head.bottom;
  }
  SetVerticalWindow(before, before + client_height);
}

// Lays out from first_visible_, with the first line's top at 0. A positive limit is a height in
// pixels; 0 or less lays out the whole rest of the text. Each character except a newline gets a
// cell with its left and right edges.
std::vector<TextScrollField::Line> TextScrollField::LayOut(int32_t limit) const {
  std::vector<Line> lines;
  const int32_t line_height = LineHeight();
  const int32_t tab = TabUnit();
  const auto length = static_cast<int32_t>(text.size());
  Line line;
  int32_t x = left_margin;
  const auto end_line = [&](LineEnd end) {
    line.end_x = x;
    line.end = end;
    const int32_t next_top = line.top + line_height;
    lines.push_back(std::move(line));
    line = Line{};
    line.top = next_top;
    x = left_margin;
  };
  // Only whole lines count: a limit of 100 with lines of 16 gives six, since the sixth ends at 96
  // and a seventh would end at 112.
  const auto room_for_line = [&] { return limit <= 0 || line.top + line_height <= limit; };
  int32_t i = first_visible_;
  while (i < length) {
    if (!room_for_line()) return lines;
    const char c = text[static_cast<size_t>(i)];
    if (c == '\n') {
      line.newline_index = i++;
      end_line(LineEnd::kNewline);
      continue;
    }
    if (c == ' ' || c == '\t') {
      // A tab runs to the next multiple of the tab unit: with a unit of 24, x = 2 gives 2 + 24 - 3
      // + 1 = 24, and x = 24 gives 24 + 24 - 1 + 1 = 48.
      const int32_t next = c == ' ' ? x + blank_width_ : x + tab - ((x + 1) % tab) + 1;
      line.cells.push_back(Cell{i++, x, next});
      // A blank that crosses the wrap width still belongs to the line it ends, so the next line
      // starts with the character after it. The line's end_x stays at the blank's left edge.
      if (next > wrap_width_) {
        end_line(LineEnd::kWrap);
      } else {
        x = next;
      }
      continue;
    }
    int32_t end = i;
    while (end < length && !Separates(text[static_cast<size_t>(end)])) ++end;
    int32_t count = end - i;
    int32_t width = Width(i, count);
    // A word that does not fit moves whole to the next line. The test against the margin stops a
    // word wider than the line from producing empty lines forever.
    if (x + width > wrap_width_ && x > left_margin) {
      end_line(LineEnd::kWrap);
      continue;
    }
    // Wider than the whole line: as many characters as fit (at least one); the rest is the next word.
    while (x + width > wrap_width_ && count > 1) width = Width(i, --count);
    line.words.push_back(Run{i, count, x});
    int32_t left = x;
    for (int32_t k = 1; k <= count; ++k) {
      // Edges come from the width of the word up to this character, not from a sum of single
      // widths, so they match the run that DrawText puts out in one piece.
      const int32_t right = x + Width(i, k);
      line.cells.push_back(Cell{i + k - 1, left, right});
      left = right;
    }
    x += width;
    i += count;
  }
  // The closing line is added even when it is empty, as for an empty text or after a final
  // newline, so that the caret has a place at the end of the text.
  if (room_for_line()) end_line(LineEnd::kTextEnd);
  return lines;
}

// Finds where the second visible line starts and makes it the first, remembering the old start for
// PopLine. Callers that go on working with the wrap width or the scroll bar pass true.
void TextScrollField::StepLine(bool relayout) {
  const auto length = static_cast<int32_t>(text.size());
  int32_t x = left_margin;
  int32_t i = first_visible_;
  int32_t next = -1;
  while (i < length && next < 0) {
    const char c = text[static_cast<size_t>(i)];
    if (c == '\n') {
      next = i + 1;
    } else if (c == ' ') {
      if (x + blank_width_ <= wrap_width_) {
        x += blank_width_;
        ++i;
      } else {
        // As in LayOut, the blank that overflows is used up and the next line starts after it.
        next = i + 1;
      }
    } else if (c == '\t') {
      ++i;
    } else {
      int32_t end = i;
      while (end < length && !Separates(text[static_cast<size_t>(end)])) ++end;
      const int32_t width = Width(i, end - i);
      if (x + width <= wrap_width_) {
        x += width;
        i = end;
      } else {
        next = i;
      }
    }
  }
  // The end of the text, or a first word wider than the line: the view stays.
  if (next < 0 || next == first_visible_) return;
  line_starts_.push_back(first_visible_);
  first_visible_ = next;
  if (relayout) Relayout();
}

// Undoes one StepLine. Going back relies on the remembered starts, so no wrapping has to be worked
// out backwards; false means the stack is empty.
bool TextScrollField::PopLine() {
  if (line_starts_.empty()) return false;
  first_visible_ = line_starts_.back();
  line_starts_.pop_back();
  return true;
}

int32_t TextScrollField::PageUp() {
  const int32_t lines = ClientHeight() / LineHeight();
  // The condition does the work: it pops a line per turn and stops early when no start is left.
  for (int32_t k = 0; k < lines && PopLine(); ++k) {
  }
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return 1;
}

int32_t TextScrollField::PageDown() {
  const int32_t lines = ClientHeight() / LineHeight();
  for (int32_t k = 0; k < lines; ++k) StepLine(false);
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return 1;
}

int32_t TextScrollField::LineUp() {
  PopLine();
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return -LineHeight();
}

int32_t TextScrollField::LineDown() {
  StepLine(false);
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return LineHeight();
}

int32_t TextScrollField::ScrollVertical(int32_t distance) {
  // Division rounds toward zero: with lines of 16, a distance of 40 steps two lines down, -40 two
  // lines up, and 15 does nothing. Only one of the two loops below runs.
  const int32_t lines = distance / LineHeight();
  if (lines == 0) return 0;
  for (int32_t k = 0; k < -lines && PopLine(); ++k) {
  }
  for (int32_t k = 0; k < lines; ++k) StepLine(false);
  minwin::InvalidateRect(Handle(), nullptr, 0);
  return 1;
}

// Sets the caret's index and position for a point in the client, but does not move the caret on
// screen; callers do that afterwards.
void TextScrollField::HitTest(int32_t probe_x, int32_t probe_y) {
  const int32_t line_height = LineHeight();
  const int32_t y = std::max(probe_y, 0);
  // This limit lays out just far enough: y = 20 with lines of 16 gives a limit of 36, hence the
  // lines at 0 and 16, and the second contains the point.
  const std::vector<Line> lines = LayOut(y + line_height);
  const auto length = static_cast<int32_t>(text.size());
  const Line* found = nullptr;
  for (const Line& line : lines) {
    if (y >= line.top && y < line.top + line_height) found = &line;
  }
  // Below the last line the index goes to the end of the text and the position to the row beneath
  // that line.
  if (found == nullptr) {
    caret_index_ = length;
    caret_x_ = left_margin;
    caret_y_ = lines.empty() ? 0 : lines.back().top + line_height;
    return;
  }
  caret_y_ = found->top;
  for (const Cell& cell : found->cells) {
    // The first cell whose right edge reaches the point wins, and the caret goes before its
    // character. With cells 0 to 8 and 8 to 16, a probe at 8 picks the first and one at 9 the
    // second.
    if (cell.right >= probe_x) {
      caret_index_ = cell.index;
      caret_x_ = cell.left;
      return;
    }
  }
  caret_x_ = found->end_x;
  switch (found->end) {
    case LineEnd::kNewline:
      caret_index_ = found->newline_index;
      break;
    case LineEnd::kWrap:
      // A line wrapped at a space puts the caret before that space, which keeps it on this line;
      // otherwise the index is the one after the last cell.
      if (!found->cells.empty() && text[static_cast<size_t>(found->cells.back().index)] == ' ') {
        caret_index_ = found->cells.back().index;
        caret_x_ = found->cells.back().left;
      } else {
        caret_index_ = found->cells.empty() ? first_visible_ : found->cells.back().index + 1;
      }
      break;
    case LineEnd::kTextEnd:
      caret_index_ = length;
      break;
  }
}

void TextScrollField::DrawText(HDC dc) {
  const minwin::HGDIOBJ previous_font = minwin::SelectObject(dc, font_);
  const uint32_t previous_colour = minwin::SetTextColor(dc, text_colour);
  const int32_t previous_mode = minwin::SetBkMode(dc, minwin::TRANSPARENT);
  const auto length = static_cast<int32_t>(text.size());
  // The caret is placed again from caret_index_ during each paint. That is why some key handlers
  // only change the index and invalidate; an index outside the lines laid out here leaves the old
  // position.
  const std::vector<Line> lines = LayOut(ClientHeight());
  for (const Line& line : lines) {
    for (const Run& run : line.words) {
      minwin::TextOutA(dc, run.x, line.top, text.data() + run.start, run.length);
    }
    for (const Cell& cell : line.cells) {
      if (cell.index == caret_index_) {
        caret_x_ = cell.left;
        caret_y_ = line.top;
      }
    }
    // A newline and the end of the text have no cell, so these two caret places are matched by the
    // line's ending.
    if ((line.end == LineEnd::kNewline && line.newline_index == caret_index_) ||
        (line.end == LineEnd::kTextEnd && caret_index_ == length)) {
      caret_x_ = line.end_x;
      caret_y_ = line.top;
    }
  }
  minwin::SetCaretPos(caret_x_, caret_y_);
  minwin::SelectObject(dc, previous_font);
  minwin::SetTextColor(dc, previous_colour);
  minwin::SetBkMode(dc, previous_mode);
  minwin::SetCaretPos(caret_x_, caret_y_);
}

void TextScrollField::PlaceCaret() { minwin::SetCaretPos(caret_x_, caret_y_); }

void TextScrollField::RepaintFromCaretLine() {
  const RECT rect{0, caret_y_, wrap_width_, ClientHeight()};
  minwin::InvalidateRect(Handle(), &rect, 0);
}

LRESULT TextScrollField::ToParent(uint32_t message, WPARAM wParam, LPARAM lParam) {
  return Parent() != nullptr ? Parent()->WindowProc(message, wParam, lParam) : 0;
}

void TextScrollField::InsertChar(char c) {
  const auto length = static_cast<int32_t>(text.size());
  // Overwrite mode replaces the character at the caret, but never a line's end.
  if ((flags_ & kTextFieldInsert) == 0 && caret_index_ < length && text[static_cast<size_t>(caret_index_)] != '\n') {
    text.erase(static_cast<size_t>(caret_index_), 1);
  }
  text.insert(text.begin() + caret_index_, c);
  // The new character already sits at caret_index_, so this measures it; it must run before the
  // index moves on.
  caret_x_ += Width(caret_index_, 1);
  PlaceCaret();
  // When the caret's line does not fit in the client, the view moves down a line and the caret
  // moves up with the text.
  if (caret_y_ + LineHeight() > ClientHeight()) {
    StepLine(true);
    caret_y_ -= LineHeight();
  }
  ++caret_index_;
  Relayout();
  minwin::InvalidateRect(Handle(), nullptr, 0);
}

// In the switch, return means the key is used up and break passes it to the parent. Keys that need
// editing go to the parent when it is off, while Up, Down, Home and End work either way. The page
// keys scroll and are passed on as well.
void TextScrollField::OnKeyDown(WPARAM key, LPARAM lParam) {
  const bool editing = (flags_ & kTextFieldEditing) != 0;
  const int32_t line_height = LineHeight();
  const int32_t half_char = metrics_.tmAveCharWidth / 2;
  const auto length = static_cast<int32_t>(text.size());
  switch (static_cast<int32_t>(key)) {
    case minwin::VK_BACK:
      if (!editing) break;
      if (caret_index_ > 0) {
        // The width has to be read before the character is erased.
        const int32_t width = Width(caret_index_ - 1, 1);
        text.erase(static_cast<size_t>(caret_index_ - 1), 1);
        --caret_index_;
        caret_x_ = std::max(caret_x_ - width, left_margin);
        PlaceCaret();
        RepaintFromCaretLine();
      }
      return;
    case minwin::VK_DELETE:
      if (!editing) break;
      if (caret_index_ < length) {
        text.erase(static_cast<size_t>(caret_index_), 1);
        RepaintFromCaretLine();
      }
      return;
    case minwin::VK_RETURN: {
      if (!editing) break;
      const char* newline = StartupText(StartupAssetId::kNewlineString);
      if (newline[0] == '\0') return;
      text.insert(text.begin() + caret_index_, newline[0]);
      // With a client of 100 and lines of 16, a caret at 64 has room for the next row and moves to
      // 80; at 80 the view steps down instead and the caret keeps its row.
      if (caret_y_ + 2 * line_height > ClientHeight()) {
        // If the scroll bar is not showing yet, the wrap width may be about to shrink, so it is
        // settled before StepLine wraps by it.
        if (VerticalBar() == nullptr || minwin::IsWindowVisible(VerticalBar()->Handle()) == 0) Relayout();
        StepLine(true);
      } else {
        caret_y_ += line_height;
      }
      caret_x_ = left_margin;
      ++caret_index_;
      PlaceCaret();
      minwin::InvalidateRect(Handle(), nullptr, 0);
      return;
    }
    case minwin::VK_LEFT: {
      if (!editing) break;
      if (caret_index_ == 0) return;
      --caret_index_;
      const char c = text[static_cast<size_t>(caret_index_)];
      const int32_t width = Width(caret_index_, 1);
      // Leaving the row on the left means finding the end of the row above by a probe near the
      // right edge. A caret at 32 with lines of 16 probes at 24, the middle of the row above; on
      // the top row the view first goes back a line and the new top row is probed.
      if (caret_x_ - width < left_margin || c == '\n') {
        int32_t probe_y = caret_y_ - line_height / 2;
        if (caret_y_ < line_height) {
          PopLine();
          Relayout();
          probe_y = line_height / 2;
          minwin::InvalidateRect(Handle(), nullptr, 0);
        }
        HitTest(wrap_width_ - half_char, probe_y);
      } else {
        caret_x_ -= width;
      }
      PlaceCaret();
      return;
    }
    case minwin::VK_RIGHT:
      if (!editing) break;
      if (caret_index_ < length) {
        // Only the index moves; the repaint finds its place, on the next row if need be.
        ++caret_index_;
        minwin::InvalidateRect(Handle(), nullptr, 0);
      }
      return;
    case minwin::VK_UP:
      if (caret_y_ < line_height) {
        PopLine();
        Relayout();
        minwin::InvalidateRect(Handle(), nullptr, 0);
      } else {
        // The half character matters because the caret stands on the edge between two cells and
        // HitTest would pick the left one. With cells 8 to 16 and 16 to 24 and an average width of
        // 6, a caret at 16 probes at 19 and finds the second.
        HitTest(caret_x_ + half_char, caret_y_ - line_height / 2);
        PlaceCaret();
      }
      return;
    case minwin::VK_DOWN: {
      int32_t probe_y = caret_y_ + line_height / 2;
      if (caret_y_ + 2 * line_height <= ClientHeight()) {
        probe_y = caret_y_ + line_height + line_height / 2;
      } else {
        // At the bottom the text moves up instead, so the next line arrives in the caret's own row
        // and the probe stays there.
        StepLine(true);
        minwin::InvalidateRect(Handle(), nullptr, 0);
      }
      HitTest(caret_x_ + half_char, probe_y);
      PlaceCaret();
      return;
    }
    case minwin::VK_HOME:
      while (caret_x_ > left_margin && caret_index_ > 0) caret_x_ -= Width(--caret_index_, 1);
      // Single widths need not add up to the exact distance, so the position is set to the margin
      // outright.
      caret_x_ = left_margin;
      PlaceCaret();
      return;
    case minwin::VK_END:
      HitTest(wrap_width_, caret_y_);
      PlaceCaret();
      return;
    case minwin::VK_PRIOR: PageUp(); break;
    case minwin::VK_NEXT: PageDown(); break;
    case minwin::VK_INSERT: flags_ ^= kTextFieldInsert; return;
    default:
      break;
  }
  ToParent(minwin::WM_KEYDOWN, key, lParam);
}

LRESULT TextScrollField::WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) {
  const bool editing = (flags_ & kTextFieldEditing) != 0;
  switch (message) {
    case minwin::WM_CREATE: {
      AttachVerticalScrollBar(Module(), this, bar_slot, bar_record, ClientHeight(), 0, ClientHeight(), 0, nullptr);
      const HDC dc = minwin::GetDC(Handle());
      // Kept for the window's life as the measuring DC; until it exists, Width gives 0 and
      // Relayout does nothing.
      memory_dc_ = minwin::CreateCompatibleDC(dc);
      minwin::ReleaseDC(Handle(), dc);
      return 0;
    }
    case minwin::WM_SIZE:
      // A new size changes the wrapping, and the remembered line starts would no longer match, so
      // the view starts over at the top.
      Clear();
      return 0;
    case minwin::WM_PAINT: {
      minwin::PAINTSTRUCT paint{};
      const HDC dc = minwin::BeginPaint(Handle(), &paint);
      const HPALETTE previous = minwin::SelectPalette(dc, Toolkit().game_palette, 0);
      DibBitmap::DrawToDc(background_.get(), dc, kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, 0, 0);
      DrawText(dc);
      minwin::SelectPalette(dc, previous, 0);
      minwin::EndPaint(Handle(), &paint);
      return 0;
    }
    case minwin::WM_KEYDOWN:
      OnKeyDown(wParam, lParam);
      return 0;
    case minwin::WM_CHAR:
      // The range test comes first because isprint is defined only for values of an unsigned char
      // and EOF. Enter and Backspace also arrive as characters but are not printable, so OnKeyDown
      // alone handles them.
      if (wParam < 256 && wParam != '\t' && std::isprint(static_cast<int>(wParam)) != 0 && editing) {
        InsertChar(static_cast<char>(wParam));
      }
      return 0;
    case minwin::WM_LBUTTONDOWN:
      if (!editing) break;
      flags_ &= ~kTextFieldDragging;
      // Focus comes first: if the field lacks it, the resulting WM_SETFOCUS creates the caret that
      // the next calls place and show.
      minwin::SetFocus(Handle());
      // The casts keep the sign, so 0xFFFE reads as -2, as a coordinate left of or above the
      // client.
      HitTest(static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF));
      PlaceCaret();
      minwin::ShowCaret(Handle());
      flags_ |= kTextFieldHeld;
      minwin::SetCapture(Handle());
      return 0;
    case minwin::WM_LBUTTONUP:
      if (!editing) break;
      if (minwin::GetCapture() == Handle()) minwin::ReleaseCapture();
      return 0;
    case minwin::WM_MOUSEMOVE:
      if (!editing || (wParam & minwin::MK_LBUTTON) == 0) break;
      flags_ |= kTextFieldDragging;
      // The held flag lets the first move of a drag hide the caret once; hiding it on each move
      // would add up.
      if ((flags_ & kTextFieldHeld) != 0) {
        minwin::HideCaret(Handle());
        flags_ &= ~kTextFieldHeld;
      }
      return 0;
    case minwin::WM_SETFOCUS:
      if (editing && static_cast<HWND>(wParam) != Handle()) {
        MakeCaret();
        minwin::ShowCaret(Handle());
      }
      return 0;
    case minwin::WM_KILLFOCUS:
      // Windows has one caret per message queue, so it is given up with the focus and made anew
      // when the focus returns.
      minwin::DestroyCaret();
      caret_created_ = 0;
      return 0;
    case minwin::WM_SHOWWINDOW:
      if (wParam != 0 && editing) {
        MakeCaret();
        minwin::ShowCaret(Handle());
        minwin::SetFocus(Handle());
      } else {
        minwin::HideCaret(Handle());
      }
      return QorWindow::WindowProc(message, wParam, lParam);
    case minwin::WM_ERASEBKGND:
      // Reports the background as erased, since WM_PAINT draws the background piece itself;
      // erasing first would flicker.
      return 1;
    case minwin::WM_CLOSE:
      // Swallowed, because the default handling of WM_CLOSE destroys the window.
      return 0;
    default:
      break;
  }
  return QorWindow::WindowProc(message, wParam, lParam);
}

}  // namespace qor::ui
