// The live battle screen in its first, small form: the battle's units as dots on the plane, the panels it
// owns drawn over them through an immediate-mode ScreenUi, a paused flag, the menu request Escape raises,
// and a one-key command HUD that hands the player's side to its AI commander and back. The screen draws
// into a list of rectangles and texts, which it replays on the host's renderer when it has one. Main thread
// only.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle/screen_frame.h"
#include "flow/battle_presentation.h"

namespace qor::battle {
class Battle;
}

namespace qor::battle_ui {

// Host key codes the screen answers to.
inline constexpr uint8_t kKeyA = 1;
inline constexpr uint8_t kKeyEscape = BattleHostEvent::kEscapeKey;
inline constexpr uint8_t kKeySpace = 51;

// Where the screen's frames go and what time it is: the presentation host while it owns the window.
class ScreenOutput {
 public:
  virtual ~ScreenOutput();
  // The renderer to draw on now; null when nothing is shown (headless, or the window was given back).
  virtual SDL_Renderer* Renderer() = 0;
  // A steady clock in seconds; only differences are used.
  virtual double NowSeconds() = 0;
  // The view size in pixels; false when it is not known.
  virtual bool ViewSize(float* width, float* height) = 0;
};

// One recorded drawing: a filled or outlined rectangle, or a line of text at (x, y).
struct DrawItem {
  enum Kind : uint8_t { kFill, kOutline, kText };
  Kind kind = kFill;
  BattleUi::Rect rect;
  uint32_t colour = 0;  // 0xRRGGBB
  std::string text;
};

// The screen's drawing context: records what the panels draw and answers their buttons from the clicks
// (left-button presses) the frame received. A click belongs to the control that was on top at its point
// in the last frame drawn, which is what the user saw: a button, a hit region or a panel's body (the last
// drawn wins), else the battlefield. Ids 0 and 1 are the ScreenUi's own (the battlefield, a panel's body).
class ScreenUi final : public BattleUi {
 public:
  Rect Panel(const Rect& rect, std::string_view title) override;
  void HitRegion(uint64_t id, const Rect& rect) override;
  bool Button(uint64_t id, const Rect& rect, std::string_view label) override;
  float Scale() const override { return scale_; }

  // A left-button press at the point, for the controls of the next frame drawn.
  void AddClick(float x, float y);
  void SetPointer(float x, float y) {
    pointer_x_ = x;
    pointer_y_ = y;
  }
  // Forgets the last frame's drawing; the clicks stay for the controls drawn next.
  void BeginFrame() { items_.clear(); }
  // Drops the clicks and keeps the frame's controls for the next clicks; answers how many clicks fell to
  // the battlefield.
  int32_t EndFrame();
  void Fill(const Rect& rect, uint32_t colour) { items_.push_back({DrawItem::kFill, rect, colour, {}}); }
  void Outline(const Rect& rect, uint32_t colour) { items_.push_back({DrawItem::kOutline, rect, colour, {}}); }
  void Text(float x, float y, std::string_view text, uint32_t colour);
  const std::vector<DrawItem>& Items() const { return items_; }

 private:
  struct Region {
    uint64_t id;
    Rect rect;
  };
  struct Click {
    float x;
    float y;
    uint64_t owner;
    bool taken;
  };

  float scale_ = 1.0f;
  float pointer_x_ = -1;
  float pointer_y_ = -1;
  std::vector<Click> clicks_;
  std::vector<Region> regions_;       // this frame's controls, in drawing order
  std::vector<Region> last_regions_;  // the last drawn frame's
  std::vector<DrawItem> items_;
};

class BattleScreen final : public BattleScreenView {
 public:
  // The view size until the output reports one.
  static constexpr float kDefaultWidth = 1280;
  static constexpr float kDefaultHeight = 720;
  // A stalled frame must not make the battle jump.
  static constexpr double kMaxFrameSeconds = 0.25;

  // A screen over the battle (which outlives it) drawing to the output (which outlives it).
  BattleScreen(battle::Battle& battle, const BattleScreenOptions& options, ScreenOutput& output);
  ~BattleScreen() override;

  void HandleEvent(const BattleHostEvent& event) override;
  void SetPaused(bool paused) override { paused_ = paused; }
  bool IsPaused() const override { return paused_; }
  bool TakeMenuRequest() override;
  float ViewWidth() const override { return view_width_; }
  float ViewHeight() const override { return view_height_; }
  int32_t PlayerSide() const override { return player_side_; }
  void AddPanel(std::unique_ptr<BattlePanel> panel) override;
  // "battle-screen paused=<0|1> side=<0|1>"; RestoreState takes only that form with the screen's own side.
  std::string SaveState() const override;
  bool RestoreState(std::string_view text) override;
  // Advances by the time since the last frame (none on the first, at most kMaxFrameSeconds), draws, and
  // presents on the output's renderer when there is one.
  void RunFrame() override;

  // Advances the battle by that many seconds of play, a tick at a time; nothing while paused or finished.
  void Update(double seconds);
  // Records the frame: the battlefield, then the panels in the order they were added.
  void Draw();
  // Sees every event before the screen does; true takes it.
  void SetInputHook(std::function<bool(const BattleHostEvent&)> hook) { input_hook_ = std::move(hook); }

  battle::Battle& GetBattle() const { return battle_; }
  ScreenUi& GetUi() { return ui_; }
  const ScreenUi& GetUi() const { return ui_; }
  // Clicks of the last frame that no control took.
  int32_t FieldClicks() const { return field_clicks_; }

 private:
  void ReadViewSize();
  void DrawField();
  void Present(SDL_Renderer* renderer) const;

  battle::Battle& battle_;
  ScreenOutput& output_;
  int32_t player_side_;
  bool paused_;
  bool menu_request_ = false;
  float view_width_ = kDefaultWidth;
  float view_height_ = kDefaultHeight;
  double last_frame_ = -1;  // none yet
  double pending_ = 0;      // seconds of play not yet stepped
  int32_t field_clicks_ = 0;
  ScreenUi ui_;
  ScreenFrame frame_;
  std::vector<std::unique_ptr<BattlePanel>> panels_;
  std::function<bool(const BattleHostEvent&)> input_hook_;
};

// The command HUD as far as it goes yet: the A key hands the player's side to its AI commander and takes it
// back (through the host), and a line on the screen says when the AI commands it. Appended as a panel.
void AttachCommandHud(BattleScreen& screen, BattleHost& host);

}  // namespace qor::battle_ui
