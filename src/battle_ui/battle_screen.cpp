#include "battle_ui/battle_screen.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "battle/battle.h"
#include "battle/world.h"

namespace qor::battle_ui {

namespace {

constexpr double kTickSeconds = 1.0 / battle::kTicksPerSecond;
constexpr double kTickSlack = 1e-9;
// Region ids the ScreenUi keeps for itself: a click on the battlefield, and one on a panel's body.
constexpr uint64_t kFieldOwner = 0;
constexpr uint64_t kPanelOwner = 1;

constexpr uint32_t kSideColours[2] = {0x4aa0ff, 0xff5a48};
constexpr uint32_t kPanelFill = 0x1c232c;
constexpr uint32_t kPanelEdge = 0x8a9aae;
constexpr uint32_t kButtonFill = 0x34404e;
constexpr uint32_t kButtonHover = 0x4c5c70;
constexpr uint32_t kTextColour = 0xe8eef4;
constexpr uint32_t kPlaneEdge = 0x303840;
constexpr float kFieldMargin = 24;

bool Inside(const BattleUi::Rect& rect, float x, float y) {
  return x >= rect.x && y >= rect.y && x < rect.x + rect.w && y < rect.y + rect.h;
}

bool InPlay(const UnitFacts& unit) {
  return (unit.status & (kStatusWithdrew | kStatusDestroyed | kStatusDocked)) == 0;
}

void SetColour(SDL_Renderer* renderer, uint32_t colour) {
  SDL_SetRenderDrawColor(renderer, static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                         static_cast<uint8_t>(colour), 255);
}

// The side's text in a saved screen state.
std::string StateText(bool paused, int32_t side) {
  return "battle-screen paused=" + std::to_string(paused ? 1 : 0) + " side=" + std::to_string(side);
}

}  // namespace

ScreenOutput::~ScreenOutput() = default;

// ---- ScreenUi ----

BattleUi::Rect ScreenUi::Panel(const Rect& rect, std::string_view title) {
  regions_.push_back({kPanelOwner, rect});
  Fill(rect, kPanelFill);
  Outline(rect, kPanelEdge);
  const float s = scale_;
  Text(rect.x + 8 * s, rect.y + 8 * s, title, kTextColour);
  return {rect.x + 4 * s, rect.y + 24 * s, std::max(0.0f, rect.w - 8 * s), std::max(0.0f, rect.h - 28 * s)};
}

void ScreenUi::HitRegion(uint64_t id, const Rect& rect) { regions_.push_back({id, rect}); }

bool ScreenUi::Button(uint64_t id, const Rect& rect, std::string_view label) {
  regions_.push_back({id, rect});
  Fill(rect, Inside(rect, pointer_x_, pointer_y_) ? kButtonHover : kButtonFill);
  Outline(rect, kPanelEdge);
  Text(rect.x + 8 * scale_, rect.y + (rect.h - 8) * 0.5f, label, kTextColour);
  for (Click& click : clicks_) {
    if (!click.taken && click.owner == id && Inside(rect, click.x, click.y)) {
      click.taken = true;
      return true;
    }
  }
  return false;
}

void ScreenUi::AddClick(float x, float y) {
  // The control shown on top at the point when the user clicked: the last drawn of the last frame.
  uint64_t owner = kFieldOwner;
  for (auto it = last_regions_.rbegin(); it != last_regions_.rend(); ++it) {
    if (Inside(it->rect, x, y)) {
      owner = it->id;
      break;
    }
  }
  clicks_.push_back({x, y, owner, false});
}

void ScreenUi::Text(float x, float y, std::string_view text, uint32_t colour) {
  items_.push_back({DrawItem::kText, {x, y, 8.0f * static_cast<float>(text.size()), 8}, colour, std::string(text)});
}

int32_t ScreenUi::EndFrame() {
  int32_t field = 0;
  for (const Click& click : clicks_) {
    if (!click.taken && click.owner == kFieldOwner) ++field;
  }
  clicks_.clear();
  last_regions_ = std::move(regions_);
  regions_.clear();
  return field;
}

// ---- BattleScreen ----

BattleScreen::BattleScreen(battle::Battle& battle, const BattleScreenOptions& options, ScreenOutput& output)
    : battle_(battle), output_(output), player_side_(options.playerSide == 1 ? 1 : 0), paused_(options.startPaused) {
  ReadViewSize();
}

BattleScreen::~BattleScreen() = default;

void BattleScreen::HandleEvent(const BattleHostEvent& event) {
  if (input_hook_ && input_hook_(event)) return;
  switch (event.kind) {
    case BattleHostEvent::kPointerMotion:
      ui_.SetPointer(event.x, event.y);
      break;
    case BattleHostEvent::kPointerButton:
      ui_.SetPointer(event.x, event.y);
      if (event.button == BattleHostEvent::kLeftButton && event.down != 0) ui_.AddClick(event.x, event.y);
      break;
    case BattleHostEvent::kKey:
      if (event.down == 0) break;
      if (event.key == kKeyEscape) menu_request_ = true;
      if (event.key == kKeySpace) paused_ = !paused_;
      break;
    case BattleHostEvent::kFocusLost:
      ui_.SetPointer(-1, -1);
      break;
    case BattleHostEvent::kLayout:
      ReadViewSize();
      break;
    default:
      break;
  }
}

bool BattleScreen::TakeMenuRequest() {
  const bool request = menu_request_;
  menu_request_ = false;
  return request;
}

void BattleScreen::AddPanel(std::unique_ptr<BattlePanel> panel) {
  if (panel != nullptr) panels_.push_back(std::move(panel));
}

std::string BattleScreen::SaveState() const { return StateText(paused_, player_side_); }

bool BattleScreen::RestoreState(std::string_view text) {
  for (const bool paused : {false, true}) {
    if (text == StateText(paused, player_side_)) {
      paused_ = paused;
      return true;
    }
  }
  return false;
}

void BattleScreen::RunFrame() {
  const double now = output_.NowSeconds();
  const double elapsed = last_frame_ < 0 ? 0.0 : std::clamp(now - last_frame_, 0.0, kMaxFrameSeconds);
  last_frame_ = now;
  if (!menu_request_) Update(elapsed);
  Draw();
  if (SDL_Renderer* renderer = output_.Renderer()) Present(renderer);
}

void BattleScreen::Update(double seconds) {
  if (paused_ || battle_.IsFinished()) {
    pending_ = 0;
    return;
  }
  pending_ += std::max(0.0, seconds);
  // Clock differences are inexact: a tenth of a second must make two ticks, not one and a remainder.
  while (pending_ + kTickSlack >= kTickSeconds && !battle_.IsFinished()) {
    battle_.Step();
    pending_ = std::max(0.0, pending_ - kTickSeconds);
  }
}

void BattleScreen::Draw() {
  ui_.BeginFrame();
  DrawField();
  for (const std::unique_ptr<BattlePanel>& panel : panels_) panel->Draw(ui_);
  field_clicks_ = ui_.EndFrame();
}

void BattleScreen::ReadViewSize() {
  float width = 0;
  float height = 0;
  if (output_.ViewSize(&width, &height) && width > 0 && height > 0) {
    view_width_ = width;
    view_height_ = height;
  }
}

void BattleScreen::DrawField() {
  battle_.FillScreenFrame(static_cast<float>(std::clamp(pending_ / kTickSeconds, 0.0, 1.0)), frame_);
  // The plane fitted into the view with its aspect kept.
  const float plane_w = std::max(1.0f, frame_.planeMax.x - frame_.planeMin.x);
  const float plane_h = std::max(1.0f, frame_.planeMax.y - frame_.planeMin.y);
  const float room_w = std::max(1.0f, view_width_ - 2 * kFieldMargin);
  const float room_h = std::max(1.0f, view_height_ - 2 * kFieldMargin);
  const float k = std::min(room_w / plane_w, room_h / plane_h);
  const float left = (view_width_ - plane_w * k) * 0.5f;
  const float top = (view_height_ - plane_h * k) * 0.5f;
  ui_.Outline({left, top, plane_w * k, plane_h * k}, kPlaneEdge);
  for (const UnitFacts& unit : frame_.units) {
    if (!InPlay(unit)) continue;
    const float size = unit.kind == 2 ? 10.0f : unit.kind == 1 ? 4.0f : 6.0f;
    const float x = left + (unit.position.x - frame_.planeMin.x) * k;
    const float y = top + (unit.position.y - frame_.planeMin.y) * k;
    ui_.Fill({x - size * 0.5f, y - size * 0.5f, size, size}, kSideColours[unit.side == 1 ? 1 : 0]);
  }
  char header[96];
  std::snprintf(header, sizeof header, "tick %lld%s%s", static_cast<long long>(frame_.tick), paused_ ? "  paused" : "",
                frame_.finished != 0 ? "  battle over" : "");
  ui_.Text(8, 8, header, kTextColour);
}

void BattleScreen::Present(SDL_Renderer* renderer) const {
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_SetRenderViewport(renderer, nullptr);
  SDL_SetRenderClipRect(renderer, nullptr);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SetColour(renderer, 0);
  SDL_RenderClear(renderer);
  for (const DrawItem& item : ui_.Items()) {
    SetColour(renderer, item.colour);
    const SDL_FRect rect{item.rect.x, item.rect.y, item.rect.w, item.rect.h};
    switch (item.kind) {
      case DrawItem::kFill:
        SDL_RenderFillRect(renderer, &rect);
        break;
      case DrawItem::kOutline:
        SDL_RenderRect(renderer, &rect);
        break;
      case DrawItem::kText:
        SDL_RenderDebugText(renderer, item.rect.x, item.rect.y, item.text.c_str());
        break;
    }
  }
  SDL_RenderPresent(renderer);
}

// ---- the command HUD ----

namespace {

class CommandHud final : public BattlePanel {
 public:
  CommandHud(BattleScreen& screen, BattleHost& host) : screen_(screen), host_(host) {}

  bool OnEvent(const BattleHostEvent& event) {
    if (event.kind != BattleHostEvent::kKey || event.key != kKeyA) return false;
    if (event.down != 0) host_.SetPlayerAiControl(!PlayerUnderAi());
    return true;
  }
  void Draw(BattleUi& ui) override {
    ScreenUi* own = dynamic_cast<ScreenUi*>(&ui);
    if (own == nullptr) return;
    own->Text(8, 24,
              PlayerUnderAi() ? "your side is under AI command (A: take command)" : "A: hand your side to the AI",
              kTextColour);
  }
  std::string SaveState() const override { return {}; }
  bool RestoreState(std::string_view text) override { return text.empty(); }

 private:
  // The battle's own flag, so a resolve that put every side under AI shows as such.
  bool PlayerUnderAi() const {
    return screen_.GetBattle().GetOptions().aiControlled[screen_.PlayerSide() == 1 ? 1 : 0] == 1;
  }

  BattleScreen& screen_;
  BattleHost& host_;
};

}  // namespace

void AttachCommandHud(BattleScreen& screen, BattleHost& host) {
  auto hud = std::make_unique<CommandHud>(screen, host);
  CommandHud* raw = hud.get();
  screen.SetInputHook([raw](const BattleHostEvent& event) { return raw->OnEvent(event); });
  screen.AddPanel(std::move(hud));
}

}  // namespace qor::battle_ui
