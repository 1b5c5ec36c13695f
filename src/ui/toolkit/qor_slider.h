// A picture slider (QorSlider): a child window the size of its track picture with a knob picture the
// player drags along it, reporting its value (0 to a maximum) to the parent while the knob moves and when
// it is let go. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

// Orientations.
inline constexpr int32_t kSliderVertical = 1;
inline constexpr int32_t kSliderHorizontal = 2;

class QorSlider : public QorWindow {
 public:
  // The slider at (x, y) of the parent, whose background picture (not owned) is copied under the track.
  // A track or knob id of 0 loads no picture. Vertical sliders count from the bottom.
  QorSlider(HMODULE module, int32_t x, int32_t y, QorWindow* parent, int32_t id, int32_t orientation,
            const DibBitmap* background, uint16_t track_id, uint16_t knob_id, int32_t value, int32_t maximum);
  ~QorSlider() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;

  // Composes background, track and knob and puts them on the DC; the value is read back from where the
  // knob stands.
  void Draw(HDC dc);
  // The knob follows the pointer while it stays within the knob's travel; drawn at once.
  void MoveKnobToCursor();

  int32_t Value() const { return value_; }
  int32_t Maximum() const { return maximum_; }
  int32_t Orientation() const { return orientation_; }
  int32_t KnobCentreX() const { return knob_x_; }
  int32_t KnobCentreY() const { return knob_y_; }
  const RECT& TrackRect() const { return track_rect_; }
  const DibBitmap* Composition() const { return composition_.get(); }

 private:
  QorSlider(std::unique_ptr<DibBitmap> track, HMODULE module, int32_t x, int32_t y, QorWindow* parent, int32_t id,
            int32_t orientation, const DibBitmap* background, uint16_t knob_id, int32_t value, int32_t maximum);
  void Notify() const;
  bool InsideTrack(int32_t x, int32_t y) const;
  void PlaceKnob();

  int32_t position_x_ = 0;
  int32_t position_y_ = 0;
  int32_t knob_width_ = 0;
  int32_t knob_height_ = 0;
  int32_t orientation_ = kSliderHorizontal;
  std::unique_ptr<DibBitmap> track_;
  std::unique_ptr<DibBitmap> knob_;
  const DibBitmap* background_ = nullptr;
  std::unique_ptr<DibBitmap> composition_;
  RECT track_rect_{};
  int32_t knob_x_ = 0;
  int32_t knob_y_ = 0;
  int32_t knob_cross_ = 0;
  int32_t origin_x_ = 0;
  int32_t origin_y_ = 0;
  int32_t value_ = 0;
  int32_t maximum_ = 0;
};

}  // namespace qor::ui
