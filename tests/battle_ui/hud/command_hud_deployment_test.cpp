// The deployment layer on a screen over a hand-made snapshot: the zones, the handles, dragging a group
// (its preview, the deploy command on release), clicking a handle, and the layer against its dump.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/hud_control_id.h"
#include "support/draw_list_dump.h"
#include "support/hud_test_screen.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

BattleHostEvent Motion(Vec2 at) { return BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y); }
BattleHostEvent DeploymentButton(Vec2 at, bool down) {
  return BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, BattleHostEvent::kLeftButton, down);
}

// Side 0's zone of 2500 about (-1000, 0), side 1's of 1500 about (3000, 0), a planet of clearance 1000 at
// (-3000, 2000) in an area of 5000 each way. Task force 0: ships 0 and 1; flight 1: squadron 2; an enemy 10.
class DeploymentLayerTest : public ::testing::Test, protected test::HudTestScreen {
 protected:
  DeploymentLayerTest() {
    source.tick = 0;  // in deployment
    ScreenFrame& f = source.frame;
    f.planetCentre = {-3000, 2000};
    f.planetRadius = 1000;
    f.anchors[0] = {{-1000, 0}, 2500};
    f.anchors[1] = {{3000, 0}, 1500};
    Ship(0, -1200, 0, 0);
    Ship(1, -800, 0, 0);
    source.AddUnit(2, 0, -1000, 800, 1).group = 1;
    source.AddUnit(10, 1, 3000, 0).group = 2;
    Group(0, 0, false, {1, 0});
    Group(1, 0, true, {2});
    Group(2, 1, false, {10});
  }
  UnitFacts& Ship(int32_t id, float x, float y, int32_t group) {
    UnitFacts& row = source.AddUnit(id, 0, x, y);
    row.group = group;
    return row;
  }
  void Send(const BattleHostEvent& event) { screen->HandleEvent(event); }
  Vec2 Screen(Vec2 world) const { return screen->Camera().WorldToScreen(world); }
  Vec2 World(Vec2 at) const { return screen->Camera().ScreenToWorld(at); }
  // The handle's centre, from the rectangle the HUD noted for it in the last frame.
  Vec2 HandleOf(int32_t group) const {
    const std::optional<Rect> rect = hud->FindControl(HudControlId::BriefingGroup(group));
    EXPECT_TRUE(rect.has_value()) << group;
    return rect.has_value() ? Vec2{rect->x + rect->w / 2, rect->y + rect->h / 2} : Vec2{};
  }
  // The last text command with the text: a shadowed text's own, after its shadow.
  size_t IndexOfText(const std::string& text) const {
    size_t found = canvas.Commands().size();
    for (size_t i = 0; i < canvas.Commands().size(); ++i) {
      if (const auto* t = std::get_if<TextCmd>(&canvas.Commands()[i]); t && t->text == text) found = i;
    }
    return found;
  }
  const TextCmd* FindText(const std::string& text) const {
    const size_t i = IndexOfText(text);
    return i < canvas.Commands().size() ? &std::get<TextCmd>(canvas.Commands()[i]) : nullptr;
  }
  // Presses on the group's handle and moves the pointer by the offset, a frame after each event.
  void PressAndMove(int32_t group, Vec2 by) {
    const Vec2 h = HandleOf(group);
    Send(Motion(h));
    Send(DeploymentButton(h, true));
    Frame();
    Send(Motion({h.x + by.x, h.y + by.y}));
    Frame();
  }
};

TEST_F(DeploymentLayerTest, TheEnemyZoneIsDrawnFirstAndEachIsLabelledAboveItsTop) {
  Attach();
  ASSERT_TRUE(hud->deploymentPhase);
  Frame();
  const ViewProjection& camera = screen->Camera();
  const Theme& theme = screen->GetUi().GetTheme();
  const float s = screen->GetUi().Scale();
  const size_t enemy = IndexOfText("ENEMY DEPLOYMENT");
  const size_t own = IndexOfText("YOUR DEPLOYMENT ZONE");
  ASSERT_LT(enemy, canvas.Commands().size());
  ASSERT_LT(own, canvas.Commands().size());
  EXPECT_LT(enemy, own);
  const auto& ownLabel = std::get<TextCmd>(canvas.Commands()[own]);
  const auto& enemyLabel = std::get<TextCmd>(canvas.Commands()[enemy]);
  EXPECT_EQ(ownLabel.colour, WithAlpha(theme.accent, 235));
  EXPECT_EQ(enemyLabel.colour, WithAlpha(theme.sideColour[1], 160));
  const Vec2 c = Screen({-1000, 0});
  EXPECT_EQ(ownLabel.pos, (Vec2{c.x, c.y - 2500 * camera.zoom * camera.TiltFactor() - 7 * s}));
  EXPECT_EQ(ownLabel.vAlign, 3);
  EXPECT_TRUE(ownLabel.bold);
  EXPECT_FLOAT_EQ(ownLabel.size, 10.5f * s);
  // 72 ticks on the player's zone, every sixth a long one of 0.05 r at alpha 0xAA.
  int32_t longTicks = 0;
  int32_t shortTicks = 0;
  for (const DrawCommand& command : canvas.Commands()) {
    const auto* line = std::get_if<PolylineCmd>(&command);
    if (line == nullptr || line->points.size() != 2 || WithAlpha(line->colour, 0xFF) != WithAlpha(theme.accent, 0xFF)) {
      continue;
    }
    const float length = std::hypot(line->points[1].x - line->points[0].x, line->points[1].y - line->points[0].y);
    if (line->colour.a == 0xAA && std::abs(length - 0.05f * 2500 * camera.zoom) < 0.01f) ++longTicks;
    if (line->colour.a == 0x5A && std::abs(length - 0.022f * 2500 * camera.zoom) < 0.01f) ++shortTicks;
  }
  EXPECT_EQ(longTicks, 12);
  EXPECT_EQ(shortTicks, 60);
}

TEST_F(DeploymentLayerTest, ASideWithoutAZoneRadiusDrawsNoZoneAndLeavingDeploymentDrawsNothing) {
  source.frame.anchors[1].deployRadius = 0;
  Attach();
  Frame();
  EXPECT_EQ(FindText("ENEMY DEPLOYMENT"), nullptr);
  EXPECT_NE(FindText("YOUR DEPLOYMENT ZONE"), nullptr);
  hud->EndDeployment();
  Frame();
  EXPECT_EQ(FindText("YOUR DEPLOYMENT ZONE"), nullptr);
  EXPECT_FALSE(hud->FindControl(HudControlId::BriefingGroup(0)).has_value());
}

TEST_F(DeploymentLayerTest, HandlesStandAboveTheirGroupsAndShowTheirKeyOrInitial) {
  // Keys 1 to 9 already hold other units, so the task force keeps none and shows its initial.
  Group(3, 0, false, {4}, "\xC3\x89lan");
  Ship(4, 0, -1500, 3);
  Attach();
  for (int32_t k = 1; k <= 9; ++k) screen->SetControlGroup(k, {10});
  Frame();
  const ViewProjection& camera = screen->Camera();
  const float s = screen->GetUi().Scale();
  const Vec2 centroid = Screen({-1000, 0});
  const float top = centroid.y - camera.TiltFactor() * std::max(6 * s, 40 * camera.zoom);
  const std::optional<Rect> hit = hud->FindControl(HudControlId::BriefingGroup(0));
  ASSERT_TRUE(hit.has_value());
  EXPECT_FLOAT_EQ(hit->x, centroid.x - 12 * s);
  EXPECT_FLOAT_EQ(hit->y + 12 * s, std::min(top, centroid.y) - 22 * s);
  EXPECT_FLOAT_EQ(hit->w, 24 * s);
  EXPECT_NE(FindText("T"), nullptr);             // "Task Force 1"
  EXPECT_NE(FindText("F"), nullptr);             // "Flight 2"
  EXPECT_NE(FindText("\xC3\x89"), nullptr);      // a whole first character
  EXPECT_FALSE(hud->FindControl(HudControlId::BriefingGroup(2)).has_value());  // the enemy's
}

TEST_F(DeploymentLayerTest, NoShipsNameGoesUnderAHandle) {
  // A ship of a group of its own at each height above the task force: its name, below or above it, would
  // meet the task force's handle at some of them.
  Group(3, 0, false, {4});
  Ship(4, -1000, 0, 3);
  Attach();
  int32_t named = 0;
  for (int32_t step = 0; step < 40; ++step) {
    UnitFacts* row = nullptr;
    for (UnitFacts& unit : source.frame.units) {
      if (unit.id == 4) row = &unit;
    }
    ASSERT_NE(row, nullptr);
    row->position.y = 100.0f + 25.0f * static_cast<float>(step);
    Frame();
    const std::optional<Rect> handle = hud->FindControl(HudControlId::BriefingGroup(0));
    ASSERT_TRUE(handle.has_value());
    const std::string& name = screen->Labels()[4].name;
    for (const DrawCommand& command : canvas.Commands()) {
      const auto* t = std::get_if<TextCmd>(&command);
      if (t == nullptr || t->text != name || t->hAlign != 1 || t->vAlign != 0) continue;
      ++named;
      const float w = measurer.MeasureText(name, t->size, false);
      const Rect box{t->pos.x - w / 2, t->pos.y, w, measurer.Ascent(t->size) + measurer.Descent(t->size)};
      EXPECT_FALSE(Overlaps(box, *handle)) << "at " << row->position.y;
    }
  }
  EXPECT_GT(named, 0);
}

TEST_F(DeploymentLayerTest, AHandleBoundToAKeyShowsItsDigitNamesItsGroupWhenHotAndExplainsItself) {
  Attach();
  hud->rosterFolded = true;  // the roster names the group too
  Frame();
  ASSERT_EQ(hud->SlotOfGroup(0), 1);
  EXPECT_NE(FindText("1"), nullptr);
  EXPECT_NE(FindText("2"), nullptr);
  EXPECT_EQ(FindText("Task Force 1"), nullptr);
  Send(Motion(HandleOf(0)));
  Frame();
  Frame(1);
  const TextCmd* name = FindText("Task Force 1");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->vAlign, 3);
  EXPECT_FALSE(name->bold);
  EXPECT_FLOAT_EQ(name->pos.y, hud->FindControl(HudControlId::BriefingGroup(0))->y - 4 * screen->GetUi().Scale());
  EXPECT_EQ(screen->GetUi().PendingTooltip(),
            "Drag to deploy Task Force 1 anywhere inside your zone; click to select it.");
}

TEST_F(DeploymentLayerTest, AShortPressOnAHandleSelectsTheGroupWithoutACommand) {
  Attach();
  Frame();
  const float s = screen->GetUi().Scale();
  PressAndMove(0, {4 * s, 0});  // not past 4s
  EXPECT_EQ(hud->deploymentDragGroup, -1);
  const Vec2 h = HandleOf(0);
  Send(DeploymentButton({h.x + 4 * s, h.y}, false));
  Frame();
  EXPECT_TRUE(source.commands.empty());
  EXPECT_EQ(hud->currentGroup, 0);
  std::vector<int32_t> selected = screen->CommandSelection();
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<int32_t>{0, 1}));
}

TEST_F(DeploymentLayerTest, ADragSendsThePointersTargetLessTheGrabOffsetOnRelease) {
  Attach();
  Frame();
  const Vec2 press = HandleOf(0);
  PressAndMove(0, {200, 150});
  ASSERT_EQ(hud->deploymentDragGroup, 0);
  const Vec2 grab = World(press);
  EXPECT_EQ(hud->deploymentGrabOffset, (Vec2{grab.x - -1000.0f, grab.y - 0.0f}));
  EXPECT_TRUE(source.commands.empty());
  // Released far outside the zone: the command carries the target, not the preview the zone holds.
  const Vec2 release{press.x + 900, press.y + 150};
  Send(Motion(release));
  Send(DeploymentButton(release, false));
  Frame();
  EXPECT_EQ(hud->deploymentDragGroup, -1);
  ASSERT_EQ(source.commands.size(), 1u);
  const BattleCommand& command = source.commands[0];
  EXPECT_EQ(command.kind, static_cast<uint8_t>(battle::CommandKind::kDeploy));
  EXPECT_EQ(command.groups, (std::vector<int32_t>{0}));
  EXPECT_TRUE(command.units.empty());
  const Vec2 target = World(release);
  const auto& point = std::get<battle::PointOrder>(command.payload);
  EXPECT_EQ(point.x, target.x - hud->deploymentGrabOffset.x);
  EXPECT_EQ(point.y, target.y - hud->deploymentGrabOffset.y);
  EXPECT_EQ(point.hasHeading, 0);
  EXPECT_EQ(hud->currentGroup, -1);  // a drag is no click
}

TEST_F(DeploymentLayerTest, ADragLostWithoutAReleaseOrSuppressedSendsNothing) {
  Attach();
  Frame();
  PressAndMove(0, {200, 0});
  ASSERT_EQ(hud->deploymentDragGroup, 0);
  BattleHostEvent lost;
  lost.kind = BattleHostEvent::kFocusLost;
  Send(lost);
  Frame();
  EXPECT_EQ(hud->deploymentDragGroup, -1);
  EXPECT_TRUE(source.commands.empty());
  // A press the HUD suppressed never starts a drag.
  const Vec2 h = HandleOf(0);
  Send(Motion(h));
  Send(DeploymentButton(h, true));
  hud->suppressClicks = true;
  Frame();
  Send(Motion({h.x + 200, h.y}));
  Frame();
  EXPECT_EQ(hud->deploymentDragGroup, -1);
  // Ending deployment ends the drag too.
  Send(DeploymentButton({h.x + 200, h.y}, false));
  Frame();
  PressAndMove(0, {200, 0});
  ASSERT_EQ(hud->deploymentDragGroup, 0);
  hud->EndDeployment();
  Send(DeploymentButton({h.x + 200, h.y}, false));
  Frame();
  EXPECT_TRUE(source.commands.empty());
}

TEST_F(DeploymentLayerTest, AHandleOutsideTheViewportIsSkippedUnlessDragged) {
  Attach();
  // What the HUD names over the plane before a frame is what that frame then draws: its handles.
  const auto namedAreTheDrawn = [&] {
    std::vector<Rect> named;
    hud->AddPlaneOverlays(*screen, named);
    Frame();
    std::vector<Rect> drawn;
    for (const int32_t group : {0, 1}) {
      if (const std::optional<Rect> rect = hud->FindControl(HudControlId::BriefingGroup(group))) drawn.push_back(*rect);
    }
    EXPECT_EQ(named, drawn);
  };
  Frame();
  namedAreTheDrawn();
  PressAndMove(1, {0, 100});
  ASSERT_EQ(hud->deploymentDragGroup, 1);
  // Looking far away: the dragged flight keeps its handle, the task force has none.
  screen->Camera().centre = {100000, 100000};
  namedAreTheDrawn();
  EXPECT_TRUE(hud->FindControl(HudControlId::BriefingGroup(1)).has_value());
  EXPECT_FALSE(hud->FindControl(HudControlId::BriefingGroup(0)).has_value());
  // Out of deployment nothing is drawn over the plane.
  hud->EndDeployment();
  std::vector<Rect> named;
  hud->AddPlaneOverlays(*screen, named);
  EXPECT_TRUE(named.empty());
}

TEST_F(DeploymentLayerTest, TheDragPreviewsTheSweptAnchorOrTheCentroidOfAnUnsettleableGroup) {
  // A member wider than the zone: no placement holds the group, so its preview stays on its centroid.
  source.frame.units[1].radius = 3000;
  Attach();
  Frame();
  const Theme& theme = screen->GetUi().GetTheme();
  const float s = screen->GetUi().Scale();
  const auto previewDot = [&]() -> std::optional<Vec2> {
    for (const DrawCommand& command : canvas.Commands()) {
      const auto* disc = std::get_if<DiscCmd>(&command);
      if (disc != nullptr && disc->colour == theme.accent && disc->outerRadius == 3 * s) return disc->centre;
    }
    return std::nullopt;
  };
  EXPECT_FALSE(previewDot().has_value());  // only while dragging
  PressAndMove(0, {300, 0});
  ASSERT_EQ(hud->deploymentDragGroup, 0);
  ASSERT_TRUE(previewDot().has_value());
  EXPECT_EQ(*previewDot(), Screen({-1000, 0}));
  // With a group that fits, the preview follows the pointer, less the grab offset, inside the zone.
  Send(DeploymentButton({0, 0}, false));
  Frame();
  source.frame.units[1].radius = 40;
  Frame();
  PressAndMove(0, {20, 10});
  ASSERT_TRUE(previewDot().has_value());
  const Vec2 grab = hud->deploymentGrabOffset;
  const Vec2 pointer = World(screen->GetUi().Mouse());
  const Vec2 expected = Screen({pointer.x - grab.x, pointer.y - grab.y});
  EXPECT_NEAR(previewDot()->x, expected.x, 1e-3f);
  EXPECT_NEAR(previewDot()->y, expected.y, 1e-3f);
}

TEST_F(DeploymentLayerTest, TheDraggedLayerMatchesItsDump) {
  Attach();
  Frame();
  PressAndMove(0, {120, -40});
  ASSERT_EQ(hud->deploymentDragGroup, 0);
  // The HUD alone, drawn through a Ui of its own that holds the same press.
  Canvas own;
  Ui ui(screen->GetUi().GetTheme());
  const Vec2 h = HandleOf(0);
  ui.BeginFrame(own, measurer, screen->Viewport(), screen->Clock());
  hud->Draw(ui, *screen);
  ui.EndFrame();
  ui.HandleEvent(Motion(h));
  ui.HandleEvent(DeploymentButton(h, true));
  ui.HandleEvent(Motion({h.x + 120, h.y - 40}));
  own.Clear();
  ui.BeginFrame(own, measurer, screen->Viewport(), screen->Clock());
  hud->Draw(ui, *screen);
  ui.EndFrame();
  ASSERT_EQ(hud->deploymentDragGroup, 0);
  EXPECT_TRUE(test::MatchesDrawList(own, test::SourceFolder("battle_ui/draw_lists") + "/hud_deployment_drag.txt",
                                    test::BuildFolder("draw_list_differences")));
}

}  // namespace
}  // namespace qor::battle_ui
