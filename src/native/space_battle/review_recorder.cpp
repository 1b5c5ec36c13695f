/*
 * Plays a fixed script of input against a live battle screen and saves named moments as PNG files.
 * RunLiveBattleReview lays the screen out and hands a recorder to LiveScript, whose Run is the
 * script. The recorder turns clicks, drags and keys into host events, moves the battle on in fixed
 * steps and counts captures that fail; the script finds its ships and beams in the screen's
 * snapshot. Selection, camera and key state carry over from shot to shot, so moving or adding a
 * step changes the pictures after it.
 */
#include "native/space_battle/review_recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "battle/weapons_fire.h"
#include "battle_ui/plane/effect_events.h"
#include "native/space_battle/battle_presentation_host.h"
#include "native/space_battle/space_battle_demo.h"

namespace qor::native::space_battle {

using battle_ui::BattleKey;
using battle_ui::BattleScreen;
using battle_ui::Rect;
using battle_ui::UnitFacts;
using battle_ui::Vec2;

// Takes capital letters only and relies on the letter keys being numbered in a row from kA: 'F' is
// kA + 5.
BattleKey LetterKey(char letter) {
  return static_cast<BattleKey>(static_cast<uint8_t>(BattleKey::kA) + (letter - 'A'));
}

ReviewSize ReviewSizeOf(const char* sizeText) {
  ReviewSize size;
  if (sizeText != nullptr) {
    int w = size.width;
    int h = size.height;
    // Each number that does not parse keeps its default: "800" is 800 x 1080.
    const int read = std::sscanf(sizeText, "%dx%d", &w, &h);
    if (read >= 1) size.width = w;
    if (read >= 2) size.height = h;
  }
  // The scale follows the height and never drops below 1: 1600 gives about 1.48, while 720 gives
  // 0.67 and is raised to 1.
  size.uiScale = std::max(static_cast<float>(size.height) / 1080.0f, 1.0f);
  return size;
}

// ---- the recorder ----

void ReviewRecorder::Shot(std::string_view name) {
  // Nothing is ticked here, so the picture shows the battle as the last step left it. The canvas
  // is shared with MeasureFrames and must be cleared, or old commands would be drawn again.
  battle_ui::Canvas& canvas = canvas_;
  canvas.Clear();
  screen_.Draw(canvas);
  const std::filesystem::path path = folder_ / (std::string(name) + ".png");
  const bool written = host_.CaptureDrawListToPng(canvas, width_, height_, path.string());
  std::printf("space battle review: %s %s (%zu draw commands)\n", written ? "wrote" : "FAILED", path.string().c_str(),
              canvas.Commands().size());
  // A failed capture does not stop the script; the count decides the result at the end of Run.
  if (!written) ++failures_;
}

void ReviewRecorder::MeasureFrames(int32_t frames) {
  double build = 0;
  double render = 0;
  size_t commands = 0;
  for (int32_t i = 0; i < frames; ++i) {
    Step();
    // The clock starts after the step, so simulation and audio stay out of the build time. The
    // battle still moves on by one step per measured frame.
    const double start = host_.Now();
    battle_ui::Canvas& canvas = canvas_;
    canvas.Clear();
    screen_.Draw(canvas);
    const double built = host_.Now();
    host_.RenderDrawListOffscreen(canvas, width_, height_);
    const double rendered = host_.Now();
    build += built - start;
    render += rendered - built;
    commands += canvas.Commands().size();
  }
  // Zero frames would otherwise divide by zero; the averages then print as 0.
  const double n = frames > 0 ? frames : 1;
  std::printf("space battle review: %zu units, %zu craft: build %.2f ms, render %.2f ms, %zu draw commands per frame\n",
              screen_.Snapshot().units.size(), screen_.Snapshot().craft.size(), build * 1000 / n, render * 1000 / n,
              commands / static_cast<size_t>(frames > 0 ? frames : 1));
}

void ReviewRecorder::PressKey(BattleKey key) {
  BattleHostEvent event = BattleHostEvent::Key(static_cast<uint8_t>(key), true);
  Send(event);
  event.down = 0;
  Send(event);
}

void ReviewRecorder::Hover(Vec2 point) {
  BattleHostEvent move = BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, point.x, point.y);
  // Motion reports the buttons still down, which is what makes the moves between a press and its
  // release a drag.
  move.held = buttons_;
  Send(move);
}

void ReviewRecorder::PressButton(Vec2 point, int32_t button, uint8_t modifiers) {
  // The pointer arrives before the button goes down, and this motion does not yet report the new
  // button as held. Button 2, for instance, is then added as bit value 4.
  Hover(point);
  buttons_ |= static_cast<uint8_t>(1u << button);
  BattleHostEvent press = BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, point.x, point.y, button, true);
  press.clicks = 1;
  press.modifiers = modifiers;
  Send(press);
}

void ReviewRecorder::ReleaseButton(Vec2 point, int32_t button, uint8_t modifiers) {
  // Cleared before the release is sent, so later motion no longer counts as dragging. No motion is
  // sent here: the caller must already have moved to the point.
  buttons_ = static_cast<uint8_t>(buttons_ & ~(1u << button));
  BattleHostEvent release = BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, point.x, point.y, button, false);
  release.modifiers = modifiers;
  Send(release);
}

void ReviewRecorder::Click(Vec2 point, int32_t button, uint8_t modifiers) {
  PressButton(point, button, modifiers);
  ReleaseButton(point, button, modifiers);
}

void ReviewRecorder::Drag(Vec2 from, Vec2 to, int32_t button) {
  PressButton(from, button, 0);
  // Eight even moves, the last one on the target: a drag from x = 100 to x = 180 passes 110, 120
  // and so on up to 180.
  for (int i = 1; i <= 8; ++i) {
    const float f = static_cast<float>(i) / 8.0f;
    Hover({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  ReleaseButton(to, button, 0);
}

// Sends no motion of its own, so Run hovers over the same point first.
void ReviewRecorder::Wheel(Vec2 point, float dx, float dy) {
  BattleHostEvent wheel = BattleHostEvent::Pointer(BattleHostEvent::kWheel, point.x, point.y);
  wheel.wheelX = dx;
  wheel.wheel = dy;
  wheel.precise = 0;
  Send(wheel);
}

// The script moves time on only through here. Audio is updated after the tick so that it follows
// the state just reached.
void ReviewRecorder::Step() {
  screen_.Tick(kStepSeconds);
  host_.UpdateBattleAudio(screen_);
}

// Any positive time takes at least one step; zero or less takes none.
int32_t ReviewRecorder::Advance(double seconds) {
  int32_t steps = 0;
  // The sum, not a count from the quotient, decides: 0.4 s is 13 steps.
  for (double t = 0; t < seconds; t += kStepSeconds) {
    Step();
    ++steps;
  }
  return steps;
}

// ---- the script's facts ----

int32_t FirstUnitOf(const BattleScreen& screen, uint8_t side, uint8_t kind) {
  for (const UnitFacts& row : screen.Snapshot().units) {
    // The first match in snapshot order wins, so the answer can change once that ship leaves play.
    if (row.side == side && row.kind == kind && row.IsInPlay()) return row.id;
  }
  return -1;
}

// Uses the camera as it stands now: take the point after moving the camera, not before. A unit
// missing from the table gives (0, 0), which looks like a real point.
Vec2 UnitScreenPoint(const BattleScreen& screen, int32_t unit) {
  const UnitFacts* row = battle_ui::UnitTable::Find(screen.Snapshot().units, unit);
  if (row == nullptr) return {0, 0};
  return screen.Camera().WorldToScreen({row->position.x, row->position.y});
}

namespace {

constexpr uint8_t kCapitalShip = 0;

Vec2 Centre(const Rect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

// Does not ask whether the ship is in play, so a destroyed one still listed counts too, which
// suits ExplosionSearch.
bool IsCapitalShip(const BattleScreen& screen, int32_t unit) {
  const UnitFacts* row = battle_ui::UnitTable::Find(screen.Snapshot().units, unit);
  return row != nullptr && row->kind == kCapitalShip;
}

// The live script over one recorder.
class LiveScript {
 public:
  LiveScript(ReviewRecorder& recorder) : r_(recorder), screen_(recorder.Screen()) {}

  int32_t Run();

 private:
  float Scale() const { return screen_.Viewport().uiScale; }
  const Rect& View() const { return screen_.Layout().screen; }
  const Rect& Area() const { return screen_.Layout().planeArea; }
  // Masked to 0 or 1 so that Enemy can get the other side by flipping the lowest bit.
  uint8_t Side() const { return static_cast<uint8_t>(screen_.Options().playerSide & 1); }
  // Looked up afresh on each call, so two calls with steps between them may name different ships.
  int32_t Own() const { return FirstUnitOf(screen_, Side(), kCapitalShip); }
  int32_t Enemy() const { return FirstUnitOf(screen_, static_cast<uint8_t>(Side() ^ 1), kCapitalShip); }
  Vec2 PointOf(int32_t unit) const { return UnitScreenPoint(screen_, unit); }
  void Zoom(float zoom) { screen_.Camera().SetZoom(zoom); }
  void Keys(std::initializer_list<BattleKey> keys) {
    for (const BattleKey key : keys) r_.PressKey(key);
  }

  void CombatSearch();
  void DamagePick();
  void ExplosionSearch();

  ReviewRecorder& r_;
  BattleScreen& screen_;
};

int32_t LiveScript::Run() {
  r_.Advance(0.4);
  r_.Shot("01_opening");
  r_.MeasureFrames(10);
  r_.Advance(7);
  r_.Shot("02_engagement");
  Keys({BattleKey::kDigit1, BattleKey::kTab});
  r_.Advance(0.2);
  r_.Shot("03_overlay_task_force");
  // The hover and wheel below need a ship to aim at, so one is selected directly if the keys
  // selected none.
  if (screen_.Selection().empty() && Own() >= 0) screen_.SetSelection({Own()});
  const Vec2 first = screen_.Selection().empty() ? Vec2{0, 0} : PointOf(screen_.Selection().front());
  r_.Hover(first);
  r_.Wheel(first, 0, 7);
  r_.Advance(0.3);
  r_.Shot("04_detailed_overlay");
  Keys({BattleKey::kTab});
  r_.Advance(0.6);
  r_.Shot("05_detailed");
  screen_.FocusUnit(Enemy());
  // Steps run between the focus and the hover, so the point is read from the camera and the ship's
  // place after them.
  r_.Advance(0.1);
  r_.Hover(PointOf(Enemy()));
  r_.Advance(0.5);
  r_.Shot("06_hover_intent");
  screen_.FocusUnit(Own());
  r_.Advance(0.1);
  r_.Click(PointOf(Own()), BattleHostEvent::kLeftButton, 0);
  // Moves the pointer off the ship to the top right corner, so that the shot shows the selection
  // and not a hover.
  r_.Hover({View().x + View().w - 40, View().y + 40});
  r_.Advance(0.3);
  r_.Shot("07_selected_unit");
  Keys({LetterKey('F')});
  r_.Advance(1);
  r_.Shot("07b_following");
  Keys({LetterKey('F'), LetterKey('V'), BattleKey::kHome});
  r_.Advance(0.2);
  r_.Shot("a1_angled_overview");
  // Zooms are multiplied by the interface scale to keep the framing alike across sizes: at scale 2
  // this is 0.32.
  Zoom(0.16f * Scale());
  screen_.FocusUnit(Own());
  r_.Advance(0.3);
  r_.Shot("a2_angled_close");
  r_.Click(PointOf(Own()), BattleHostEvent::kLeftButton, 0);
  Keys({BattleKey::kTab});
  Zoom(0.05f * Scale());
  r_.Hover(Centre(Area()));
  r_.Advance(0.2);
  r_.Shot("a3_angled_overlay");
  Keys({BattleKey::kTab, LetterKey('Q'), LetterKey('Q')});
  r_.Advance(0.2);
  r_.Shot("a4_angled_rotated");
  Keys({LetterKey('E'), LetterKey('E'), BattleKey::kHome});
  r_.Advance(0.1);
  {
    const Rect a = Area();
    // In an area of 1000 x 500 at the origin this box runs from (20, 10) to (500, 490): the left
    // half, just inside the edges.
    r_.Drag({a.x + 0.02f * a.w, a.y + 0.02f * a.h}, {a.x + 0.5f * a.w, a.y + a.h - 0.02f * a.h},
            BattleHostEvent::kLeftButton);
    const Vec2 from{a.x + 0.6f * a.w, a.y + 0.5f * a.h};
    r_.Drag(from, {from.x, from.y - 60}, BattleHostEvent::kRightButton);
    r_.Hover(Centre(a));
  }
  r_.Advance(0.2);
  r_.Shot("a5_angled_orders");
  Keys({LetterKey('V')});
  // A battle without a planet skips this shot, and that is no failure.
  if (screen_.Snapshot().planetRadius > 0) {
    Zoom(0.077f * Scale());
    const battle::Point planet = screen_.Snapshot().planetCentre;
    screen_.FocusPoint(planet.x, planet.y);
    r_.Advance(0.1);
    r_.Shot("p1_planet");
  }
  Keys({BattleKey::kHome});
  r_.Advance(0.1);
  {
    const Rect v = View();
    r_.Drag({v.x + 0.05f * v.w, v.y + 0.08f * v.h}, {v.x + 0.5f * v.w, v.y + v.h - 0.08f * v.h},
            BattleHostEvent::kLeftButton);
    // The order of the two matters: the box picks the ships, then the right click on the enemy is
    // theirs to act on.
    r_.Click(PointOf(Enemy()), BattleHostEvent::kRightButton, 0);
    r_.Hover(Centre(v));
  }
  r_.Advance(0.25);
  r_.Shot("08_box_select_attack");
  Keys({BattleKey::kEquals, BattleKey::kEquals});
  r_.Advance(12);
  r_.Shot("09_later_4x");
  Keys({BattleKey::kSpace});
  r_.Advance(0.1);
  r_.Shot("10_paused_overlay");
  Keys({LetterKey('Q')});
  r_.Advance(0.1);
  r_.Shot("11_rotated");
  // Pairs with the Space before the paused shot: the searches below need a battle that moves.
  Keys({BattleKey::kSpace});
  CombatSearch();
  DamagePick();
  ExplosionSearch();
  Keys({BattleKey::kHome});
  r_.MeasureFrames(30);
  BattlePresentationHost& host = r_.Host();
  host.Close();
  // Without a reopened screen the last shot is skipped and the result is 1, whatever was captured
  // before.
  if (!host.Open()) {
    std::printf("space battle review: FAILED to reopen the battle screen\n");
    return 1;
  }
  (void)host.TakeEvents();
  r_.Shot("12_reopened");
  // Only failed captures count here; a search that finds nothing just prints a line.
  return r_.Failures() > 0 ? 1 : 0;
}

void LiveScript::CombatSearch() {
  for (int32_t attempt = 0; attempt < 600; ++attempt) {
    for (const battle_ui::ShotView& beam : screen_.Snapshot().shots) {
      if (beam.weaponKind != static_cast<uint8_t>(battle::WeaponKind::kArclance)) continue;
      // Catches the beam part way through, between a quarter and half of its progress, leaving
      // time for the second shot to show what follows.
      if (beam.progress < 0.25f || beam.progress > 0.5f) continue;
      if (battle_ui::UnitTable::Find(screen_.Snapshot().units, beam.shooter) == nullptr) continue;
      if (!IsCapitalShip(screen_, beam.target)) continue;
      const float dx = beam.to.x - beam.from.x;
      const float dy = beam.to.y - beam.from.y;
      const float length = std::sqrt(dx * dx + dy * dy);
      // Fits the beam to 70% of the shorter side, with a floor. At scale 1 and 1080 pixels, a beam
      // 5400 long gives 756 / 5400 = 0.14; one 20000 long gives 0.038 and is raised to 0.077.
      // Lengths under 1 count as 1, so none divides by zero.
      Zoom(std::max(0.077f * Scale(), std::min(View().w, View().h) * 0.7f / std::max(length, 1.0f)));
      screen_.FocusPoint((beam.from.x + beam.to.x) * 0.5f, (beam.from.y + beam.to.y) * 0.5f);
      r_.Shot("c1_combat");
      // Comes after the last use of `beam`, which refers into the snapshot that a step may
      // replace. By the 600 steps to twenty seconds, nine are 0.3 s.
      for (int i = 0; i < 9; ++i) r_.Step();
      r_.Shot("c2_combat_impacts");
      return;
    }
    r_.Step();
  }
  std::printf("space battle review: no arclance exchange between capital ships within twenty seconds\n");
}

void LiveScript::DamagePick() {
  int32_t best = -1;
  float bestScore = 0;
  for (const UnitFacts& row : screen_.Snapshot().units) {
    if (row.kind != kCapitalShip || !row.IsInPlay()) continue;
    // Each critical hit weighs 0.3 and lost hull its fraction: two hits at half hull score 0.6 +
    // 0.5 = 1.1, ahead of an unhit ship at a tenth of its hull with 0.9.
    const float score =
        0.3f * static_cast<float>(row.critSpeed + row.critShield + row.critWeapon) + (1.0f - row.hullFraction);
    // The first of equal scores stays.
    if (best < 0 || score > bestScore) {
      best = row.id;
      bestScore = score;
    }
  }
  // With no capital ship in play, or none damaged, the shot is left out without counting as a
  // failure.
  if (best < 0 || !(bestScore > 0)) return;
  Zoom(0.22f * Scale());
  screen_.FocusUnit(best);
  for (int i = 0; i < 7; ++i) r_.Step();
  r_.Shot("d1_damage");
}

void LiveScript::ExplosionSearch() {
  constexpr uint8_t kExplosion = 0;
  for (int32_t attempt = 0; attempt < 1800; ++attempt) {
    r_.Step();
    for (const battle_ui::MarkerView& marker : screen_.Snapshot().markers) {
      if (marker.kind != kExplosion || !IsCapitalShip(screen_, marker.unit)) continue;
      // Waits for the last tenth of the effect's life: one lasting 2 s is taken from an age of 1.8
      // s on.
      if (marker.age / battle_ui::EffectLifetime(marker.kind, marker.size) < 0.9f) continue;
      Zoom(0.09f * Scale());
      screen_.FocusPoint(marker.position.x, marker.position.y);
      r_.Shot("d2_explosion");
      return;
    }
  }
  std::printf("space battle review: no capital ship exploded within a minute\n");
}

}  // namespace

int32_t RunLiveBattleReview(BattlePresentationHost& host, BattleScreen& screen, const std::filesystem::path& folder) {
  std::error_code ignored;  // a folder that cannot be made fails every capture, which counts
  std::filesystem::create_directories(folder, ignored);
  ReviewSize size = ReviewSizeOf(DemoSetting("QOR_SPACE_BATTLE_REVIEW_SIZE"));
  if (const char* text = DemoSetting("QOR_BATTLE_UI_SCALE")) {
    // A scale that is no positive number would leave nothing to see: the size's own stays.
    const float scale = std::strtof(text, nullptr);
    // Text that is no number parses as 0 and is refused here; "1.5x" still gives 1.5.
    if (std::isfinite(scale) && scale > 0) size.uiScale = scale;
  }
  BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
  layout.viewport = {size.width, size.height, 1.0f, size.uiScale};
  screen.HandleEvent(layout);
  // Laid out for the captures, not for the window the opening queued.
  (void)host.TakeEvents();
  ReviewRecorder recorder(host, screen, folder, size.width, size.height);
  return LiveScript(recorder).Run();
}

}  // namespace qor::native::space_battle
