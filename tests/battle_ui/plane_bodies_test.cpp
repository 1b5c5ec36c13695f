// The plane's unit pass, bodies, class markers, selection highlights, silhouettes and damage effects,
// checked on the commands they record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "battle_ui/plane/plane_frame.h"
#include "battle_ui/plane/plane_hash.h"
#include "battle_ui/plane/ship_damage.h"
#include "battle_ui/plane/unit_bodies.h"
#include "battle_ui/plane/unit_silhouettes.h"
#include "battle_ui/ui.h"
#include "support/draw_commands.h"

namespace qor::battle_ui {
namespace {

// Checks how units are drawn on the plane by running the painting functions against a recording
// canvas and inspecting the commands it holds, so no window or pixels are involved. The fixture
// wires one snapshot, projection, selection and sprite source into a frame. A test changes those
// members, builds a painter or draws the whole plane, then reads back discs, polygons, arcs, lines
// and sprites by type. The lists hold pointers into the canvas, so a value needed after the next
// clear has to be copied first. Separate tests without the fixture pin the class table, the
// silhouette shapes and the hash.
template <typename T>
std::vector<const T*> All(const Canvas& canvas) {
  return test::CommandsOf<T>(canvas);
}

// A catalogue with one sprite key of the given scale.
class OneSprite final : public SpriteCatalog {
 public:
  OneSprite(int32_t key, float scale) : key_(key), scale_(scale) {}
  // The entry is handed out for the one key only. A null for other keys makes a body fall back to
  // its silhouette, which lets a test mix sprite ships with polygon fighters.
  const SpriteEntry* Lookup(int32_t key, bool) const override { return key == key_ ? &entry_ : nullptr; }
  float SpriteScale(int32_t key) const override { return key == key_ ? scale_ : 0; }
  bool DrawSprite(SpriteTarget*, int32_t, bool, bool, float, float, SpriteFrame&) override { return false; }
  void ReleaseAll() override {}

 private:
  int32_t key_;
  float scale_;
  SpriteEntry entry_{true};
};

// Shared state for the body tests. With the default zoom of 0.2 and a radius of 50, a unit is 10
// px in radius and 20 px across.
class PlaneTest : public ::testing::Test {
 protected:
  // The frame keeps pointers to the fixture's own members, so a test can edit the snapshot, view
  // or selection and draw again without wiring anything anew.
  PlaneTest() {
    view_.viewport = {0, 34, 1280, 686};
    view_.zoom = 0.2f;
    frame_.snapshot = &snapshot_;
    frame_.projection = &view_;
    frame_.sprites = &none_;
    frame_.ui = &ui_;
    frame_.selection = &selection_;
  }
  // Returns a reference into the snapshot's vector. A later AddRow may move the storage, so finish
  // editing a row before adding the next one. Hull is full and no damage is set, so a fresh row
  // shows a plain body.
  UnitFacts& AddRow(int32_t id, uint8_t kind, float x, float y, int32_t typeIndex = 0, uint8_t side = 0) {
    UnitFacts row;
    row.id = id;
    row.kind = kind;
    row.side = side;
    row.typeIndex = typeIndex;
    row.position = {x, y};
    row.radius = 50;
    row.hullFraction = 1;
    snapshot_.units.push_back(row);
    return snapshot_.units.back();
  }
  // The view's pixel scale is read when the painter is made, so tests that change the zoom for a
  // body build a new painter afterwards.
  PlanePainter Painter(bool detailed = true) { return {canvas_, frame_, view_, view_.pixelScale, detailed}; }

  ScreenFrame snapshot_;
  ViewProjection view_;
  // The default source has no sprites, which is why bodies show up as polygons unless a test
  // points the frame at a OneSprite.
  NoSpriteSource none_;
  Ui ui_;
  std::vector<int32_t> selection_;
  PlaneFrame frame_;
  Canvas canvas_;
};

// The high byte of an entry is the marker type and the low byte the silhouette index: 0x0306 is
// marker 3 with shape 6, and 0x0812 is marker 8 with shape 18.
TEST(UnitClassCodeTest, TheTableAndItsFallbacks) {
  struct Case {
    uint32_t code;
    uint8_t category;
    uint16_t entry;
  };
  // Code 37 gives the station entry in category 0 and 1 alike, and category 2 gives it even for
  // the unknown code 500. Code 38 depends on the category alone: 0x070A for 1 and 0x0004 for 0.
  const Case cases[] = {{37, 0, 0x0812}, {37, 1, 0x0812}, {500, 2, 0x0812}, {38, 1, 0x070A}, {38, 0, 0x0004},
                        {15, 0, 0x0000}, {19, 0, 0x0000}, {24, 0, 0x0000}, {12, 0, 0x0100}, {3, 0, 0x0306},
                        {29, 1, 0x070A}, {36, 1, 0x0711}, {21, 0, 0x0101}, {10, 0, 0x0502}, {0, 0, 0x0103}};
  for (const Case& c : cases) EXPECT_EQ(UnitClassCode(c.code, c.category), c.entry) << c.code;
}

TEST(UnitSilhouetteTest, ShapesKeepTheirPointsAndFightersHaveFillsOnly) {
  const Silhouette& six = UnitSilhouette(0x0306);
  // An assertion rather than an expectation, because the next line indexes the outline and would
  // read past an empty one.
  ASSERT_EQ(six.outline.size(), 14u);
  EXPECT_EQ(six.outline[0], (Vec2{1, -0.1f}));
  EXPECT_EQ(six.fills.size(), 3u);
  EXPECT_EQ(six.engines, (std::vector<Vec2>{{-1, 0.1f}, {-1, -0.1f}}));
  // The half outline mirrored without its axis points.
  const Silhouette& four = UnitSilhouette(0x0004);
  // Points on the axis are their own mirror image and must not appear twice. Nine points come from
  // a half of five with one on the axis: five plus four mirrored.
  EXPECT_EQ(four.outline.size(), 9u);
  EXPECT_EQ(four.outline.back(), (Vec2{0.8f, -0.16f}));
  EXPECT_EQ(UnitSilhouette(0x0103).outline.size(), 28u);
  EXPECT_EQ(UnitSilhouette(0x0502).details.size(), 8u);
  EXPECT_EQ(UnitSilhouette(0x0502).details[4].size(), 11u);  // closed circles repeat their first point
  const Silhouette& station = UnitSilhouette(0x0812);
  EXPECT_EQ(station.outline.size(), 48u);
  EXPECT_TRUE(station.engines.empty());
  // Shapes 10 to 17 are reached through marker type 7, so index 10 becomes 0x070A. They are drawn
  // from fills alone and have no engine points to place a glow on.
  for (uint16_t index = 10; index <= 17; ++index) {
    const Silhouette& fighter = UnitSilhouette(static_cast<uint16_t>(0x0700 | index));
    EXPECT_FALSE(fighter.fills.empty()) << index;
    EXPECT_TRUE(fighter.outline.empty() && fighter.details.empty() && fighter.engines.empty()) << index;
  }
  // Silhouette 13 is not symmetric: a block on the +y side only.
  const Silhouette& thirteen = UnitSilhouette(0x070D);
  ASSERT_EQ(thirteen.fills.size(), 3u);
  EXPECT_TRUE(std::all_of(thirteen.fills[2].begin(), thirteen.fills[2].end(), [](Vec2 p) { return p.y > 0; }));
}

TEST(UnitSilhouetteTest, EveryShapeHasItsPointCountsAndEngines) {
  struct Case {
    uint16_t index;
    std::vector<size_t> fills;
    size_t outline;
    std::vector<size_t> details;
    std::vector<Vec2> engines;
  };
  // Three engines across the stern at x = -1, one in the middle and two at 0.45 of the width: a
  // width of 0.6 puts them at 0.27 and -0.27. The engine lists are compared with exact float
  // equality, so the products are computed here rather than written as rounded literals.
  const auto dart = [](float w) { return std::vector<Vec2>{{-1, 0.45f * w}, {-1, 0}, {-1, -0.45f * w}}; };
  // Each row gives the point count of every fill, the outline's count, the count of every detail
  // line and the engine positions. The bare index works without a marker type because only the low
  // byte picks the shape.
  const Case cases[] = {
      {0, {5}, 5, {2, 2, 2, 5}, dart(0.6f)},
      {1, {5}, 5, {2, 2, 2, 5}, dart(0.2f)},
      {2, {5}, 5, {2, 2, 2, 5, 11, 11, 11, 11}, dart(0.55f)},
      {3, {28}, 28, {3, 3, 3, 2}, {{-0.98f, 0.09f}, {-0.98f, -0.09f}}},
      {4, {9}, 9, {2, 2, 2, 5}, {{-1, 0.07f}, {-1, -0.07f}}},
      {5, {4, 4, 4}, 12, {2, 2}, {{-1, 0.24f}, {-1, 0.08f}, {-1, -0.08f}, {-1, -0.24f}}},
      {6, {6, 4, 4}, 14, {2, 5}, {{-1, 0.1f}, {-1, -0.1f}}},
      {7, {6}, 6, {2, 5, 5}, {{-1, 0.18f}, {-1, 0}, {-1, -0.18f}}},
      {8, {7, 4, 4}, 7, {2}, {{-1, 0.04f}, {-1, -0.04f}}},
      {9, {8}, 8, {2, 2, 2}, {{-1, 0.2f}, {-1, -0.2f}}},
      {10, {3, 4}, 0, {}, {}},
      {11, {5, 4, 4, 4, 4}, 0, {}, {}},
      {12, {5}, 0, {}, {}},
      {13, {4, 4, 4}, 0, {}, {}},
      {14, {8, 4, 4, 4}, 0, {}, {}},
      {15, {8, 4, 3, 3, 3, 3}, 0, {}, {}},
      {16, {10, 10, 4, 4, 4}, 0, {}, {}},
      {17, {8, 4, 4, 4, 4}, 0, {}, {}},
      {18, {48}, 48, {21, 2}, {}},
  };
  for (const Case& c : cases) {
    const Silhouette& sil = UnitSilhouette(c.index);
    // The sizes are gathered into vectors and compared whole, so an extra or absent polygon fails
    // just as a wrong point count does.
    std::vector<size_t> fills;
    for (const auto& polygon : sil.fills) fills.push_back(polygon.size());
    std::vector<size_t> details;
    for (const auto& line : sil.details) details.push_back(line.size());
    EXPECT_EQ(fills, c.fills) << c.index;
    EXPECT_EQ(sil.outline.size(), c.outline) << c.index;
    EXPECT_EQ(details, c.details) << c.index;
    EXPECT_EQ(sil.engines, c.engines) << c.index;
  }
}

TEST(Lowbias32Test, MatchesThePublishedValues) {
  EXPECT_EQ(Lowbias32(1), 0x688990C0u);
  // Zero is a fixed point of this hash: its shifts and multiplications leave it at zero. A seed of
  // zero therefore gives no variation.
  EXPECT_EQ(Lowbias32(0), 0u);
  // The fraction comes from the low 24 bits: 0x800000 out of 0x1000000 is 0.5, while the top byte
  // 0xFF has no effect. Taken over all 32 bits the result would be close to 1.
  EXPECT_FLOAT_EQ(HashFraction(0xFF800000u), 0.5f);
}

TEST_F(PlaneTest, ASmallShipIsItsClassMarkerAndALargerOneItsSilhouette) {
  // Type 3 maps to 0x0306, so the small form is marker 3 and the large one silhouette 6. The row
  // also carries low hull, weapon hits and ion status, so a marker that let damage through would
  // be noticed.
  UnitFacts& row = AddRow(0, 0, 0, 0, 3);
  row.hullFraction = 0.1f;
  row.critWeapon = 2;
  row.status = kStatusIonised;
  view_.zoom = 0.15f;  // 7.5 px < 9
  PlanePainter small = Painter();
  DrawUnitBody(small, row, nullptr, nullptr);
  // Marker type 3: a diamond and a bar, no damage, no ring.
  EXPECT_EQ(All<PolygonCmd>(canvas_).size(), 1u);
  EXPECT_EQ(All<PolylineCmd>(canvas_).size(), 1u);
  EXPECT_TRUE(All<DiscCmd>(canvas_).empty());
  EXPECT_TRUE(All<ArcCmd>(canvas_).empty());
  canvas_.Clear();
  view_.zoom = 0.2f;
  PlanePainter large = Painter();
  DrawUnitBody(large, row, nullptr, nullptr);
  // Shape 6 has three fills. The damage adds discs but no polygons, so the polygon count is still
  // the shape's own.
  EXPECT_EQ(All<PolygonCmd>(canvas_).size(), UnitSilhouette(0x0306).fills.size());
  EXPECT_FALSE(All<DiscCmd>(canvas_).empty());  // damage glows
}

TEST_F(PlaneTest, MarkerTypesAboveEightDrawNothing) {
  PlanePainter painter = Painter();
  // Marker types run from 0 to 8. One past the end and -1 are both ignored without a command, so a
  // bad type leaves nothing on screen rather than a wrong shape.
  DrawClassMarker(painter, {100, 100}, 0, 0, 9);
  DrawClassMarker(painter, {100, 100}, 0, 0, -1);
  EXPECT_TRUE(canvas_.Commands().empty());
  DrawClassMarker(painter, {100, 100}, 0, 0, 8);
  EXPECT_EQ(canvas_.Commands().size(), 2u);
}

TEST_F(PlaneTest, AWithdrawingShipAtFullSpoolHasEnginesTwoAndAHalfTimesNormal) {
  UnitFacts& row = AddRow(0, 0, 0, 0, 3);
  PlanePainter painter = Painter();
  DrawUnitBody(painter, row, nullptr, nullptr);
  const std::vector<const DiscCmd*> normal = All<DiscCmd>(canvas_);
  ASSERT_EQ(normal.size(), 4u);  // two engines, halo and core each
  // The discs alternate halo and core, so index 1 is the first engine's core. The radius is copied
  // because the pointer refers to a command that the following clear removes.
  const float core = normal[1]->outerRadius;
  canvas_.Clear();
  row.status = kStatusWithdrawing;
  row.spoolFraction = 1;
  DrawUnitBody(painter, row, nullptr, nullptr);
  const std::vector<const DiscCmd*> spooled = All<DiscCmd>(canvas_);
  ASSERT_EQ(spooled.size(), 4u);
  EXPECT_FLOAT_EQ(spooled[1]->outerRadius, core * 2.5f);
  // The halo is twice the core's radius, and the spool factor of 2.5 applies to both: 2 × 2.5 = 5
  // times the normal core.
  EXPECT_FLOAT_EQ(spooled[0]->outerRadius, core * 5);
}

TEST_F(PlaneTest, FlatHighlightsAreBracketsWhenSelectedAndADashedCircleWhenOnlyHovered) {
  const UnitFacts& row = AddRow(4, 0, 0, 0);
  selection_ = {4};
  PlanePainter painter = Painter();
  DrawSelectionHighlight(painter, row, true);
  EXPECT_EQ(All<PolylineCmd>(canvas_).size(), 8u);  // four corners, shade and colour
  EXPECT_TRUE(All<ArcCmd>(canvas_).empty());
  canvas_.Clear();
  selection_.clear();
  // The frame's hovered id is not set here. The row is simply not in the selection, and that alone
  // switches the highlight from brackets to the circle.
  DrawSelectionHighlight(painter, row, true);
  const std::vector<const ArcCmd*> circles = All<ArcCmd>(canvas_);
  ASSERT_EQ(circles.size(), 2u);
  // The pair is shade first, then the coloured circle on top, and the dash is checked on the
  // coloured one.
  EXPECT_GT(circles[1]->stroke.dash, 0);
  EXPECT_TRUE(All<PolylineCmd>(canvas_).empty());
}

// The length passed in is the whole hull, and half of it on screen is compared with 7 px. A length
// of 70 gives 35 × 0.2 = 7 px and draws, so the limit itself is included.
TEST_F(PlaneTest, DamageNeedsSevenPixelsOfHalfLength) {
  UnitFacts& row = AddRow(0, 0, 0, 0);
  row.hullFraction = 0.1f;
  row.critSpeed = 1;
  row.critShield = 1;
  row.critWeapon = 1;
  PlanePainter painter = Painter();
  view_.zoom = 0.2f;
  DrawShipDamage(painter, row, 69);  // 34.5 × 0.2 = 6.9 px
  EXPECT_TRUE(canvas_.Commands().empty());
  DrawShipDamage(painter, row, 70);
  EXPECT_FALSE(canvas_.Commands().empty());
  // With low hull and three kinds of hits at once, the damage of one ship has to stay within 15
  // commands.
  EXPECT_LE(canvas_.Commands().size(), 15u);
}

TEST_F(PlaneTest, FiresStartBelowHalfHullAndAreThreeBelowAQuarterAtFixedPlaces) {
  UnitFacts& row = AddRow(7, 0, 0, 0);
  PlanePainter painter = Painter();
  // Clears and redraws for one hull value. Each call invalidates the pointers returned by the call
  // before it, which is why the first fire's place is kept as a copied Vec2 further down.
  const auto glows = [&](float hull) {
    canvas_.Clear();
    row.hullFraction = hull;
    DrawShipDamage(painter, row, 200);
    return All<DiscCmd>(canvas_);
  };
  // The limit is strict: exactly half hull has no fire, while 0.45 has one.
  EXPECT_TRUE(glows(0.5f).empty());
  EXPECT_EQ(glows(0.45f).size(), 2u);  // one fire: flame and core
  // Below 0.4 the hull vents too: three puffs before the fires.
  const std::vector<const DiscCmd*> low = glows(0.2f);
  // Three vent puffs come first, then three fires of two discs each. Index 3 is the first fire's
  // flame and index 5 the second fire's.
  ASSERT_EQ(low.size(), 3u + 6u);
  const Vec2 firstFire = low[3]->centre;
  frame_.clock = 3.7;  // the clock moves the flicker, never the places
  const std::vector<const DiscCmd*> later = glows(0.2f);
  EXPECT_EQ(later[3]->centre, firstFire);
  // Two fires on one spot would look like a single one, so the second has to stand elsewhere.
  EXPECT_NE(later[5]->centre, later[3]->centre);
}

TEST_F(PlaneTest, DamagedEnginesSputterThirteenTimesASecondEachOnItsOwnHash) {
  UnitFacts& row = AddRow(5, 0, 0, 0);
  row.critSpeed = 2;
  PlanePainter painter = Painter();
  // The seed comes from the unit's id: for id 5 it is the hash of 5 × 7919 + 13 = 39608. Ships
  // with different ids therefore flicker out of step.
  const uint32_t e = Lowbias32(5u * 7919u + 13u);
  int shown[2] = {0, 0};
  for (uint32_t k = 0; k < 60; ++k) {
    canvas_.Clear();
    // The clock is set to the middle of step k, so rounding in the division cannot push it into a
    // neighbouring step.
    frame_.clock = (k + 0.5) / 13.0;
    DrawShipDamage(painter, row, 200);
    // Per engine: its flicker glow (additive) when it shows, then its smoke puff (not additive).
    bool lit[2] = {false, false};
    int engine = 0;
    // The glow is optional but the puff always follows, so the puff is what marks the end of one
    // engine's discs and moves the count on.
    for (const DiscCmd* disc : All<DiscCmd>(canvas_)) {
      if (disc->additive) {
        lit[engine] = true;
      } else {
        ++engine;
      }
    }
    for (uint32_t i = 0; i < 2; ++i) {
      // Each engine adds 31 times its index to the seed and the step, so the two draw from
      // different hash values. A fraction above 0.44 shows the glow, roughly 56 steps in 100.
      EXPECT_EQ(lit[i], HashFraction(Lowbias32(e + k + 31u * i)) > 0.44f) << k << " engine " << i;
      shown[i] += lit[i] ? 1 : 0;
    }
  }
  // Guards against a flicker stuck on or off, which a shared mistake in the expected value could
  // hide.
  EXPECT_GT(shown[0], 0);
  EXPECT_LT(shown[0], 60);
  // Five hits or more: the glow never shows.
  row.critSpeed = 5;
  canvas_.Clear();
  DrawShipDamage(painter, row, 200);
  for (const DiscCmd* disc : All<DiscCmd>(canvas_)) EXPECT_FALSE(disc->additive);
}

TEST_F(PlaneTest, AShipSpritesSizeIsItsScaleWhenPositiveElseItsDiameter) {
  UnitFacts& row = AddRow(0, 0, 0, 0, 3);
  for (const float scale : {0.5f, 0.0f, 300.0f}) {
    canvas_.Clear();
    // The catalogue lives for one pass of the loop and the frame points at it, so the drawing has
    // to happen inside the same pass.
    OneSprite sprite(3, scale);
    frame_.sprites = &sprite;
    PlanePainter painter = Painter();
    DrawUnitBody(painter, row, nullptr, nullptr);
    const std::vector<const SpriteCmd*> sprites = All<SpriteCmd>(canvas_);
    ASSERT_EQ(sprites.size(), 1u);
    // Sprite scale is in world units: 0.5 gives 0.1 px and 300 gives 60 px at this zoom. Zero
    // falls back to the diameter of 2 × 50, which is 20 px.
    EXPECT_FLOAT_EQ(sprites[0]->size, (scale > 0 ? scale : 100.0f) * 0.2f) << scale;
    EXPECT_EQ(sprites[0]->tint, Color(0xFFFFFFFFu));  // detailed: untinted
  }
}

TEST_F(PlaneTest, LowHullVentsWithAnIntactShieldGenerator) {
  UnitFacts& row = AddRow(2, 0, 0, 0);
  row.hullFraction = 0.39f;
  PlanePainter painter = Painter();
  DrawShipDamage(painter, row, 200);
  // Three vent puffs and one fire.
  EXPECT_EQ(All<DiscCmd>(canvas_).size(), 5u);
  canvas_.Clear();
  row.hullFraction = 0.4f;
  DrawShipDamage(painter, row, 200);
  EXPECT_EQ(All<DiscCmd>(canvas_).size(), 2u);
}

TEST_F(PlaneTest, TheFrameHasExactlyOneClipPair) {
  AddRow(0, 0, 0, 0);
  AddRow(1, 1, 100, 100, 29);
  for (const bool angled : {false, true}) {
    canvas_.Clear();
    view_.angledView = angled;
    DrawBattlePlane(canvas_, frame_);
    const std::vector<const ClipCmd*> clips = All<ClipCmd>(canvas_);
    // One command sets the clip and one removes it, first and last in the list. Anything recorded
    // outside the pair could paint over the panels around the plane.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ClipCmd>(canvas_.Commands().front()));
    EXPECT_TRUE(std::holds_alternative<ClipCmd>(canvas_.Commands().back()));
    EXPECT_TRUE(canvas_.ClipStack().empty());
  }
}

TEST_F(PlaneTest, BelowDetailZoomOrWithTheOverlaySquadronsAreTypeSevenMarkers) {
  AddRow(1, 1, 0, 0, 29);
  snapshot_.craft.push_back({1, {10, 10}, 0});
  // No battle area, so the grid adds no lines to count.
  snapshot_.planeMin = {1, 1};
  snapshot_.planeMax = {0, 0};
  struct Case {
    float zoom;
    uint8_t overlay;
    bool angled;
    size_t polygons;  // marker halves, or the fighter's fills plus its shadow's
    size_t lines;     // stems
  };
  // Type 29 maps to 0x070A, whose shape 10 has two fills, so a fighter with its shadow makes four
  // polygons and cannot be mistaken for a marker's two.
  const size_t fighter = UnitSilhouette(0x070A).fills.size();
  // Zoom 0.07 already counts as detail and 0.0699 does not. The overlay forces markers even at
  // 0.2, and only the angled view adds a stem.
  const Case cases[] = {
      {0.0699f, 0, false, 2, 0},
      {0.0699f, 0, true, 2, 1},
      {0.2f, 1, false, 2, 0},
      {0.07f, 0, false, 2 * fighter, 0},
  };
  for (const Case& c : cases) {
    canvas_.Clear();
    view_.zoom = c.zoom;
    view_.angledView = c.angled;
    frame_.overlay = c.overlay;
    DrawBattlePlane(canvas_, frame_);
    EXPECT_EQ(All<PolygonCmd>(canvas_).size(), c.polygons) << c.zoom;
    EXPECT_EQ(All<PolylineCmd>(canvas_).size(), c.lines) << c.zoom;
  }
}

TEST_F(PlaneTest, CraftSizeDependsOnTheSprite) {
  AddRow(1, 1, 0, 0, 29);
  snapshot_.craft.push_back({1, {10, 10}, 0});
  view_.zoom = 0.3f;
  OneSprite zeroScale(29, 0);
  frame_.sprites = &zeroScale;
  DrawBattlePlane(canvas_, frame_);
  std::vector<const SpriteCmd*> sprites = All<SpriteCmd>(canvas_);
  ASSERT_EQ(sprites.size(), 2u);  // shadow and fighter
  // With a sprite of zero scale the size is 24 world units with a floor of 9 px. 24 × 0.3 = 7.2
  // px, so the floor holds here and until the zoom passes 0.375.
  EXPECT_FLOAT_EQ(sprites[1]->size, std::max(9.0f, 24 * 0.3f));
  view_.zoom = 0.1f;
  canvas_.Clear();
  DrawBattlePlane(canvas_, frame_);
  sprites = All<SpriteCmd>(canvas_);
  EXPECT_FLOAT_EQ(sprites[1]->size, 9.0f);
  // Without a sprite: at least 5 pixels.
  frame_.sprites = &none_;
  canvas_.Clear();
  DrawBattlePlane(canvas_, frame_);
  EXPECT_TRUE(All<SpriteCmd>(canvas_).empty());
  const std::vector<const PolygonCmd*> fills = All<PolygonCmd>(canvas_);
  float widest = 0;
  // Measured from the polygon's first point, which gives the fighter's reach along x. At zoom 0.1
  // the size sits on its floor, so the reach may not exceed 5 px.
  for (const Vec2& p : fills.back()->points) widest = std::max(widest, std::fabs(p.x - fills.back()->points[0].x));
  EXPECT_LE(widest, 5.0f + 1e-3f);
}

TEST_F(PlaneTest, AngledBodiesAreSortedByScreenYAndFlatFightersCoverShips) {
  // Ship 0 lower on screen than the fighter's ground point; ship 2 higher.
  AddRow(0, 0, 0, -300, 37, 0).kind = 2;
  AddRow(1, 1, 0, 0, 29);
  AddRow(2, 0, 0, 300, 37, 1).kind = 2;
  snapshot_.craft.push_back({1, {0, 0}, 0});
  // Only key 37 has a sprite, so the two stations record sprites and the fighter, type 29, records
  // polygons. That tells them apart below.
  OneSprite sprite(37, 100);
  frame_.sprites = &sprite;
  view_.angledView = true;
  DrawBattlePlane(canvas_, frame_);
  std::vector<const SpriteCmd*> sprites = All<SpriteCmd>(canvas_);
  ASSERT_EQ(sprites.size(), 2u);
  // The near station was added first, so only a sort by screen y can put the far one ahead.
  // Drawing far to near lets closer bodies cover those behind.
  EXPECT_LT(sprites[0]->pos.y, sprites[1]->pos.y);  // the far station first
  // Flat: every ship before every fighter whatever their places.
  view_.angledView = false;
  canvas_.Clear();
  DrawBattlePlane(canvas_, frame_);
  const auto& commands = canvas_.Commands();
  size_t lastSprite = 0;
  // Starts one past the last index so that the minimum works from the first match on.
  size_t firstFighter = commands.size();
  for (size_t i = 0; i < commands.size(); ++i) {
    if (std::holds_alternative<SpriteCmd>(commands[i])) lastSprite = i;
    if (const auto* polygon = std::get_if<PolygonCmd>(&commands[i])) {
      // Translucent black polygons are shadows, which may lie below the ships, so they do not
      // count as a fighter's body.
      if (polygon->colour != Color(0x5A000000u)) firstFighter = std::min(firstFighter, i);
    }
  }
  EXPECT_LT(lastSprite, firstFighter);
}

}  // namespace
}  // namespace qor::battle_ui
