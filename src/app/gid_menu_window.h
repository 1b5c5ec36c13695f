// The galaxy window's display-mode menu (GidMenuWindow): seven fixed entries, six of which open a cascade
// of map views (loyalty, fleets, personnel, resources, manufacturing, defences) and one that switches the
// map view off. Each view entry reports its view code to the galaxy window as WM_COMMAND
// ((code << 16) | 320). Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "ui/toolkit/menu_window_base.h"

namespace qor::app {

inline constexpr int32_t kGidMenuId = 320;
inline constexpr int32_t kGidCascadeCount = 6;
// The view code of the entry that switches the map view off.
inline constexpr int32_t kGidNoView = 128;

class GidMenuWindow : public ui::MenuWindowBase {
 public:
  // `owner` is the galaxy window (parent of the menu and its cascades); `template_bitmap` its background.
  GidMenuWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, int32_t side,
                ui::QorWindow* owner, int32_t window_id, ui::DibBitmap* template_bitmap);
  ~GidMenuWindow() override;

  void CreateControls() override;

  int32_t Side() const { return side_; }
  ui::MenuWindowBase* Cascade(int32_t index) const { return cascades_[static_cast<size_t>(index)]; }

 private:
  ui::DibBitmap* template_ = nullptr;
  ui::QorWindow* owner_ = nullptr;
  int32_t side_ = 1;
  // Owned through the entries they hang on.
  std::array<ui::MenuWindowBase*, kGidCascadeCount> cascades_{};
};

}  // namespace qor::app
