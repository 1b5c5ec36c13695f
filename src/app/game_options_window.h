// The screen of the options phases (GameOptionsWindow): six saved-game rows (name, save, load and, with
// enhancements, delete), the music switch, the two volume sliders and five option toggles, and the
// buttons that leave for the main menu, back or the quit question. Saves and loads are only requested
// here; the run loop carries them out. In a LAN campaign the rows list the checkpoints. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/ui_phases.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor::ui {
class QorSlider;
class QorStrobeButton;
class QorStringField;
}  // namespace qor::ui

namespace qor::app {

class QorvessanApplication;

inline constexpr int32_t kGameOptionsWindowId = 5;

// Control ids: row k (1..6) has save 110 + k, load 120 + k, name 130 + k and delete 176 + k.
inline constexpr int32_t kOptionsSaveButton = 110;
inline constexpr int32_t kOptionsLoadButton = 120;
inline constexpr int32_t kOptionsNameField = 130;
inline constexpr int32_t kOptionsDeleteButton = 176;
inline constexpr int32_t kOptionsMusicVolumeSlider = 141;
inline constexpr int32_t kOptionsVolumeSlider = 142;
inline constexpr int32_t kOptionsQuitButton = 143;
inline constexpr int32_t kOptionsBackButton = 144;
inline constexpr int32_t kOptionsMainMenuButton = 145;
inline constexpr int32_t kOptionsMusicToggle = 153;

// The questions and notices the window opens, by command id.
inline constexpr int32_t kSavedNotice = 1140;
inline constexpr int32_t kSaveFailedNotice = 1141;
inline constexpr int32_t kMainMenuQuestion = 1142;
inline constexpr int32_t kLoadQuestion = 1143;
inline constexpr int32_t kReplaceQuestion = 1144;
inline constexpr int32_t kDeleteQuestion = 1150;

// A volume in hundredths of a decibel as a slider position 0..100 and back.
int32_t VolumeToSliderPosition(int32_t volume);
int32_t SliderToVolume(int32_t position);
// A 20 x 20 cross in the background's format, drawn in `index` over index 0 (its key); null when the
// background is not 8-bit.
std::unique_ptr<ui::DibBitmap> MakeDeleteGlyph(const ui::DibBitmap* background, uint8_t index);
// The entry of the background's colour table (1..255) nearest to the colour; the first wins a tie.
uint8_t NearestPaletteIndex(const ui::DibBitmap& background, uint8_t red, uint8_t green, uint8_t blue);

class GameOptionsWindow : public ui::GameWindowObject {
 public:
  static constexpr int32_t kRowCount = 6;

  // Opens the common texts (slot 1, unless open) and the common art (slot 8). `return_phase` is the phase
  // the screen goes back to.
  GameOptionsWindow(minwin::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                    QorvessanApplication* application, int32_t return_phase);
  // Answers the vote that held the game while the screen was open.
  ~GameOptionsWindow() override;

  minwin::LRESULT WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) override;
  void Paint(minwin::HDC dc) override;
  // The run loop's report of a save asked for here.
  void OnSaveResult(int32_t success, int32_t slot);

  int32_t ReturnPhase() const { return return_phase_; }
  int32_t OptionWord() const { return option_word_; }
  int32_t CurrentSlot() const { return current_slot_; }
  // Whether a game was running when the screen opened.
  bool GameWasRunning() const { return flow_state_ != 0; }
  bool SavedThisVisit(int32_t slot) const;
  bool Restricted() const;
  ui::QorStrobeButton* Button(int32_t id) const;
  ui::QorStringField* NameField(int32_t row) const;
  ui::QorSlider* Slider(int32_t id) const;
  const ui::TextLabel* OptionLabel(int32_t index) const { return option_labels_[static_cast<size_t>(index)].get(); }
  // The grey the option labels are drawn in while the screen is restricted.
  static constexpr uint32_t kRestrictedGrey = 0x02505050;

 private:
  bool MultiplayerNames() const { return return_phase_ == kPhaseLobby || return_phase_ == kPhaseLobbyLaunch; }
  bool MultiplayerSaveMode() const;
  bool LanCampaign() const;
  minwin::HMODULE Art() const;
  void CreateTexts();
  void BuildControls();
  ui::QorStrobeButton* AddButton(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t up,
                                 uint16_t down, uint16_t disabled, uint32_t tooltip);
  void CreateDeleteButtons();
  void DrawSlotSideIcon(int32_t game_mode, int32_t side, int32_t row);
  void RestoreIconArea(int32_t row);
  void RefreshSaveSlots();
  void OnCommand(int32_t id, minwin::LPARAM lParam);
  void OnReply(int32_t command);
  void SaveIntoSlot();
  void LoadFromSlot();
  void SendSlotChoice(int32_t kind, int32_t slot, const std::string& name);
  void ToggleOption(int32_t id);
  void StoreOptionWords();
  std::string QuotedSlotName(int32_t slot) const;
  void Redraw();

  QorvessanApplication* application_ = nullptr;
  int32_t return_phase_ = kPhaseMainMenu;
  int32_t option_word_ = 0;
  int32_t current_slot_ = 1;
  int32_t flow_state_ = 0;
  std::array<int32_t, kRowCount> saved_this_visit_{};
  std::array<std::unique_ptr<ui::TextLabel>, 5> option_labels_;
  std::array<std::unique_ptr<ui::TextLabel>, 5> option_state_labels_;
  std::unique_ptr<ui::TextLabel> music_label_;
  std::unique_ptr<ui::TextLabel> music_state_label_;
  std::unique_ptr<ui::TextLabel> version_label_;
  std::unique_ptr<ui::DibBitmap> icon_source_;
};

}  // namespace qor::app
