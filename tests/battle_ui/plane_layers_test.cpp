// The plane's layers (backdrop, planet, grid, defences, wells and callouts, tactical overlays, shots,
// effects, unit overlays and labels), checked on the commands they record for hand-made snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "battle_ui/plane/defence_emplacements.h"
#include "battle_ui/plane/effect_events.h"
#include "battle_ui/plane/plane_backdrop.h"
#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/plane/planet_style.h"
#include "battle_ui/plane/ring_callouts.h"
#include "battle_ui/plane/tactical_overlays.h"
#include "battle_ui/plane/unit_overlays.h"
#include "battle_ui/plane/weapon_fire.h"
#include "battle_ui/ui.h"
#include "support/draw_commands.h"
#include "support/draw_list_dump.h"
#include "support/fixed_metrics_measurer.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

// Tests the layers that surround the units, each by drawing one layer from a hand-made snapshot
// and reading the commands it recorded. A base fixture owns the snapshot, view, names, details and
// selection and hands out painters. Derived fixtures add builders for shots, events, guns and
// wells, and a Draw helper that clears the canvas first. Most tests pin sizes, alphas and
// thresholds worked out from a zoom of 0.2, while the last fixture compares whole layers with
// stored dumps. Command pointers stay usable only until the canvas is cleared, so results are
// looked up again after each draw.
template <typename T>
std::vector<const T*> AllOfKind(const Canvas& canvas) {
  return test::CommandsOf<T>(canvas);
}

// The recorded texts that are not shadows.
std::vector<const TextCmd*> TextsPlaneLayers(const Canvas& canvas) {
  // Shadows are recognised by being pure black, whatever their alpha. A label deliberately drawn
  // in black would be dropped here as well.
  std::vector<const TextCmd*> out;
  for (const TextCmd* t : AllOfKind<TextCmd>(canvas)) {
    if (t->colour.r != 0 || t->colour.g != 0 || t->colour.b != 0) out.push_back(t);
  }
  return out;
}

// Exact match on the whole text, the first one found, or null when it was not drawn. The pointer
// belongs to the canvas and ends with its next clear.
const TextCmd* FindText(const Canvas& canvas, const std::string& text) {
  for (const TextCmd* t : TextsPlaneLayers(canvas)) {
    if (t->text == text) return t;
  }
  return nullptr;
}

// The predicate gets the command by reference, so a test can count by alpha, radius or point count
// without handling pointers.
template <typename T, typename Pred>
size_t CountIf(const Canvas& canvas, Pred pred) {
  const std::vector<const T*> all = AllOfKind<T>(canvas);
  return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const T* c) { return pred(*c); }));
}

float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// World (0, 0) lands on pixel (640, 360) and world y points up, so a unit with negative y is lower
// on the screen. At zoom 0.2, five world units make one pixel.
class LayerTest : public ::testing::Test {
 protected:
  LayerTest() {
    view_.viewport = {0, 0, 1280, 720};
    view_.zoom = 0.2f;
    frame_.snapshot = &snapshot_;
    frame_.projection = &view_;
    frame_.sprites = &none_;
    frame_.ui = &ui_;
    frame_.selection = &selection_;
    frame_.details = &details_;
    frame_.names = &names_;
    // A unit's id is its index into this table. Ids 0 to 39 have a name, and tests use id 45 when
    // they need a unit without one.
    for (int i = 0; i < 40; ++i) names_.push_back("Ship " + std::to_string(i));
  }
  // The reference is valid until the next AddRow, which may move the vector. Tests that set a
  // field on an early row either do it at once or go through the snapshot by index later.
  UnitFacts& AddRow(int32_t id, uint8_t kind, float x, float y, float radius = 50, uint8_t side = 0) {
    UnitFacts row;
    row.id = id;
    row.kind = kind;
    row.side = side;
    row.position = {x, y};
    row.radius = radius;
    row.hullFraction = 1;
    row.shieldFraction = 1;
    snapshot_.units.push_back(row);
    return snapshot_.units.back();
  }
  PlanePainter Painter(bool detailed = true) { return {canvas_, frame_, view_, view_.pixelScale, detailed}; }
  const Theme& GetTheme() const { return ui_.GetTheme(); }

  ScreenFrame snapshot_;
  ViewProjection view_;
  NoSpriteSource none_;
  Ui ui_;
  std::vector<int32_t> selection_;
  std::vector<UnitDetails> details_;
  std::vector<std::string> names_;
  PlaneFrame frame_;
  Canvas canvas_;
};

// ---- Unit overlays and labels ----

class LabelTest : public LayerTest {
 protected:
  // Ships on a grid of 180 by 140 pixels, all inside the viewport.
  void AddShipGrid(int count, float radius) {
    for (int i = 0; i < count; ++i) {
      // Six ships a row: 900 world units are 180 px and 700 are 140 px. With 25 ships there are
      // five rows, from y = 640 px up to y = 80 px. The division i / 6 has to stay in integers to
      // give the row number.
      AddRow(i, 0, -2400.0f + static_cast<float>(i % 6) * 900, -1400.0f + static_cast<float>(i / 6) * 700, radius);
    }
  }
  void Draw() {
    canvas_.Clear();
    PlanePainter painter = Painter();
    DrawUnitOverlays(painter);
  }
};

TEST_F(LabelTest, ACrowdedViewNamesOnlyWhatIsPointedAtSelectedOrLeading) {
  struct Case {
    int ships;
    float radius;
    bool named;
  };
  // Radius 70 is 14 px on screen at this zoom.
  const Case cases[] = {{25, 70, false}, {24, 70, true}, {24, 69, false}, {25, 500, false}};
  for (const Case& c : cases) {
    // Ids restart at 0 for each case, so the old rows have to go before the grid is built again.
    snapshot_.units.clear();
    AddShipGrid(c.ships, c.radius);
    Draw();
    EXPECT_EQ(FindText(canvas_, "Ship 0") != nullptr, c.named) << c.ships << " " << c.radius;
  }
}

TEST_F(LabelTest, FiveSelectedInACrowdAreUnnamedUnlessHoveredOrLeadingAndFourAreNamed) {
  AddShipGrid(25, 50);
  // Five selected ships are one too many for selection alone to name them. Ship 0 keeps its name
  // through the pointer and ship 1 by leading a group, which leaves 2, 3 and 4 bare.
  selection_ = {0, 1, 2, 3, 4};
  frame_.hovered = 0;
  GroupView group;
  group.members = {1};
  snapshot_.groups.push_back(group);
  Draw();
  EXPECT_NE(FindText(canvas_, "Ship 0"), nullptr);
  EXPECT_NE(FindText(canvas_, "Ship 1"), nullptr);
  for (const char* name : {"Ship 2", "Ship 3", "Ship 4"}) EXPECT_EQ(FindText(canvas_, name), nullptr) << name;
  selection_ = {0, 1, 2, 3};
  // An id of -1 means nothing is under the pointer. The hover and the group are both removed so
  // that the four names can come from the selection alone.
  frame_.hovered = -1;
  snapshot_.groups.clear();
  Draw();
  for (const char* name : {"Ship 0", "Ship 1", "Ship 2", "Ship 3"}) EXPECT_NE(FindText(canvas_, name), nullptr) << name;
  EXPECT_EQ(FindText(canvas_, "Ship 4"), nullptr);
}

TEST_F(LabelTest, WithoutRoomTheHoveredShipIsNamedBelowAndASelectedOneIsNot) {
  // The neighbours are 40 px in radius and sit 30 px above and below, so they cover 290 to 370 px
  // and 350 to 430 px. Both places for the name are taken.
  AddRow(0, 0, 0, 0);          // 10 px at the centre (640, 360)
  AddRow(1, 0, 0, -150, 200);  // blocks below
  AddRow(2, 0, 0, 150, 200);   // blocks above
  frame_.hovered = 0;
  Draw();
  const TextCmd* name = FindText(canvas_, "Ship 0");
  ASSERT_NE(name, nullptr);
  // The hovered name ignores the collision and takes its usual place: the centre, the 10 px
  // radius, then 13 px to clear the bars.
  EXPECT_FLOAT_EQ(name->pos.y, 360 + 10 + 13);
  frame_.hovered = -1;
  selection_ = {0};
  Draw();
  EXPECT_EQ(FindText(canvas_, "Ship 0"), nullptr);
  // Ship 1 is large enough to be named without being selected, which shows that labels are still
  // drawn and only the blocked one gave way.
  EXPECT_NE(FindText(canvas_, "Ship 1"), nullptr);
}

TEST_F(LabelTest, ANameHangs13PixelsBelowTheMarginWithBarsAnd4Without) {
  AddRow(0, 0, 0, 0);
  // Leading a group makes the ship want its name at both zooms, so only the place of the label
  // changes between the draws.
  GroupView group;
  group.members = {0};
  snapshot_.groups.push_back(group);
  Draw();  // detail zoom: bars for every ship
  ASSERT_NE(FindText(canvas_, "Ship 0"), nullptr);
  EXPECT_FLOAT_EQ(FindText(canvas_, "Ship 0")->pos.y, 360 + 10 + 13);
  view_.zoom = 0.06f;  // below detail zoom: no bars, margin 8 px
  Draw();
  ASSERT_NE(FindText(canvas_, "Ship 0"), nullptr);
  // At zoom 0.06 the radius is only 3 px, so the margin's floor of 8 px applies. Without bars the
  // name needs 4 px more instead of 13.
  EXPECT_FLOAT_EQ(FindText(canvas_, "Ship 0")->pos.y, 360 + 8 + 4);
  EXPECT_TRUE(AllOfKind<TrianglesCmd>(canvas_).empty());
}

TEST_F(LabelTest, TheProgressRingFillsClockwiseFromTheTopAndStopsFull) {
  UnitFacts& row = AddRow(0, 0, 0, 0);
  row.status = kStatusWithdrawing;
  // A quarter of the way sweeps a quarter turn, -π/2, and 1.3 is held at one full turn, -2π. The
  // sweep is negative because angles grow anticlockwise here and start from π/2, the top.
  for (const auto& [progress, sweep] : {std::pair{0.25f, -1.5707964f}, std::pair{1.3f, -6.2831855f}}) {
    snapshot_.units[0].spoolFraction = progress;
    Draw();
    const std::vector<const ArcCmd*> arcs = AllOfKind<ArcCmd>(canvas_);
    ASSERT_EQ(arcs.size(), 2u);
    // The first arc is the full track, the second the progress drawn over it.
    EXPECT_EQ(arcs[1]->colour, Color(0xDCFFF4E8u));
    EXPECT_FLOAT_EQ(arcs[1]->start, 1.5707964f);
    EXPECT_FLOAT_EQ(arcs[1]->sweep, sweep) << progress;
    // The ring lies 9 px outside the ship, and small ships count as at least 9 px. This one has 10
    // px, which gives 19.
    EXPECT_FLOAT_EQ(arcs[1]->radius, 9 + std::max(9.0f, 10.0f));
  }
}

TEST_F(LabelTest, AnIdPastTheNameTableGetsNoLabelAndAFlagshipItsDiamond) {
  AddRow(45, 0, 0, 0).status = kStatusFlagship;
  // Hovering would normally force a name even in a crowd, so an empty result can only come from
  // the id lying past the table.
  frame_.hovered = 45;
  Draw();
  EXPECT_TRUE(TextsPlaneLayers(canvas_).empty());
  const std::vector<const PolygonCmd*> diamonds = AllOfKind<PolygonCmd>(canvas_);
  ASSERT_EQ(diamonds.size(), 1u);
  EXPECT_EQ(diamonds[0]->colour, Color(0xE660D8FFu));
}

TEST_F(LabelTest, ASquadronCountGivesWayUnlessItsSquadronIsSelected) {
  AddRow(0, 0, 0, 0, 400);  // 80 px, right over the count's place
  // The count is the number of living craft, drawn as text beside the squadron. The ship's 80 px
  // body covers that place, so an unselected squadron loses its count.
  AddRow(1, 1, 0, 0, 20).craftAlive = 5;
  Draw();
  EXPECT_EQ(FindText(canvas_, "5"), nullptr);
  selection_ = {1};
  Draw();
  ASSERT_NE(FindText(canvas_, "5"), nullptr);
  // A selected squadron keeps its count in spite of the overlap, and the text turns bold.
  EXPECT_TRUE(FindText(canvas_, "5")->bold);
}

TEST_F(LabelTest, ANameKeepsOffAnotherShipsBarsAndBracketsAndOffWhatThePanelsDrawOverThePlane) {
  AddRow(0, 0, 0, 0);     // 10 px at the centre (640, 360); it leads a group, so it wants its name
  AddRow(45, 0, 0, -50);  // 10 px right below it, nameless, selected: its brackets and bars, not its body,
                          // stand where the leader's name would hang
  GroupView group;
  group.members = {0};
  snapshot_.groups.push_back(group);
  selection_ = {45};
  Draw();
  const TextCmd* name = FindText(canvas_, "Ship 0");
  ASSERT_NE(name, nullptr);
  // Above instead: 4 px over the radius margin, a line of 1.3 × 11 without a measurer.
  EXPECT_FLOAT_EQ(name->pos.y, 360 - 10 - 4 - 1.3f * 11);
  // What a panel will draw over both places: the name gives way, unless the ship is under the pointer.
  const std::vector<Rect> overlays = {{600, 320, 80, 80}};
  // The frame only points at the list, so it has to live as long as the draws that use it. The
  // rectangle spans y from 320 to 400 and covers both the place above at 331.7 and the one below
  // at 383.
  frame_.keepClear = &overlays;
  // With the selection gone the neighbour has no brackets any more, so what blocks the name in the
  // next draw is the panel's area.
  selection_.clear();
  Draw();
  EXPECT_EQ(FindText(canvas_, "Ship 0"), nullptr);
  // Being under the pointer overrides the panels as well: the name is drawn even where something
  // will later cover it.
  frame_.hovered = 0;
  Draw();
  EXPECT_NE(FindText(canvas_, "Ship 0"), nullptr);
}

// ---- Tactical overlays ----

class OverlayTest : public LayerTest {
 protected:
  UnitDetails& AddDetails(int32_t id, std::array<int32_t, 3> fore, std::array<int32_t, 3> ranges) {
    UnitDetails d;
    d.id = id;
    // Only the first three counts are set, the fore arc's three weapons in order. The other arcs
    // stay at their defaults, so a test sees one arc per ship.
    std::copy(fore.begin(), fore.end(), d.weaponCounts.begin());
    d.weaponRanges = ranges;
    details_.push_back(d);
    return details_.back();
  }
  void DrawArcs() {
    canvas_.Clear();
    // Drawn without detail, the mode in which the tactical overlay is shown.
    PlanePainter painter = Painter(false);
    DrawWeaponArcs(painter);
  }
};

TEST_F(OverlayTest, OneSelectedShipGetsBrightArcsWithEdgesAndSeveralFaintOnes) {
  AddRow(0, 0, 0, 0);
  AddRow(1, 0, 3000, 0);
  // The selection stays empty: the details entries decide which ships get arcs. One entry means
  // bright arcs, and the second one added below makes both faint.
  AddDetails(0, {2, 0, 0}, {8, 0, 0});
  DrawArcs();
  const std::vector<const DiscCmd*> fills = AllOfKind<DiscCmd>(canvas_);
  ASSERT_EQ(fills.size(), 1u);
  // The fill is a gradient from alpha 4 at the ship to 46 at the rim. For several ships this drops
  // to 0 and 7, so that overlapping arcs do not add up to a solid patch.
  EXPECT_EQ(fills[0]->colour.a, 4);
  EXPECT_EQ(fills[0]->outerColour->a, 46);
  // The rim is two arcs, a line of alpha 190 and an additive glow of 70 over it. Several ships get
  // one plain line of alpha 80 each, without glow or edges.
  EXPECT_EQ(CountIf<ArcCmd>(canvas_, [](const ArcCmd& a) { return a.colour.a == 190; }), 1u);
  EXPECT_EQ(CountIf<ArcCmd>(canvas_, [](const ArcCmd& a) { return a.colour.a == 70 && a.additive; }), 1u);
  EXPECT_EQ(CountIf<PolylineCmd>(canvas_, [](const PolylineCmd& l) { return l.colour.a == 50; }), 2u);
  AddDetails(1, {2, 0, 0}, {8, 0, 0});
  DrawArcs();
  const std::vector<const DiscCmd*> faint = AllOfKind<DiscCmd>(canvas_);
  ASSERT_EQ(faint.size(), 2u);
  EXPECT_EQ(faint[0]->colour.a, 0);
  EXPECT_EQ(faint[0]->outerColour->a, 7);
  EXPECT_EQ(CountIf<ArcCmd>(canvas_, [](const ArcCmd& a) { return a.colour.a == 80; }), 2u);
  EXPECT_EQ(CountIf<ArcCmd>(canvas_, [](const ArcCmd& a) { return a.colour.a == 70 || a.colour.a == 190; }), 0u);
  EXPECT_EQ(CountIf<PolylineCmd>(canvas_, [](const PolylineCmd& l) { return l.colour.a == 50; }), 0u);
}

TEST_F(OverlayTest, AnArcTakesTheColourOfItsDominantWeapon) {
  AddRow(0, 0, 0, 0);
  struct Case {
    std::array<int32_t, 3> counts;
    Color colour;
  };
  // The largest count wins and a tie goes to the earlier weapon: 2 and 2 take the first one's side
  // colour, and 1 and 1 in the last two slots take the beam colour.
  const Case cases[] = {{{2, 2, 0}, SideColor(GetTheme(), 0)},
                        {{1, 0, 3}, Color(0xFF60D0F0u)},
                        {{1, 2, 0}, GetTheme().beamColour},
                        {{0, 1, 1}, GetTheme().beamColour}};
  for (const Case& c : cases) {
    details_.clear();
    AddDetails(0, c.counts, {8, 8, 8});
    DrawArcs();
    const std::vector<const DiscCmd*> fills = AllOfKind<DiscCmd>(canvas_);
    ASSERT_EQ(fills.size(), 1u);
    // Alpha is levelled on both sides so that only the hue is compared, since the fill itself is
    // nearly transparent.
    EXPECT_EQ(WithAlpha(fills[0]->colour, 255), WithAlpha(c.colour, 255)) << c.counts[0] << c.counts[1] << c.counts[2];
  }
}

TEST_F(OverlayTest, RangeRingsAndLabelsFollowTheRangesNotTheArcs) {
  AddRow(0, 0, 0, 0);
  AddDetails(0, {0, 0, 0}, {8, 0, 0});
  DrawArcs();
  EXPECT_TRUE(AllOfKind<DiscCmd>(canvas_).empty());  // no arc carries a weapon
  const std::vector<const ArcCmd*> rings = AllOfKind<ArcCmd>(canvas_);
  ASSERT_EQ(rings.size(), 1u);
  // A weapon range counts in steps of 150 world units: 8 × 150 = 1200, which is 240 px here and
  // 1.2 km in the label.
  EXPECT_FLOAT_EQ(rings[0]->radius, 1200 * 0.2f);
  EXPECT_EQ(rings[0]->colour.a, 120);
  ASSERT_EQ(TextsPlaneLayers(canvas_).size(), 1u);
  EXPECT_EQ(TextsPlaneLayers(canvas_)[0]->text, "ARCLANCE 1.2 km");
  details_[0].weaponRanges = {0, 0, 0};
  // The tractor range is already in world units, so 1500 reads as 1.5 km without the factor of
  // 150.
  details_[0].tractorRange = 1500;
  DrawArcs();
  ASSERT_EQ(TextsPlaneLayers(canvas_).size(), 1u);
  EXPECT_EQ(TextsPlaneLayers(canvas_)[0]->text, "TRACTOR 1.5 km");
}

TEST_F(OverlayTest, ALabelThatOverlapsOrIsAnchoredOffScreenIsDroppedButItsRingKept) {
  AddRow(0, 0, 0, 0);
  // Two equal ranges put both labels on the same spot. The first weapon's label is placed and the
  // second is dropped, but both rings are drawn.
  AddDetails(0, {0, 0, 0}, {8, 8, 0});
  DrawArcs();
  EXPECT_EQ(AllOfKind<ArcCmd>(canvas_).size(), 2u);
  ASSERT_EQ(TextsPlaneLayers(canvas_).size(), 1u);
  EXPECT_EQ(TextsPlaneLayers(canvas_)[0]->text, "ARCLANCE 1.2 km");
  details_[0].weaponRanges = {100, 0, 0};  // 3000 px: the anchor is off screen
  DrawArcs();
  EXPECT_EQ(AllOfKind<ArcCmd>(canvas_).size(), 1u);
  EXPECT_TRUE(TextsPlaneLayers(canvas_).empty());
}

TEST_F(OverlayTest, TargetLinesShowOwnIntentDimWithoutSelectionAndBracketATargetOnce) {
  // Viewer side 0 owns units 0 and 3, both aiming at unit 2, while enemy unit 1 aims at unit 0.
  // That gives one shared target and one hostile line to tell apart.
  AddRow(0, 0, 0, 0).target = 2;
  AddRow(1, 0, 0, 500, 50, 1).target = 0;
  AddRow(2, 0, 1000, 0, 50, 1);
  UnitFacts& other = AddRow(3, 0, 0, -500);
  other.target = 2;
  other.firing = 1;
  for (UnitFacts& row : snapshot_.units) row.velocity = {10, 0};
  const auto draw = [&] {
    canvas_.Clear();
    PlanePainter painter = Painter(false);
    DrawTargetLines(painter);
  };
  draw();
  // With nothing selected only the viewer's own lines appear, at alpha 90, without brackets or
  // arrows. The enemy's intent stays hidden.
  EXPECT_EQ(AllOfKind<PolylineCmd>(canvas_).size(), 2u);  // the own two, no arrows
  EXPECT_EQ(CountIf<PolylineCmd>(canvas_, [](const PolylineCmd& l) { return l.colour.a == 90; }), 2u);
  EXPECT_TRUE(AllOfKind<ArcCmd>(canvas_).empty());
  selection_ = {0, 3};
  draw();
  // Brackets are four arcs per target. Units 0 and 3 share theirs, so drawing them once per line
  // would give eight.
  EXPECT_EQ(AllOfKind<ArcCmd>(canvas_).size(), 4u);  // one set of brackets for the shared target
  // Three points make an arrowhead. Each selected ship moves 10 × 10 seconds × 0.2 = 20 px, enough
  // for an arrow showing where it is going.
  EXPECT_EQ(CountIf<PolylineCmd>(canvas_, [](const PolylineCmd& l) { return l.points.size() == 3; }), 2u);
  // Only unit 3 is firing, so just its line gets the additive glow.
  EXPECT_EQ(CountIf<PolylineCmd>(canvas_, [](const PolylineCmd& l) { return l.additive; }), 1u);  // firing glow
  // Selecting the enemy unit does show its target. Its 3.8 px of movement is too short for an
  // arrow, so the target line is the only line left.
  selection_ = {1};
  snapshot_.units[1].velocity = {1.9f, 0};  // 3.8 px in ten seconds
  draw();
  EXPECT_EQ(AllOfKind<PolylineCmd>(canvas_).size(), 1u);
  EXPECT_EQ(AllOfKind<ArcCmd>(canvas_).size(), 4u);
}

TEST_F(OverlayTest, ATractorLinkOnOnePixelDrawsNothing) {
  // The two ends are 0.4 px apart on each axis, too close to give the beam a direction.
  AddRow(0, 0, 0, 0);
  AddRow(1, 0, 2, 2, 50, 1).status = kStatusDestroyed;
  snapshot_.tractorLinks.push_back({0, 1});
  // Unit 9 is not in the snapshot, so this link is skipped in both draws and adds nothing to the
  // counts below.
  snapshot_.tractorLinks.push_back({0, 9});
  PlanePainter painter = Painter();
  DrawTractorBeams(painter);
  EXPECT_TRUE(canvas_.Commands().empty());
  // 500 world units are 100 px, far enough for a beam. The painter reads the snapshot through the
  // frame, so the same one sees the new position.
  snapshot_.units[1].position = {500, 0};
  DrawTractorBeams(painter);
  EXPECT_EQ(AllOfKind<PolygonCmd>(canvas_).size(), 1u);  // the destroyed unit still held
  EXPECT_EQ(AllOfKind<PolylineCmd>(canvas_).size(), 5u);
}

// ---- Weapon fire ----

class ShotTest : public LayerTest {
 protected:
  // Counts as a hit until a test says otherwise. The shooter and target keep their defaults, so
  // the shot flies between the two points given.
  ShotView& AddShot(uint8_t kind, Vec2 from, Vec2 to, float progress) {
    ShotView shot;
    shot.weaponKind = kind;
    shot.from = {from.x, from.y};
    shot.to = {to.x, to.y};
    shot.progress = progress;
    shot.hits = 1;
    snapshot_.shots.push_back(shot);
    return snapshot_.shots.back();
  }
  void Draw(bool detailed = true) {
    canvas_.Clear();
    PlanePainter painter = Painter(detailed);
    DrawShots(painter);
  }
  // Length of the first streak: its tail to the middle of its head.
  float StreakLength() {
    const std::vector<const TrianglesCmd*> streaks = AllOfKind<TrianglesCmd>(canvas_);
    if (streaks.empty()) return 0;
    // The first vertex is the tail's tip and the next two are the corners of the head, so the
    // length is measured to the midpoint between those two.
    const std::vector<ColoredVertex>& v = streaks[0]->vertices;
    return Distance(v[0].pos, {(v[1].pos.x + v[2].pos.x) / 2, (v[1].pos.y + v[2].pos.y) / 2});
  }
};

TEST_F(ShotTest, CoincidingEndsDrawNothingAndTheMuzzleGlowFadesByATenth) {
  // The ends are about 0.3 px apart, so the shot has no direction and is left out altogether,
  // glows included.
  AddShot(0, {0, 0}, {1, 1}, 0);
  Draw();
  EXPECT_TRUE(canvas_.Commands().empty());
  snapshot_.shots[0].to = {1000, 0};
  Draw();
  // Nothing has been flown at progress 0, so there is no streak yet, only the glows.
  EXPECT_TRUE(AllOfKind<TrianglesCmd>(canvas_).empty());
  const std::vector<const DiscCmd*> glows = AllOfKind<DiscCmd>(canvas_);
  ASSERT_EQ(glows.size(), 3u);  // the muzzle's two and the head's
  EXPECT_FLOAT_EQ(glows[0]->outerRadius, 1.3f * 6.5f * 1.2f);
  snapshot_.shots[0].progress = 0.1f;
  Draw();
  // At a progress of 0.1 the muzzle's two glows are gone and the head's remains. The streak is now
  // recorded as two sets of triangles.
  EXPECT_EQ(AllOfKind<DiscCmd>(canvas_).size(), 1u);
  EXPECT_EQ(AllOfKind<TrianglesCmd>(canvas_).size(), 2u);
}

TEST_F(ShotTest, AnArclanceStreakKeepsWithinItsBoundsAndTheFlownDistance) {
  struct Case {
    float zoom;
    bool heavy;
    float progress;
    float length;
  };
  // A light streak lies between 12 and 44 px and a heavy one grows by 1.6, so 44 becomes 70.4. It
  // can't be longer than the way flown: 1% of 600 px leaves 6 px, under the usual minimum.
  const Case cases[] = {{0.01f, false, 1, 12}, {0.6f, false, 1, 44}, {0.6f, true, 1, 70.4f}, {0.6f, false, 0.01f, 6}};
  for (const Case& c : cases) {
    snapshot_.shots.clear();
    view_.zoom = c.zoom;
    // Always 600 px on screen.
    AddShot(0, {0, 0}, {600 / c.zoom, 0}, c.progress).weaponSlot = c.heavy ? 0 : 0xffff;
    Draw();
    EXPECT_NEAR(StreakLength(), c.length, 0.01f) << c.zoom << " " << c.heavy;
  }
}

TEST_F(ShotTest, WithoutDetailAMissAtASquadronPassesItsCurrentPositionOnTheLeft) {
  AddRow(0, 0, 0, 0);
  AddRow(1, 1, 1000, 0);
  // The recorded end is at 800 while the squadron has moved on to 1000, so the head's position
  // reveals which of the two was used.
  ShotView& shot = AddShot(0, {0, 0}, {800, 0}, 1);
  shot.shooter = 0;
  shot.target = 1;
  shot.hits = 0;
  // The head's glow is the last disc recorded, after any from the muzzle.
  const auto head = [&] { return AllOfKind<DiscCmd>(canvas_).back()->centre; };
  Draw(false);
  // The shot flies in the +x direction, so left is up on screen. The miss passes 60 world units to
  // the side, which is 12 px.
  EXPECT_EQ(head(), (Vec2{640 + 200, 360 - 60 * 0.2f}));
  snapshot_.shots[0].hits = 1;
  Draw(false);
  EXPECT_EQ(head(), (Vec2{640 + 200, 360}));
  Draw(true);
  // With detail the recorded end counts: 800 × 0.2 = 160 px.
  EXPECT_EQ(head(), (Vec2{640 + 160, 360}));
  view_.zoom = 0.05f;  // 6 px are 120 world units here
  snapshot_.shots[0].hits = 0;
  Draw(false);
  // 60 world units would be only 3 px at this zoom, so the floor of 6 px keeps the miss visibly
  // off the target.
  EXPECT_EQ(head(), (Vec2{640 + 50, 360 - 6}));
}

TEST_F(ShotTest, EveryKnownKindDrawsAndOthersNothing) {
  for (uint8_t kind = 0; kind < 6; ++kind) {
    snapshot_.shots.clear();
    AddShot(kind, {0, 0}, {1000, 0}, 0.5f);
    Draw();
    // Kinds 0 to 3 draw, 4 and 5 do not. The braces turn the kind into an int, since a uint8_t
    // would be printed as a character.
    EXPECT_EQ(canvas_.Commands().empty(), kind > 3) << int{kind};
  }
}

// ---- Effect events ----

class EffectTest : public LayerTest {
 protected:
  // A unit of -1 means the event belongs to no unit and is drawn at its own position.
  MarkerView& AddEvent(uint8_t kind, float size, float age, int32_t unit = -1) {
    MarkerView m;
    m.kind = kind;
    m.size = size;
    m.age = age;
    m.unit = unit;
    snapshot_.markers.push_back(m);
    return snapshot_.markers.back();
  }
  void Draw() {
    canvas_.Clear();
    PlanePainter painter = Painter();
    DrawEffectEvents(painter);
  }
};

TEST_F(EffectTest, ABigWreckOutlivesItsBlastAndFadesTwoAndThreeQuarterSecondsAfterItsStart) {
  // A size of 300 without a unit counts as big, and only big destructions leave wreckage.
  AddEvent(0, 300, 2.7f);
  Draw();
  EXPECT_TRUE(AllOfKind<PolygonCmd>(canvas_).empty());  // past the blast: no shards
  // Each piece is two discs. Transparent ones are left out of the count because a faded piece may
  // still be recorded with alpha 0.
  EXPECT_EQ(CountIf<DiscCmd>(canvas_, [](const DiscCmd& d) { return d.colour.a > 0; }), 8u);  // four pieces
  snapshot_.markers[0].age = 2.75f;
  Draw();
  EXPECT_EQ(CountIf<DiscCmd>(canvas_, [](const DiscCmd& d) { return d.colour.a > 0; }), 0u);
  snapshot_.markers[0].size = 200;  // small: no wreck at all
  snapshot_.markers[0].age = 2;
  Draw();
  EXPECT_TRUE(canvas_.Commands().empty());
}

TEST_F(EffectTest, WithoutAUnitADestructionIsBigFrom250AndWithOneByItsCategory) {
  struct Case {
    float size;
    int32_t unit;
    uint8_t category;
    size_t shards;
  };
  // Small blasts throw 8 shards and big ones 18. With its unit at hand the category decides, so
  // size 100 is big for a ship and 400 small for a squadron. Unit 5 is not in the snapshot, so the
  // last case falls back to the size.
  const Case cases[] = {{249, -1, 0, 8}, {250, -1, 0, 18}, {100, 0, 0, 18}, {400, 0, 1, 8}, {400, 5, 0, 18}};
  for (const Case& c : cases) {
    snapshot_.units.clear();
    snapshot_.markers.clear();
    AddRow(0, c.category, 0, 0);
    AddEvent(0, c.size, 0.1f, c.unit);
    Draw();
    EXPECT_EQ(AllOfKind<PolygonCmd>(canvas_).size(), c.shards) << c.size << " " << c.unit;
  }
}

TEST_F(EffectTest, UnitBoundEventsNeedTheirUnitAndTheStation) {
  // A shield impact is drawn on the unit's own shield, so without unit 7 there is no place for it.
  // Adding the row is enough to make the same event appear.
  AddEvent(1, 10, 0.1f, 7);
  Draw();
  EXPECT_TRUE(canvas_.Commands().empty());  // a shield impact of a unit that has left
  AddRow(7, 0, 100, 0);
  Draw();
  EXPECT_EQ(AllOfKind<ArcCmd>(canvas_).size(), 2u);
  snapshot_.markers = {};
  AddEvent(6, 100, 0.1f);
  Draw();
  // Event 6 draws some lines by itself. Counting them first isolates the two that a station adds.
  const size_t withoutStation = AllOfKind<PolylineCmd>(canvas_).size();
  // Kind 2 is a station, the place the beam comes from.
  AddRow(8, 2, -2000, 0);
  Draw();
  EXPECT_EQ(AllOfKind<PolylineCmd>(canvas_).size(), withoutStation + 2);  // the beam
  snapshot_.markers = {};
  AddEvent(5, 100, 0.1f, 9);
  Draw();
  EXPECT_TRUE(AllOfKind<TrianglesCmd>(canvas_).empty());  // a jump without its unit: flash and ring only
  EXPECT_EQ(AllOfKind<DiscCmd>(canvas_).size(), 2u);
}

TEST_F(EffectTest, KindsAboveSixDrawNothing) {
  AddRow(0, 0, 100, 0);
  for (uint8_t kind = 0; kind < 9; ++kind) {
    snapshot_.markers.clear();
    AddEvent(kind, 100, 0.1f, 0);
    Draw();
    EXPECT_EQ(canvas_.Commands().empty(), kind > 6) << int{kind};
  }
  // The lifetime of a destruction grows with its size between 0.7 and 3.2 seconds, so even a huge
  // size ends at 3.2. Unknown kinds get one second.
  EXPECT_FLOAT_EQ(EffectLifetime(0, 10000), 3.2f);
  EXPECT_FLOAT_EQ(EffectLifetime(0, 0), 0.7f);
  EXPECT_FLOAT_EQ(EffectLifetime(9, 0), 1.0f);
}

// ---- Backdrop, grid and planet ----

class BackdropTest : public LayerTest {
 protected:
  // The first vertex of every star square, or of every nebula fan.
  std::vector<Vec2> Corners(bool nebulae, bool detailed) {
    // The nebulae are the first set of triangles and the stars the last. Without detail there is
    // only the star set, so ask for nebulae only with detail on.
    canvas_.Clear();
    PlanePainter painter = Painter(detailed);
    DrawBackdrop(painter);
    const std::vector<const TrianglesCmd*> sets = AllOfKind<TrianglesCmd>(canvas_);
    const TrianglesCmd* set = nebulae ? sets.front() : sets.back();
    std::vector<Vec2> out;
    // A nebula fan takes 120 vertices and a star square 6, two triangles. Stepping by that amount
    // picks one vertex from each.
    const size_t step = nebulae ? 120 : 6;
    for (size_t i = 0; i < set->vertices.size(); i += step) out.push_back(set->vertices[i].pos);
    return out;
  }
  // How many of `before` appear in `after` moved by dx.
  static size_t Moved(const std::vector<Vec2>& before, const std::vector<Vec2>& after, float dx) {
    // Counts instead of demanding a full match, because stars near the edge leave the view or
    // enter it when it pans.
    size_t found = 0;
    for (const Vec2 p : before) {
      found += std::any_of(after.begin(), after.end(), [&](Vec2 q) { return Distance(q, {p.x + dx, p.y}) < 0.01f; });
    }
    return found;
  }
};

TEST_F(BackdropTest, PanningMovesStarsAndNebulaeSlowlyAndZoomingNot) {
  const std::vector<Vec2> stars = Corners(false, true);
  const std::vector<Vec2> nebulae = Corners(true, true);
  view_.centre = {1000, 0};
  const std::vector<Vec2> starsPanned = Corners(false, true);
  const std::vector<Vec2> nebulaePanned = Corners(true, true);
  // Panning by 1000 world units moves the ground by 200 px but the stars by only 4 and the nebulae
  // by 1.5, which makes them look far away. A tenth of the stars may be lost at the edges.
  EXPECT_GT(Moved(stars, starsPanned, -4), stars.size() * 9 / 10);
  EXPECT_EQ(Moved(nebulae, nebulaePanned, -1.5f), nebulae.size());
  view_.zoom = 0.5f;
  // Exact equality: the backdrop depends on the view's centre and not on the zoom, so no star may
  // move at all.
  EXPECT_EQ(Corners(false, true), starsPanned);
  EXPECT_EQ(Corners(true, true), nebulaePanned);
}

TEST_F(BackdropTest, WithoutDetailThereAreNoNebulaeAndSeventyStarsACell) {
  // A viewport of exactly one cell makes the number of stars per cell readable straight from the
  // list.
  view_.viewport = {0, 0, 900, 900};  // one star cell
  EXPECT_EQ(Corners(false, true).size(), 150u);
  // Looks at the canvas that the call to Corners has just filled: nebulae and stars with detail,
  // stars alone without.
  EXPECT_EQ(AllOfKind<TrianglesCmd>(canvas_).size(), 2u);
  EXPECT_EQ(Corners(false, false).size(), 70u);
  EXPECT_EQ(AllOfKind<TrianglesCmd>(canvas_).size(), 1u);
  EXPECT_EQ(AllOfKind<RectCmd>(canvas_)[0]->colour, Color(0xFF150C05u));
}

TEST_F(BackdropTest, TheGridPicksItsSpacingFromTheLadder) {
  // Large enough that several lines fall into the area even at a spacing of 40000.
  snapshot_.planeMin = {-100000, -100000};
  snapshot_.planeMax = {100000, 100000};
  struct Case {
    float zoom;
    bool angled;
    float spacing;
  };
  const Case cases[] = {{0.2f, false, 250}, {0.12f, false, 250}, {0.12f, true, 500}, {0.0005f, false, 40000}};
  for (const Case& c : cases) {
    view_.zoom = c.zoom;
    view_.angledView = c.angled;
    canvas_.Clear();
    PlanePainter painter = Painter();
    DrawGrid(painter);
    const std::vector<const PolylineCmd*> lines = AllOfKind<PolylineCmd>(canvas_);
    ASSERT_GE(lines.size(), 3u);
    // The first two lines are neighbours running the same way, so the gap between their x values
    // is the spacing on screen.
    EXPECT_NEAR(lines[1]->points[0].x - lines[0]->points[0].x, c.spacing * c.zoom, 0.01f) << c.zoom;
  }
}

TEST_F(BackdropTest, AViewMissingTheBattleAreaDrawsNoGridOrOutline) {
  snapshot_.planeMin = {100000, 100000};
  snapshot_.planeMax = {101000, 101000};
  PlanePainter painter = Painter();
  DrawGrid(painter);
  EXPECT_TRUE(canvas_.Commands().empty());
  // Moving only the lower corner stretches the area over the view, so the same painter now has
  // something to draw.
  snapshot_.planeMin = {-1000, -1000};
  DrawGrid(painter);
  EXPECT_FALSE(canvas_.Commands().empty());
}

class PlanetTest : public LayerTest {
 protected:
  PlanetTest() { snapshot_.planetRadius = 500; }  // 100 px at (640, 360)
  void Draw(int32_t style, bool detailed = true) {
    frame_.planeStyle = style;
    canvas_.Clear();
    PlanePainter painter = Painter(detailed);
    DrawPlanet(painter);
  }
};

TEST_F(PlanetTest, StylesOutsideTheTableDrawTheFirst) {
  // Valid styles are 1 to 26. 0, 27 and -4 must look like style 1 rather than index outside the
  // table.
  for (const int32_t style : {0, 1, 27, -4}) {
    Draw(style);
    ASSERT_FALSE(AllOfKind<TrianglesCmd>(canvas_).empty());
    // The packed colour has its red byte lowest, so 0xFF9C5F2F is the body colour written 0x2F5F9C
    // in the table of styles below.
    EXPECT_EQ(AllOfKind<TrianglesCmd>(canvas_)[0]->vertices[0].colour, Color(0xFF9C5F2Fu)) << style;
    EXPECT_EQ(AllOfKind<DiscCmd>(canvas_).size(), 2u) << style;  // the atmosphere
  }
}

TEST_F(PlanetTest, AnIrregularBodyHasEighteenPointsSpotsInsideAndNoAtmosphere) {
  Draw(16);
  const std::vector<const TrianglesCmd*> sets = AllOfKind<TrianglesCmd>(canvas_);
  ASSERT_EQ(sets.size(), 3u);  // body, spots, shading
  // Eighteen triangles from the centre, one per outline point. The round bodies have a different
  // count, which a later test uses to tell them apart.
  EXPECT_EQ(sets[0]->vertices.size(), 18u * 3);
  // Each spot is a fan of 48 vertices that starts at its centre. The centres stay within 0.8 ×
  // √0.9 of the radius, about 76 px of 100, so that spots do not hang over the uneven edge.
  for (size_t i = 0; i < sets[1]->vertices.size(); i += 48) {
    EXPECT_LE(Distance(sets[1]->vertices[i].pos, {640, 360}), 0.8f * 100 * std::sqrt(0.9f) + 0.01f);
  }
  EXPECT_TRUE(AllOfKind<DiscCmd>(canvas_).empty());
  // The outline depends only on the centre, the radius and the seed, so a body keeps its shape
  // from frame to frame. For a radius of 100 it reaches at most 115 px sideways and 85 px up or
  // down.
  const std::vector<Vec2> outline = IrregularOutline({0, 0}, 100, 17u * 0x9E3779B9u);
  for (const Vec2 p : outline) {
    EXPECT_LE(std::abs(p.x), 115.01f);
    EXPECT_LE(std::abs(p.y), 85.01f);
  }
}

TEST_F(PlanetTest, RingsPassBehindTheUpperHalfAndBeforeTheLowerWithCloudBands) {
  Draw(21);
  const std::vector<DrawCommand>& commands = canvas_.Commands();
  // The far half of the rings is recorded before the planet and the near half after everything
  // else, so the planet covers one and is crossed by the other.
  ASSERT_TRUE(std::holds_alternative<TrianglesCmd>(commands.front()));
  ASSERT_TRUE(std::holds_alternative<TrianglesCmd>(commands.back()));
  const auto meanY = [](const TrianglesCmd& t) {
    float sum = 0;
    for (const ColoredVertex& v : t.vertices) sum += v.pos.y;
    return sum / static_cast<float>(t.vertices.size());
  };
  // Screen y grows downwards, so a mean below 360 lies in the upper half.
  EXPECT_LT(meanY(std::get<TrianglesCmd>(commands.front())), 360);
  EXPECT_GT(meanY(std::get<TrianglesCmd>(commands.back())), 360);
  // Cloud bands are the only polygons of this planet, and there are 11 of them.
  EXPECT_EQ(AllOfKind<PolygonCmd>(canvas_).size(), 11u);
  Draw(21, false);  // the schematic overlay comes last
  EXPECT_TRUE(std::holds_alternative<PolylineCmd>(canvas_.Commands().back()));
}

TEST_F(PlanetTest, EveryStyleDrawsItsBodyColourAndFeatures) {
  struct Case {
    int32_t style;
    uint32_t body;  // 0xRRGGBB
    bool bands;
    bool rings;
    bool irregular;
    bool atmosphere;
  };
  // The body colour and four features for each style. Only 21 has rings, only 15 and 21 have cloud
  // bands, and 8 and 16 have no atmosphere. 16 is also the one irregular body here.
  const Case cases[] = {
      {2, 0x2A3A30, false, false, false, true},  {3, 0x123C50, false, false, false, true},
      {5, 0x3A6A98, false, false, false, true},  {7, 0x1D4F86, false, false, false, true},
      {8, 0x6A6A6A, false, false, false, false}, {9, 0xB09A4A, false, false, false, true},
      {10, 0x3A6A60, false, false, false, true}, {14, 0x3A3A2A, false, false, false, true},
      {15, 0xD07A40, true, false, false, true},  {16, 0x5A5A5A, false, false, true, false},
      {17, 0x1A2A40, false, false, false, true}, {18, 0xC0DCE0, false, false, false, true},
      {20, 0x123C50, false, false, false, true}, {21, 0xE0A050, true, true, false, true},
      {22, 0xB08A2A, false, false, false, true}, {23, 0x7A808C, false, false, false, true},
      {24, 0xA8401E, false, false, false, true}, {25, 0x9AC0D4, false, false, false, true},
      {26, 0xB0A050, false, false, false, true}, {19, 0x2F5F9C, false, false, false, true},
  };
  for (const Case& c : cases) {
    Draw(c.style);
    const std::vector<const TrianglesCmd*> sets = AllOfKind<TrianglesCmd>(canvas_);
    // With rings the first set of triangles is their far half, so the body is the second one.
    const TrianglesCmd& body = *sets[c.rings ? 1 : 0];
    // Taken apart by shifting, with the cast keeping the low byte: 0x2A3A30 gives red 0x2A, green
    // 0x3A and blue 0x30.
    const Color colour = Rgba(static_cast<uint8_t>(c.body >> 16), static_cast<uint8_t>(c.body >> 8),
                              static_cast<uint8_t>(c.body));
    EXPECT_EQ(body.vertices[0].colour, colour) << c.style;
    EXPECT_EQ(body.vertices.size() == 18 * 3, c.irregular) << c.style;
    EXPECT_EQ(AllOfKind<PolygonCmd>(canvas_).size(), c.bands ? 11u : 0u) << c.style;
    EXPECT_EQ(AllOfKind<DiscCmd>(canvas_).size(), c.atmosphere ? 2u : 0u) << c.style;
  }
}

TEST_F(PlanetTest, ATinyOrFarPlanetIsNotDrawn) {
  snapshot_.planetRadius = 9;  // 1.8 px
  Draw(1);
  EXPECT_TRUE(canvas_.Commands().empty());
  snapshot_.planetRadius = 500;
  // The centre is at 1540 px and the box reaches 220 px to the left, to 1320, just past the edge
  // at 1280. At 4000 the box begins at 1220, so the planet is drawn although its disc starts only
  // at 1340.
  snapshot_.planetCentre = {4500, 0};  // 900 px right of the centre: its 2.2 R box just misses
  Draw(1);
  EXPECT_TRUE(canvas_.Commands().empty());
  snapshot_.planetCentre = {4000, 0};
  Draw(1);
  EXPECT_FALSE(canvas_.Commands().empty());
}

// ---- Gravity wells and ring callouts ----

class CalloutTest : public LayerTest {
 protected:
  void Draw() {
    canvas_.Clear();
    PlanePainter painter = Painter();
    DrawRingCallouts(painter);
  }
  std::vector<const RectCmd*> Boxes() {
    std::vector<const RectCmd*> out;
    // Boxes are recognised by their background colour alone, so a change of that colour in the
    // callouts has to be made here too.
    for (const RectCmd* r : AllOfKind<RectCmd>(canvas_)) {
      if (r->colour == Color(0xDC180C05u)) out.push_back(r);
    }
    return out;
  }
};

TEST_F(CalloutTest, AProjectorOutsideTheTablesGetsTheSmallestMarkerAndAnUnknownName) {
  // Projector 9 has neither a unit in the snapshot nor, once the table is cut to three, a name.
  // The marker then falls back to a 12 px ring and the title to the unknown projector.
  snapshot_.gravityWells.push_back({9, {0, 0}, 1});
  names_.resize(3);
  PlanePainter painter = Painter();
  DrawWellMarkers(painter);
  EXPECT_EQ(CountIf<ArcCmd>(canvas_, [](const ArcCmd& a) { return a.radius == 12 && a.colour.a == 180; }), 1u);
  EXPECT_EQ(AllOfKind<PolylineCmd>(canvas_).size(), 4u);
  Draw();
  // The owner's side decides the wording: side 1 is the enemy of the viewer on side 0. The same
  // well on side 0 below turns both lines around.
  EXPECT_NE(FindText(canvas_, "ENEMY GRAVITY WELL · Unknown projector"), nullptr);
  EXPECT_NE(FindText(canvas_, "None of your ships can jump to hyperspace until it is destroyed"), nullptr);
  AddRow(2, 0, 0, 0, 100);  // 20 px: the marker follows its size
  snapshot_.gravityWells[0] = {2, {0, 0}, 0};
  canvas_.Clear();
  DrawWellMarkers(painter);
  // With its unit present the ring is 4 px wider than the ship: 100 × 0.2 + 4 = 24.
  EXPECT_EQ(CountIf<ArcCmd>(canvas_, [](const ArcCmd& a) { return a.radius == 24 && a.colour.a == 180; }), 1u);
  Draw();
  EXPECT_NE(FindText(canvas_, "YOUR GRAVITY WELL · Ship 2"), nullptr);
  EXPECT_NE(FindText(canvas_, "No enemy ship can jump to hyperspace while it survives"), nullptr);
}

TEST_F(CalloutTest, DefenceCalloutsNameTheSideTheirGunsAndIon) {
  snapshot_.batteryCoverRadius = 1000;
  BatteryView own;
  own.side = 0;
  BatteryView enemy;
  enemy.side = 1;
  enemy.ion = 1;
  // Marks the enemy gun as detected by the viewer's side. Without it the gun, its ring and its
  // callout stay hidden, while the viewer's own guns need no such mark.
  enemy.knownAlliance = 1;
  snapshot_.batteries = {own, enemy};
  Draw();
  EXPECT_NE(FindText(canvas_, "YOUR PLANETARY DEFENSES · 1 arclance battery"), nullptr);
  EXPECT_NE(FindText(canvas_, "Fires on enemy capital ships inside this ring"), nullptr);
  EXPECT_NE(FindText(canvas_, "ENEMY PLANETARY DEFENSES · 1 ion cannon"), nullptr);
  EXPECT_NE(FindText(canvas_, "Fires on your capital ships inside this ring · ion knocks out engines"), nullptr);
  snapshot_.batteries[1].knownAlliance = 0;  // hidden: no callout for its side
  Draw();
  EXPECT_EQ(Boxes().size(), 1u);
  // Without a cover radius there is no ring, so there is nothing to hang a callout from.
  snapshot_.batteryCoverRadius = 0;
  Draw();
  EXPECT_TRUE(canvas_.Commands().empty());
}

TEST_F(CalloutTest, ARingWhoseTopIsOffScreenHangsItsCalloutFromItsHighestVisiblePoint) {
  snapshot_.batteryCoverRadius = 1500;  // 300 px
  snapshot_.batteries.push_back({});
  snapshot_.planetCentre = {0, 2500};  // the centre 140 px above the screen, the top 440
  Draw();
  const std::vector<const PolylineCmd*> leaders = AllOfKind<PolylineCmd>(canvas_);
  ASSERT_EQ(leaders.size(), 1u);
  const Vec2 anchor = leaders[0]->points[0];
  // The leader starts at the visible point of the ring nearest to its top, at least 6 px inside
  // the screen. The next check confirms that the point lies on the circle, within 2% of the
  // radius.
  EXPECT_GE(anchor.y, 6);
  EXPECT_LT(anchor.y, 20);
  EXPECT_NEAR(Distance(anchor, {640, -140}) / 300, 1, 0.02);
  // Now the whole ring is above the screen and the callout goes with it.
  snapshot_.planetCentre = {0, 10000};
  Draw();
  EXPECT_TRUE(canvas_.Commands().empty());
}

TEST_F(CalloutTest, CloseWellsStackAndABoxPastTheBottomIsDropped) {
  // The wells are 2 px apart, so both callouts want the same place and the second has to move
  // below the first.
  snapshot_.gravityWells.push_back({-1, {0, 0}, 0});
  snapshot_.gravityWells.push_back({-1, {10, 0}, 0});
  Draw();
  std::vector<const RectCmd*> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // No measurer: 13 px a line, 5.6 px a byte.
  const std::string title = "YOUR GRAVITY WELL · Unknown projector";
  const std::string body = "No enemy ship can jump to hyperspace while it survives";
  EXPECT_FLOAT_EQ(boxes[0]->rect.h, 2 * 13 + 8);
  // The longer line sets the width, plus 12 px of padding. size() counts bytes, so the dot in the
  // title counts as two.
  EXPECT_FLOAT_EQ(boxes[0]->rect.w, 12 + 5.6f * static_cast<float>(std::max(title.size(), body.size())));
  // The box hangs from the top of the 12 px marker ring, 8 px further down: 356.
  EXPECT_FLOAT_EQ(boxes[0]->rect.y, 360 - 12 + 8);
  EXPECT_FLOAT_EQ(boxes[1]->rect.y, boxes[0]->rect.y + boxes[0]->rect.h + 4);
  // The first box ends at 390. The second would run from 394 to 428, past the inset, and is
  // dropped rather than cut off.
  frame_.calloutArea = {0, 0, 1280, 420};  // the inset ends at 414
  Draw();
  EXPECT_EQ(Boxes().size(), 1u);
  test::FixedMetricsMeasurer measurer;
  frame_.measurer = &measurer;
  Draw();
  ASSERT_EQ(Boxes().size(), 1u);
  // With a measurer a line is 11.2 px high and the box 30.4. The second would still end at 420.8,
  // so one box remains.
  EXPECT_FLOAT_EQ(Boxes()[0]->rect.h, 2 * (9 + 2.2f) + 8);
}

TEST_F(CalloutTest, ABoxGoesDownPastTheUnitsLabelsWhileThereIsRoomAndElseStaysOverThem) {
  snapshot_.gravityWells.push_back({-1, {0, 0}, 0});
  PlanePainter painter = Painter();
  // The labels already placed are given by hand here. The name covers 350 to 364 px, right where
  // the box would start at 356.
  painter.labels = {{600, 350, 80, 14}};  // a name where the box would hang
  DrawRingCallouts(painter);
  ASSERT_EQ(Boxes().size(), 1u);
  // Below the name with a gap of 4 px: 368. The 34 px box ends at 402, well inside the normal
  // area.
  EXPECT_FLOAT_EQ(Boxes()[0]->rect.y, 350 + 14 + 4);
  // No room below the name (the inset ends at 394): the box warns over it rather than not at all.
  frame_.calloutArea = {0, 0, 1280, 400};
  canvas_.Clear();
  DrawRingCallouts(painter);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_FLOAT_EQ(Boxes()[0]->rect.y, 360 - 12 + 8);
}

// ---- Planetary defence emplacements ----

class DefenceTest : public LayerTest {
 protected:
  // Guns are drawn together with their planet's ring, so the planet gets a radius of 500, which is
  // 100 px.
  DefenceTest() { snapshot_.planetRadius = 500; }
  // The gun stands on the planet's rim. A negative time since firing means it has not fired yet,
  // which matters for both its visibility and the ring's pulse.
  BatteryView& AddGun(uint8_t side, float sinceFired = -1) {
    BatteryView gun;
    gun.side = side;
    gun.position = {500, 0};
    gun.sinceFired = sinceFired;
    snapshot_.batteries.push_back(gun);
    return snapshot_.batteries.back();
  }
  // Ring and guns are drawn in one go, so an empty canvas proves that both are hidden.
  void Draw(bool detailed = true) {
    canvas_.Clear();
    PlanePainter painter = Painter(detailed);
    DrawDefenceRing(painter);
    DrawEmplacements(painter);
  }
};

TEST_F(DefenceTest, AnEnemyGunNeitherDetectedNorFiredIsHiddenWithItsBand) {
  snapshot_.batteryCoverRadius = 1500;
  // A gun of side 1 that has not fired and is not known to side 0. Its own side sees it all the
  // same.
  BatteryView& gun = AddGun(1);
  EXPECT_FALSE(EmplacementVisibleTo(gun, 0));
  EXPECT_TRUE(EmplacementVisibleTo(gun, 1));
  Draw();
  EXPECT_TRUE(canvas_.Commands().empty());
  snapshot_.batteries[0].knownAlliance = 1;
  Draw();
  EXPECT_FALSE(canvas_.Commands().empty());
  snapshot_.batteries[0].knownAlliance = 0;
  // Having fired once gives the gun away for good: 20 seconds later it is still visible, though no
  // longer known through detection.
  snapshot_.batteries[0].sinceFired = 20;
  EXPECT_TRUE(EmplacementVisibleTo(snapshot_.batteries[0], 0));
}

TEST_F(DefenceTest, AFreshShotFlashesAtTheBarrelAndTheBase) {
  AddGun(0, 0.1f);
  const auto flashes = [&](float radius) {
    // Flashes are told apart by radius with a small tolerance, because the radii are computed
    // floats, and by being additive, unlike the gun's own base.
    return CountIf<DiscCmd>(canvas_, [&](const DiscCmd& d) { return d.additive && std::abs(d.outerRadius - radius) < 1e-4f; });
  };
  Draw();
  EXPECT_EQ(flashes(6.25f), 1u);
  EXPECT_EQ(flashes(8.5f), 1u);
  snapshot_.batteries[0].sinceFired = 0.4f;
  Draw();
  EXPECT_EQ(flashes(4 + 9), 0u);
  // After 0.4 seconds both flashes are over and only the gun's three standing discs remain.
  EXPECT_EQ(AllOfKind<DiscCmd>(canvas_).size(), 3u);  // halo, base and core
}

TEST_F(DefenceTest, TheRingPulsesForThreeAndAHalfSecondsAfterAShot) {
  snapshot_.batteryCoverRadius = 1500;
  frame_.clock = 3.14159265 / 5;  // the pulse at its height
  struct Case {
    float sinceFired;
    uint8_t edge;
    uint8_t ticks;
  };
  // One second after a shot the ring is bright. At exactly 3.5 seconds it is back at its resting
  // alphas, the same as for a gun that has not fired.
  for (const Case& c : {Case{1, 190, 150}, Case{3.5f, 120, 90}, Case{-1, 120, 90}}) {
    snapshot_.batteries.clear();
    AddGun(0, c.sinceFired);
    Draw();
    // The radius is compared exactly: 1500 × 0.2 is the 300 px edge of the ring.
    EXPECT_EQ(CountIf<ArcCmd>(canvas_, [](const ArcCmd& a) { return a.radius == 300; }), 1u);
    EXPECT_EQ(AllOfKind<ArcCmd>(canvas_)[0]->colour.a, c.edge) << c.sinceFired;
    EXPECT_EQ(AllOfKind<PolylineCmd>(canvas_)[0]->colour.a, c.ticks) << c.sinceFired;
  }
}

TEST_F(DefenceTest, TicksFollowTheRingsLengthWithinTheirBounds) {
  AddGun(0);
  snapshot_.batteries[0].position = {100000, 0};  // off screen: only ring lines to count
  // A ring of 300 px is about 1885 px around, and one tick every 14 px makes 134. The 20 px ring
  // would get only 8, so the lower bound of 24 applies.
  for (const auto& [ring, ticks] : {std::pair{1500.0f, 134u}, std::pair{100.0f, 24u}}) {
    snapshot_.batteryCoverRadius = ring;
    Draw();
    EXPECT_EQ(AllOfKind<PolylineCmd>(canvas_).size(), ticks) << ring;
  }
}

TEST_F(DefenceTest, TheBandIsFainterZoomedInWithoutTheOverlay) {
  snapshot_.batteryCoverRadius = 1500;
  AddGun(0);
  Draw(true);
  // The band is the first disc recorded. It is kept fainter in the detailed view, where it lies
  // under the ships, than in the schematic one.
  EXPECT_EQ(AllOfKind<DiscCmd>(canvas_)[0]->colour.a, 9);
  Draw(false);
  EXPECT_EQ(AllOfKind<DiscCmd>(canvas_)[0]->colour.a, 15);
}

TEST(WeaponSummaryTextTest, CountsGunsOfOneNameAndKindTogether) {
  const auto gun = [](uint8_t ion, std::string name) {
    BatteryView b;
    b.ion = ion;
    b.label = std::move(name);
    return b;
  };
  struct Case {
    std::vector<BatteryView> guns;
    std::string text;
  };
  // Guns are grouped by kind and name together, in the order in which each group first appears. In
  // the fourth case the last unnamed battery joins the second group instead of starting a new one.
  const Case cases[] = {
      {{}, ""},
      {{gun(1, ""), gun(1, ""), gun(0, "")}, "2 ion cannons and 1 arclance battery"},
      {{gun(0, "Alpha"), gun(0, "Beta")}, "1 Alpha arclance battery and 1 Beta arclance battery"},
      {{gun(1, ""), gun(0, ""), gun(0, "Kor"), gun(0, "Kor"), gun(0, "Kor"), gun(0, "")},
       "1 ion cannon, 2 arclance batteries and 3 Kor arclance batteries"},
      {{gun(1, "X"), gun(0, "X")}, "1 X ion cannon and 1 X arclance battery"},
  };
  for (const Case& c : cases) {
    std::vector<const BatteryView*> pointers;
    // The pointers refer to the guns held in the case table, which outlives the call.
    for (const BatteryView& b : c.guns) pointers.push_back(&b);
    EXPECT_EQ(WeaponSummaryText(pointers), c.text);
  }
}

// ---- The layers' pictures ----

// One fixed battle with something for every layer, on a small screen.
class LayerPictureTest : public LayerTest {
 protected:
  // Every value here goes into the stored dumps, so changing one means making them anew. The ids,
  // the clock and the event ticks are fixed so that nothing varies between runs.
  LayerPictureTest() {
    view_.viewport = {0, 0, 480, 320};
    view_.zoom = 0.1f;
    frame_.clock = 12.3;
    frame_.viewerSide = 0;
    frame_.planeStyle = 21;
    frame_.measurer = &measurer_;
    // At zoom 0.1 the area is 400 by 280 px, smaller than the 480 by 320 screen, so the grid's
    // outline is part of the picture.
    snapshot_.planeMin = {-2000, -1400};
    snapshot_.planeMax = {2000, 1400};
    snapshot_.planetCentre = {-1500, 900};
    snapshot_.planetRadius = 400;
    snapshot_.batteryCoverRadius = 1100;
    // All edits through this reference come before the next AddRow, which could move the row and
    // leave the reference dangling.
    UnitFacts& flagship = AddRow(0, 0, -400, 0, 120);
    flagship.status = kStatusFlagship;
    flagship.target = 2;
    flagship.firing = 1;
    flagship.velocity = {30, 10};
    flagship.hullFraction = 0.6f;
    UnitFacts& spooling = AddRow(1, 0, -600, -500, 90);
    spooling.status = kStatusWithdrawing;
    spooling.spoolFraction = 0.4f;
    spooling.target = 3;
    AddRow(2, 0, 700, 200, 110, 1).target = 0;
    AddRow(3, 1, 500, -300, 40, 1).craftAlive = 6;
    // The station is needed for more than its body: event 6 draws its beam from it, and the
    // gravity well sits on it with its id.
    AddRow(4, 2, 1200, 700, 200, 1);
    selection_ = {0};
    frame_.hovered = 2;
    GroupView group;
    group.members = {1, 0};
    snapshot_.groups.push_back(group);
    UnitDetails d;
    d.id = 0;
    d.weaponCounts = {3, 1, 0, 0, 0, 2, 1, 1, 1, 0, 2, 0};
    d.weaponRanges = {10, 7, 4};
    d.tractorRange = 900;
    details_.push_back(d);
    snapshot_.tractorLinks.push_back({0, 1});
    snapshot_.gravityWells.push_back({4, {1200, 700}, 1});
    BatteryView own;
    own.side = 0;
    own.label = "Kor";
    own.position = {-1100, 900};
    own.target = 2;
    own.sinceFired = 0.2f;
    BatteryView enemy;
    enemy.side = 1;
    enemy.ion = 1;
    enemy.position = {-1500, 500};
    enemy.knownAlliance = 1;
    snapshot_.batteries = {own, enemy};
    const auto shot = [&](uint8_t kind, Vec2 from, Vec2 to, float progress, int32_t shooter, int32_t target) {
      ShotView s;
      s.weaponKind = kind;
      s.from = {from.x, from.y};
      s.to = {to.x, to.y};
      s.progress = progress;
      // Kind 3 is the one recorded as a miss, so the schematic picture includes a shot that passes
      // beside its squadron.
      s.hits = kind != 3 ? 1 : 0;
      s.shooter = shooter;
      s.target = target;
      snapshot_.shots.push_back(s);
    };
    // A progress of 0.05 lies before the tenth at which the muzzle glow ends, so the glow is in
    // the picture too.
    shot(0, {-400, 0}, {700, 200}, 0.05f, 0, 2);
    shot(1, {700, 200}, {-400, 0}, 0.5f, 2, 0);
    shot(2, {500, -300}, {-600, -500}, 0.7f, 3, 1);
    shot(3, {-600, -500}, {450, -250}, 0.8f, 1, 3);  // a miss at the squadron
    const auto event = [&](uint8_t kind, Vec2 at, float size, float age, int32_t unit) {
      MarkerView m;
      m.kind = kind;
      m.position = {at.x, at.y};
      m.size = size;
      m.age = age;
      m.unit = unit;
      m.tick = 400;
      snapshot_.markers.push_back(m);
    };
    // A destruction without a unit and larger than 250, so it is drawn as a big one. The other
    // events name units that exist, which keeps their unit-bound parts visible.
    event(0, {300, 500}, 320, 0.4f, -1);
    event(1, {-350, 40}, 30, 0.1f, 0);
    event(2, {650, 180}, 30, 0.2f, 2);
    event(3, {700, 250}, 40, 0.3f, 2);
    event(4, {-550, -480}, 60, 0.2f, 1);
    event(5, {-800, 600}, 90, 0.4f, 1);
    event(6, {700, 200}, 120, 0.1f, 2);
  }
  ::testing::AssertionResult Matches(void (*layer)(PlanePainter&), const std::string& name, bool detailed = true) {
    // Each layer is drawn alone on an empty canvas, so a dump changes only when its own layer
    // does. The last path is a temporary folder for the differences.
    canvas_.Clear();
    PlanePainter painter = Painter(detailed);
    layer(painter);
    return test::MatchesDrawList(canvas_, test::SourceFolder("battle_ui/draw_lists") + "/" + name,
                                 ::testing::TempDir() + "draw_list_differences");
  }
  // Fixed character widths keep the label boxes and their collisions independent of any installed
  // font.
  test::FixedMetricsMeasurer measurer_;
};

TEST_F(LayerPictureTest, EveryLayerMatchesItsDump) {
  EXPECT_TRUE(Matches(DrawBackdrop, "plane_backdrop.txt"));
  // Layers with a second, schematic dump look different without detail. The weapon arcs and target
  // lines are compared only in that mode.
  EXPECT_TRUE(Matches(DrawBackdrop, "plane_backdrop_schematic.txt", false));
  EXPECT_TRUE(Matches(DrawGrid, "plane_grid.txt"));
  EXPECT_TRUE(Matches(DrawVignette, "plane_vignette.txt"));
  EXPECT_TRUE(Matches(DrawDefenceRing, "plane_defence_ring.txt"));
  EXPECT_TRUE(Matches(DrawEmplacements, "plane_emplacements.txt"));
  EXPECT_TRUE(Matches(DrawWellMarkers, "plane_well_markers.txt"));
  EXPECT_TRUE(Matches(DrawWeaponArcs, "plane_weapon_arcs.txt", false));
  EXPECT_TRUE(Matches(DrawTargetLines, "plane_target_lines.txt", false));
  EXPECT_TRUE(Matches(DrawTractorBeams, "plane_tractor_beams.txt"));
  EXPECT_TRUE(Matches(DrawShots, "plane_shots.txt"));
  EXPECT_TRUE(Matches(DrawShots, "plane_shots_schematic.txt", false));
  EXPECT_TRUE(Matches(DrawEffectEvents, "plane_effects.txt"));
  EXPECT_TRUE(Matches(DrawUnitOverlays, "plane_unit_overlays.txt"));
  EXPECT_TRUE(Matches(DrawRingCallouts, "plane_ring_callouts.txt"));
  // The view stays angled from here on, so the flat comparisons have to come before this line.
  view_.angledView = true;
  EXPECT_TRUE(Matches(DrawUnitOverlays, "plane_unit_overlays_angled.txt"));
  EXPECT_TRUE(Matches(DrawEffectEvents, "plane_effects_angled.txt"));
}

TEST_F(LayerPictureTest, TheSameSnapshotAndClockGiveTheSameDump) {
  // The overlay is switched on so that the full frame includes the tactical layers as well.
  frame_.overlay = 1;
  DrawBattlePlane(canvas_, frame_);
  const std::string first = test::DumpDrawList(canvas_);
  canvas_.Clear();
  DrawBattlePlane(canvas_, frame_);
  // Equal dumps mean the drawing keeps no state between frames and takes its variation from ids,
  // ticks and the clock.
  EXPECT_EQ(test::DumpDrawList(canvas_), first);
  // Moving only the clock by 0.05 seconds must change something, which shows that the animation is
  // really driven by it.
  frame_.clock += 0.05;
  canvas_.Clear();
  DrawBattlePlane(canvas_, frame_);
  EXPECT_NE(test::DumpDrawList(canvas_), first);
}

}  // namespace
}  // namespace qor::battle_ui
