// The game's dialog window (QorGameWindow): a QorWindow with a painted background from a resource library
// (tiled to its size, or a border frame of eight pieces), further backgrounds switched by id, static texts
// drawn into the background once, strobe buttons, modal behaviour and dragging within a rectangle; and the
// plain text item these windows draw (TextLabel). Creation runs a fixed order of overridable steps.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/id_map.h"
#include "core/base/text_ref.h"
#include "ui/toolkit/bitmap_overlay.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_window.h"

namespace qor::io {
class istream;
class ostream;
}  // namespace qor::io

namespace qor::ui {

// Dialog flags.
inline constexpr uint32_t kDialogModal = 0x1;
inline constexpr uint32_t kDialogNoChildBackground = 0x2;
inline constexpr uint32_t kDialogMovable = 0x4;

inline constexpr uint32_t kPaletteBlack = 0x2000000;
inline constexpr uint32_t kPaletteWhite = 0x2FFFFFF;

class QorGameWindow : public QorWindow {
 public:
  QorGameWindow(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
                int32_t text_slot, int32_t bitmap_slot, int32_t background_id, int32_t id, uint32_t style,
                uint32_t dialog_flags, int32_t first_value, int32_t second_value);
  ~QorGameWindow() override;

  void Hide() override;
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  // The window's own state in a saved game, after its placement record: written, and read back before the
  // window is created. A window's state has a fixed length and is read whole whatever it holds, so what
  // follows it can be found; false when what it read names nothing this window may show (a damaged or
  // foreign save), and the window is then not made. The base writes and reads nothing.
  virtual void SaveState(io::ostream& out);
  virtual bool LoadState(io::istream& in);
  virtual void ShowDialog(int32_t command);
  // Asks the parent to close and delete the window.
  virtual void Close();
  virtual void OnCreate();
  virtual void CreateControls();
  virtual void DrawStaticText();
  virtual void CreateButtons();
  virtual void Paint(HDC dc);
  virtual void OnCommand(WPARAM wParam, LPARAM lParam);
  virtual void OnKeyDown(WPARAM wParam, LPARAM lParam);
  // Openers delete a window that answers 0 without creating it.
  virtual int32_t ReadyToOpen();
  virtual void FocusDefaultControl();

  // Backgrounds.
  bool TileBackground();
  bool BuildBorderFrame(HMODULE module, uint16_t top_id, uint16_t bottom_id, uint16_t left_id, uint16_t right_id,
                        uint16_t top_left_id, uint16_t top_right_id, uint16_t bottom_left_id,
                        uint16_t bottom_right_id);
  // Shows and keeps a loaded bitmap under a free id and answers the id; 0 (the bitmap dropped, nothing
  // shown) for a null or empty bitmap or a taken id.
  int32_t ShowBackgroundBitmap(std::unique_ptr<DibBitmap> bitmap, int32_t id);
  int32_t AddBackgroundBitmap(std::unique_ptr<DibBitmap> bitmap, int32_t id);
  DibBitmap* SelectBackground(int32_t id);
  DibBitmap* FindBackgroundBitmap(int32_t id) const;
  // What controls take as their background: null when it is the tiled one and flag 2 is set.
  DibBitmap* ChildBackground() const;
  bool PaintBackgroundTo(HDC dc);
  bool DrawBitmapIntoBackground(int32_t x, int32_t y, uint16_t bitmap_id);

  // Static texts drawn into a bitmap (the current background by default); one draw open at a time.
  bool BeginOffscreenDraw(DibBitmap* bitmap);
  bool DrawStringResource(uint32_t string_id, RECT rect, int32_t font_slot, uint32_t colour, uint32_t format);
  DibBitmap* EndOffscreenDraw();

  // Controls.
  bool AddStrobeButton(int32_t x, int32_t y, uint16_t normal_id, uint16_t pressed_id, int32_t command_id,
                       uint32_t tooltip_id, uint32_t caption_id, int32_t font_slot, uint32_t caption_normal,
                       uint32_t caption_pressed, int32_t repeat_period, bool rectangular);
  bool AddCornerButton(uint16_t normal_id, uint16_t pressed_id, int32_t command_id, uint32_t tooltip_id);
  QorWindow* FindControl(int32_t id) const;
  void CenterIn(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void TakeFocus();

  // Dragging.
  void SetDragArea(const RECT& rect, HWND target);
  void SetDragStyle(int32_t style);
  bool BeginDrag(int32_t x, int32_t y);
  void DragMove(int32_t x, int32_t y);
  void EndDrag();

  int32_t TextSlot() const { return text_slot_; }
  int32_t BitmapSlot() const { return bitmap_slot_; }
  int32_t BackgroundId() const { return background_id_; }
  DibBitmap* BackgroundBitmap() const { return background_.get(); }
  DibBitmap* CurrentBackground() const { return current_background_; }
  DibBitmap* TiledBackground() const { return tiled_background_.get(); }
  DibBitmap* FrameBitmap() const { return frame_.get(); }
  int32_t InitialId() const { return initial_id_; }
  int32_t FirstValue() const { return first_value_; }
  int32_t SecondValue() const { return second_value_; }
  uint32_t DialogFlags() const { return dialog_flags_; }
  // A subclass whose base chose the flags (an object dialog made movable).
  void SetDialogFlags(uint32_t flags) { dialog_flags_ = flags; }
  const RECT& DragRect() const { return drag_rect_; }
  HWND DragTarget() const { return drag_target_; }
  bool Dragging() const { return dragging_ != 0; }
  int32_t DragStyle() const { return drag_style_; }
  int32_t Shown() const { return shown_; }
  const IdMap& BackgroundMap() const { return background_map_; }

 private:
  bool CaptureHeldElsewhere() const;
  int32_t RegisterBackground(std::unique_ptr<DibBitmap> bitmap, int32_t id);
  HMODULE BitmapModule() const;
  LRESULT RealizeOwnPalette();

  int32_t text_slot_ = 0;
  int32_t bitmap_slot_ = 0;
  int32_t background_id_ = 0;
  std::unique_ptr<DibBitmap> background_;
  DibBitmap* current_background_ = nullptr;
  std::unique_ptr<DibBitmap> frame_;
  int32_t initial_id_ = 0;
  int32_t first_value_ = 0;
  int32_t second_value_ = 0;
  uint32_t dialog_flags_ = 0;
  RECT drag_rect_{};
  HWND drag_target_ = 0;
  HDC offscreen_dc_ = 0;
  minwin::HGDIOBJ displaced_bitmap_ = 0;
  HPALETTE displaced_palette_ = 0;
  minwin::HGDIOBJ displaced_font_ = 0;
  int32_t dragging_ = 0;
  int32_t grab_x_ = 0;
  int32_t grab_y_ = 0;
  int32_t drag_style_ = 1;
  IdMap background_map_;
  std::unique_ptr<DibBitmap> tiled_background_;
  DibBitmap* offscreen_target_ = nullptr;
  HWND saved_focus_ = 0;
  int32_t shown_ = 0;
};

// Label flags.
inline constexpr uint32_t kLabelFixedWidth = 0x1;
inline constexpr uint32_t kLabelFixedHeight = 0x2;
inline constexpr uint32_t kLabelClip = 0x10;

class TextLabel {
 public:
  // Text copied (or none), font slot the application's default.
  TextLabel(const char* text, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format, uint32_t flags);
  static std::unique_ptr<TextLabel> ConstructFromStringId(uint32_t string_id, int32_t x, int32_t y, int32_t width,
                                                          int32_t height, uint32_t colour, int32_t font_slot,
                                                          uint32_t format, uint32_t flags);
  static std::unique_ptr<TextLabel> ConstructFromTextRef(TextRef ref, int32_t x, int32_t y, int32_t width,
                                                         int32_t height, uint32_t format, uint32_t flags);

  // Invalidates the rectangle of the given window (no erase) when the colour changes.
  void SetColour(uint32_t colour, HWND window);
  void SetFont(int32_t slot);
  void SetText(const char* text);
  void SetTextRef(TextRef ref);
  const char* Text() const { return has_text_ ? text_.c_str() : nullptr; }
  void MoveTo(int32_t x, int32_t y);
  void Measure(HDC dc);
  void Draw(HDC dc);
  void Invalidate(HWND window, bool erase) const;
  void SetTextAndRefresh(HWND window, HDC dc, const char* text);

  const RECT& Rect() const { return rect_; }
  uint32_t Format() const { return format_; }
  uint32_t Colour() const { return colour_; }
  int32_t FontSlot() const { return font_slot_; }
  HFONT Font() const { return font_; }
  uint32_t Flags() const { return flags_; }
  bool Hidden() const { return hidden_ != 0; }
  void SetHidden(bool hidden) { hidden_ = hidden ? 1 : 0; }

 private:
  void ResetExtents();

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::string text_;
  bool has_text_ = false;
  uint32_t colour_ = kPaletteBlack;
  uint32_t format_ = 0;
  RECT rect_{};
  int32_t font_slot_ = 0;
  HFONT font_ = 0;
  uint32_t flags_ = 0;
  int32_t hidden_ = 0;
};

}  // namespace qor::ui
