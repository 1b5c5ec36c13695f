// The review runs' synthetic input and captures: a recorder drives a battle screen with the records a
// person's keys and pointer would make, advances it by script time (never a clock), and writes named PNG
// shots into the review folder. Also the live battle review, the fixed script over the battle screen
// without the command HUD. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "battle_ui/battle_screen.h"
#include "battle_ui/battle_screen_contracts.h"
#include "battle_ui/canvas.h"

namespace qor::native::space_battle {

class BattlePresentationHost;

// One capture size of a review and its UI scale.
struct ReviewSize {
  int32_t width = 1920;
  int32_t height = 1080;
  float uiScale = 1;
};

// QOR_SPACE_BATTLE_REVIEW_SIZE's "%dx%d" over 1920 x 1080 (a number that does not parse keeps its
// default), scaled by the larger of height / 1080 and 1.
ReviewSize ReviewSizeOf(const char* sizeText);

// The battle key of a capital letter A..Z.
battle_ui::BattleKey LetterKey(char letter);

class ReviewRecorder {
 public:
  static constexpr double kStepSeconds = 0.03333333333333333;

  // Over the screen and the presentation, which outlive the recorder.
  ReviewRecorder(BattlePresentationHost& host, battle_ui::BattleScreen& screen, std::filesystem::path folder,
                 int32_t width, int32_t height)
      : host_(host), screen_(screen), folder_(std::move(folder)), width_(width), height_(height) {}

  // Draws the screen and writes it as <folder>/<name>.png, saying so on standard output; a failed capture
  // counts one failure.
  void Shot(std::string_view name);
  // N steps, each timed: the drawing and its offscreen rendering; then one statistics line.
  void MeasureFrames(int32_t frames);
  void PressKey(battle_ui::BattleKey key);
  // A move to the point, then the button going down there (one click) with its held bit set; and its
  // release, the bit cleared. No time passes.
  void PressButton(battle_ui::Vec2 point, int32_t button, uint8_t modifiers);
  void ReleaseButton(battle_ui::Vec2 point, int32_t button, uint8_t modifiers);
  void Click(battle_ui::Vec2 point, int32_t button, uint8_t modifiers);
  void Drag(battle_ui::Vec2 from, battle_ui::Vec2 to, int32_t button);
  void Hover(battle_ui::Vec2 point);
  void Wheel(battle_ui::Vec2 point, float dx, float dy);
  // One tick of 1/30 s with its sounds.
  void Step();
  // Steps of 1/30 s while the accumulated time is below the seconds; answers how many.
  int32_t Advance(double seconds);

  // The pointer's held-button bits: bit 0 left, 1 right, 2 middle.
  uint8_t HeldButtons() const { return buttons_; }
  void CountFailure() { ++failures_; }
  int32_t Failures() const { return failures_; }
  const std::filesystem::path& Folder() const { return folder_; }
  battle_ui::BattleScreen& Screen() { return screen_; }
  BattlePresentationHost& Host() { return host_; }

 private:
  void Send(const BattleHostEvent& event) { screen_.HandleEvent(event); }

  BattlePresentationHost& host_;
  battle_ui::BattleScreen& screen_;
  std::filesystem::path folder_;
  int32_t width_ = 1920;
  int32_t height_ = 1080;
  uint8_t buttons_ = 0;
  int32_t failures_ = 0;
  battle_ui::Canvas canvas_;  // cleared for each frame, its room kept
};

// The first in-play unit of the kind on the side, in table order; -1 for none.
int32_t FirstUnitOf(const battle_ui::BattleScreen& screen, uint8_t side, uint8_t kind);
// The unit's screen point; (0, 0) when it has no row.
battle_ui::Vec2 UnitScreenPoint(const battle_ui::BattleScreen& screen, int32_t unit);

// The live battle review over the screen (laid out here for the capture size) into the folder; 0 when
// every capture succeeded and the presentation reopened, else 1.
int32_t RunLiveBattleReview(BattlePresentationHost& host, battle_ui::BattleScreen& screen,
                            const std::filesystem::path& folder);

}  // namespace qor::native::space_battle
