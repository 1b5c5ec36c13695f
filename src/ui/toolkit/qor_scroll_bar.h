// Scrolling: the interface scrollable content implements (QorScrollable), which owns the bars attached to
// it, and the bitmap-drawn vertical scroll bar (QorScrollBar, QorVerticalScrollBar) that keeps a window
// [start, end) inside a total in the content's units, draws its track, thumb and arrows from a
// ScrollBarRecord of a resource library, and turns clicks, drags and held buttons into calls on the
// content. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

class QorScrollBar;
class QorStrobeButton;

// Command ids of the arrow buttons and the bar's timer ids.
inline constexpr int32_t kScrollUpArrowId = 100;
inline constexpr int32_t kScrollDownArrowId = 101;
inline constexpr int32_t kScrollDragTimer = 1000;
inline constexpr int32_t kScrollPageBackTimer = 1001;
inline constexpr int32_t kScrollPageForwardTimer = 1002;

// The smallest drawn thumb, in pixels.
inline constexpr int32_t kMinimumThumbLength = 12;

// The RCDATA record that describes a bar: nine little-endian 16-bit words.
struct ScrollBarRecord {
  static constexpr size_t kBytes = 18;
  uint16_t bar_width = 0;
  uint16_t track_id = 0;
  uint16_t up_normal_id = 0;
  uint16_t up_pressed_id = 0;
  uint16_t down_normal_id = 0;
  uint16_t down_pressed_id = 0;
  uint16_t thumb_top_id = 0;
  uint16_t thumb_middle_id = 0;
  uint16_t thumb_bottom_id = 0;
};

// False (record untouched) when fewer than the record's bytes are there.
bool ReadScrollBarRecord(const uint8_t* data, size_t size, ScrollBarRecord& record);

class QorScrollable {
 public:
  QorScrollable();
  virtual ~QorScrollable();
  QorScrollable(const QorScrollable&) = delete;
  QorScrollable& operator=(const QorScrollable&) = delete;

  // Nonzero when the view moved.
  virtual int32_t PageUp() { return 0; }
  virtual int32_t PageDown() { return 0; }
  // The signed distance moved (negative backwards, 0 for none).
  virtual int32_t LineUp() { return 0; }
  virtual int32_t LineDown() { return 0; }
  virtual int32_t ScrollVertical(int32_t distance) {
    (void)distance;
    return 0;
  }
  virtual int32_t PageLeft() { return 0; }
  virtual int32_t PageRight() { return 0; }
  virtual int32_t LineRight() { return 0; }
  virtual int32_t LineLeft() { return 0; }
  virtual int32_t ScrollHorizontal(int32_t distance) {
    (void)distance;
    return 0;
  }
  // The mouse button went up over the bar.
  virtual void OnScrollEnd() {}

  // Makes the bar a child of `parent`, creates it and lays it out over the backdrop (may be null).
  int32_t AttachVerticalScrollBar(HMODULE module, QorWindow* parent, uint16_t slot, uint16_t record_id,
                                  int32_t total, int32_t start, int32_t end, int32_t rectangular,
                                  DibBitmap* backdrop);
  int32_t ShowVerticalScrollBar();
  int32_t HideVerticalScrollBar();
  int32_t SetVerticalRange(int32_t total);
  int32_t SetVerticalWindow(int32_t start, int32_t end);
  int32_t ScrollVerticalBarBy(int32_t delta);
  // Writes the start; a start of 0 answers 0 and leaves `end` as it was.
  int32_t GetVerticalWindow(int32_t* start, int32_t* end) const;
  int32_t SetHorizontalRange(int32_t total);
  int32_t GetHorizontalWindow(int32_t* start, int32_t* end) const;

  QorScrollBar* VerticalBar() const { return vertical_.get(); }
  QorScrollBar* HorizontalBar() const { return horizontal_.get(); }

 private:
  std::unique_ptr<QorScrollBar> vertical_;
  // No horizontal bar class exists: always null.
  std::unique_ptr<QorScrollBar> horizontal_;
};

class QorScrollBar : public QorWindow {
 public:
  QorScrollBar(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent,
               QorScrollable* scrollable, uint16_t slot, uint16_t record_id, int32_t total, int32_t start,
               int32_t end, int32_t rectangular);
  ~QorScrollBar() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  virtual void OnCommand(int32_t command) { (void)command; }
  virtual int32_t Layout() { return 0; }
  virtual RECT GetThumbRect() const { return RECT{}; }
  virtual RECT GetTrackRect() const { return RECT{}; }
  virtual int32_t BuildThumbBitmap() { return 0; }
  virtual int32_t BuildBitmaps() { return 0; }
  virtual void OnMouseDown(int32_t x, int32_t y) {
    (void)x;
    (void)y;
  }
  virtual void OnDragTimer() {}
  virtual void PageBackStep() {}
  virtual void PageForwardStep() {}
  virtual void OnTimer1003() {}
  virtual void OnTimer1004() {}

  // Ignored (0) for a total of 0 or less.
  int32_t SetRange(int32_t total);
  // 0 for an empty or reversed window (only the visibility is looked at again).
  int32_t SetWindow(int32_t start, int32_t end);
  int32_t ShiftWindow(int32_t delta);
  // Shifts the window and redraws the thumb; 0 when a composed picture is missing.
  int32_t MoveThumb(int32_t delta);
  int32_t Relayout();
  void SetBackground(DibBitmap* bitmap);
  void StartRepeat(int32_t id);
  void StopRepeat();
  // 0 also without a library (nothing loaded); the lookup's error code without the record.
  int32_t LoadBitmaps();

  int32_t Total() const { return total_; }
  int32_t WindowStart() const { return start_; }
  int32_t WindowEnd() const { return end_; }
  int32_t RepeatTimerId() const { return repeat_timer_id_; }
  bool Dragging() const { return dragging_ != 0; }
  uint16_t BarWidth() const { return bar_width_; }
  uint16_t Slot() const { return slot_; }
  uint16_t RecordId() const { return record_id_; }
  QorStrobeButton* UpButton() const { return up_button_; }
  QorStrobeButton* DownButton() const { return down_button_; }
  DibBitmap* ComposedBar() const { return composed_bar_.get(); }
  DibBitmap* ComposedThumb() const { return composed_thumb_.get(); }
  DibBitmap* Backdrop() const { return backdrop_.get(); }
  QorScrollable* Scrollable() const { return scrollable_; }

 protected:
  // Shows or hides the bar as the window covers the whole total or not.
  void ShowIfScrollable();
  QorStrobeButton* CreateArrowButton(HMODULE module, uint16_t normal_id, uint16_t pressed_id, int32_t command_id);
  // The picture when it loaded, else null: a picture that did not load counts as missing.
  static DibBitmap* Loaded(const std::unique_ptr<DibBitmap>& bitmap);

  QorScrollable* scrollable_ = nullptr;
  int32_t repeat_timer_id_ = 0;
  int32_t dragging_ = 0;
  int32_t press_x_ = 0;
  int32_t press_y_ = 0;
  int32_t grab_offset_ = 0;
  uint16_t bar_width_ = 0;
  HWND previous_capture_ = 0;
  std::unique_ptr<DibBitmap> track_tile_;
  std::unique_ptr<DibBitmap> thumb_top_;
  std::unique_ptr<DibBitmap> thumb_middle_;
  std::unique_ptr<DibBitmap> thumb_bottom_;
  std::unique_ptr<DibBitmap> composed_bar_;
  std::unique_ptr<DibBitmap> backdrop_;
  std::unique_ptr<DibBitmap> composed_track_;
  std::unique_ptr<DibBitmap> composed_thumb_;
  QorStrobeButton* up_button_ = nullptr;
  QorStrobeButton* down_button_ = nullptr;
  int32_t total_ = 0;
  int32_t start_ = 0;
  int32_t end_ = 0;
  uint16_t slot_ = 0;
  uint16_t record_id_ = 0;
  int32_t rectangular_ = 0;
  int32_t bar_height_ = 0;
};

class QorVerticalScrollBar : public QorScrollBar {
 public:
  using QorScrollBar::QorScrollBar;

  void OnCommand(int32_t command) override;
  int32_t Layout() override;
  RECT GetThumbRect() const override;
  RECT GetTrackRect() const override;
  int32_t BuildThumbBitmap() override;
  int32_t BuildBitmaps() override;
  void OnMouseDown(int32_t x, int32_t y) override;
  void OnDragTimer() override;
  void PageBackStep() override;
  void PageForwardStep() override;

 private:
  // The pointer in the bar's client coordinates.
  minwin::POINT PointerInBar() const;
};

}  // namespace qor::ui
