// The battle screen's immediate-mode widgets: each frame the panels call them in drawing order, each call
// records its drawing and answers what the user did to it since the last frame. Widgets are caller-chosen
// 64-bit ids (0 none) and keep no objects; input arriving between frames is tested against the last
// frame's hit regions, so a widget can be clicked only where it was last drawn. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"
#include "battle_ui/canvas.h"
#include "battle_ui/theme.h"

namespace qor::battle_ui {

// Size in layout units (0 or less: the theme's), colour (alpha 0: the theme's text colour), alignments as
// the text command's.
struct TextStyle {
  float size = 0;
  Color colour;
  uint8_t hAlign = 0;
  uint8_t vAlign = 0;
  bool bold = false;
};

// A text vertically centred in its rectangle, the way rows and labels are written.
inline TextStyle RowText(float size, Color colour, uint8_t hAlign = 0, bool bold = false) {
  return {size, colour, hAlign, 1, bold};
}

// Draws one list row over the background the list drew: index, row rectangle, hovered, selected.
using RowPainter = std::function<void(int32_t index, const Rect& row, bool hovered, bool selected)>;

class Ui {
 public:
  explicit Ui(const Theme& theme = Theme::Default());

  const Theme& GetTheme() const { return theme_; }
  void SetTheme(const Theme& theme) { theme_ = theme; }
  Canvas& GetCanvas() { return *canvas_; }
  float Scale() const { return scale_; }
  const Rect& Viewport() const { return viewport_; }
  Vec2 Mouse() const { return mouse_; }
  uint64_t ActiveId() const { return activeId_; }
  uint64_t HotId() const { return hotId_; }
  uint64_t HoverId() const { return hoverId_; }
  uint64_t ReleasedId() const { return releasedId_; }
  int32_t ClickCount() const { return clickCount_; }
  Vec2 PressPos() const { return pressPos_; }
  // Where the last click was released.
  Vec2 ClickPos() const { return clickPos_; }
  const std::string& PendingTooltip() const { return tooltip_; }

  // Starts a frame on the canvas, which the Ui draws into until EndFrame; the scale is the viewport's.
  void BeginFrame(Canvas& canvas, const TextMeasurer& measurer, const ViewportInfo& viewport, double time);
  // Hover tracking, the tooltip, and this frame's hit areas become the last frame's.
  void EndFrame();
  // Answers whether the interface took the event.
  bool HandleEvent(const BattleHostEvent& event);
  // A widget holds the pointer, or the pointer is over last frame's interface.
  bool WantsMouse() const;
  bool IsMouseOver(const Rect& rect) const { return rect.Contains(mouse_); }
  // Pointer events over the rectangle are the interface's in the next frame.
  void AddBlockingRect(const Rect& rect) { blockers_.push_back(rect); }
  // Width in pixels of the text at the size in layout units.
  float MeasureText(std::string_view text, float size, bool bold) const;

  // Registers the region; true once for a click on it when wantClick is set.
  bool HitRegion(uint64_t id, const Rect& rect, bool wantClick);
  // Draws a panel (with a title bar when titled) and answers its content rectangle.
  Rect Panel(const Rect& rect, std::string_view title);
  void Text(const Rect& rect, std::string_view text, const TextStyle& style);
  bool Button(uint64_t id, const Rect& rect, std::string_view label, bool enabled = true) {
    return ButtonEx(id, rect, label, false, enabled);
  }
  // A disabled button still hovers and presses but never clicks.
  bool ButtonEx(uint64_t id, const Rect& rect, std::string_view label, bool selected, bool enabled);
  // A click flips the value.
  bool Checkbox(uint64_t id, const Rect& rect, std::string_view label, bool& value);
  void Meter(const Rect& rect, float fraction, Color colour, Color background);
  // The row clicked in this frame, or -1. The row height must be positive and the painter non-empty.
  int32_t ListBox(uint64_t id, const Rect& rect, int32_t count, float rowHeight, int32_t selected,
                  const RowPainter& painter);
  // The id's scroll offset moved by the pending wheel steps of the step size, within the content.
  float ScrollValue(uint64_t id, float content, float view, float step);
  // Shows the text once the widget has been hot for the theme's delay.
  void Tooltip(uint64_t id, std::string_view text);
  // The same, the box kept off the area (the widget's panel, whose other rows it would hide) where the
  // usual place below the pointer would cover it: beside it to the left, else to the right, else under
  // it, else over it; where none has room, the usual place.
  void Tooltip(uint64_t id, std::string_view text, const Rect& keepClear);

 private:
  struct Region {
    uint64_t id;
    Rect rect;
  };
  const Region* RegionAt(Vec2 point) const;
  bool TooltipDue(uint64_t id) const;
  void DrawTooltip();

  Theme theme_;
  Canvas* canvas_ = nullptr;
  const TextMeasurer* measurer_ = nullptr;
  float scale_ = 1.0f;
  Rect viewport_;
  double time_ = 0;
  Vec2 mouse_{-1, -1};
  uint64_t activeId_ = 0;
  uint64_t clickedId_ = 0;
  uint64_t releasedId_ = 0;
  Vec2 clickPos_;
  Vec2 pressPos_;
  int32_t clickCount_ = 1;
  uint64_t hotId_ = 0;
  uint64_t hoverId_ = 0;
  double hoverSince_ = 0;
  std::string tooltip_;
  std::optional<Rect> tooltipKeepClear_;
  std::vector<Region> regions_;
  std::vector<Region> lastRegions_;
  std::vector<Rect> blockers_;
  std::vector<Rect> lastBlockers_;
  std::unordered_map<uint64_t, float> scrollOffsets_;
  std::unordered_map<uint64_t, float> pendingScroll_;
};

// Cuts the text at spaces into lines no wider than maxWidth (a wider word stays whole on its own line).
// With maxLines above 0 the last allowed line ends in "..." and the rest is dropped; whole UTF-8
// characters are removed to make room for it.
std::vector<std::string> WrapText(const TextMeasurer& measurer, std::string_view text, float size, float maxWidth,
                                  int32_t maxLines, bool bold);

}  // namespace qor::battle_ui
