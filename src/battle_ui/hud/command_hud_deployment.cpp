// The command HUD's deployment layer: both sides' zones over the plane, a drag handle above each of the
// player's groups, the drag's preview through the placement solver the battle also uses, and the
// deploy-group command on release.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "battle/formation_fit.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/styled_shapes.h"
#include "battle_ui/view_projection.h"

namespace qor::battle_ui {

namespace {

// Must agree with the step of 5 degrees in DrawDeploymentZones: 72 * 5 = 360, one full turn.
constexpr int32_t kZoneTicks = 72;

float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The first UTF-8 character of the text, whole.
std::string FirstCharacter(const std::string& text) {
  // The lead byte is taken unconditionally and the loop adds the continuation bytes, those of the
  // form 10xxxxxx. A two-byte letter such as C3 A9 comes back as both bytes, and an empty text as
  // empty.
  size_t end = text.empty() ? 0 : 1;
  while (end < text.size() && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) ++end;
  return text.substr(0, end);
}

// Where a group's handle stands: over the centroid of its members in play, 22 above the highest of them.
struct HandlePlace {
  // These point into the snapshot's rows, so a place must not be kept beyond the snapshot it was
  // made from.
  std::vector<const UnitFacts*> rows;  // the members in play, by id
  Vec2 centroid;                       // in the world
  Vec2 centre;                         // the centroid on the screen
  float foot = 0;                      // where the handle's stem ends
  Vec2 handle;                         // the handle's centre
};

constexpr float kHandleRadius = 12;

// Used for both drawing and AddPlaneOverlays, which keeps the reported rectangles on the drawn
// handles. A group with no member in play has no handle; that early return also keeps the division
// by the count away from zero.
std::optional<HandlePlace> PlaceHandle(const ScreenFrame& snapshot, const ViewProjection& camera, const GroupView& group,
                                       float s) {
  std::vector<int32_t> members = GroupMembersInPlay(snapshot, group);
  if (members.empty()) return std::nullopt;
  std::sort(members.begin(), members.end());
  HandlePlace place;
  for (const int32_t id : members) {
    // Used without a null check because GroupMembersInPlay returns just the ids that have a row in
    // play.
    const UnitFacts* row = UnitTable::Find(snapshot.units, id);
    place.rows.push_back(row);
    place.centroid.x += row->position.x;
    place.centroid.y += row->position.y;
  }
  const auto count = static_cast<float>(place.rows.size());
  place.centroid = {place.centroid.x / count, place.centroid.y / count};
  place.centre = camera.WorldToScreen(place.centroid);
  const float squash = camera.TiltFactor();
  float top = place.centre.y;
  for (const UnitFacts* row : place.rows) {
    const float y = camera.WorldToScreen({row->position.x, row->position.y}).y;
    // Screen y grows downward, so the smallest y is the highest point. A unit counts as at least 6
    // pixels in radius at scale 1, and the tilt flattens that: radius 100 at zoom 0.1 is 10
    // pixels, and a tilt factor of 0.5 lifts the top by 5.
    top = std::min(top, y - squash * std::max(6 * s, row->radius * camera.zoom));
  }
  place.foot = std::min(top, place.centre.y);
  place.handle = {place.centre.x, place.foot - 22 * s};
  return place;
}

TextCmd HandleText(std::string text, Vec2 pos, float size, Color colour, uint8_t vAlign, bool bold) {
  TextCmd cmd;
  cmd.text = std::move(text);
  cmd.pos = pos;
  cmd.size = size;
  cmd.colour = colour;
  cmd.hAlign = 1;
  cmd.vAlign = vAlign;
  cmd.bold = bold;
  return cmd;
}

}  // namespace

// The order matters: a finished drag is settled before the group loop, so the loop no longer draws
// that group as dragged and may start a new drag. The zones are clipped to the viewport, while the
// handles are drawn after the clip is popped.
void CommandHud::DrawDeploymentLayer() {
  Canvas& canvas = ui->GetCanvas();
  const ViewProjection& camera = screen->Camera();
  canvas.PushClip(camera.viewport);
  DrawDeploymentZones();
  canvas.PopClip();

  // The drop: the frame after the handle let go of the button.
  const auto handleOf = [](int32_t group) { return HudControlId::BriefingGroup(group); };
  if (deploymentDragGroup >= 0 && ui->ActiveId() != handleOf(deploymentDragGroup)) {
    // A handle that stopped being active without being released submits nothing; the drag is
    // simply dropped.
    if (ui->ReleasedId() == handleOf(deploymentDragGroup)) {
      const Vec2 world = camera.ScreenToWorld(ui->Mouse());
      BattleCommand command;
      command.kind = static_cast<uint8_t>(battle::CommandKind::kDeploy);
      command.groups = {deploymentDragGroup};
      // Taking off the grab offset turns the pointer into the group's centroid. Grabbed at x 110
      // with the centroid at 100, the offset is 10, and letting go at 310 asks for 300. This is
      // the raw point, not the settled preview.
      command.payload = battle::PointOrder{world.x - deploymentGrabOffset.x, world.y - deploymentGrabOffset.y, 0, 0};
      Submit(std::move(command));
    }
    deploymentDragGroup = -1;
  }

  const float s = ui->Scale();
  const Theme& theme = ui->GetTheme();
  const ScreenFrame& snapshot = screen->Snapshot();
  const uint8_t side = static_cast<uint8_t>(screen->Options().playerSide);
  const Color sideColour = theme.sideColour[side & 1];
  const AnchorView& zone = snapshot.anchors[side & 1];
  const battle::DeploymentBounds bounds{zone.anchor.x,        zone.anchor.y,        zone.deployRadius,
                                        snapshot.planetCentre.x, snapshot.planetCentre.y, snapshot.planetRadius,
                                        snapshot.planeMax.x};
  const Vec2 pointer = camera.ScreenToWorld(ui->Mouse());
  const float radius = kHandleRadius * s;
  std::vector<battle::FormationMember> formation;
  for (const GroupView& group : snapshot.groups) {
    if (group.side != side) continue;
    const std::optional<HandlePlace> place = PlaceHandle(snapshot, camera, group, s);
    if (!place.has_value()) continue;
    const std::vector<const UnitFacts*>& rows = place->rows;
    const Vec2 centroid = place->centroid;
    const Vec2 centre = place->centre;
    const float foot = place->foot;
    const Vec2 h = place->handle;
    const uint64_t id = handleOf(group.id);
    bool dragged = deploymentDragGroup == group.id;
    // A dragged handle is kept even outside the viewport, because skipping it would also skip its
    // hit region and its preview in the middle of the drag. AddPlaneOverlays makes the same
    // exception.
    if (!camera.viewport.Contains(h) && !dragged) continue;

    const Rect hit{h.x - radius, h.y - radius, 2 * radius, 2 * radius};
    const bool clicked = ui->HitRegion(id, hit, true);
    RegisterControl(id, hit);
    // A press turns into a drag after more than 4 pixels of travel at scale 1, and just one group
    // can be dragged at a time. Shorter travel remains a click.
    if (deploymentDragGroup < 0 && ui->ActiveId() == id && !suppressClicks &&
        Distance(ui->Mouse(), ui->PressPos()) > 4 * s) {
      deploymentDragGroup = group.id;
      // Measured from where the button went down, not from the present pointer, so the travel
      // spent reaching the drag threshold is not lost.
      const Vec2 grab = camera.ScreenToWorld(ui->PressPos());
      deploymentGrabOffset = {grab.x - centroid.x, grab.y - centroid.y};
      dragged = true;
    }

    // The preview: settled into the zone when it does not fit where it stands, then swept toward the pointer.
    formation.clear();
    // Offsets are relative to the centroid, so moving the anchor moves the whole formation
    // unchanged. Squadrons go in with radius 0. The entries follow the order of rows, which the
    // preview circles rely on when they index both with k.
    for (const UnitFacts* row : rows) {
      const bool squadron = row->kind == 1;
      formation.push_back({row->position.x - centroid.x, row->position.y - centroid.y, squadron ? 0 : row->radius,
                           static_cast<uint8_t>(squadron ? 0 : 1)});
    }
    battle::Point anchor{centroid.x, centroid.y};
    const bool fits = std::all_of(formation.begin(), formation.end(), [&](const battle::FormationMember& member) {
      return battle::MemberFits(member, anchor, bounds);
    });
    // Settling is tried only when a member does not fit at the centroid, so the sweep starts from
    // a fitting place. If settling fails too, the preview stays at the centroid. The outcome is
    // drawn only for the dragged group.
    if (fits || battle::SettleFormation(formation, anchor, bounds)) {
      anchor = battle::SweepFormation(
          formation, anchor, {pointer.x - deploymentGrabOffset.x, pointer.y - deploymentGrabOffset.y}, bounds);
    } else {
      anchor = {centroid.x, centroid.y};
    }

    // The distance is tested again at the click, so a press that wandered off does not select the
    // group even when no drag began.
    if (clicked && !dragged && Distance(ui->ClickPos(), ui->PressPos()) <= 4 * s) SelectGroup(group.id);
    const bool hot = id == ui->HotId();
    const Color colour = dragged || hot ? theme.accent : sideColour;
    const std::string name = GroupDisplayName(group);

    if (dragged) {
      const Vec2 preview = camera.WorldToScreen({anchor.x, anchor.y});
      canvas.Line(centre, preview, WithAlpha(theme.accent, 0xAA), {1.5f * s, 6 * s, 4 * s});
      for (size_t k = 0; k < rows.size(); ++k) {
        const Vec2 at{anchor.x + formation[k].offsetX, anchor.y + formation[k].offsetY};
        // The least radius is 5 pixels at scale 1, divided by the zoom because this circle is
        // measured in world units: at zoom 0.1 that is 50. Small units and squadrons thus stay
        // visible when zoomed out.
        canvas.WorldCircle(camera, at, std::max(5 * s / camera.zoom, rows[k]->radius), WithAlpha(sideColour, 0xB4),
                           {1.5f * s});
      }
      canvas.Glow(preview, 10 * s, WithAlpha(theme.accent, 0x78));
      canvas.FillCircle(preview, 3 * s, theme.accent);
    }
    canvas.Line({h.x, h.y + radius}, {h.x, foot}, WithAlpha(colour, 0x96), {1 * s, 2 * s, 2 * s});
    canvas.FillCircle({h.x, foot}, 2 * s, WithAlpha(colour, 0xC8));
    if (dragged || hot) canvas.Glow(h, 1.9f * radius, WithAlpha(theme.accent, 0x46));
    canvas.FillCircle({h.x + s, h.y + 2 * s}, radius, 0x6E000000u);
    canvas.FillRingSectorGradient(h, 0, radius, 0, kFullTurn, theme.bevelLight, theme.bevelDark);
    canvas.FillRing(h, radius - 2.5f * s, radius, colour);
    canvas.StrokeCircle(h, radius, 0xB4000000u, {1});
    const std::optional<int32_t> slot = SlotOfGroup(group.id);
    // The handle shows the group's number-key slot when it has one, else the first character of
    // its name.
    TextWithShadow(canvas,
                   HandleText(slot.has_value() ? std::to_string(*slot) : FirstCharacter(name), h, 12 * s,
                              theme.textBright, 1, true),
                   s);
    if (hot && !dragged) {
      TextWithShadow(canvas, HandleText(name, {h.x, hit.y - 4 * s}, 11 * s, theme.text, 3, false), s);
    }
    ui->Tooltip(id, "Drag to deploy " + name + " anywhere inside your zone; click to select it.");
  }
}

// Works from the owner's viewport scale and camera, and applies the same side, viewport and drag
// tests as DrawDeploymentLayer. A change to the handle's size or visibility there has to be made
// here too.
void CommandHud::AddPlaneOverlays(const BattleScreen& owner, std::vector<Rect>& out) const {
  if (!deploymentPhase) return;
  const float s = owner.Viewport().uiScale;
  const ViewProjection& camera = owner.Camera();
  const ScreenFrame& snapshot = owner.Snapshot();
  const uint8_t side = static_cast<uint8_t>(owner.Options().playerSide);
  const float radius = kHandleRadius * s;
  for (const GroupView& group : snapshot.groups) {
    if (group.side != side) continue;
    const std::optional<HandlePlace> place = PlaceHandle(snapshot, camera, group, s);
    if (!place.has_value()) continue;
    const Vec2 h = place->handle;
    if (!camera.viewport.Contains(h) && deploymentDragGroup != group.id) continue;
    out.push_back({h.x - radius, h.y - radius, 2 * radius, 2 * radius});
  }
}

void CommandHud::DrawDeploymentZones() {
  Canvas& canvas = ui->GetCanvas();
  const ViewProjection& camera = screen->Camera();
  const Theme& theme = ui->GetTheme();
  const float s = ui->Scale();
  const uint8_t player = static_cast<uint8_t>(screen->Options().playerSide) & 1;
  const uint8_t enemy = player ^ 1;
  // The enemy zone comes first so that the player's own lies on top where the two overlap.
  for (const uint8_t side : {enemy, player}) {
    const AnchorView& zone = screen->Snapshot().anchors[side];
    const float r = zone.deployRadius;
    // Written as a negated test so that a NaN radius is skipped along with zero and negative ones.
    if (!(r > 0)) continue;
    const Vec2 centre{zone.anchor.x, zone.anchor.y};
    const bool own = side == player;
    const Color colour = own ? theme.accent : theme.sideColour[side];
    // The tint fades in from nothing at 45 percent of the radius to its strongest at the rim,
    // leaving the middle of the zone clear.
    canvas.WorldRingSectorGradient(camera, centre, 0.45f * r, r, 0, kFullTurn, WithAlpha(colour, 0),
                                   WithAlpha(colour, own ? 0x22 : 0x10));
    if (own) {
      canvas.WorldCircle(camera, centre, r, WithAlpha(colour, 0x3C), {1 * s, 0, 0, 0, 4 * s});
      canvas.WorldCircle(camera, centre, r, WithAlpha(colour, 0xD2), {1.5f * s});
      for (int32_t k = 0; k < kZoneTicks; ++k) {
        const float a = static_cast<float>(k) * 5 * std::numbers::pi_v<float> / 180;
        // Each sixth tick is long, one per 30 degrees and so 12 around the ring. With a radius of
        // 1000 it reaches 50 inward, a short one 22.
        const bool major = k % 6 == 0;
        const float inner = r - (major ? 0.05f : 0.022f) * r;
        const Vec2 dir{std::cos(a), std::sin(a)};
        canvas.Line(camera.WorldToScreen({centre.x + r * dir.x, centre.y + r * dir.y}),
                    camera.WorldToScreen({centre.x + inner * dir.x, centre.y + inner * dir.y}),
                    WithAlpha(colour, major ? 0xAA : 0x5A), {1 * s});
      }
    } else {
      canvas.WorldCircle(camera, centre, r, WithAlpha(colour, 0x6E), {1 * s, 9 * s, 6 * s});
    }
    const Vec2 c = camera.WorldToScreen(centre);
    TextCmd label;
    label.text = own ? "YOUR DEPLOYMENT ZONE" : "ENEMY DEPLOYMENT";
    // The tilt flattens the ring on the screen, so its top is r * zoom * tilt above the centre. A
    // radius of 1000 at zoom 0.2 and tilt factor 0.5 gives 100 pixels, and the label stands 7
    // above that at scale 1.
    label.pos = {c.x, c.y - r * camera.zoom * camera.TiltFactor() - 7 * s};
    label.size = 10.5f * s;
    label.colour = WithAlpha(colour, own ? 235 : 160);
    label.hAlign = 1;
    label.vAlign = 3;
    label.bold = true;
    TextWithShadow(canvas, label, s);
  }
}

}  // namespace qor::battle_ui
