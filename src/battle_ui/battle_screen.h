// The platform-neutral tactical battle screen. Its host feeds it input events and elapsed time and asks
// for a frame every display refresh; the screen steps its BattleSource at the chosen speed, keeps the
// camera, the selection, the control groups and the camera bookmarks, turns clicks and drags into
// BattleCommands and records each frame into a Canvas: the plane, its overlays, the panels and the banners.
// It holds no platform object. Main thread only: HandleEvent, Tick and Draw, in that order each frame.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/screen_frame.h"
#include "battle_ui/audio/battle_audio_cues.h"
#include "battle_ui/battle_screen_contracts.h"
#include "battle_ui/battle_ui_state.h"
#include "battle_ui/canvas.h"
#include "battle_ui/ui.h"
#include "battle_ui/view_projection.h"
#include "flow/battle_presentation.h"

namespace qor::battle_ui {

// The screen's rectangles for one viewport and interface scale.
struct ScreenLayout {
  Rect screen;
  Rect topBar;
  Rect planeArea;
  Rect leftColumn;
  Rect rightColumn;
  Rect bottomStrip;
  Rect centreArea;
  Rect infoBox;
  Rect statusStrip;
};

ScreenLayout ComputeScreenLayout(float width, float height, float scale);

// The time-limit banner's time: the seconds left taken up to a whole second, as m:ss.
std::string TimeLimitText(double secondsLeft);

// A unit's shown name and class, made once when its row first appears.
struct UnitLabel {
  std::string name;
  std::string classText;
  uint8_t made = 0;
  uint8_t named = 0;
};

// Feedback of an accepted right-click command, for one second.
struct CommandMarker {
  Vec2 point;
  double time = 0;
  uint8_t onUnit = 0;
};

struct CameraBookmark {
  Vec2 centre;
  float zoomRatio = 0;
  int32_t rotationStep = 0;
  uint8_t valid = 0;
};

class BattleScreen {
 public:
  static constexpr std::array<double, 5> kSpeedFactors = {0.5, 1.0, 2.0, 4.0, 8.0};
  static constexpr int32_t kMaxStepsPerTick = 40;
  static constexpr double kTicksPerSecond = 20;
  static constexpr float kPickRadius = 12;
  static constexpr uint64_t kContinueId = 0x24E35FE17E266932ull;

  // The source, measurer and catalogue outlive the screen.
  BattleScreen(BattleSource& source, const TextMeasurer& measurer, SpriteCatalog& sprites,
               const BattleScreenOptions& options);
  ~BattleScreen();
  BattleScreen(const BattleScreen&) = delete;
  BattleScreen& operator=(const BattleScreen&) = delete;

  // The screen owns the panel and draws it after those added before.
  void AddPanel(std::unique_ptr<HudPanel> panel);
  void SetInputHook(ScreenInputHook* hook) { inputHook_ = hook; }
  void HandleEvent(const BattleHostEvent& event);
  // The host passes the real time since its last frame: 0 the first time, at most 0.25.
  void Tick(double seconds);
  void Draw(Canvas& canvas);

  void SetPaused(bool paused);
  void SetSpeedIndex(int32_t index);
  void SetUserScale(float factor);
  void FocusUnit(int32_t unit);
  void FocusPoint(float x, float y);
  void ToggleFollow();
  void ToggleAngledView();
  void FitAll();
  // The one door for the screen's and the HUD's commands: stamps the player side and the tick.
  bool SubmitCommand(BattleCommand& command);
  // The unit in play under the screen point, -1 for none.
  int32_t PickUnit(Vec2 point) const;

  const ScreenFrame& Snapshot() const { return snapshot_; }
  // What the battle sounds like: every snapshot and accepted command goes through it; the host takes its cues.
  BattleAudioCues& AudioCues() { return audioCues_; }
  const std::vector<int32_t>& Selection() const { return selection_; }
  bool EnemyInspection() const { return enemyInspection_ != 0; }
  const std::array<std::vector<int32_t>, 10>& ControlGroups() const { return groups_; }
  // The selection's own units in play, in selection order (none while inspecting an enemy).
  std::vector<int32_t> CommandSelection() const;
  // Selects exactly these units (no enemy inspection).
  void SetSelection(std::vector<int32_t> units);
  void SetControlGroup(int32_t group, std::vector<int32_t> members);
  const BattleScreenOptions& Options() const { return options_; }
  BattleSource& Source() const { return source_; }
  const ViewProjection& Camera() const { return camera_; }
  ViewProjection& Camera() { return camera_; }
  const ScreenLayout& Layout() const { return layout_; }
  const ViewportInfo& Viewport() const { return viewport_; }
  double Clock() const { return clock_; }
  bool IsPaused() const { return paused_ != 0; }
  int32_t SpeedIndex() const { return speedIndex_; }
  double Accumulator() const { return accumulator_; }
  int32_t FollowedUnit() const { return followed_; }
  int32_t HoveredUnit() const { return hovered_; }
  const std::vector<UnitLabel>& Labels() const { return labels_; }
  const std::vector<std::string>& UnitNames() const { return names_; }
  const std::vector<CommandMarker>& Markers() const { return markers_; }
  const CameraBookmark& Bookmark(int32_t index) const { return bookmarks_[static_cast<size_t>(index & 3)]; }
  bool InfoBoxShown() const { return infoBox_ != 0; }
  void SetInfoBoxShown(bool shown) { infoBox_ = shown ? 1 : 0; }
  bool CameraMovedByUser() const { return cameraMoved_ != 0; }
  bool HasCommanded() const { return hasCommanded_ != 0; }
  // The weapon-range overlay: the override while it is set, else the paused flag.
  bool RangeOverlay() const { return rangesSet_ != 0 ? rangesValue_ != 0 : paused_ != 0; }
  uint8_t DragMode() const { return dragMode_; }
  const TextMeasurer& Measurer() const { return measurer_; }
  Ui& GetUi() { return ui_; }
  // Answers the menu request (Escape, a close request) and clears it.
  bool TakeMenuRequest() { return std::exchange(menuRequest_, uint8_t{0}) != 0; }
  bool MenuRequested() const { return menuRequest_ != 0; }

 private:
  friend std::string SaveBattleUiState(const BattleScreen& screen);
  friend bool RestoreBattleUiState(BattleScreen& screen, std::string_view text);

  void Update(float fraction);
  void MakeLabels();
  void ApplyViewport(const ViewportInfo& viewport);
  void SeedGroups();
  void HandlePointerButton(const BattleHostEvent& event);
  void HandleKey(const BattleHostEvent& event);
  void LeftClick(int32_t clicks);
  void BoxSelect();
  void RightClick();
  void RightDrag();
  void StoreGroup(int32_t group);
  void RecallGroup(int32_t group);
  void CentreWorldPoint(Vec2 point);
  void PanCamera(Vec2 offset);
  void EndFollow() { followed_ = -1; }
  Vec2 CentreAreaCentre() const;
  const UnitFacts* Row(int32_t id) const { return UnitTable::Find(snapshot_.units, id); }
  bool IsOwnInPlay(int32_t id) const;
  // The selection's own units in play, ascending.
  std::vector<int32_t> CommandUnits() const;
  Vec2 ProjectRow(const UnitFacts& row) const;
  void AddMarker(const BattleCommand& command, Vec2 point);
  // Drawing (the frame's order), in battle_screen_frame.cpp.
  void DrawOverlays(Canvas& canvas);
  void DrawDecisionPanel();
  void DrawUnitTooltip(Canvas& canvas);
  void DrawBanners(Canvas& canvas);

  BattleSource& source_;
  const TextMeasurer& measurer_;
  SpriteCatalog& sprites_;
  BattleScreenOptions options_;
  ViewportInfo viewport_;
  ScreenLayout layout_;
  ViewProjection camera_;
  Ui ui_;
  std::vector<std::unique_ptr<HudPanel>> panels_;
  ScreenInputHook* inputHook_ = nullptr;
  ViewportInfo lastViewport_;
  float userScale_ = 1.0f;
  ScreenFrame snapshot_;
  ScreenFrame stepSnapshot_;  // each stepped tick's, so the decision is seen when it happens
  BattleAudioCues audioCues_{0};
  std::vector<int32_t> selection_;
  uint8_t enemyInspection_ = 0;
  std::array<std::vector<int32_t>, 10> groups_;
  uint8_t groupsSeeded_ = 0;
  uint8_t paused_ = 1;
  int32_t speedIndex_ = 1;
  double accumulator_ = 0;
  double clock_ = 0;
  uint8_t rangesValue_ = 0;
  uint8_t rangesSet_ = 0;
  uint8_t hasCommanded_ = 0;
  uint8_t cameraMoved_ = 0;
  uint8_t menuRequest_ = 0;
  uint8_t infoBox_ = 1;
  int32_t followed_ = -1;
  Vec2 pointer_{-1, -1};
  uint8_t pointerValid_ = 0;
  uint8_t modifiers_ = 0;
  std::array<uint8_t, 4> heldPan_{};  // left, right, up, down
  uint8_t dragMode_ = 0;              // 0 none, 1 left press, 2 box, 3 right press, 4 right drag, 5 middle drag
  int32_t pressButton_ = 0;
  Vec2 pressPos_;
  int32_t pressUnit_ = -1;
  int32_t lastRecalledGroup_ = -1;
  double lastRecallTime_ = -10;
  int32_t hovered_ = -1;
  double hoverSince_ = 0;
  std::vector<CommandMarker> markers_;
  std::vector<UnitLabel> labels_;
  std::vector<std::string> names_;
  std::map<std::pair<uint8_t, int32_t>, int32_t> labelCounters_;
  std::array<CameraBookmark, 4> bookmarks_{};
  std::vector<UnitDetails> frameDetails_;
  std::vector<Rect> planeOverlays_;  // the panels' marks over the plane this frame
  UnitDetails scratchDetails_;
};

}  // namespace qor::battle_ui
