/*
 * Runs the battle as the player sees it: steps the simulation, keeps a snapshot of it, moves the
 * camera and turns pointer and key events into selections and commands. Tick advances the source
 * in whole steps and then calls Update, which refreshes the snapshot that picking, selection,
 * camera fitting and orders read until the next call. HandleEvent offers most input to the
 * interface or the input hook first and then runs a small gesture machine whose releases become
 * clicks, boxes or drags. Orders leave through SubmitCommand, which stamps them and triggers the
 * spoken reply.
 */
#include "battle_ui/battle_screen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "battle/world.h"
#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/top_bar_panel.h"

namespace qor::battle_ui {

namespace {

constexpr double kDoubleTapSeconds = 0.4;
constexpr double kMarkerSeconds = 1.0;
constexpr float kPanSpeed = 900;
constexpr float kDragThreshold = 5;
// World units added on each side of the fitted area, so even a lone unit of radius 0 is shown in a
// field of 3000 by 3000.
constexpr float kFitWiden = 1500;
constexpr float kFitMargin = 0.08f;

bool Has(std::span<const int32_t> ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

uint8_t KeyOf(BattleKey key) { return static_cast<uint8_t>(key); }

}  // namespace

// Columns and the info box take a share of the width up to a scaled maximum, and the status strip
// gets what remains. At 1920 wide and scale 1 the columns are 264, the box 330 and the strip 1920
// - 40 - 528 - 330 = 1022, running from 618 to 1640 with gaps of 8 on both sides. On a very narrow
// screen the strip shrinks to 0 instead of going negative.
ScreenLayout ComputeScreenLayout(float width, float height, float s) {
  const float w = width;
  const float h = height;
  const float f = std::min(0.21f * w, 264 * s);
  const float g = std::min(0.32f * w, 330 * s);
  const float m = std::max(0.0f, w - 40 * s - 2 * f - g);
  ScreenLayout l;
  l.screen = {0, 0, w, h};
  l.topBar = {0, 0, w, 34 * s};
  l.planeArea = {0, 34 * s, w, h - 34 * s};
  l.leftColumn = {8 * s, 42 * s, f, h - 184 * s};
  l.rightColumn = {w - 8 * s - f, 42 * s, f, h - 184 * s};
  l.bottomStrip = {8 * s, h - 134 * s, w - 16 * s, 126 * s};
  l.centreArea = {16 * s + f, 42 * s, w - 32 * s - 2 * f, h - 184 * s};
  l.infoBox = {16 * s + f, h - 310 * s, g, 168 * s};
  l.statusStrip = {w - 16 * s - f - m, h - 160 * s, m, 18 * s};
  return l;
}

// The order matters: the side and the pause flag must be set before the first Update, which uses
// both to hide undetected enemies, and the groups and the camera fit need the snapshot that Update
// fills.
BattleScreen::BattleScreen(BattleSource& source, const TextMeasurer& measurer, SpriteCatalog& sprites,
                           const BattleScreenOptions& options)
    : source_(source), measurer_(measurer), sprites_(sprites), options_(options) {
  options_.playerSide = options.playerSide == 1 ? 1 : 0;
  audioCues_ = BattleAudioCues(static_cast<uint8_t>(options_.playerSide));
  snapshot_.stalemateSeconds = -1;
  snapshot_.stationCharge = -1;
  paused_ = options.startPaused ? 1 : 0;
  // A restored battle keeps the AI control its source already has. Otherwise the AI runs both
  // sides and the player's is released at once, or, when observing, by the first command.
  if (!options_.restored) {
    source_.SetAiControl(0, true);
    source_.SetAiControl(1, true);
    if (!options_.startObserving) source_.SetAiControl(static_cast<uint8_t>(options_.playerSide), false);
  }
  ApplyViewport(lastViewport_);
  Update(0);
  SeedGroups();
  FitAll();
  panels_.push_back(std::make_unique<TopBarPanel>());
  panels_.push_back(std::make_unique<InfoBoxPanel>());
}

BattleScreen::~BattleScreen() = default;

void BattleScreen::AddPanel(std::unique_ptr<HudPanel> panel) {
  if (panel != nullptr) panels_.push_back(std::move(panel));
}

void BattleScreen::ApplyViewport(const ViewportInfo& viewport) {
  viewport_ = viewport;
  // The factor is applied to the host's own scale each time, never to an already scaled one, so
  // repeated calls do not compound it.
  viewport_.uiScale = viewport.uiScale * userScale_;
  const float s = viewport_.uiScale;
  layout_ = ComputeScreenLayout(static_cast<float>(viewport_.width), static_cast<float>(viewport_.height), s);
  camera_.SetPixelScale(s);
  camera_.SetViewport(layout_.planeArea);
  // A new layout refits the view only until the player has moved the camera; after that the chosen
  // view is kept.
  if (cameraMoved_ == 0 && !snapshot_.units.empty()) FitAll();
}

// Fills the number keys from 1 upward, first with the side's groups that are not flights, then
// with its flights. Three of the first and two of the second take 1 to 3 and 4 to 5; whatever
// comes after 9 gets no key, and 0 stays free.
void BattleScreen::SeedGroups() {
  if (groupsSeeded_ != 0) return;
  groupsSeeded_ = 1;
  size_t next = 1;
  for (const uint8_t flights : {uint8_t{0}, uint8_t{1}}) {
    for (const GroupView& group : snapshot_.groups) {
      if (next > 9) return;
      if (group.side != options_.playerSide || group.isFlight != flights || group.members.empty()) continue;
      groups_[next++] = group.members;
    }
  }
}

// ---- time ----

void BattleScreen::Tick(double seconds) {
  clock_ += seconds;
  const float s = viewport_.uiScale;
  // Uses the frame's own seconds, not battle time, so panning works while paused and does not
  // depend on the battle speed. Opposite keys cancel out.
  const float a = static_cast<float>(seconds) * kPanSpeed * s;
  const float dx = (heldPan_[0] != 0 ? a : 0.0f) - (heldPan_[1] != 0 ? a : 0.0f);
  const float dy = (heldPan_[2] != 0 ? a : 0.0f) - (heldPan_[3] != 0 ? a : 0.0f);
  if (dx != 0 || dy != 0) {
    PanCamera({dx, dy});
    EndFollow();
    cameraMoved_ = 1;
  }
  if (paused_ == 0 && !source_.IsFinished()) {
    // Elapsed time becomes a number of due ticks; the loop takes whole ones and the fraction left
    // over carries into the next frame.
    accumulator_ += seconds * kSpeedFactors[static_cast<size_t>(speedIndex_)] * kTicksPerSecond;
    bool slowed = false;
    for (int32_t step = 0; step < kMaxStepsPerTick && accumulator_ >= 1; ++step) {
      if (source_.IsFinished()) break;
      source_.Step();
      // Each step is given to the cues on its own, so a change that comes and goes between two
      // drawn frames can still be heard.
      source_.Advance(1.0f, stepSnapshot_);
      audioCues_.Update(stepSnapshot_);
      accumulator_ -= 1;
      // The decision is worth watching at normal speed.
      if (!slowed && stepSnapshot_.decided != 0 && snapshot_.decided == 0 && speedIndex_ >= 2) {
        slowed = true;
        speedIndex_ = 1;
        // Throws away the ticks still due at the faster speed, which also ends the loop after this
        // step.
        accumulator_ = 0;
      }
    }
    // Backlog beyond the step cap is dropped instead of being carried over, so a slow frame cannot
    // pile up ever more work: 3.4 ticks left become 0.999. It also keeps the fraction given to
    // Update below one tick.
    accumulator_ = std::min(accumulator_, 0.999);
  }
  Update(static_cast<float>(accumulator_));
  // Follows after Update, so the camera centres on this frame's position; a unit that left play
  // ends the follow.
  if (followed_ >= 0) {
    const UnitFacts* row = Row(followed_);
    if (row != nullptr && row->IsInPlay()) {
      CentreWorldPoint(ToVec(row->position));
    } else {
      EndFollow();
    }
  }
  // Unit ids outlive their rows, so ids no longer in play are removed before the selection is used
  // again.
  std::erase_if(selection_, [&](int32_t id) {
    const UnitFacts* row = Row(id);
    return row == nullptr || !row->IsInPlay();
  });
  std::erase_if(markers_, [&](const CommandMarker& marker) { return clock_ - marker.time > kMarkerSeconds; });
  int32_t candidate = -1;
  // Hovering stops during a gesture, except for a right press that has not yet become a drag. The
  // hover time restarts only when the unit under the pointer changes.
  if (pointerValid_ != 0 && !ui_.WantsMouse() && camera_.viewport.Contains(pointer_) &&
      (dragMode_ == 0 || dragMode_ == 3)) {
    candidate = PickUnit(pointer_);
  }
  if (candidate != hovered_) {
    hovered_ = candidate;
    hoverSince_ = clock_;
  }
}

void BattleScreen::Update(float fraction) {
  source_.Advance(fraction, snapshot_);
  if (source_.CurrentTick() == 0 && paused_ != 0) {
    // Before the battle starts the player sees only the enemies the side has detected.
    const uint8_t side = static_cast<uint8_t>(options_.playerSide);
    std::vector<int32_t> hidden;
    for (const UnitFacts& row : snapshot_.units) {
      if (row.side == side) continue;
      source_.QueryUnit(scratchDetails_, row.id);
      if ((side == 0 ? scratchDetails_.knownAlliance : scratchDetails_.knownEmpire) == 0) hidden.push_back(row.id);
    }
    if (!hidden.empty()) {
      // Craft refer to their unit by squadron, so those of a hidden unit have to go along with its
      // row.
      std::erase_if(snapshot_.craft, [&](const CraftView& craft) { return Has(hidden, craft.squadron); });
      std::erase_if(snapshot_.units, [&](const UnitFacts& row) { return Has(hidden, row.id); });
    }
  }
  // Cues and labels come after the hiding, so an undetected enemy neither sounds from this
  // snapshot nor takes a label number yet.
  audioCues_.Update(snapshot_);
  MakeLabels();
}

// Labels are stored by unit id and made once, at the first snapshot that shows the unit, so a name
// stays the same for the whole battle. Numbers count per side and type: the third unit of one type
// on one side gets 3, even if the two before it are gone.
void BattleScreen::MakeLabels() {
  for (const UnitFacts& row : snapshot_.units) {
    if (row.id < 0) continue;
    const size_t index = static_cast<size_t>(row.id);
    if (labels_.size() <= index) {
      labels_.resize(index + 1);
      names_.resize(index + 1);
    }
    UnitLabel& label = labels_[index];
    if (label.made != 0) continue;
    const int32_t number = ++labelCounters_[{row.side, row.typeIndex}];
    source_.QueryUnit(scratchDetails_, row.id);
    // The engine's naming, so plane labels, HUD names and the battle's event log agree.
    const battle::UnitName name =
        battle::FormatUnitName(row.typeIndex, row.kind == 1, scratchDetails_.name, scratchDetails_.roleName, number);
    label.name = name.name;
    label.classText = name.label;
    label.named = name.proper ? 1 : 0;
    label.made = 1;
    names_[index] = label.name;
  }
}

// ---- state ----

void BattleScreen::SetPaused(bool paused) {
  const uint8_t value = paused ? 1 : 0;
  // A real change of the pause state drops the range display chosen with Tab; setting the same
  // state again keeps it.
  if (value != paused_) rangesSet_ = 0;
  paused_ = value;
}

void BattleScreen::SetSpeedIndex(int32_t index) { speedIndex_ = std::clamp(index, 0, 4); }

void BattleScreen::SetUserScale(float factor) {
  userScale_ = factor;
  ApplyViewport(lastViewport_);
}

// ---- camera ----

Vec2 BattleScreen::CentreAreaCentre() const {
  const Rect& c = layout_.centreArea;
  return {c.x + c.w * 0.5f, c.y + c.h * 0.5f};
}

// Leaves following and cameraMoved_ to the callers, because Tick also pans through here while it
// follows a unit.
void BattleScreen::PanCamera(Vec2 offset) { camera_.PanToScreenOffset(offset); }

// The camera centres on the middle of the plane area, but the free space between the panels has
// another middle, so the difference is panned away. At 1920 by 1080 and scale 1 these are at y 557
// and 490, which shifts the picture by -67.
void BattleScreen::CentreWorldPoint(Vec2 point) {
  camera_.centre = point;
  const Rect& v = camera_.viewport;
  const Vec2 area = CentreAreaCentre();
  PanCamera({area.x - (v.x + v.w * 0.5f), area.y - (v.y + v.h * 0.5f)});
}

void BattleScreen::FocusUnit(int32_t unit) {
  const UnitFacts* row = Row(unit);
  if (row == nullptr) return;
  CentreWorldPoint(ToVec(row->position));
  cameraMoved_ = 1;
  EndFollow();
}

void BattleScreen::FocusPoint(float x, float y) {
  CentreWorldPoint({x, y});
  cameraMoved_ = 1;
  EndFollow();
}

// Takes the first selected unit. Pressing again with the same one stops, another one switches
// over, and an empty selection gives -1, which also stops.
void BattleScreen::ToggleFollow() {
  const int32_t candidate = selection_.empty() ? -1 : selection_.front();
  followed_ = candidate == followed_ ? -1 : candidate;
  cameraMoved_ = 1;
  if (followed_ >= 0) {
    if (const UnitFacts* row = Row(followed_)) CentreWorldPoint(ToVec(row->position));
  }
}

void BattleScreen::ToggleAngledView() {
  // Must be read before the flag flips, since the projection changes with it; the same world point
  // is then put back in the middle.
  const Vec2 point = camera_.ScreenToWorld(CentreAreaCentre());
  camera_.angledView = !camera_.angledView;
  CentreWorldPoint(point);
}

void BattleScreen::FitAll() {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Vec2 low{kInf, kInf};
  Vec2 high{-kInf, -kInf};
  bool any = false;
  for (const UnitFacts& row : snapshot_.units) {
    if (!row.IsInPlay()) continue;
    any = true;
    low = {std::min(low.x, row.position.x - row.radius), std::min(low.y, row.position.y - row.radius)};
    high = {std::max(high.x, row.position.x + row.radius), std::max(high.y, row.position.y + row.radius)};
  }
  // Without a unit in play the bounds are still infinite, so the whole plane is shown instead.
  if (!any) {
    low = ToVec(snapshot_.planeMin);
    high = ToVec(snapshot_.planeMax);
  }
  low = {low.x - kFitWiden, low.y - kFitWiden};
  high = {high.x + kFitWiden, high.y + kFitWiden};
  camera_.FitWorldRectInArea(low, high, layout_.centreArea, kFitMargin);
  EndFollow();
}

// ---- picking ----

Vec2 BattleScreen::ProjectRow(const UnitFacts& row) const {
  return ProjectUnitPoint(camera_, ToVec(row.position), row.kind == 1);
}

// Compares distances relative to each unit's reach, which is its radius on the screen but at least
// the pick radius. A pointer 20 pixels from a unit with reach 40 scores 0.5 and beats one 12
// pixels away with reach 20, which scores 0.6. Scores above 1 miss, ties go to the lower id, and
// -1 means nothing was hit.
int32_t BattleScreen::PickUnit(Vec2 point) const {
  const float pixels = kPickRadius * viewport_.uiScale;
  int32_t best = -1;
  float bestQuotient = 0;
  for (const UnitFacts& row : snapshot_.units) {
    if (!row.IsInPlay()) continue;
    const Vec2 at = ProjectRow(row);
    const float quotient =
        std::hypot(at.x - point.x, at.y - point.y) / std::max(pixels, row.radius * camera_.zoom);
    if (quotient > 1) continue;
    if (best < 0 || quotient < bestQuotient || (quotient == bestQuotient && row.id < best)) {
      best = row.id;
      bestQuotient = quotient;
    }
  }
  return best;
}

bool BattleScreen::IsOwnInPlay(int32_t id) const {
  const UnitFacts* row = Row(id);
  return row != nullptr && row->IsInPlay() && row->side == options_.playerSide;
}

// ---- input ----

void BattleScreen::HandleEvent(const BattleHostEvent& event) {
  switch (event.kind) {
    case BattleHostEvent::kPointerMotion: {
      modifiers_ = event.modifiers;
      // The interface sees every motion, but it cannot take one away from a gesture already under
      // way.
      const bool taken = ui_.HandleEvent(event);
      const Vec2 at{event.x, event.y};
      if (dragMode_ != 0 || !taken) {
        if (dragMode_ == 5) {
          PanCamera({at.x - pointer_.x, at.y - pointer_.y});
          EndFollow();
          cameraMoved_ = 1;
        } else if ((dragMode_ == 1 || dragMode_ == 3) &&
                   std::hypot(at.x - pressPos_.x, at.y - pressPos_.y) > kDragThreshold * viewport_.uiScale) {
          // Once past the threshold the press stays a drag, even if the pointer returns to where
          // it started.
          dragMode_ = dragMode_ == 1 ? 2 : 4;
        }
      }
      // Updated last, because the middle-button pan above needs the previous position.
      pointer_ = at;
      pointerValid_ = 1;
      break;
    }
    case BattleHostEvent::kPointerButton:
      modifiers_ = event.modifiers;
      pointer_ = {event.x, event.y};
      pointerValid_ = 1;
      // During a gesture the interface is not asked, so a release above a panel still ends the
      // drag.
      if (dragMode_ == 0 && ui_.HandleEvent(event)) break;
      HandlePointerButton(event);
      break;
    case BattleHostEvent::kWheel: {
      modifiers_ = event.modifiers;
      if (ui_.HandleEvent(event)) break;
      // While following, Tick keeps pulling the unit to this point, so zooming about the pointer
      // would make the view jump. Each wheel unit is a factor of 1.2, two make 1.44.
      const Vec2 about = followed_ >= 0 ? CentreAreaCentre() : Vec2{event.x, event.y};
      camera_.ZoomAt(about, std::pow(1.2f, event.wheel));
      cameraMoved_ = 1;
      break;
    }
    case BattleHostEvent::kKey: {
      // Once the battle is decided but not finished, a fresh press of Space or Enter skips the
      // rest instead of pausing or reaching the hook.
      const bool aftermath = snapshot_.decided != 0 && snapshot_.finished == 0;
      const bool skipKey = event.key == KeyOf(BattleKey::kSpace) || event.key == KeyOf(BattleKey::kEnter);
      if (aftermath && skipKey && event.down != 0 && event.repeat == 0) {
        source_.SkipAftermath();
        break;
      }
      modifiers_ = event.modifiers;
      if (inputHook_ != nullptr && inputHook_->OnKeyEvent(event)) break;
      HandleKey(event);
      break;
    }
    case BattleHostEvent::kText:
      if (inputHook_ != nullptr) inputHook_->OnKeyEvent(event);
      break;
    case BattleHostEvent::kFocusLost:
      // The releases may never arrive once the focus is gone, so gestures, held pan keys and
      // modifiers are cleared here to keep them from sticking.
      dragMode_ = 0;
      heldPan_ = {};
      modifiers_ = 0;
      ui_.HandleEvent(event);
      break;
    case BattleHostEvent::kClose:
      menuRequest_ = 1;
      break;
    case BattleHostEvent::kLayout:
      lastViewport_ = event.viewport;
      ApplyViewport(event.viewport);
      break;
    default:
      break;
  }
}

// Gesture states: 0 idle, 1 left pressed, 2 selection box, 3 right pressed, 4 right drag, 5 middle
// pan. A press starts 1, 3 or 5, motion turns 1 into 2 and 3 into 4, and the release acts on the
// state reached.
void BattleScreen::HandlePointerButton(const BattleHostEvent& event) {
  if (event.down != 0) {
    if (dragMode_ != 0) return;  // another button during a gesture
    pressButton_ = event.button;
    pressPos_ = pointer_;
    if (event.button == BattleHostEvent::kLeftButton) {
      dragMode_ = 1;
    } else if (event.button == BattleHostEvent::kRightButton) {
      dragMode_ = 3;
      // Remembered at the press because the unit may have moved by the release; RightDrag aims at
      // this one.
      pressUnit_ = PickUnit(pressPos_);
    } else if (event.button == BattleHostEvent::kMiddleButton) {
      dragMode_ = 5;
    }
    return;
  }
  // Ignores the release of another button, and also the one that follows a gesture cancelled by
  // Escape or lost focus.
  if (dragMode_ == 0 || event.button != pressButton_) return;
  const uint8_t mode = std::exchange(dragMode_, uint8_t{0});
  switch (mode) {
    case 1:
      LeftClick(event.clicks);
      break;
    case 2:
      BoxSelect();
      break;
    case 3:
      RightClick();
      break;
    case 4:
      RightDrag();
      break;
    default:
      break;
  }
}

void BattleScreen::HandleKey(const BattleHostEvent& event) {
  const uint8_t key = event.key;
  const bool down = event.down != 0;
  const bool control = (modifiers_ & BattleHostEvent::kControl) != 0;
  const bool shift = (modifiers_ & BattleHostEvent::kShift) != 0;
  struct PanKey {
    BattleKey letter;
    BattleKey arrow;
  };
  static constexpr PanKey kPanKeys[4] = {{static_cast<BattleKey>(1), BattleKey::kLeft},    // A
                                         {static_cast<BattleKey>(4), BattleKey::kRight},   // D
                                         {static_cast<BattleKey>(23), BattleKey::kUp},     // W
                                         {static_cast<BattleKey>(19), BattleKey::kDown}};  // S
  // Handled before the test for releases below, since letting go of a pan key has to clear its
  // flag. Tick does the actual moving.
  for (size_t i = 0; i < 4; ++i) {
    if (key == KeyOf(kPanKeys[i].letter) || key == KeyOf(kPanKeys[i].arrow)) {
      if (event.repeat == 0) heldPan_[i] = down ? 1 : 0;
      return;
    }
  }
  if (!down) return;
  if (key >= KeyOf(BattleKey::kDigit0) && key <= KeyOf(BattleKey::kDigit9)) {
    const int32_t group = key - KeyOf(BattleKey::kDigit0);
    if (control) {
      StoreGroup(group);
    } else {
      RecallGroup(group);
    }
    return;
  }
  if (event.repeat != 0) return;
  if (key >= KeyOf(BattleKey::kF1) && key < KeyOf(BattleKey::kF1) + 4) {
    CameraBookmark& mark = bookmarks_[static_cast<size_t>(key - KeyOf(BattleKey::kF1))];
    if (control) {
      // The zoom is kept relative to the pixel scale so that a bookmark survives a change of
      // scale: zoom 3 at scale 1.5 is stored as 2 and comes back as 4 at scale 2.
      mark = {camera_.centre, camera_.zoom / camera_.pixelScale, camera_.rotationStep, 1};
    } else if (mark.valid != 0) {
      camera_.centre = mark.centre;
      camera_.SetZoom(mark.zoomRatio * camera_.pixelScale);
      camera_.rotationStep = mark.rotationStep & 7;
      EndFollow();
      cameraMoved_ = 1;
    }
    return;
  }
  switch (key) {
    case 5:  // E
      camera_.Rotate(-1);
      cameraMoved_ = 1;
      break;
    case 17:  // Q
      camera_.Rotate(1);
      cameraMoved_ = 1;
      break;
    case 6:  // F
      ToggleFollow();
      break;
    case 8: {  // H
      if (control) break;
      BattleCommand hold;
      hold.kind = static_cast<uint8_t>(battle::CommandKind::kHold);
      hold.units = CommandUnits();
      hold.queued = shift ? 1 : 0;
      if (!hold.units.empty()) SubmitCommand(hold);
      break;
    }
    case 22:  // V
      ToggleAngledView();
      break;
    default:
      if (key == KeyOf(BattleKey::kEscape)) {
        // Escape undoes one thing at a time: a running gesture, then a pending mode of the hook,
        // and only then does it ask for the menu.
        if (dragMode_ != 0) {
          dragMode_ = 0;
        } else if (inputHook_ == nullptr || !inputHook_->CancelPendingMode()) {
          menuRequest_ = 1;
        }
      } else if (key == KeyOf(BattleKey::kTab)) {
        rangesValue_ = RangeOverlay() ? 0 : 1;
        rangesSet_ = 1;
      } else if (key == KeyOf(BattleKey::kSpace)) {
        rangesSet_ = 0;
        paused_ = paused_ != 0 ? 0 : 1;
      } else if (key == KeyOf(BattleKey::kHome)) {
        FitAll();
      } else if (key == KeyOf(BattleKey::kMinus) || key == KeyOf(BattleKey::kKeypadMinus)) {
        SetSpeedIndex(speedIndex_ - 1);
      } else if (key == KeyOf(BattleKey::kEquals) || key == KeyOf(BattleKey::kKeypadPlus)) {
        SetSpeedIndex(speedIndex_ + 1);
      }
      break;
  }
}

// ---- selection ----

void BattleScreen::LeftClick(int32_t clicks) {
  const int32_t d = PickUnit(pointer_);
  const Vec2 world = camera_.ScreenToWorld(pointer_);
  // The hook gets the click first, with -1 for empty ground, and can consume it before the
  // selection changes.
  if (inputHook_ != nullptr && inputHook_->OnPointerEvent(d, world.x, world.y, modifiers_)) return;
  const bool shift = (modifiers_ & BattleHostEvent::kShift) != 0;
  const UnitFacts* row = Row(d);
  if (row == nullptr) {
    if (!shift) {
      selection_.clear();
      enemyInspection_ = 0;
    }
    return;
  }
  if (row->side == options_.playerSide) {
    if (shift) {
      // An inspected enemy is dropped first, so that own units are not added beside it.
      if (enemyInspection_ != 0) {
        selection_.clear();
        enemyInspection_ = 0;
      }
      auto at = std::find(selection_.begin(), selection_.end(), d);
      if (at != selection_.end()) {
        selection_.erase(at);
      } else {
        selection_.push_back(d);
      }
    } else {
      selection_ = {d};
      enemyInspection_ = 0;
    }
  } else {
    selection_ = {d};
    // Marks the selection as something to look at: CommandUnits returns nothing while this is set,
    // so no orders come from it.
    enemyInspection_ = 1;
  }
  if (clicks >= 2) {
    CentreWorldPoint(ToVec(row->position));
    cameraMoved_ = 1;
    EndFollow();
  }
}

// Takes the player's units whose projected centre lies in the box, whichever way it was dragged.
// Shift only adds, unlike a shift click, which toggles; without it an empty box clears the
// selection.
void BattleScreen::BoxSelect() {
  const float left = std::min(pressPos_.x, pointer_.x);
  const float right = std::max(pressPos_.x, pointer_.x);
  const float top = std::min(pressPos_.y, pointer_.y);
  const float bottom = std::max(pressPos_.y, pointer_.y);
  std::vector<int32_t> inside;
  for (const UnitFacts& row : snapshot_.units) {
    if (!row.IsInPlay() || row.side != options_.playerSide) continue;
    const Vec2 at = ProjectRow(row);
    if (at.x >= left && at.x <= right && at.y >= top && at.y <= bottom) inside.push_back(row.id);
  }
  std::sort(inside.begin(), inside.end());
  if ((modifiers_ & BattleHostEvent::kShift) != 0) {
    if (enemyInspection_ != 0) {
      selection_.clear();
      enemyInspection_ = 0;
    }
    for (const int32_t id : inside) {
      if (!Has(selection_, id)) selection_.push_back(id);
    }
    return;
  }
  selection_ = std::move(inside);
  enemyInspection_ = 0;
}

// Storing while an enemy is inspected, or with nothing selected, empties the group.
void BattleScreen::StoreGroup(int32_t group) {
  std::vector<int32_t> members;
  if (enemyInspection_ == 0) {
    for (const int32_t id : selection_) {
      if (IsOwnInPlay(id)) members.push_back(id);
    }
    std::sort(members.begin(), members.end());
  }
  groups_[static_cast<size_t>(group)] = std::move(members);
}

// Members out of play are skipped but stay stored. If none is left, the selection and the double
// tap timing remain as they were.
void BattleScreen::RecallGroup(int32_t group) {
  std::vector<int32_t> alive;
  for (const int32_t id : groups_[static_cast<size_t>(group)]) {
    const UnitFacts* row = Row(id);
    if (row != nullptr && row->IsInPlay()) alive.push_back(id);
  }
  if (alive.empty()) return;
  // Has to be worked out before the two fields below are overwritten with this tap.
  const bool doubleTap = group == lastRecalledGroup_ && clock_ - lastRecallTime_ <= kDoubleTapSeconds;
  lastRecalledGroup_ = group;
  lastRecallTime_ = clock_;
  if ((modifiers_ & BattleHostEvent::kShift) != 0 && enemyInspection_ == 0) {
    for (const int32_t id : alive) {
      if (!Has(selection_, id)) selection_.push_back(id);
    }
  } else {
    selection_ = alive;
    enemyInspection_ = 0;
  }
  if (!doubleTap) return;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Vec2 low{kInf, kInf};
  Vec2 high{-kInf, -kInf};
  for (const int32_t id : alive) {
    const Point p = Row(id)->position;
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
  }
  // The middle of the bounding box, not the average: units at x 0, 0 and 900 centre on 450, not
  // 300.
  CentreWorldPoint({(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f});
  cameraMoved_ = 1;
}

// ---- commands ----

std::vector<int32_t> BattleScreen::CommandSelection() const {
  // Keeps the order in which units were selected, while CommandUnits returns the same units sorted
  // by id.
  std::vector<int32_t> units;
  if (enemyInspection_ != 0) return units;
  for (const int32_t id : selection_) {
    if (IsOwnInPlay(id)) units.push_back(id);
  }
  return units;
}

void BattleScreen::SetSelection(std::vector<int32_t> units) {
  selection_ = std::move(units);
  enemyInspection_ = 0;
}

void BattleScreen::SetControlGroup(int32_t group, std::vector<int32_t> members) {
  if (group >= 0 && group < static_cast<int32_t>(groups_.size())) groups_[static_cast<size_t>(group)] = std::move(members);
}

std::vector<int32_t> BattleScreen::CommandUnits() const {
  std::vector<int32_t> units;
  if (enemyInspection_ != 0) return units;
  for (const int32_t id : selection_) {
    if (IsOwnInPlay(id)) units.push_back(id);
  }
  std::sort(units.begin(), units.end());
  return units;
}

// Stamps side and tick itself, so callers fill in only the order. An observer's first command
// takes the side from the AI, even if the source then refuses it; a refused command returns false
// and gets no spoken reply.
bool BattleScreen::SubmitCommand(BattleCommand& command) {
  command.side = static_cast<uint8_t>(options_.playerSide);
  command.tick = source_.CurrentTick();
  if (hasCommanded_ == 0 && options_.startObserving) {
    source_.SetAiControl(static_cast<uint8_t>(options_.playerSide), false);
  }
  hasCommanded_ = 1;
  if (inputHook_ != nullptr) inputHook_->ResumeCommand(command);
  if (!source_.SubmitCommand(command)) return false;
  audioCues_.OnCommand(command, snapshot_);
  return true;
}

// Attack and engage markers move to the target's position if its row is found; other orders keep
// the given point. The time stamp lets Tick remove the marker after a second.
void BattleScreen::AddMarker(const BattleCommand& command, Vec2 point) {
  CommandMarker marker{point, clock_, 0};
  int32_t target = -1;
  if (command.kind == static_cast<uint8_t>(battle::CommandKind::kAttack)) {
    if (const auto* targets = std::get_if<battle::IdList>(&command.payload); targets && !targets->empty()) {
      target = targets->front();
    }
  } else if (command.kind == static_cast<uint8_t>(battle::CommandKind::kEngage)) {
    if (const auto* engage = std::get_if<battle::EngageOrder>(&command.payload)) target = engage->target;
  }
  if (target >= 0) {
    if (const UnitFacts* row = Row(target)) {
      marker.point = ToVec(row->position);
      marker.onUnit = 1;
    }
  }
  markers_.push_back(marker);
}

// What lies under the pointer picks the order: an enemy means attack, an own unit outside the
// selection means escort, and anything else, including a selected unit, means move. Control queues
// an attack just as Shift does, but has no effect on the other two.
void BattleScreen::RightClick() {
  if (inputHook_ != nullptr && inputHook_->CancelPendingMode()) return;
  BattleCommand command;
  command.units = CommandUnits();
  if (command.units.empty()) return;
  const bool shift = (modifiers_ & BattleHostEvent::kShift) != 0;
  const bool control = (modifiers_ & BattleHostEvent::kControl) != 0;
  command.queued = shift ? 1 : 0;
  const Vec2 world = camera_.ScreenToWorld(pointer_);
  const int32_t c = PickUnit(pointer_);
  const UnitFacts* row = Row(c);
  if (row != nullptr && row->side != options_.playerSide) {
    command.kind = static_cast<uint8_t>(battle::CommandKind::kAttack);
    command.payload = std::vector<int32_t>{c};
    command.queued = shift || control ? 1 : 0;
  } else if (row != nullptr && !Has(command.units, c)) {
    command.kind = static_cast<uint8_t>(battle::CommandKind::kEscort);
    command.payload = c;
  } else {
    command.kind = static_cast<uint8_t>(battle::CommandKind::kMove);
    command.payload = battle::PointOrder{world.x, world.y, 0, 0};
  }
  if (SubmitCommand(command)) AddMarker(command, world);
}

// The unit under the press decides: on an enemy the drag sets the side to approach from, elsewhere
// it is a move to the press point that faces along the drag.
void BattleScreen::RightDrag() {
  BattleCommand command;
  command.units = CommandUnits();
  if (command.units.empty()) return;
  command.queued = (modifiers_ & BattleHostEvent::kShift) != 0 ? 1 : 0;
  const Vec2 p = camera_.ScreenToWorld(pressPos_);
  const Vec2 r = camera_.ScreenToWorld(pointer_);
  const UnitFacts* enemy = Row(pressUnit_);
  if (enemy != nullptr && enemy->side != options_.playerSide) {
    Vec2 mean;
    for (const int32_t id : command.units) {
      // The row needs no null check, as CommandUnits has just found each id in the same snapshot.
      const Point at = Row(id)->position;
      mean = {mean.x + at.x, mean.y + at.y};
    }
    const float n = static_cast<float>(command.units.size());
    const Vec2 v{r.x - p.x, r.y - p.y};
    const Vec2 u{enemy->position.x - mean.x / n, enemy->position.y - mean.y / n};
    const float lengths = std::hypot(v.x, v.y) * std::hypot(u.x, u.y);
    uint8_t approach = 0;
    if (lengths > 0) {
      // The sine of the angle from the line of approach to the drag, so 0.35 is about 20 degrees.
      // With the enemy along (1, 0), a drag of (0, 1) gives 1 and approach 1, (0, -1) gives
      // approach 2, and (1, 0.2) gives about 0.2 and stays 0. A drag straight back also gives 0.
      const float q = (u.x * v.y - u.y * v.x) / lengths;
      approach = q > 0.35f ? 1 : q < -0.35f ? 2 : 0;
    }
    command.kind = static_cast<uint8_t>(battle::CommandKind::kEngage);
    command.payload = battle::EngageOrder{pressUnit_, approach};
  } else {
    command.kind = static_cast<uint8_t>(battle::CommandKind::kMove);
    // The facing is in radians in world axes, and the final 1 marks it as given; a plain right
    // click sends 0 for both.
    command.payload = battle::PointOrder{p.x, p.y, std::atan2(r.y - p.y, r.x - p.x), 1};
  }
  if (SubmitCommand(command)) AddMarker(command, p);
}

}  // namespace qor::battle_ui
