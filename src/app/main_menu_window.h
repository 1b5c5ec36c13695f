// The start menu of UI phase 3 (MainMenuWindow): over the game area it offers a galaxy size (a lever and
// three pictures), a difficulty, a victory rule, a new game as either side, the multiplayer lobby, the
// saved games, the quit question and movie 110; D opens the side and controller menu. The choices live in
// the window until a new game copies them to the application. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_timer.h"

namespace qor::app {

class QorvessanApplication;

inline constexpr int32_t kMainMenuWindowId = 4;

class MainMenuWindow : public ui::GameWindowObject {
 public:
  // Opens the common art (slot 8) and the menu's strategy screens (slot 32), clears the multiplayer save
  // names and becomes the application's main menu.
  MainMenuWindow(minwin::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                 QorvessanApplication* application);
  ~MainMenuWindow() override;

  minwin::LRESULT WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) override;
  void OnMenuCommand(int32_t command, int32_t first, int32_t second) override;

  void OnCommand(int32_t command);
  void HideControls();
  void SetVictoryLabel(uint32_t string_id);
  // The strobe timer's tick: the frame buttons' animation, unless a movie plays.
  void StrobeTick();
  // Movie 110 has ended: the menu, its palette and its music come back.
  void MovieFinished();

  int32_t GalaxySize() const { return galaxy_size_; }
  int32_t GameMode() const { return game_mode_; }
  int32_t VictoryChoice() const { return victory_choice_; }
  int32_t Difficulty() const { return difficulty_; }
  int32_t KeepSound() const { return keep_sound_; }
  int32_t MoviePlaying() const { return movie_playing_; }
  ui::TextLabel* VictoryLabel() const { return victory_label_.get(); }
  ui::QorStrobeButton* Button(int32_t id) const;
  ui::QorCycleButton* Lever() const { return lever_.get(); }
  const ui::HotSpotList& PictureRects() const { return picture_rects_; }

 private:
  void CreateControls();
  void DestroyControls();
  void OnPictureClicked(int32_t x, int32_t y);
  void StartNewGame(int32_t side);
  void OpenMusic();

  QorvessanApplication* application_ = nullptr;
  std::unique_ptr<ui::QorStrobeTimer> strobe_timer_;
  std::unique_ptr<ui::TextLabel> victory_label_;
  std::unique_ptr<ui::QorStrobeButton> movie_button_;
  std::unique_ptr<ui::QorStrobeButton> victory_button_;
  std::unique_ptr<ui::QorCycleButton> lever_;
  std::unique_ptr<ui::QorFrameButton> empire_button_;
  std::unique_ptr<ui::QorFrameButton> alliance_button_;
  std::array<std::unique_ptr<ui::QorFrameButton>, 3> difficulty_buttons_;
  std::unique_ptr<ui::QorFrameButton> multiplayer_button_;
  std::unique_ptr<ui::QorFrameButton> saved_games_button_;
  std::unique_ptr<ui::QorFrameButton> quit_button_;
  // 10017, 10018, 10019: sizes 3, 2, 1.
  std::array<std::unique_ptr<ui::DibBitmap>, 3> size_pictures_;
  const ui::IndexedRectNode* clicked_picture_ = nullptr;
  ui::HotSpotList picture_rects_;
  int32_t galaxy_size_ = 1;
  int32_t game_mode_ = 1;
  int32_t victory_choice_ = 1;
  int32_t difficulty_ = 0;
  int32_t keep_sound_ = 0;
  int32_t movie_playing_ = 0;
};

}  // namespace qor::app
