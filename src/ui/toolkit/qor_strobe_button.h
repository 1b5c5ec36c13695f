// The interface's picture buttons: QorStrobeButton draws one of four faces over the piece of its parent's
// background behind it, with an optional centred caption, plays a click sound, reports presses (0x40E) and
// clicks (WM_COMMAND) to its parent and can repeat its command while held; QorFrameButton steps its face
// through frames; QorCycleButton is a three-position lever. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/text_ref.h"
#include "media/sound_request.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_timer.h"
#include "ui/toolkit/qor_window.h"

namespace qor::ui {

// Style flags.
inline constexpr uint32_t kButtonDown = 0x1;
inline constexpr uint32_t kButtonDisabled = 0x2;
inline constexpr uint32_t kButtonLatched = 0x4;
inline constexpr uint32_t kButtonToggle = 0x8;
inline constexpr uint32_t kButtonShaped = 0x10;
inline constexpr uint32_t kButtonCaption = 0x20;
inline constexpr uint32_t kButtonGreyed = 0x40;
inline constexpr uint32_t kButtonOpaqueFace = 0x80;
inline constexpr uint32_t kButtonNotPainted = 0x10000;
inline constexpr uint32_t kButtonFaceSizeDiffers = 0x20000;

// Face and caption kinds.
inline constexpr int32_t kFaceNormal = 0;
inline constexpr int32_t kFacePressed = 1;
inline constexpr int32_t kFaceDisabled = 2;
inline constexpr int32_t kFaceLatched = 4;
inline constexpr int32_t kFaceDisabledToo = 64;

class QorStrobeButton : public QorWindow {
 public:
  // `background` is the parent's (not owned, may be null).
  QorStrobeButton(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent, int32_t id,
                  uint16_t normal_id, uint16_t pressed_id, DibBitmap* background, int32_t repeat_period,
                  bool rectangular);
  ~QorStrobeButton() override;

  void Show(int32_t command) override;
  void Enable() override;
  void Disable() override;
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  void SetFont(int32_t slot) override;
  virtual void DrawState(HDC dc, int32_t kind);
  virtual int32_t IsPressed() const { return pressed_; }
  virtual void OnRepeatTick();

  void SetStyleFlags(uint32_t bits);
  void ClearStyleFlags(uint32_t bits);
  bool HasStyleFlag(uint32_t bits) const { return (style_flags_ & bits) != 0; }
  uint32_t StyleFlags() const { return style_flags_; }
  void SetStateImage(int32_t kind, uint16_t id);
  void SetStateBitmap(int32_t kind, std::unique_ptr<DibBitmap> bitmap);
  uint16_t StateImageId(int32_t kind) const;
  DibBitmap* StateBitmap(int32_t kind) const;
  void SetCaptionColour(int32_t kind, uint32_t colour);
  uint32_t CaptionColour(int32_t kind) const;
  void SetCaption(const char* text);
  void SetCaptionFromResource(uint32_t string_id);
  void SetCaptionFromTextRef(TextRef ref);
  const char* Caption() const { return has_caption_ ? caption_.c_str() : nullptr; }
  const RECT& CaptionRect() const { return caption_rect_; }
  void LayoutLabel();
  void OffsetLabel(int32_t dx, int32_t dy);
  void SetClickSound(uint16_t sound_id);
  uint16_t ClickSoundId() const { return click_sound_id_; }
  const media::SoundRequest& ClickSound() const { return click_sound_; }
  // Presses from code (the keyboard).
  void Activate();
  void Deactivate();

  // The piece behind the button now comes from `background` at (x, y) (not owned): a tab strip hands its
  // tabs its new backdrop.
  void SetBackground(DibBitmap* background, int32_t x, int32_t y);
  DibBitmap* Background() const { return background_; }
  DibBitmap* Composition() const { return composition_.get(); }
  int32_t RepeatPeriod() const { return repeat_period_; }
  int32_t RepeatThreshold() const { return repeat_threshold_; }
  int32_t RepeatCount() const { return repeat_count_; }
  ButtonRepeatTimer* RepeatTimer() const { return repeat_timer_.get(); }
  int32_t BackgroundX() const { return background_x_; }
  int32_t BackgroundY() const { return background_y_; }

 protected:
  // The face that receives a press: the disabled one when disabled or greyed, the latched one when
  // latched (each falling back to the normal face).
  DibBitmap* HitFace() const;
  bool Hits(DibBitmap* face, int32_t x, int32_t y) const;
  void Repaint();
  // Composes the image over the background piece behind the button (keyed unless `opaque`) and draws it.
  void DrawComposed(HDC dc, DibBitmap* image, bool opaque);
  void DrawCaption(HDC dc, uint32_t colour);
  void PlayClick();
  DibBitmap* NormalFace() const { return normal_; }
  void SetNormalFace(DibBitmap* face) { normal_ = face; }
  void set_pressed(int32_t pressed) { pressed_ = pressed; }
  // Without the repaint SetStyleFlags asks for.
  void SetStyleFlagsQuietly(uint32_t flags) { style_flags_ = flags; }
  int32_t pressed() const { return pressed_; }

 private:
  void ReleaseCaptureBack();
  void EndPress();

  std::unique_ptr<DibBitmap> owned_normal_;
  // The face drawn as normal: the owned one, or a frame or lever image the subclasses point it at.
  DibBitmap* normal_ = nullptr;
  std::unique_ptr<DibBitmap> pressed_face_;
  std::unique_ptr<DibBitmap> disabled_face_;
  std::unique_ptr<DibBitmap> latched_face_;
  DibBitmap* background_ = nullptr;
  std::unique_ptr<DibBitmap> composition_;
  uint16_t normal_id_ = 0;
  uint16_t pressed_id_ = 0;
  uint16_t disabled_id_ = 0;
  uint16_t latched_id_ = 0;
  uint32_t colour_normal_ = 0x2000000;
  uint32_t colour_pressed_ = 0x2FFFFFF;
  uint32_t colour_latched_ = 0x2008000;
  uint32_t colour_disabled_ = 0x2404040;
  uint32_t style_flags_ = 0x10020;
  std::string caption_;
  bool has_caption_ = false;
  RECT caption_rect_{};
  uint16_t click_sound_id_ = 0;
  media::SoundRequest click_sound_;
  int32_t pressed_ = 0;
  int32_t repeat_period_ = 0;
  std::unique_ptr<ButtonRepeatTimer> repeat_timer_;
  int32_t repeat_threshold_ = 0;
  int32_t repeat_count_ = 0;
  int32_t background_x_ = 0;
  int32_t background_y_ = 0;
  HWND previous_capture_ = 0;
};

class QorFrameButton : public QorStrobeButton {
 public:
  QorFrameButton(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent, int32_t id,
                 uint16_t first_frame_id, uint16_t pressed_id, int32_t frame_count, DibBitmap* background,
                 int32_t repeat_period, bool rectangular);
  ~QorFrameButton() override;

  // Loads ids first .. first + count - 1, skipping those that do not load.
  void LoadFrames(uint16_t first_id, int32_t count);
  // Steps to the next frame (after the last, the first) unless greyed.
  void NextFrame();
  size_t FrameCount() const { return frames_.size(); }
  DibBitmap* CurrentFrame() const { return current_ < frames_.size() ? frames_[current_].get() : nullptr; }

 private:
  size_t FrameAfter(size_t index) const { return index + 1 < frames_.size() ? index + 1 : 0; }

  std::vector<std::unique_ptr<DibBitmap>> frames_;
  size_t current_ = 0;
};

class QorCycleButton : public QorStrobeButton {
 public:
  QorCycleButton(HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, QorWindow* parent, int32_t id,
                 uint16_t position2_id, uint16_t transition21_id, uint16_t middle_id, uint16_t transition10_id,
                 uint16_t position0_id, DibBitmap* background, int32_t repeat_period);
  ~QorCycleButton() override;

  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override;
  void DrawState(HDC dc, int32_t kind) override;

  // The owner reads both and may set the direction (1 = moving toward position 0).
  int32_t position = 2;
  int32_t direction = 1;

  // The picture the lever rests on at a position.
  DibBitmap* RestingImage(int32_t at) const;
  DibBitmap* Image(size_t index) const { return images_[index].get(); }

 private:
  enum Picture : size_t { kPosition2, kTransition21, kMiddle, kTransition10, kPosition0 };
  // Moves the lever one step and answers the transition picture shown meanwhile.
  DibBitmap* Step();

  std::array<std::unique_ptr<DibBitmap>, 5> images_;
  std::array<uint16_t, 5> image_ids_{};
};

}  // namespace qor::ui
