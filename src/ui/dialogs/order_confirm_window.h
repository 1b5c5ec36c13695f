// The modal question the galaxy screen asks before an order that needs confirmation goes into the game
// (OrderConfirmWindow): the order notice's picture, title and text over the side's frame, with an accept
// and a decline button. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/toolkit/qor_game_window.h"

namespace qor::player {
class Notice8;
}

namespace qor::ui {
class TextScrollField;
}

namespace qor::map {
class GalaxyWindow;
}

namespace qor::dialogs {

// The galaxy screen's child id for the window and its two buttons.
inline constexpr int32_t kOrderConfirmId = 16;
inline constexpr int32_t kOrderAccept = 20;
inline constexpr int32_t kOrderDecline = 21;

class OrderConfirmWindow : public ui::QorGameWindow {
 public:
  static constexpr int32_t kWidth = 424;
  static constexpr int32_t kHeight = 331;

  // Hidden until created; takes the notice (not its order, which the notice never owns).
  OrderConfirmWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, std::unique_ptr<player::Notice8> notice);
  ~OrderConfirmWindow() override;

  void CreateControls() override;
  // 20 hands the order to the human player to send without asking again, 21 deletes it; both close. After
  // either the window answers nothing more, as it lives on until the screen destroys it.
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  // Enter accepts, Escape declines.
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;

  const player::Notice8* Notice() const { return notice_.get(); }
  ui::TextScrollField* TextField() const { return text_field_; }
  const ui::TextLabel* TitleLabel() const { return title_.get(); }

 private:
  void AddButton(int32_t y, int32_t control, uint16_t up, uint16_t down, uint16_t tooltip);

  map::GalaxyWindow* galaxy_ = nullptr;
  std::unique_ptr<player::Notice8> notice_;
  ui::TextScrollField* text_field_ = nullptr;
  std::unique_ptr<ui::TextLabel> title_;
  bool answered_ = false;
};

}  // namespace qor::dialogs
