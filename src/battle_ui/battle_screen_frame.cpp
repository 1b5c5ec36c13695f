// BattleScreen::Draw: the frame's order (plane, gesture overlays, widgets and panels, the unit tooltip, the
// banners) and every overlay, banner and text of the screen itself.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "battle_ui/battle_screen.h"
#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/styled_shapes.h"

namespace qor::battle_ui {

namespace {

// The packed value holds alpha in the top byte, then blue, green and red: 0xFF5A6AFF is alpha FF,
// blue 5A, green 6A, red FF. Written in the usual RGB order, a new colour would swap red and blue.
constexpr Color kMarkerOnUnit = Color(0xFF5A6AFFu);  // red 255, green 106, blue 90
constexpr Color kMarkerOnPlane = Color(0xFFFFE08Fu);  // red 143, green 224, blue 255
constexpr Color kBoxColour = Color(0xFFFFF0D8u);      // red 216, green 240, blue 255
constexpr Color kDragAtEnemy = Color(0xFF6A8AFFu);    // red 255, green 138, blue 106


// The headline of the aftermath's panel.
std::string DecisionHeadline(const ScreenFrame& snapshot, int32_t playerSide) {
  // Results 3 and 2 are answered before the units are looked at, because there the system goes by
  // who held it first and not by who survives.
  const char* holder = snapshot.heldFirst == playerSide ? "THE SYSTEM STAYS OURS" : "WE MUST LEAVE THE SYSTEM";
  if (snapshot.result == 3) return std::string("TIME LIMIT \xC2\xB7 ") + holder;
  if (snapshot.result == 2) return std::string("STALEMATE \xC2\xB7 ") + holder;
  if (snapshot.units.empty()) return "DEFEAT \xC2\xB7 OUR FLEET HAS BEEN DESTROYED";
  bool ownAlive = false;
  bool ownWithdrew = false;
  bool enemyWithdrew = false;
  // Gathers three facts in one pass, since the headline depends on the whole table. A withdrawn
  // unit doesn't count as alive, even though it wasn't destroyed.
  for (const UnitFacts& row : snapshot.units) {
    const bool withdrew = (row.status & kStatusWithdrew) != 0;
    if (row.side == playerSide) {
      if (!withdrew && (row.status & kStatusDestroyed) == 0) ownAlive = true;
      if (withdrew) ownWithdrew = true;
    } else if (withdrew) {
      enemyWithdrew = true;
    }
  }
  // A single surviving own unit makes this a victory, and a single withdrawn enemy picks the
  // withdrawal wording: with five enemies destroyed and one withdrawn, the headline still says the
  // enemy fleet has withdrawn.
  if (ownAlive) {
    return enemyWithdrew ? "VICTORY \xC2\xB7 THE ENEMY FLEET HAS WITHDRAWN" : "VICTORY \xC2\xB7 ALL ENEMY SHIPS DESTROYED";
  }
  // With no own unit left on the field, one that got away is enough for the withdrawal text,
  // however many others were lost.
  return ownWithdrew ? "WITHDRAWAL COMPLETE" : "DEFEAT \xC2\xB7 OUR FLEET HAS BEEN DESTROYED";
}

std::string BattleOverText(const ScreenFrame& snapshot) {
  bool present[2] = {false, false};
  for (const UnitFacts& row : snapshot.units) {
    // Only side 1 fills the second slot; any other side value counts in the first. Unlike the
    // decision headline, this text names the sides and doesn't depend on which one the player has.
    if (row.IsInPlay()) present[row.side == 1 ? 1 : 0] = true;
  }
  if (present[0] && !present[1]) return "BATTLE OVER - ALLIANCE HOLDS THE SYSTEM";
  // Reached only when both sides still have units in play, so the side that held the system first
  // keeps it.
  if (present[0]) {
    return snapshot.heldFirst == 1 ? "BATTLE OVER - STALEMATE - EMPIRE KEEPS THE SYSTEM"
                                   : "BATTLE OVER - STALEMATE - ALLIANCE KEEPS THE SYSTEM";
  }
  return present[1] ? "BATTLE OVER - EMPIRE HOLDS THE SYSTEM" : "BATTLE OVER";
}

// A cycle of 1.2 s, lit for the first 0.8 s: at clock 2.5 the remainder is 0.1 and the lamp is
// lit, at 2.1 it is 0.9 and the lamp is dark.
bool BlinkLit(double clock) { return std::fmod(clock, 1.2) < 0.8; }

float Centred(const Rect& area, float width) { return area.x + (area.w - width) * 0.5f; }

// The decision headline's two parts, and the sizes that keep it readable in a narrow panel.
constexpr std::string_view kHeadlineDot = " \xC2\xB7 ";
// Both sizes are compared with style.size, which is kept without the interface scale, so they
// aren't multiplied by it either.
constexpr float kSmallestHeadline = 14;
constexpr float kTwoLineHeadline = 16;

}  // namespace

std::string TimeLimitText(double secondsLeft) {
  // Rounding up before the split carries into the minutes: 59.2 becomes 60 and reads 1:00, while
  // 4.1 becomes 5 and reads 0:05. Zero shows only when no time is left. The argument must not be
  // negative, which DrawBanners checks before calling.
  const auto t = static_cast<int64_t>(std::ceil(secondsLeft));
  const int64_t minutes = t / 60;
  const int64_t rest = t % 60;
  return std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

void BattleScreen::Draw(Canvas& canvas) {
  frameDetails_.clear();
  const bool overlay = RangeOverlay();
  if (overlay) {
    // Details are queried afresh each frame and only while the range overlay shows. Units without
    // a row or of another kind are skipped, so an index into frameDetails_ doesn't match the same
    // index into selection_.
    for (const int32_t id : selection_) {
      const UnitFacts* row = Row(id);
      if (row == nullptr || row->kind != 0) continue;
      frameDetails_.emplace_back();
      source_.QueryUnit(frameDetails_.back(), id);
    }
  }
  // The frame mostly points at the screen's members instead of copying them, so they must stay
  // unchanged until DrawBattlePlane returns.
  PlaneFrame frame;
  frame.snapshot = &snapshot_;
  frame.projection = &camera_;
  frame.sprites = &sprites_;
  frame.ui = &ui_;
  frame.clock = clock_;
  frame.selection = &selection_;
  frame.hovered = hovered_;
  frame.overlay = overlay ? 1 : 0;
  frame.viewerSide = static_cast<uint8_t>(options_.playerSide);
  frame.details = &frameDetails_;
  frame.names = &names_;
  frame.planeStyle = options_.picture;
  frame.measurer = &measurer_;
  frame.calloutArea = layout_.centreArea;
  // The panels append to this list, so without the clear the marks of earlier frames would pile up
  // and keep pushing labels away.
  planeOverlays_.clear();
  for (const std::unique_ptr<HudPanel>& panel : panels_) panel->AddPlaneOverlays(*this, planeOverlays_);
  frame.keepClear = &planeOverlays_;
  DrawBattlePlane(canvas, frame);

  // The clip keeps markers, the selection box and the drag arrow inside the plane. It is popped
  // before the widgets, which lie outside that area.
  canvas.PushClip(camera_.viewport);
  DrawOverlays(canvas);
  canvas.PopClip();

  // Everything drawn through ui_ has to fall between BeginFrame and EndFrame. The tooltip and the
  // banners use the canvas directly and come afterwards, so they lie on top of the panels.
  ui_.BeginFrame(canvas, measurer_, viewport_, clock_);
  DrawDecisionPanel();
  for (const std::unique_ptr<HudPanel>& panel : panels_) panel->Draw(ui_, *this);
  ui_.EndFrame();
  DrawUnitTooltip(canvas);
  DrawBanners(canvas);
}

void BattleScreen::DrawOverlays(Canvas& canvas) {
  const float s = viewport_.uiScale;
  for (const CommandMarker& marker : markers_) {
    const double age = clock_ - marker.time;
    if (age < 0 || age > 1) continue;
    // The marker fades as its ring grows: at age 0.5 the alpha is 127 and the radius 15 pixels at
    // scale 1, from 255 and 6 at the start.
    const auto alpha = static_cast<uint8_t>(std::clamp(std::trunc((1 - age) * 255), 0.0, 255.0));
    const Color colour = WithAlpha(marker.onUnit != 0 ? kMarkerOnUnit : kMarkerOnPlane, alpha);
    const float radius = (6 + 18 * static_cast<float>(age)) * s;
    // WorldCircle takes its radius in world units, so the pixel radius is divided by the zoom to
    // keep the ring the same size on screen at every zoom.
    canvas.WorldCircle(camera_, marker.point, radius / camera_.zoom, colour, {2 * s});
    canvas.FillCircle(camera_.WorldToScreen(marker.point), 2.5f * s, colour);
  }
  if (dragMode_ == 2) {
    // Taking the minimum and the absolute difference allows a drag in any direction: a press at
    // (300, 200) dragged to (250, 260) gives x 250, y 200, width 50, height 60.
    const Rect box{std::min(pressPos_.x, pointer_.x), std::min(pressPos_.y, pointer_.y),
                   std::fabs(pointer_.x - pressPos_.x), std::fabs(pointer_.y - pressPos_.y)};
    canvas.FillRect(box, WithAlpha(kBoxColour, 28));
    canvas.StrokeRect(box, WithAlpha(kBoxColour, 180), s);
  }
  if (dragMode_ == 4) {
    const UnitFacts* pressed = Row(pressUnit_);
    const Color colour = pressed != nullptr && pressed->side != options_.playerSide ? kDragAtEnemy : kMarkerOnPlane;
    canvas.Line(pressPos_, pointer_, colour, {2 * s});
    canvas.StrokeCircle(pressPos_, 6 * s, colour, {1.5f * s});
    const float dx = pointer_.x - pressPos_.x;
    const float dy = pointer_.y - pressPos_.y;
    const float length = std::hypot(dx, dy);
    // Below one pixel the drag has no usable direction, and a length of zero would divide by zero,
    // so the arrowhead is left out.
    if (length > 1) {
      const Vec2 d{dx / length, dy / length};
      // The head reaches 10 pixels back from the pointer and 5 to each side, along the
      // perpendicular (-d.y, d.x). At scale 1, a pointer at (100, 50) dragged rightwards gives
      // corners (90, 55) and (90, 45).
      const Vec2 base{pointer_.x - d.x * 10 * s, pointer_.y - d.y * 10 * s};
      canvas.FillTriangle(pointer_, {base.x - d.y * 5 * s, base.y + d.x * 5 * s}, {base.x + d.y * 5 * s, base.y - d.x * 5 * s},
                          colour);
    }
  }
}

void BattleScreen::DrawDecisionPanel() {
  // Shown only during the aftermath, from the decision until the battle finishes; after that
  // DrawBanners gives the closing text.
  if (snapshot_.decided == 0 || snapshot_.finished != 0) return;
  const float s = viewport_.uiScale;
  const std::string headline = DecisionHeadline(snapshot_, options_.playerSide);
  const Rect& plane = layout_.planeArea;
  // Between the side columns and above the bottom strip: the panels drawn after this one would cover its
  // ends in a narrow window and its button under a large HUD.
  const Rect& between = layout_.centreArea.w > 0 ? layout_.centreArea : plane;
  const float w = std::min(720 * s, between.w);
  const float h = 116 * s;
  // Sits 48 below the plane's top, rises to stay 8 clear of the bottom strip, but stops at 10
  // below the top. With scale 1, plane top 40 and strip at 180, that is min(88, 56) = 56.
  const float top = std::max(plane.y + 10 * s, std::min(plane.y + 48 * s, layout_.bottomStrip.y - 8 * s - h));
  const Rect content = ui_.Panel({Centred(between, w), top, w, h}, "Battle decided");
  TextStyle style;
  style.colour = ui_.GetTheme().text;
  style.hAlign = 1;
  style.vAlign = 1;
  style.bold = true;
  // One line at 20, shrunk to the room; where that would go below 14, two lines split at the dot, each as
  // large as the room allows up to 16, read better than one small line.
  const float room = content.w - 16 * s;
  // The floor of 1 guards the division. At scale 1, a room of 500 and a measured width of 800 give
  // 12.5, below 14, so a headline with a dot is split.
  const float measured = std::max(1.0f, measurer_.MeasureText(headline, 20 * s, true));
  style.size = 20 * std::min(1.0f, room / measured);
  const size_t dot = headline.find(kHeadlineDot);
  if (style.size >= kSmallestHeadline || dot == std::string::npos) {
    ui_.Text({content.x, content.y, content.w, 40 * s}, headline, style);
  } else {
    const std::string first = headline.substr(0, dot);
    const std::string second = headline.substr(dot + kHeadlineDot.size());
    // Both lines share the size that fits the wider one: a widest part of 450 in a room of 500
    // would allow 22.2, which is capped at 16.
    const float widest = std::max({1.0f, measurer_.MeasureText(first, 20 * s, true),
                                   measurer_.MeasureText(second, 20 * s, true)});
    style.size = std::min(kTwoLineHeadline, 20 * room / widest);
    ui_.Text({content.x, content.y, content.w, 20 * s}, first, style);
    ui_.Text({content.x, content.y + 20 * s, content.w, 20 * s}, second, style);
  }
  const Rect button{content.x + (content.w - 180 * s) * 0.5f, content.y + 48 * s, 180 * s, 32 * s};
  // SkipAftermath is meant for a decided battle, which the early return at the top has already
  // established.
  if (ui_.Button(kContinueId, button, "Continue")) source_.SkipAftermath();
}

void BattleScreen::DrawUnitTooltip(Canvas& canvas) {
  // The tooltip waits until the pointer has rested on the unit for a quarter of a second and stays
  // away during any press or drag.
  if (hovered_ < 0 || dragMode_ != 0 || clock_ - hoverSince_ < 0.25) return;
  const UnitFacts* row = Row(hovered_);
  if (row == nullptr) return;
  const float s = viewport_.uiScale;
  std::string title;
  // Labels are indexed by unit id, and the list may not reach this id yet, so the bound is checked
  // before the made flag is read.
  if (static_cast<size_t>(hovered_) < labels_.size() && labels_[static_cast<size_t>(hovered_)].made != 0) {
    const UnitLabel& label = labels_[static_cast<size_t>(hovered_)];
    title = label.name;
    if (label.named != 0 && !label.classText.empty()) title += " - " + label.classText;
  }
  std::vector<std::string> body;
  if (!row->statusText.empty()) body = WrapText(measurer_, row->statusText, 12 * s, 420 * s - 14 * s, 0, false);
  float widest = measurer_.MeasureText(title, 13 * s, true);
  for (const std::string& line : body) widest = std::max(widest, measurer_.MeasureText(line, 12 * s, false));
  // The cap of 420 includes 14 of padding, which is why the body was wrapped at 420 - 14. The
  // title isn't wrapped, so its drawing call gets the same inner width as a limit.
  const float l = std::min(420 * s, widest + 14 * s);
  const float titleHeight = measurer_.Ascent(13 * s) + measurer_.Descent(13 * s);
  const float lineHeight = measurer_.Ascent(12 * s) + measurer_.Descent(12 * s) + 2 * s;
  const float height = titleHeight + 14 * s + lineHeight * static_cast<float>(body.size());
  float left = pointer_.x + 16 * s;
  float top = pointer_.y + 20 * s;
  // Flips to the pointer's other side when it would cross the screen's edge: at scale 1, pointer x
  // 1000, width 200 and screen width 1200, 1216 is too far, so left becomes 788.
  if (pointer_.x + 16 * s + l > layout_.screen.x + layout_.screen.w) left = pointer_.x - 12 * s - l;
  if (pointer_.y + 20 * s + height > layout_.screen.y + layout_.screen.h) top = pointer_.y - 12 * s - height;
  const Theme& theme = ui_.GetTheme();
  const Color side = SideColor(theme, row->side);
  DrawIconPlate(canvas, {left, top, l + 4 * s, height}, side, theme, s, 1);
  canvas.Text(title, {left + 11 * s, top + 7 * s}, 13 * s, side, 0, 0, true, l - 14 * s);
  float y = top + 7 * s + 2 * s + titleHeight;
  for (const std::string& line : body) {
    canvas.Text(line, {left + 11 * s, y}, 12 * s, theme.text, 0, 0, false, 0);
    y += lineHeight;
  }
}

void BattleScreen::DrawBanners(Canvas& canvas) {
  const float s = viewport_.uiScale;
  const Theme& theme = ui_.GetTheme();
  const Rect& plane = layout_.planeArea;
  std::string status;
  Color statusColour;
  // The status is settled before anything is drawn because the follow banner's position depends on
  // it. A finished battle takes precedence over the pause, and a decided one no longer shows
  // PAUSED.
  if (snapshot_.finished != 0) {
    status = BattleOverText(snapshot_);
    statusColour = theme.textBright;
  } else if (paused_ != 0 && snapshot_.decided == 0) {
    status = "PAUSED";
    statusColour = theme.accent;
  }
  if (followed_ >= 0) {
    std::string name;
    if (static_cast<size_t>(followed_) < labels_.size()) name = labels_[static_cast<size_t>(followed_)].name;
    const std::string text = name.empty() ? "FOLLOWING  (F to release)" : "FOLLOWING " + name + "  (F to release)";
    const float w = measurer_.MeasureText(text, 12 * s, true) + 28 * s;
    // The status banner covers 10 to 38 below the plane's top, so the follow banner moves down to
    // 42 when there is one. It then ends at 64, above the stalemate banner at 70.
    const Rect banner{Centred(plane, w), plane.y + (status.empty() ? 10 * s : 42 * s), w, 22 * s};
    DrawIconPlate(canvas, banner, theme.accent, theme, s, 1);
    canvas.Text(text, {banner.x + banner.w * 0.5f + 3 * s, banner.y + banner.h * 0.5f}, 12 * s, theme.text, 1, 1, true,
                0);
  }
  if (!status.empty()) {
    const float w = measurer_.MeasureText(status, 15 * s, true) + 64 * s;
    const Rect banner{Centred(plane, w), plane.y + 10 * s, w, 28 * s};
    DrawPanelFrame(canvas, banner, theme, s, 2);
    const Rect inset{banner.x + 5 * s, banner.y + 5 * s, banner.w - 10 * s, banner.h - 10 * s};
    DrawLabelledWell(canvas, inset, status, "", 15 * s, statusColour, theme, s, 1);
    // The lamps blink while paused and otherwise stay lit, as under the closing text of a battle
    // that isn't paused.
    const bool lit = paused_ == 0 || BlinkLit(clock_);
    const float mid = inset.y + inset.h * 0.5f;
    DrawRadioDot(canvas, {inset.x + 9 * s, mid}, 3 * s, statusColour, lit);
    DrawRadioDot(canvas, {inset.x + inset.w - 9 * s, mid}, 3 * s, statusColour, lit);
  }
  // The countdown appears only in the last minute before a stalemate and disappears once the
  // battle is decided. The lower bound also keeps negative times out of TimeLimitText.
  if (snapshot_.stalemateWarning != 0 && snapshot_.decided == 0 && snapshot_.stalemateSeconds >= 0 &&
      snapshot_.stalemateSeconds <= 60) {
    const std::string time = TimeLimitText(snapshot_.stalemateSeconds);
    const std::string text = snapshot_.heldFirst == options_.playerSide
                                 ? "NO LOSSES - STALEMATE IN " + time + " - THE SYSTEM STAYS OURS"
                                 : "NO LOSSES - BREAK THROUGH IN " + time + " OR CEDE THE SYSTEM";
    const float w = measurer_.MeasureText(text, 13 * s, true) + 56 * s;
    const Rect banner{Centred(plane, w), plane.y + 70 * s, w, 26 * s};
    DrawPanelFrame(canvas, banner, theme, s, 2);
    const Rect inset{banner.x + 4 * s, banner.y + 4 * s, banner.w - 8 * s, banner.h - 8 * s};
    DrawLabelledWell(canvas, inset, text, "", 13 * s, theme.accent, theme, s, 1);
    const bool lit = BlinkLit(clock_);
    const float mid = inset.y + inset.h * 0.5f;
    DrawRadioDot(canvas, {inset.x + 9 * s, mid}, 3 * s, theme.accent, lit);
    DrawRadioDot(canvas, {inset.x + inset.w - 9 * s, mid}, 3 * s, theme.accent, lit);
  }
}

}  // namespace qor::battle_ui
