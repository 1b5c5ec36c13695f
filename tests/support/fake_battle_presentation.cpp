/*
 * Turns queued host events into clicks on the controls a frame has drawn. A press is tested in
 * HandleEvent against the control list left by the last RunFrame, and a hit on a button waits
 * until the next RunFrame passes it to BeginFrame, where the matching Button call answers true. So
 * one frame must run before a click can find a control, and another before a panel sees it. The
 * presentation only queues events and gives them out through TakeEvents; nothing here carries them
 * to the screen.
 */
#include "support/fake_battle_presentation.h"

#include <sstream>

#include "battle/battle.h"

namespace qor::test {

namespace {

// The left and top edges are inside, the right and bottom ones outside: with x 0 and w 10, 0 holds
// and 10 does not, so adjoining controls never share a point.
bool Holds(const BattleUi::Rect& rect, float x, float y) {
  return x >= rect.x && y >= rect.y && x < rect.x + rect.w && y < rect.y + rect.h;
}

}  // namespace

// At scale 1 a 100 by 100 panel at the origin leaves a content area of 92 by 72 at (4, 24).
BattleUi::Rect FakeBattleUi::Panel(const Rect& rect, std::string_view title) {
  panels.push_back({rect, std::string(title)});
  // A title bar of 24 and a border of 4 at the classic size.
  return {rect.x + 4 * scale, rect.y + 24 * scale, rect.w - 8 * scale, rect.h - 28 * scale};
}

void FakeBattleUi::HitRegion(uint64_t id, const Rect& rect) { controls.push_back({id, rect, {}, false}); }

bool FakeBattleUi::Button(uint64_t id, const Rect& rect, std::string_view label) {
  controls.push_back({id, rect, std::string(label), true});
  // Since 0 stands for no click, a button drawn with id 0 never answers.
  return clicked_ != 0 && clicked_ == id;
}

void FakeBattleUi::BeginFrame(uint64_t clicked) {
  clicked_ = clicked;
  controls.clear();
  panels.clear();
}

const FakeBattleUi::Control* FakeBattleUi::FindControl(uint64_t id) const {
  for (const Control& control : controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

void FakeBattleScreen::HandleEvent(const BattleHostEvent& event) {
  events_.push_back(event);
  if (event.kind == BattleHostEvent::kKey && event.key == BattleHostEvent::kEscapeKey && event.down != 0) {
    menu_request_ = true;
  } else if (event.kind == BattleHostEvent::kPointerButton && event.down != 0) {
    uint64_t target = kBattlefield;
    bool button = false;
    // Walks backwards because later controls lie on top; a plain hit region over a button takes
    // the press, and the button gets none.
    for (auto it = ui_.controls.rbegin(); it != ui_.controls.rend(); ++it) {
      if (!Holds(it->rect, event.x, event.y)) continue;
      target = it->id;
      button = it->button;
      break;
    }
    click_targets_.push_back(target);
    if (button) pending_click_ = target;
  }
}

bool FakeBattleScreen::TakeMenuRequest() {
  const bool request = menu_request_;
  menu_request_ = false;
  return request;
}

// Each panel's state has to fit on one line, as RestoreState reads one line per panel in the same
// order.
std::string FakeBattleScreen::SaveState() const {
  std::string text = paused_ ? "paused=1" : "paused=0";
  for (const std::unique_ptr<BattlePanel>& panel : panels_) text += "\n" + panel->SaveState();
  return text;
}

bool FakeBattleScreen::RestoreState(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || (line != "paused=0" && line != "paused=1")) return false;
  const bool paused = line == "paused=1";
  for (const std::unique_ptr<BattlePanel>& panel : panels_) {
    // A text with fewer lines than panels gives the remaining panels an empty state, which each
    // may refuse.
    if (!std::getline(in, line)) line.clear();
    if (!panel->RestoreState(line)) return false;
  }
  // The paused flag changes only after every panel has accepted its line.
  paused_ = paused;
  return true;
}

void FakeBattleScreen::RunFrame() {
  ++frames_;
  // An untaken menu request holds the battle still, while drawing goes on.
  if (!paused_ && !menu_request_) battle_.StepTicks(ticks_per_frame);
  const uint64_t clicked = pending_click_;
  // Cleared before drawing, so a click is answered in one frame only.
  pending_click_ = 0;
  ui_.BeginFrame(clicked);
  for (const std::unique_ptr<BattlePanel>& panel : panels_) panel->Draw(ui_);
}

bool FakeBattlePresentation::Open() {
  if (open_) return true;
  if (!can_open) return false;
  open_ = true;
  ++opens;
  return true;
}

void FakeBattlePresentation::Close() noexcept {
  if (!open_) return;
  open_ = false;
  ++closes;
}

std::vector<BattleHostEvent> FakeBattlePresentation::TakeEvents() {
  std::vector<BattleHostEvent> events;
  events.swap(queued_);
  return events;
}

std::unique_ptr<BattleScreenView> FakeBattlePresentation::CreateScreen(battle::Battle& battle,
                                                                       const BattleScreenOptions& options,
                                                                       BattleHost& host) {
  if (!makes_screens) return nullptr;
  auto screen = std::make_unique<FakeBattleScreen>(battle, options, host);
  // The caller owns the screen; this plain pointer is good only while the caller keeps it alive.
  screen_ = screen.get();
  return screen;
}

void FakeBattlePresentation::AttachCommandHud(BattleScreenView&, BattleHost&) { ++huds_attached; }

bool FakeBattlePresentation::ClickControl(uint64_t id) {
  if (screen_ == nullptr) return false;
  const FakeBattleUi::Control* control = screen_->ui().FindControl(id);
  if (control == nullptr) return false;
  // The click goes through the ordinary hit test, so a later control covering the centre receives
  // it instead.
  Click(control->rect.x + control->rect.w * 0.5f, control->rect.y + control->rect.h * 0.5f);
  return true;
}

void FakeBattlePresentation::Click(float x, float y) {
  Queue(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, BattleHostEvent::kLeftButton, true));
  Queue(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, BattleHostEvent::kLeftButton, false));
}

}  // namespace qor::test
