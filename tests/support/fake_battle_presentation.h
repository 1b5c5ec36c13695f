// A battle presentation, screen and drawing context for the live session's tests: the test queues host
// events, lets the presentation fail to open, and clicks the screen's controls by id. The screen is an
// immediate-mode one as the real screen is: a click lands on the topmost hit region of the frame drawn
// last (buttons and hit regions, later ones on top) and a button answers it on the next frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "flow/battle_presentation.h"

namespace qor::test {

class FakeBattleScreen;

// What one frame drew, in drawing order.
class FakeBattleUi : public BattleUi {
 public:
  struct Control {
    uint64_t id = 0;
    Rect rect;
    std::string label;  // a button's; empty for a hit region
    bool button = false;
  };
  struct PanelDraw {
    Rect rect;
    std::string title;
  };

  Rect Panel(const Rect& rect, std::string_view title) override;
  void HitRegion(uint64_t id, const Rect& rect) override;
  bool Button(uint64_t id, const Rect& rect, std::string_view label) override;
  float Scale() const override { return scale; }

  // Starts a frame in which the button `clicked` (0: none) answers its click.
  void BeginFrame(uint64_t clicked);
  const Control* FindControl(uint64_t id) const;

  float scale = 1;
  std::vector<Control> controls;
  std::vector<PanelDraw> panels;

 private:
  uint64_t clicked_ = 0;
};

class FakeBattleScreen : public BattleScreenView {
 public:
  // The id a click lands on when no hit region holds it: the battlefield.
  static constexpr uint64_t kBattlefield = 0;

  FakeBattleScreen(battle::Battle& battle, const BattleScreenOptions& options, BattleHost& host)
      : battle_(battle), options_(options), host_(host), paused_(options.startPaused) {}

  // Escape going down on the battlefield raises the menu request, as the real screen does; a button
  // press lands on the last frame's topmost control holding the point.
  void HandleEvent(const BattleHostEvent& event) override;
  void SetPaused(bool paused) override { paused_ = paused; }
  bool IsPaused() const override { return paused_; }
  bool TakeMenuRequest() override;
  float ViewWidth() const override { return view_width; }
  float ViewHeight() const override { return view_height; }
  int32_t PlayerSide() const override { return options_.playerSide; }
  void AddPanel(std::unique_ptr<BattlePanel> panel) override { panels_.push_back(std::move(panel)); }
  // "paused=0|1", then each panel's state on a line of its own.
  std::string SaveState() const override;
  bool RestoreState(std::string_view text) override;
  // Steps the battle by `ticks_per_frame` unless paused or the menu request is raised, then draws.
  void RunFrame() override;

  const BattleScreenOptions& options() const { return options_; }
  BattleHost& host() const { return host_; }
  const FakeBattleUi& ui() const { return ui_; }
  FakeBattleUi& ui() { return ui_; }
  size_t panel_count() const { return panels_.size(); }
  // Every event handed to the screen, in order.
  const std::vector<BattleHostEvent>& events() const { return events_; }
  // Where each button press landed: a control id or kBattlefield.
  const std::vector<uint64_t>& click_targets() const { return click_targets_; }
  int32_t frames() const { return frames_; }
  // Raises the menu request as Escape on the battlefield would.
  void RequestMenu() { menu_request_ = true; }

  float view_width = 640;
  float view_height = 480;
  int64_t ticks_per_frame = 1;

 private:
  battle::Battle& battle_;
  BattleScreenOptions options_;
  BattleHost& host_;
  bool paused_;
  bool menu_request_ = false;
  std::vector<std::unique_ptr<BattlePanel>> panels_;
  FakeBattleUi ui_;
  uint64_t pending_click_ = 0;
  std::vector<BattleHostEvent> events_;
  std::vector<uint64_t> click_targets_;
  int32_t frames_ = 0;
};

class FakeBattlePresentation : public BattlePresentation {
 public:
  bool ScreenCapable() const override { return capable; }
  bool IsOpen() const override { return open_; }
  bool Open() override;
  void Close() noexcept override;
  std::vector<BattleHostEvent> TakeEvents() override;
  std::unique_ptr<BattleScreenView> CreateScreen(battle::Battle& battle, const BattleScreenOptions& options,
                                                 BattleHost& host) override;
  void AttachCommandHud(BattleScreenView& screen, BattleHost& host) override;

  void Queue(const BattleHostEvent& event) { queued_.push_back(event); }
  // Queues a left-button press and release at the centre of the control the last frame drew; false when
  // the last frame drew no control of that id.
  bool ClickControl(uint64_t id);
  // Queues a left-button press and release at the point.
  void Click(float x, float y);
  // The screen made last (owned by its session); null before the first.
  FakeBattleScreen* screen() const { return screen_; }

  bool capable = true;
  bool can_open = true;
  bool makes_screens = true;
  int32_t opens = 0;
  int32_t closes = 0;
  int32_t huds_attached = 0;

 private:
  bool open_ = false;
  std::vector<BattleHostEvent> queued_;
  FakeBattleScreen* screen_ = nullptr;
};

}  // namespace qor::test
