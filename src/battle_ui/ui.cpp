/*
 * Turns pointer events and per-frame widget calls into drawing, clicks, scrolling and tooltips.
 * BeginFrame empties this frame's regions and blockers, the widget calls refill them while drawing
 * on the canvas, and EndFrame swaps them into the lists that HandleEvent tests later events
 * against. A finished click or wheel step waits in clickedId_ or pendingScroll_ for the widget
 * with that id to be called in the next frame; EndFrame then clears both. hotId_ is rebuilt within
 * the frame as regions register, and the tooltip is drawn last so it lies over the panels.
 */
#include "battle_ui/ui.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle_ui/styled_shapes.h"

namespace qor::battle_ui {

Ui::Ui(const Theme& theme) : theme_(theme) {}

void Ui::BeginFrame(Canvas& canvas, const TextMeasurer& measurer, const ViewportInfo& viewport, double time) {
  canvas_ = &canvas;
  measurer_ = &measurer;
  scale_ = viewport.uiScale;
  viewport_ = {0, 0, static_cast<float>(viewport.width), static_cast<float>(viewport.height)};
  time_ = time;
  regions_.clear();
  blockers_.clear();
  tooltip_.clear();
  tooltipKeepClear_.reset();
  hotId_ = 0;
}

void Ui::EndFrame() {
  // The hover clock restarts only when the hot widget differs from the last frame's, so resting on
  // one widget lets its tooltip delay run on.
  if (hotId_ != hoverId_) {
    hoverId_ = hotId_;
    hoverSince_ = time_;
  }
  if (!tooltip_.empty() && canvas_ != nullptr && measurer_ != nullptr) DrawTooltip();
  std::swap(regions_, lastRegions_);
  std::swap(blockers_, lastBlockers_);
  // A click still held here belonged to a widget that did not ask for clicks or was not drawn;
  // dropping it stops it from firing in some later frame.
  clickedId_ = 0;
  releasedId_ = 0;
  pendingScroll_.clear();
}

void Ui::DrawTooltip() {
  const float s = scale_;
  const float z = theme_.textSize * s;
  const std::vector<std::string> lines = WrapText(*measurer_, tooltip_, z, 380 * s, 0, false);
  float widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, measurer_->MeasureText(line, z, false));
  const float step = measurer_->Ascent(z) + measurer_->Descent(z) + 2 * s;
  const float p = theme_.inset * s;
  const float boxW = widest + 2 * p;
  const float boxH = 2 * p + static_cast<float>(lines.size()) * step - 2 * s;
  // The outer max wins over the right-edge limit, so a box wider than the viewport starts at 0 and
  // loses its right end, not its beginning.
  float left = std::max(0.0f, std::min(viewport_.x + viewport_.w - boxW, mouse_.x + 14 * s));
  float top = mouse_.y + 18 * s;
  if (top + boxH > viewport_.y + viewport_.h) top = mouse_.y - 8 * s - boxH;
  if (tooltipKeepClear_.has_value() && Overlaps({left, top, boxW, boxH}, *tooltipKeepClear_)) {
    const Rect& area = *tooltipKeepClear_;
    const float leftOf = area.x - 6 * s - boxW;
    const float rightOf = area.x + area.w + 6 * s;
    const float below = area.y + area.h + 6 * s;
    const float above = area.y - 6 * s - boxH;
    if (leftOf >= viewport_.x || rightOf + boxW <= viewport_.x + viewport_.w) {
      left = leftOf >= viewport_.x ? leftOf : rightOf;
      // Level with the pointer, inside the viewport.
      top = std::clamp(mouse_.y - boxH / 2, viewport_.y, std::max(viewport_.y, viewport_.y + viewport_.h - boxH));
    } else if (below + boxH <= viewport_.y + viewport_.h || above >= viewport_.y) {
      // No room beside it: under it, else over it, from the pointer's left as far as the viewport allows.
      top = below + boxH <= viewport_.y + viewport_.h ? below : above;
      left = std::max(viewport_.x, std::min(viewport_.x + viewport_.w - boxW, mouse_.x - 14 * s));
    }
  }
  Theme plate = theme_;
  plate.panelTop = theme_.tooltipBackground;
  plate.panelBottom = theme_.tooltipBackground;
  DrawPanelFrame(*canvas_, {left, top, boxW, boxH}, plate, s, 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    canvas_->Text(lines[i], {left + p, top + p + static_cast<float>(i) * step}, z, theme_.text, 0, 0, false, 0);
  }
}

// Walks last frame's regions backwards, so where widgets overlap the one registered last gets the
// pointer.
const Ui::Region* Ui::RegionAt(Vec2 point) const {
  for (auto it = lastRegions_.rbegin(); it != lastRegions_.rend(); ++it) {
    if (it->rect.Contains(point)) return &*it;
  }
  return nullptr;
}

// A held widget keeps the mouse even after the pointer leaves the interface, so a drag is not
// passed on halfway. Otherwise any rectangle blocked last frame counts, including panel areas
// without a widget.
bool Ui::WantsMouse() const {
  if (activeId_ != 0) return true;
  return std::any_of(lastBlockers_.begin(), lastBlockers_.end(), [&](const Rect& r) { return r.Contains(mouse_); });
}

bool Ui::HandleEvent(const BattleHostEvent& event) {
  switch (event.kind) {
    case BattleHostEvent::kPointerMotion:
      mouse_ = {event.x, event.y};
      return WantsMouse();
    case BattleHostEvent::kPointerButton: {
      mouse_ = {event.x, event.y};
      if (event.button != BattleHostEvent::kLeftButton) return WantsMouse();
      if (event.down != 0) {
        const Region* region = RegionAt(mouse_);
        if (region == nullptr) return WantsMouse();
        activeId_ = region->id;
        pressPos_ = mouse_;
        return true;
      }
      if (activeId_ == 0) return WantsMouse();
      // releasedId_ is set wherever the button comes up, while a click also needs the release to
      // land on the region that was pressed; dragging off before letting go cancels the click.
      releasedId_ = activeId_;
      const Region* region = RegionAt(mouse_);
      if (region != nullptr && region->id == activeId_) {
        clickedId_ = region->id;
        clickPos_ = mouse_;
        clickCount_ = event.clicks;
      }
      activeId_ = 0;
      return true;
    }
    case BattleHostEvent::kWheel: {
      mouse_ = {event.x, event.y};
      const Region* region = RegionAt(mouse_);
      // An id has an offset only once ListBox or ScrollValue has been called with it, so a wheel
      // turn over a plain button does not count as scrolling. Steps add up until the next frame:
      // two events of +1 leave -2, which moves the content back towards its start.
      if (region != nullptr && scrollOffsets_.contains(region->id)) {
        pendingScroll_[region->id] -= event.wheel;
        return true;
      }
      return WantsMouse();
    }
    case BattleHostEvent::kFocusLost:
      // Without this the widget would stay held if the button came up while the window had no
      // focus and no release event arrived.
      activeId_ = 0;
      return false;
    default:
      return false;
  }
}

float Ui::MeasureText(std::string_view text, float size, bool bold) const {
  return measurer_ == nullptr ? 0.0f : measurer_->MeasureText(text, size * scale_, bold);
}

bool Ui::HitRegion(uint64_t id, const Rect& rect, bool wantClick) {
  regions_.push_back({id, rect});
  blockers_.push_back(rect);
  // While one widget is held no other can turn hot. Later calls overwrite earlier ones, so the
  // last region registered under the pointer ends the frame as hotId_.
  if (id != 0 && rect.Contains(mouse_) && (activeId_ == 0 || activeId_ == id)) hotId_ = id;
  if (wantClick && id != 0 && clickedId_ == id) {
    clickedId_ = 0;
    return true;
  }
  return false;
}

Rect Ui::Panel(const Rect& rect, std::string_view title) {
  AddBlockingRect(rect);
  DrawPanelFrame(*canvas_, rect, theme_, scale_, 2);
  const float p = theme_.inset * scale_;
  if (title.empty()) return {rect.x + p, rect.y + p, rect.w - 2 * p, rect.h - 2 * p};
  const float t = theme_.titleBarHeight * scale_;
  DrawTitleBar(*canvas_, rect, t, title, theme_.titleTextSize * scale_, theme_, scale_);
  return {rect.x + p, rect.y + t + p, rect.w - 2 * p, rect.h - t - 2 * p};
}

void Ui::Text(const Rect& rect, std::string_view text, const TextStyle& style) {
  float x = rect.x;
  if (style.hAlign == 1) x += rect.w / 2;
  if (style.hAlign == 2) x += rect.w;
  float y = rect.y;
  if (style.vAlign == 1) y += rect.h / 2;
  if (style.vAlign >= 2) y += rect.h;
  const float size = (style.size > 0 ? style.size : theme_.textSize) * scale_;
  const Color colour = style.colour.a == 0 ? theme_.text : style.colour;
  canvas_->Text(std::string(text), {x, y}, size, colour, style.hAlign, style.vAlign, style.bold, rect.w);
}

bool Ui::ButtonEx(uint64_t id, const Rect& rect, std::string_view label, bool selected, bool enabled) {
  const bool clicked = HitRegion(id, rect, enabled);
  const bool hot = id != 0 && id == hotId_;
  const bool pressed = id == activeId_ && IsMouseOver(rect);
  DrawButtonFace(*canvas_, rect, ButtonVisualState(hot, pressed, selected, enabled), theme_, scale_);
  const float edge = 4 * scale_;
  TextStyle style;
  style.colour = enabled ? theme_.text : theme_.textDisabled;
  style.hAlign = 1;
  style.vAlign = 1;
  style.bold = selected;
  Text({rect.x + edge, rect.y, rect.w - 2 * edge, rect.h}, label, style);
  return clicked;
}

bool Ui::Checkbox(uint64_t id, const Rect& rect, std::string_view label, bool& value) {
  const bool clicked = HitRegion(id, rect, true);
  if (clicked) value = !value;
  const float b = std::min(14 * scale_, rect.h);
  const Rect box{rect.x, rect.y + (rect.h - b) / 2, b, b};
  DrawWell(*canvas_, box, theme_, scale_);
  if (id != 0 && id == hotId_) canvas_->StrokeRect(box, WithAlpha(theme_.bevelLight, 0x6E), 1);
  DrawRadioDot(*canvas_, {box.x + b / 2, box.y + b / 2}, 0.28f * b, theme_.accent, value);
  const float left = box.x + b + theme_.inset * scale_;
  TextStyle style;
  style.vAlign = 1;
  Text({left, rect.y, rect.x + rect.w - left, rect.h}, label, style);
  return clicked;
}

void Ui::Meter(const Rect& rect, float fraction, Color colour, Color background) {
  if (background.a != 0) canvas_->FillRect(rect, background);
  DrawMeter(*canvas_, rect, fraction, colour, theme_, scale_, 1);
}

int32_t Ui::ListBox(uint64_t id, const Rect& rect, int32_t count, float rowHeight, int32_t selected,
                    const RowPainter& painter) {
  const bool clicked = HitRegion(id, rect, true);
  float& offset = scrollOffsets_[id];
  if (const auto pending = pendingScroll_.find(id); pending != pendingScroll_.end()) {
    offset += pending->second * rowHeight;
  }
  const float content = static_cast<float>(count) * rowHeight;
  const float overflow = content - rect.h;
  // Clamping in each call also pulls the offset back when the list gets shorter. Ten rows of 20 in
  // a height of 120 overflow by 80, so the offset stays within 0..80; a list that fits is held at
  // 0.
  offset = std::clamp(offset, 0.0f, std::max(0.0f, overflow));
  const float o = offset;
  int32_t result = -1;
  canvas_->PushClip(rect);
  if (rowHeight > 0) {
    // Starts at the first row that is at least partly visible: an offset of 50 with rows of 20
    // gives row 2, placed 10 pixels above the list's top and cut by the clip.
    for (int32_t i = static_cast<int32_t>(std::floor(o / rowHeight)); i < count; ++i) {
      const Rect row{rect.x, rect.y + static_cast<float>(i) * rowHeight - o, rect.w, rowHeight};
      if (row.y >= rect.y + rect.h) break;
      const bool hovered = id != 0 && id == hotId_ && row.Contains(mouse_);
      if (i == selected) {
        canvas_->FillRect(row, theme_.rowSelected);
        canvas_->FillRect({row.x, row.y, 2 * scale_, row.h}, theme_.accent);
      } else if (hovered) {
        canvas_->FillRect(row, theme_.rowHover);
      }
      painter(i, row, hovered, i == selected);
      // Uses the release point, since the pointer may have moved on between the click and this
      // frame.
      if (clicked && row.Contains(clickPos_)) result = i;
    }
  }
  canvas_->PopClip();
  if (overflow > 0) {
    const float h = rect.h * rect.h / content;
    canvas_->FillRectGradient({rect.x + rect.w - 3 * scale_, rect.y + o / overflow * (rect.h - h), 3 * scale_, h},
                              theme_.bevelLight, theme_.bevelDark);
  }
  return result;
}

// Registers no region itself, so the wheel reaches it only if the caller registers one with the
// same id. The pending steps are read but not removed, so a second call for the id in one frame
// would add them twice.
float Ui::ScrollValue(uint64_t id, float content, float view, float step) {
  float& offset = scrollOffsets_[id];
  if (const auto pending = pendingScroll_.find(id); pending != pendingScroll_.end()) offset += pending->second * step;
  offset = std::clamp(offset, 0.0f, std::max(0.0f, content - view));
  return offset;
}

// hotId_ comes from this frame's HitRegion and hoverId_ from the last EndFrame, so a widget must
// be registered before its Tooltip call, and it is not due in the first frame it turns hot even
// with a delay of 0.
bool Ui::TooltipDue(uint64_t id) const {
  return id != 0 && id == hotId_ && id == hoverId_ && time_ - hoverSince_ >= theme_.tooltipDelay;
}

void Ui::Tooltip(uint64_t id, std::string_view text) {
  if (!TooltipDue(id)) return;
  tooltip_ = std::string(text);
  tooltipKeepClear_.reset();
}

void Ui::Tooltip(uint64_t id, std::string_view text, const Rect& keepClear) {
  if (!TooltipDue(id)) return;
  tooltip_ = std::string(text);
  tooltipKeepClear_ = keepClear;
}

namespace {

// Removes the last whole UTF-8 character: its continuation bytes, then its lead byte.
void DropLastCharacter(std::string& text) {
  while (!text.empty() && (static_cast<uint8_t>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty()) text.pop_back();
}

}  // namespace

// Fills lines greedily, word by word. An empty line takes the next word without measuring it,
// which is how a too wide word gets a line to itself and why leading spaces vanish. Empty text
// gives no lines.
std::vector<std::string> WrapText(const TextMeasurer& measurer, std::string_view text, float size, float maxWidth,
                                  int32_t maxLines, bool bold) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      line = std::string(word);
      continue;
    }
    std::string candidate = line + " " + std::string(word);
    if (measurer.MeasureText(candidate, size, bold) <= maxWidth) {
      line = std::move(candidate);
      continue;
    }
    lines.push_back(std::move(line));
    line = std::string(word);
    // Reached only after a further word failed to fit, so text that fills exactly maxLines lines
    // gets no dots.
    if (maxLines > 0 && lines.size() == static_cast<size_t>(maxLines)) {
      std::string& last = lines.back();
      while (!last.empty() && measurer.MeasureText(last + "...", size, bold) > maxWidth) DropLastCharacter(last);
      last += "...";
      return lines;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace qor::battle_ui
