// The draw list's replay through SDL on the offscreen host window's software renderer: the pixels of each
// kind of command read back (and compared with committed pictures), and the batches it hands to
// SDL_RenderGeometry counted through the recording seam.
#include "native/space_battle/canvas_replayer.h"

#include <SDL3/SDL_render.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "minwin/host_window.h"
#include "support/battle_text_fonts.h"
#include "support/colour_picture.h"
#include "support/host_window_fixture.h"
#include "support/test_folders.h"

namespace qor::native::space_battle {
namespace {

using battle_ui::Canvas;
using battle_ui::Color;
using battle_ui::Rect;
using battle_ui::StrokeStyle;
using battle_ui::Vec2;

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0x000000FF;  // 0xRRGGBBAA as pictures read
constexpr float kPi = std::numbers::pi_v<float>;

// Counts the batches and keeps what each held, then hands them on to SDL.
class RecordingSink final : public GeometrySink {
 public:
  struct Call {
    SDL_Texture* texture = nullptr;
    std::vector<SDL_Vertex> vertices;
  };
  void RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int count) override {
    calls.push_back({texture, std::vector<SDL_Vertex>(vertices, vertices + count)});
    SDL_RenderGeometry(renderer, texture, vertices, count, nullptr, 0);
  }
  std::vector<size_t> Counts() const {
    std::vector<size_t> out;
    for (const Call& call : calls) out.push_back(call.vertices.size());
    return out;
  }
  std::vector<Call> calls;
};

// Sprites from small textures of the test's own: one frame a key.
class TestSprites final : public battle_ui::SpriteCatalog {
 public:
  struct Sprite {
    SDL_Texture* texture = nullptr;
    battle_ui::SpriteFrame frame;
  };
  const battle_ui::SpriteEntry* Lookup(int32_t key, bool) const override {
    static constexpr battle_ui::SpriteEntry kEntry{true};
    return sprites.contains(key) ? &kEntry : nullptr;
  }
  float SpriteScale(int32_t key) const override {
    auto it = sprites.find(key);
    return it == sprites.end() ? 0 : it->second.frame.scale;
  }
  bool DrawSprite(battle_ui::SpriteTarget* target, int32_t key, bool, bool reserved, float, float,
                  battle_ui::SpriteFrame& out) override {
    lastTarget = target;
    auto it = sprites.find(key);
    if (reserved || it == sprites.end()) return false;
    out = it->second.frame;
    return true;
  }
  void ReleaseAll() override {}

  std::map<int32_t, Sprite> sprites;
  battle_ui::SpriteTarget* lastTarget = nullptr;
};

class CanvasReplayerTest : public test::HostWindowFixture {
 protected:
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 48;

  void SetUp() override {
    ASSERT_TRUE(OpenHost());
    renderer_ = minwin::GetHostRenderer();
    ASSERT_NE(renderer_, nullptr);
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
    ASSERT_NE(target_, nullptr);
  }
  void TearDown() override {
    if (renderer_ != nullptr) SDL_SetRenderTarget(renderer_, nullptr);
    for (auto& [key, sprite] : sprites_.sprites) SDL_DestroyTexture(sprite.texture);
    for (SDL_Texture* texture : large_) SDL_DestroyTexture(texture);
    if (target_ != nullptr) SDL_DestroyTexture(target_);
  }

  // A w x h target of the window's pixel format for the larger pictures, kept until the test ends.
  SDL_Texture* LargeTarget(int w, int h) {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (texture != nullptr) large_.push_back(texture);
    return texture;
  }

  // Makes the texture the target, cleared to opaque black with no clip.
  void ClearTarget(SDL_Texture* target) {
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetRenderClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }

  // Replays the list on a cleared opaque black target and reads it back; `recorded` hands each batch to SDL
  // whole through the recorder, else the replayer cuts them as it does on screen.
  test::ColourPicture Draw(const Canvas& canvas, bool recorded = true) {
    SDL_SetRenderTarget(renderer_, target_);
    SDL_SetRenderClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    recorder_.calls.clear();
    replayer_.SetGeometrySink(recorded ? &recorder_ : nullptr);
    replayer_.Replay(renderer_, canvas);
    std::optional<test::ColourPicture> picture = test::ReadTarget(renderer_);
    EXPECT_TRUE(picture.has_value());
    return picture.value_or(test::ColourPicture{});
  }

  static ::testing::AssertionResult MatchesPicture(const test::ColourPicture& picture, const std::string& name) {
    return test::MatchesColourPicture(picture, test::SourceFolder("native/pictures") + "/" + name + ".png",
                                      test::BuildFolder("picture_differences"));
  }

  // A w x h sprite texture: the left half red, the right half green, its top row blue.
  void AddSprite(int32_t key, int w, int h, float scale, float heading) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = y == 0 ? 0xFFFF0000 : x < w / 2 ? 0xFF0000FF : 0xFF00FF00;
    }
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    ASSERT_NE(texture, nullptr);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
    SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    TestSprites::Sprite sprite;
    sprite.texture = texture;
    sprite.frame.texture = texture;
    sprite.frame.source = Rect{0, 0, static_cast<float>(w), static_cast<float>(h)};
    sprite.frame.scale = scale;
    sprite.frame.heading = heading;
    sprite.frame.anchor = Vec2{0.5f, 0.5f};
    sprites_.sprites[key] = sprite;
  }

  static battle_ui::SpriteCmd Sprite(uint32_t key, Vec2 pos, float heading, float size, bool angled = false) {
    battle_ui::SpriteCmd command;
    command.spriteId = key;
    command.pos = pos;
    command.heading = heading;
    command.size = size;
    command.angledView = angled;
    command.tint = kWhite;
    return command;
  }

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* target_ = nullptr;
  TextAtlas atlas_{test::LiberationSansFiles(true)};
  TestSprites sprites_;
  CanvasReplayer replayer_{atlas_, sprites_};
  RecordingSink recorder_;
  std::vector<SDL_Texture*> large_;
};

StrokeStyle Pen(float width, float dash = 0, float gap = 0, float offset = 0) { return {width, dash, gap, offset, 0}; }

TEST_F(CanvasReplayerTest, AFilledRectangleRoundsEachEdgeOnItsOwn) {
  Canvas canvas;
  canvas.FillRect({10.4f, 10.6f, 5, 5}, kWhite);
  const test::ColourPicture picture = Draw(canvas);
  for (int y = 8; y < 19; ++y) {
    for (int x = 8; x < 18; ++x) {
      const bool inside = x >= 10 && x < 15 && y >= 11 && y < 16;
      EXPECT_EQ(picture.At(x, y), inside ? kWhite : kBlack) << x << "," << y;
    }
  }
  EXPECT_EQ(recorder_.Counts(), (std::vector<size_t>{6}));
}

TEST_F(CanvasReplayerTest, AnOutlineIsAtLeastOnePixelThickAndAnEmptyRectangleDrawsNothing) {
  Canvas canvas;
  canvas.StrokeRect({20, 20, 10, 10}, kWhite, 0.3f);
  canvas.StrokeRect({40, 20, 10, 10}, kWhite, 2.4f);
  canvas.FillRect({5, 5, 0, 8}, kWhite);
  canvas.FillRect({5, 5, 8, 0.4f}, kWhite);
  const test::ColourPicture picture = Draw(canvas);
  EXPECT_EQ(picture.At(20, 20), kWhite);
  EXPECT_EQ(picture.At(29, 25), kWhite);
  EXPECT_EQ(picture.At(25, 29), kWhite);
  EXPECT_EQ(picture.At(21, 21), kBlack);
  EXPECT_EQ(picture.At(41, 21), kWhite);
  EXPECT_EQ(picture.At(42, 22), kBlack);
  EXPECT_EQ(picture.At(48, 25), kWhite);
  EXPECT_EQ(picture.At(47, 25), kBlack);
  EXPECT_EQ(picture.At(5, 5), kBlack);
  // Four bands each; the degenerate fills add nothing.
  EXPECT_EQ(recorder_.Counts(), (std::vector<size_t>{48}));
  // The bands meet without overlapping and stay inside the rectangle: a translucent frame is one shade.
  Canvas translucent;
  translucent.StrokeRect({20, 20, 10, 10}, 0x80FFFFFF, 2);
  const test::ColourPicture frame = Draw(translucent);
  const uint32_t shade = frame.At(25, 20);
  ASSERT_NE(shade, kBlack);
  for (const auto& [x, y] : {std::pair{20, 20}, std::pair{29, 20}, std::pair{29, 29}, std::pair{20, 29},
                              std::pair{21, 25}, std::pair{28, 25}, std::pair{25, 28}}) {
    EXPECT_EQ(frame.At(x, y), shade) << x << "," << y;
  }
  for (const auto& [x, y] : {std::pair{19, 19}, std::pair{28, 19}, std::pair{30, 21}, std::pair{21, 30},
                              std::pair{19, 28}, std::pair{22, 22}, std::pair{27, 27}}) {
    EXPECT_EQ(frame.At(x, y), kBlack) << x << "," << y;
  }
}

TEST_F(CanvasReplayerTest, AThinStrokeIsAOnePixelStrokeAtItsShareOfTheAlpha) {
  Canvas thin;
  thin.Line({5, 10.5f}, {60, 30.5f}, 0xC8FFFFFF, Pen(0.5f));
  Canvas faint;
  faint.Line({5, 10.5f}, {60, 30.5f}, 0x64FFFFFF, Pen(1));
  const test::ColourPicture a = Draw(thin);
  const test::ColourPicture b = Draw(faint);
  EXPECT_EQ(a.pixels, b.pixels);
  Canvas opaque;
  opaque.Line({5, 10.5f}, {60, 30.5f}, 0xFFFFFFFF, Pen(1));
  EXPECT_NE(Draw(opaque).pixels, a.pixels);
}

TEST_F(CanvasReplayerTest, AClosedPathRepeatingItsFirstPointDrawsFourSegments) {
  const std::vector<Vec2> square{{10, 10}, {40, 10}, {40, 40}, {10, 40}};
  std::vector<Vec2> repeated = square;
  repeated.push_back(square.front());
  Canvas once;
  once.Polyline(square, kWhite, Pen(3), true);
  Canvas twice;
  twice.Polyline(repeated, kWhite, Pen(3), true);
  const test::ColourPicture a = Draw(once);
  const std::vector<size_t> counts = recorder_.Counts();
  const test::ColourPicture b = Draw(twice);
  // Per segment an opaque band and two fringes of two triangles each.
  EXPECT_EQ(counts, (std::vector<size_t>{4 * 18}));
  EXPECT_EQ(recorder_.Counts(), counts);
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_TRUE(MatchesPicture(a, "replay_closed_square"));
  // Open, the same points leave the closing side out.
  Canvas open;
  open.Polyline(square, kWhite, Pen(3), false);
  Draw(open);
  EXPECT_EQ(recorder_.Counts(), (std::vector<size_t>{3 * 18}));
}

TEST_F(CanvasReplayerTest, DashesWalkThePathFromTheirOffsetTakenIntoOnePeriod) {
  Canvas negative;
  negative.StrokeCircle({32, 24}, 18, kWhite, Pen(2, 6, 4, -3));
  Canvas positive;
  positive.StrokeCircle({32, 24}, 18, kWhite, Pen(2, 6, 4, 7));
  const test::ColourPicture a = Draw(negative);
  EXPECT_TRUE(MatchesPicture(a, "replay_dashed_ring"));
  EXPECT_EQ(Draw(positive).pixels, a.pixels);
  // A straight dashed line of dashes 6 and gaps 4, started 2 into a dash: lit 0-4, 8-14, 18-24, ...
  Canvas line;
  line.Line({0, 5.5f}, {40, 5.5f}, kWhite, Pen(1, 6, 4, 2));
  const test::ColourPicture dashed = Draw(line);
  const int lit[] = {1, 3, 9, 12, 19, 22, 29, 32};
  const int dark[] = {5, 6, 15, 16, 25, 26, 35, 36};
  for (const int x : lit) EXPECT_NE(dashed.At(x, 5), kBlack) << x;
  for (const int x : dark) EXPECT_EQ(dashed.At(x, 5), kBlack) << x;
  // Without both a dash and a gap the line is solid.
  Canvas solid;
  solid.Line({0, 5.5f}, {40, 5.5f}, kWhite, Pen(1));
  const test::ColourPicture plain = Draw(solid);
  for (const StrokeStyle& pen : {Pen(1, 0, 4, 2), Pen(1, 6, 0, 2), Pen(1, -6, 4, 0)}) {
    Canvas line;
    line.Line({0, 5.5f}, {40, 5.5f}, kWhite, pen);
    EXPECT_EQ(Draw(line).pixels, plain.pixels) << pen.dash << " " << pen.gap;
  }
}

TEST_F(CanvasReplayerTest, AClosedPathMitresEveryCornerFromItsTwoSides) {
  Canvas canvas;
  canvas.Polyline({{8, 40}, {32, 6}, {56, 40}}, kWhite, Pen(4), true);
  canvas.Polyline({{20, 44}, {44, 44}}, 0xFF00FFFF, Pen(2), false);
  EXPECT_TRUE(MatchesPicture(Draw(canvas), "replay_closed_triangle"));
}

TEST_F(CanvasReplayerTest, ANegativeSweepRunsClockwiseOnScreen) {
  Canvas canvas;
  canvas.StrokeArc({32, 24}, 16, 0, -1.0f, kWhite, Pen(2));
  const test::ColourPicture clockwise = Draw(canvas);
  // From the +x axis downward (y grows down the screen): below the centre, nothing above it.
  EXPECT_NE(clockwise.At(45, 32), kBlack);
  EXPECT_EQ(clockwise.At(45, 15), kBlack);
  Canvas other;
  other.StrokeArc({32, 24}, 16, 0, 1.0f, kWhite, Pen(2));
  const test::ColourPicture anticlockwise = Draw(other);
  EXPECT_NE(anticlockwise.At(45, 15), kBlack);
  EXPECT_EQ(anticlockwise.At(45, 32), kBlack);
  // An open arc of n segments: ceil(1 x 16 / 4) = 4, at least 6.
  EXPECT_EQ(recorder_.Counts(), (std::vector<size_t>{6 * 18}));
}

TEST_F(CanvasReplayerTest, AdditiveShapesAddTheirWeightedColourWhereOthersBlend) {
  Canvas added;
  added.FillRect({0, 0, 10, 10}, 0x800000FF, true);
  added.FillRect({0, 0, 10, 10}, 0x800000FF, true);
  Canvas blended;
  blended.FillRect({0, 0, 10, 10}, 0x800000FF);
  blended.FillRect({0, 0, 10, 10}, 0x800000FF);
  const uint32_t sum = Draw(added).At(5, 5) >> 24;
  const uint32_t over = Draw(blended).At(5, 5) >> 24;
  EXPECT_GE(sum, 0xFEu);
  EXPECT_NEAR(static_cast<double>(over), 0xC0, 1);
}

TEST_F(CanvasReplayerTest, CirclesTakeAQuarterOfTheirLengthInSegmentsFromSixTo1024) {
  struct Case {
    float radius;
    size_t segments;
  };
  for (const Case& c : {Case{2, 6}, Case{10, 16}, Case{10000, 1024}}) {
    Canvas canvas;
    canvas.StrokeCircle({32, 24}, c.radius, kWhite, Pen(1));
    Draw(canvas);
    // A one-pixel line is two fringes of two triangles a segment.
    EXPECT_EQ(recorder_.Counts(), (std::vector<size_t>{c.segments * 12})) << c.radius;
    Canvas disc;
    disc.FillCircle({32, 24}, c.radius, kWhite);
    Draw(disc);
    // A solid triangle and an outer fringe a segment.
    EXPECT_EQ(recorder_.Counts(), (std::vector<size_t>{c.segments * 9})) << c.radius;
  }
  Canvas none;
  none.StrokeCircle({32, 24}, 0, kWhite, Pen(1));
  none.StrokeArc({32, 24}, -4, 0, 1, kWhite, Pen(1));
  none.FillCircle({32, 24}, 0, kWhite);
  Draw(none);
  EXPECT_TRUE(recorder_.calls.empty());
}

TEST_F(CanvasReplayerTest, ADiscFadingFromClearToAnOpaqueEdgeIsDrawn) {
  Canvas canvas;
  canvas.FillRingSectorGradient({18, 24}, 0, 14, 0, battle_ui::kFullTurn, 0x0000FF00, 0xFF00FF00);
  canvas.FillRing({48, 24}, 6, 12, 0xFF0000FF);
  canvas.FillRingSector({48, 24}, 0, 0, 0, 1, 0xFFFFFFFF);
  battle_ui::DiscCmd invisible;
  invisible.centre = {48, 8};
  invisible.outerRadius = 5;
  invisible.colour = 0x00FFFFFF;
  canvas.Commands().emplace_back(invisible);
  const test::ColourPicture picture = Draw(canvas);
  EXPECT_TRUE(MatchesPicture(picture, "replay_discs"));
  // Green fading in from the clear centre to the rim.
  const auto green = [&](int x) { return (picture.At(x, 24) >> 16) & 0xFF; };
  EXPECT_LT(green(18), 20u);
  EXPECT_GT(green(18 + 6), 100u);
  EXPECT_GT(green(18 + 12), 220u);
  EXPECT_EQ(picture.At(18 + 12, 24) >> 24, 0u);
  EXPECT_EQ(picture.At(48, 24), kBlack);                    // the ring's hole
  EXPECT_EQ(picture.At(48 + 9, 24), 0xFF0000FFu);           // inside the ring: red
  EXPECT_EQ(picture.At(48, 8), kBlack);
}

TEST_F(CanvasReplayerTest, PolygonsOfEitherWindingMatchAndACollinearOneDrawsNothing) {
  Canvas ccw;
  ccw.FillPolygon({{10, 10}, {40, 10}, {40, 30}, {10, 30}}, 0xFF00C0FF);
  Canvas cw;
  cw.FillPolygon({{10, 10}, {10, 30}, {40, 30}, {40, 10}}, 0xFF00C0FF);
  const test::ColourPicture a = Draw(ccw);
  EXPECT_EQ(a.At(25, 20), 0xFFC000FFu);
  EXPECT_EQ(a.At(11, 20), 0xFFC000FFu);
  EXPECT_EQ(a.At(8, 20), kBlack);
  EXPECT_EQ(Draw(cw).pixels, a.pixels);
  EXPECT_TRUE(MatchesPicture(a, "replay_polygon"));
  Canvas flat;
  flat.FillPolygon({{10, 10}, {20, 20}, {30, 30}}, kWhite);
  flat.FillPolygon({{10, 10}, {20, 20}}, kWhite);
  flat.FillPolygon({{10, 10}, {20, 10}, {20, 20}}, 0x00FFFFFF);
  Draw(flat);
  EXPECT_TRUE(recorder_.calls.empty());
  // Shaded corners: one colour a point.
  Canvas shaded;
  shaded.FillPolygonShaded({{10, 10}, {50, 10}, {50, 40}, {10, 40}}, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF});
  const test::ColourPicture corners = Draw(shaded);
  EXPECT_GT((corners.At(12, 12) >> 24) & 0xFF, 200u);
  EXPECT_GT((corners.At(48, 12) >> 16) & 0xFF, 200u);
}

TEST_F(CanvasReplayerTest, SpritesTurnWithTheirHeadingInTheTopViewOnly) {
  AddSprite(7, 8, 4, 8, 0);
  Canvas canvas;
  canvas.Commands().emplace_back(Sprite(7, {16, 24}, kPi / 2, 16));
  canvas.Commands().emplace_back(Sprite(7, {44, 24}, kPi / 2, 16, true));
  const test::ColourPicture picture = Draw(canvas);
  EXPECT_TRUE(MatchesPicture(picture, "replay_sprites"));
  // Top view, turned a quarter counter-clockwise: the frame's left (red) half is below, its right above.
  EXPECT_EQ(picture.At(16, 28), 0xFF0000FFu);
  EXPECT_EQ(picture.At(16, 20), 0x00FF00FFu);
  // Angled view: drawn as the frame lies, 16 x 8, red left and green right.
  EXPECT_EQ(picture.At(40, 25), 0xFF0000FFu);
  EXPECT_EQ(picture.At(48, 25), 0x00FF00FFu);
  EXPECT_EQ(picture.At(44, 19), kBlack);
  EXPECT_EQ(sprites_.lastTarget, SpriteTargetOf(renderer_));
  ASSERT_EQ(recorder_.calls.size(), 1u);
  EXPECT_EQ(recorder_.calls[0].texture, sprites_.sprites[7].texture);
}

TEST_F(CanvasReplayerTest, AClipLimitsTheFollowingCommandsUntilADisabledClipLiftsIt) {
  Canvas canvas;
  canvas.PushClip({10.5f, 10.5f, 10, 10});
  canvas.FillRect({0, 0, 64, 48}, 0xFF0000FF);
  canvas.PopClip();
  canvas.FillRect({40, 30, 5, 5}, kWhite);
  canvas.PushClip({50, 5, 0, 10});
  canvas.FillRect({0, 0, 64, 48}, 0xFF00FF00);
  canvas.PopClip();
  const test::ColourPicture picture = Draw(canvas);
  // floor and ceil: the clip covers 10 to 21.
  EXPECT_EQ(picture.At(10, 10), 0xFF0000FFu);
  EXPECT_EQ(picture.At(20, 20), 0xFF0000FFu);
  EXPECT_EQ(picture.At(21, 21), kBlack);
  EXPECT_EQ(picture.At(9, 15), kBlack);
  EXPECT_EQ(picture.At(42, 32), kWhite);
  // An empty clip shows nothing.
  EXPECT_EQ(picture.At(50, 8), kBlack);
  EXPECT_EQ(picture.At(30, 40), kBlack);
  // No clip is left behind.
  SDL_Rect clip{1, 1, 1, 1};
  SDL_GetRenderClipRect(renderer_, &clip);
  EXPECT_EQ(clip.w, 0);
  EXPECT_FALSE(SDL_RenderClipEnabled(renderer_));
}

TEST_F(CanvasReplayerTest, UntexturedShapesAndTextOfOneBlendShareOneBatch) {
  Canvas canvas;
  canvas.FillRect({1, 1, 4, 4}, kWhite);
  canvas.Text("Ab", {10, 10}, 13, kWhite, 0, 0, false, 0);
  canvas.FillCircle({30, 30}, 4, kWhite);
  canvas.Line({0, 0}, {10, 10}, kWhite, Pen(1));
  canvas.FillTriangle({0, 0}, {5, 0}, {0, 5}, kWhite);
  canvas.Triangles({{{0, 0}, kWhite}, {{5, 0}, kWhite}, {{0, 5}, kWhite}});
  canvas.StrokeArc({30, 30}, 8, 0, 1, kWhite, Pen(1));
  Draw(canvas);
  ASSERT_EQ(recorder_.calls.size(), 1u);
  EXPECT_EQ(recorder_.calls[0].texture, atlas_.Texture());
  EXPECT_NE(atlas_.Texture(), nullptr);
  // Solid vertices sample the white patch, in texture units of the atlas side.
  const SDL_Vertex& corner = recorder_.calls[0].vertices[0];
  EXPECT_FLOAT_EQ(corner.tex_coord.x, 1.0f / 1024);
  const SDL_Vertex& line = recorder_.calls[0].vertices.back();
  EXPECT_FLOAT_EQ(line.tex_coord.x, 2.0f / 1024);
}

TEST_F(CanvasReplayerTest, ABatchIsFlushedOnlyOnATextureBlendOrClipChangeAndAtTheEnd) {
  AddSprite(1, 4, 4, 4, 0);
  AddSprite(2, 4, 4, 4, 0);
  struct Case {
    const char* name;
    std::function<void(Canvas&)> record;
    size_t calls;
  };
  const auto rect = [](Canvas& c) { c.FillRect({1, 1, 4, 4}, kWhite); };
  const auto glow = [](Canvas& c) { c.FillRect({1, 1, 4, 4}, kWhite, true); };
  const auto text = [](Canvas& c) { c.Text("Hi", {10, 10}, 13, kWhite, 0, 0, false, 0); };
  const auto sprite = [](uint32_t key) {
    return [key](Canvas& c) { c.Commands().emplace_back(Sprite(key, {20, 20}, 0, 8)); };
  };
  const auto clip = [](Canvas& c) { c.PushClip({0, 0, 30, 30}); };
  const auto all = [](std::vector<std::function<void(Canvas&)>> parts) {
    return [parts](Canvas& c) {
      for (const auto& part : parts) part(c);
    };
  };
  for (const Case& c : {
           Case{"additive change", all({rect, glow, rect}), 3},
           Case{"additive run", all({glow, glow}), 1},
           Case{"text after additive", all({glow, text}), 2},
           Case{"text after a sprite", all({sprite(1), text}), 2},
           Case{"shape after a sprite", all({sprite(1), rect}), 2},
           Case{"sprites of one texture", all({sprite(1), sprite(1)}), 1},
           Case{"sprites of two textures", all({sprite(1), sprite(2)}), 2},
           Case{"clip", all({rect, clip, rect}), 2},
           Case{"unknown sprite", all({rect, sprite(99), rect}), 1},
           Case{"empty and invisible text", all({rect, [](Canvas& c) { c.Text("", {0, 0}, 13, kWhite, 0, 0, false, 0); },
                                                 [](Canvas& c) { c.Text("x", {0, 0}, 13, 0x00FFFFFF, 0, 0, false, 0); },
                                                 rect}),
                1},
       }) {
    Canvas canvas;
    c.record(canvas);
    Draw(canvas);
    EXPECT_EQ(recorder_.calls.size(), c.calls) << c.name;
  }
}

TEST_F(CanvasReplayerTest, AMeshDropsTrailingVerticesSoLaterTrianglesKeepTheirCorners) {
  Canvas canvas;
  canvas.Triangles({{{0, 0}, 0xFF0000FF}, {{30, 0}, 0xFF0000FF}, {{0, 30}, 0xFF0000FF}, {{60, 40}, 0xFF0000FF}});
  canvas.FillRect({40, 30, 10, 10}, kWhite);
  const test::ColourPicture picture = Draw(canvas);
  ASSERT_EQ(recorder_.Counts(), (std::vector<size_t>{3 + 6}));
  EXPECT_FLOAT_EQ(recorder_.calls[0].vertices[3].position.x, 40);
  EXPECT_FLOAT_EQ(recorder_.calls[0].vertices[3].position.y, 30);
  EXPECT_EQ(picture.At(5, 5), 0xFF0000FFu);
  EXPECT_EQ(picture.At(45, 35), kWhite);
  EXPECT_EQ(picture.At(55, 35), kBlack);
}

// Only a triangle clear at all three corners can be left out: one opaque at a single corner fades in
// towards it, whichever corner that is, drawn whole or cut as on screen.
TEST_F(CanvasReplayerTest, ATriangleOpaqueAtOneCornerOnlyFadesInTowardsThatCorner) {
  const Vec2 corners[] = {{0, 0}, {40, 0}, {0, 40}};
  const std::pair<int, int> near[] = {{2, 2}, {35, 2}, {2, 35}};  // a pixel inside by each corner
  for (const bool recorded : {true, false}) {
    for (size_t opaque = 0; opaque < 3; ++opaque) {
      SCOPED_TRACE(testing::Message() << "opaque corner " << opaque << (recorded ? ", whole" : ", cut"));
      std::vector<battle_ui::ColoredVertex> mesh;
      for (size_t k = 0; k < 3; ++k) mesh.push_back({corners[k], k == opaque ? 0xFFFFFFFFu : 0x00FFFFFFu});
      Canvas canvas;
      canvas.Triangles(mesh);
      const test::ColourPicture picture = Draw(canvas, recorded);
      for (size_t k = 0; k < 3; ++k) {
        const uint32_t red = picture.At(near[k].first, near[k].second) >> 24;
        if (k == opaque) {
          EXPECT_GT(red, 200u) << "by corner " << k;
        } else {
          EXPECT_LT(red, 40u) << "by corner " << k;
        }
      }
    }
  }
}

TEST_F(CanvasReplayerTest, TextDrawsFromTheAtlasOverSolidShapes) {
  Canvas canvas;
  canvas.FillRect({0, 0, 64, 24}, 0xFF402010);
  canvas.Text("Fleet", {4, 4}, 13, kWhite, 0, 0, false, 0);
  canvas.Text("Bold", {60, 44}, 12, 0xFF40C0FF, 2, 3, true, 0);
  canvas.Text("Shortened text", {4, 26}, 11, 0xFFFFFF80, 0, 0, false, 40);
  const test::ColourPicture picture = Draw(canvas);
  EXPECT_TRUE(MatchesPicture(picture, "replay_text"));
  ASSERT_EQ(recorder_.calls.size(), 1u);
}

TEST_F(CanvasReplayerTest, AGlyphWithoutRoomInAFullAtlasDrawsFromTheNextReplayOn) {
  Canvas canvas;
  canvas.Text("Q", {10, 10}, 13, kWhite, 0, 0, false, 0);
  while (atlas_.AllocateRect(2000, 2000).has_value()) {
  }
  while (atlas_.AllocateRect(TextAtlas::kMaxSide, 1).has_value()) {
  }
  Draw(canvas);
  EXPECT_TRUE(recorder_.calls.empty());
  const test::ColourPicture drawn = Draw(canvas);
  EXPECT_EQ(recorder_.Counts(), (std::vector<size_t>{6}));
  uint32_t brightest = 0;
  for (int y = 10; y < 24; ++y) {
    for (int x = 10; x < 22; ++x) brightest = std::max(brightest, drawn.At(x, y) >> 24);
  }
  EXPECT_GT(brightest, 200u);
}

// Long thin triangles at a slant, drawn straight to SDL's software renderer, go through clip strips, fully
// clear ones and those wholly off the target or outside the clip are left out, and opaque shapes are drawn
// untextured; through the recording seam each batch is one call. Both give the same pixels, under a clip and
// without.
TEST_F(CanvasReplayerTest, LongThinShapesDrawTheSamePixelsAsOneCallABatch) {
  constexpr int kW = 512;
  constexpr int kH = 384;
  SDL_Texture* large = LargeTarget(kW, kH);
  ASSERT_NE(large, nullptr);
  AddSprite(3, 64, 2, 8, 0);
  Canvas canvas;
  const auto shapes = [&](float shift) {
    canvas.Line({-2000 + shift, -1500}, {3000 + shift, 2200}, 0xC0FFC080, {1, 0, 0, 0, 0});
    canvas.Line({5 + shift, 380}, {507, 3 + shift}, 0xA080FFFF, {2.5f, 0, 0, 0, 1.5f});
    canvas.Line({20 + shift, 10}, {60 + shift, 370}, 0xFFFFFFFF, {4, 0, 0, 0, 0});
    canvas.Line({0, 200 + shift}, {511, 160 + shift}, 0x80FF8040, {1.5f, 0, 0, 0, 0}, true);
    canvas.Line({30, 20 + shift}, {480, 360}, 0xFF40A0FF, {2, 9, 5, 3, 0});
    canvas.Glow({400 + shift, 300}, 350, 0x6040C0FF);
    canvas.FillRingSectorGradient({-40 + shift, 200}, 120, 420, -0.6f, 1.9f, 0x00FFFFFF, 0x9020A0FF);
    canvas.FillCircle({250, 190 + shift}, 170, 0x3020FF20);
    canvas.FillCircle({700 + shift, 100}, 90, 0x9040FF40);
    canvas.StrokeCircle({256, 192}, 180 + shift, 0xE0FFFFFF, {1.5f, 0, 0, 0, 1});
    canvas.FillPolygon({{256 + shift, 10}, {270, 180}, {500, 192}, {270, 204}, {256, 374}, {242, 204}, {12, 192},
                        {242, 180}},
                       0x70C08040);
    canvas.Text("Fleet", {200, 100 + shift}, 13, kWhite, 0, 0, false, 0);
    canvas.FillRect({300, 40 + shift, 60, 30}, 0x80FF0000);
    canvas.Triangles({{{10, 10 + shift}, 0xFF0000FF},
                      {{500, 300}, 0x00FF00FF},
                      {{505, 310 + shift}, 0x0000FFFF},
                      {{400, 5}, 0xFFFFFFFF},
                      {{100 + shift, 380}, 0x80FFFFFF},
                      {{96, 383}, 0x40FFFFFF},
                      {{40 + shift, 40}, 0xFFFFFF00},
                      {{480, 60}, 0xFF000000},
                      {{60, 350 + shift}, 0x00FF0000}});
    canvas.FillRingSectorGradient({256 + shift, 192}, 60, 330, 0, 6.3f, 0x00000000, 0x000000A0);
    // Opaque over translucent: a shaded panel, a plain box, a graded mesh and, added, a box that still blends.
    canvas.FillPolygonShaded({{60 + shift, 250}, {200, 240}, {210, 330 + shift}, {70, 340}},
                             {0xFF2060A0, 0xFF80C0E0, 0xFF102030, 0xFFE0A040});
    canvas.FillRect({150 + shift, 120, 90, 70}, 0xFF30C060);
    canvas.Triangles({{{330, 250 + shift}, 0xFF0000FF}, {{480, 240}, 0xFF00FF00}, {{420 + shift, 370}, 0xFFFF0000}});
    canvas.FillRect({200, 280 + shift, 120, 40}, 0xFF4080C0, true);
    battle_ui::SpriteCmd beam = Sprite(3, {256 + shift, 192}, 0.5f, 420);
    beam.tint = 0xC0FFFFFF;
    canvas.Commands().emplace_back(beam);
  };
  shapes(0);
  canvas.PushClip({100.5f, 50.5f, 200, 150});
  shapes(7);
  canvas.PopClip();
  canvas.Line({511, 0}, {0, 383}, 0xFFFFFFFF, {1, 0, 0, 0, 0});

  const auto draw = [&](GeometrySink* sink) {
    ClearTarget(large);
    replayer_.SetGeometrySink(sink);
    replayer_.Replay(renderer_, canvas);
    EXPECT_FALSE(SDL_RenderClipEnabled(renderer_));
    return test::ReadTarget(renderer_).value_or(test::ColourPicture{});
  };
  const test::ColourPicture strips = draw(nullptr);
  const test::ColourPicture whole = draw(&recorder_);
  ASSERT_EQ(strips.width, kW);
  ASSERT_EQ(whole.width, kW);
  EXPECT_TRUE(strips.pixels == whole.pixels);
  int32_t lit = 0;
  int32_t differ = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      lit += whole.At(x, y) != kBlack;
      differ += strips.At(x, y) != whole.At(x, y);
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, kW * kH / 2);
}

// What a later opaque panel, box or frame side covers is left undrawn on the software renderer: a ring, lines, a
// glow and a shadow under them, in and out of a clip, give the pixels of one call a batch, replayed whole and
// replayed over the pixels kept from a list that first differed before the panel, at it or after it.
TEST_F(CanvasReplayerTest, ShapesUnderALaterOpaquePanelDrawAsOneCallABatchWholeAndReused) {
  constexpr int kW = 512;
  constexpr int kH = 384;
  SDL_Texture* large = LargeTarget(kW, kH);
  ASSERT_NE(large, nullptr);
  // `early` moves a shape under the panel, `panel` the panel, `late` a shape over it.
  const auto list = [&](float early, float panel, float late) {
    Canvas canvas;
    canvas.FillRect({0, 0, kW, kH}, 0xFF101830);
    canvas.FillRingSectorGradient({256, 192}, 120, 330, 0, 6.3f, 0x00000000, 0xA0000000);
    canvas.Line({0, 10 + early}, {511, 370}, 0x80FFC080, {1, 0, 0, 0, 0});
    canvas.Glow({90 + early, 200}, 120, 0x6040C0FF);
    canvas.FillCircle({300, 250}, 90, 0x5020FF20);
    const auto octagon = [](float x, float y, float w, float h, float c) {
      return std::vector<Vec2>{{x + c, y}, {x + w - c, y}, {x + w, y + c}, {x + w, y + h - c},
                               {x + w - c, y + h}, {x + c, y + h}, {x, y + h - c}, {x, y + c}};
    };
    canvas.FillPolygon(octagon(22.5f + panel, 33, 230, 300, 9), 0x50000000);
    canvas.FillPolygonShaded(octagon(20 + panel, 30, 230, 300, 9),
                             {0xFF405060, 0xFF405060, 0xFF304050, 0xFF203040, 0xFF102030, 0xFF102030, 0xFF203040,
                              0xFF304050});
    canvas.FillPolygonShaded(octagon(23 + panel, 33, 224, 294, 7),
                             {0xEC202830, 0xEC202830, 0xEC182028, 0xEC101820, 0xEC081018, 0xEC081018, 0xEC101820,
                              0xEC182028});
    canvas.PushClip({300.5f, 20, 190, 330});
    canvas.FillRingSectorGradient({400, 180}, 0, 200, 0, 6.3f, 0x20FFFFFF, 0x90FF8040);
    canvas.FillRect({280, 60, 240, 120}, 0xFF306090);
    canvas.PopClip();
    canvas.StrokeRect({260, 200, 240, 170}, 0xFFC0A060, 18);
    canvas.Line({20, 370}, {500 + late, 40}, 0xC0FFFFFF, {3, 0, 0, 0, 1});
    canvas.Text("Fleet", {40 + late, 60}, 13, kWhite, 0, 0, false, 0);
    return canvas;
  };
  const auto read = [&] { return test::ReadTarget(renderer_).value_or(test::ColourPicture{}); };
  const struct {
    float early;
    float panel;
    float late;
  } kLists[] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 6}, {0, 0, 6}, {5, 0, 6}, {5, 0, 0},
                {5, 0, 0}, {0, 0, 0}, {5, 0, 0}, {5, 40, 0}, {0, 40, 0}, {0, 0, 0}};
  CanvasReplayer whole(atlas_, sprites_);
  // A whole replay draws a list the same every time: a list that comes again is checked against the
  // pictures its first time drew.
  std::map<std::vector<float>, test::ColourPicture> wholes;
  for (size_t i = 0; i < std::size(kLists); ++i) {
    SCOPED_TRACE(testing::Message() << "list " << i);
    const Canvas canvas = list(kLists[i].early, kLists[i].panel, kLists[i].late);
    const std::vector<float> key{kLists[i].early, kLists[i].panel, kLists[i].late};
    if (wholes.count(key) == 0) {
      ClearTarget(large);
      whole.SetGeometrySink(&recorder_);
      whole.Replay(renderer_, canvas);
      const test::ColourPicture expected = read();
      ClearTarget(large);
      whole.SetGeometrySink(nullptr);
      whole.Replay(renderer_, canvas);
      const test::ColourPicture left = read();
      ASSERT_EQ(expected.width, kW);
      EXPECT_TRUE(left.pixels == expected.pixels);
      wholes.emplace(key, expected);
    }
    const test::ColourPicture& expected = wholes.at(key);
    ClearTarget(large);
    replayer_.SetGeometrySink(nullptr);
    replayer_.ReplayReusing(renderer_, large, canvas);
    EXPECT_FALSE(SDL_RenderClipEnabled(renderer_));
    const test::ColourPicture reused = read();
    EXPECT_TRUE(reused.pixels == expected.pixels);
  }
}

// Lists replayed one after another onto one target, each beginning as the last did for a while, draw what
// each draws whole on a cleared target: where they first differ after text, a sprite, a clip or a box cut in
// two triangles, shorter or longer, or not at all; and where one differs from the last before the pixels kept
// from it but after those kept from the one before.
TEST_F(CanvasReplayerTest, AListBeginningAsTheLastReplayedDrawsAsItDoesWhole) {
  AddSprite(3, 16, 8, 8, 0);
  SDL_Texture* large = LargeTarget(256, 192);
  ASSERT_NE(large, nullptr);
  // The list with its `changed` command (none past the end) drawn differently, cut after `length` commands.
  const auto list = [&](size_t changed, size_t length) {
    Canvas canvas;
    const auto add = [&](size_t index, const std::function<void(uint32_t)>& command) {
      if (canvas.Commands().size() < length) command(index == changed ? 0xFF40C0FFu : 0xFFFFFFFFu);
    };
    add(0, [&](uint32_t c) { canvas.FillRect({0, 0, 256, 192}, c & 0xFF402010u); });
    add(1, [&](uint32_t c) { canvas.FillRingSectorGradient({128, 96}, 60, 170, 0, 6.3f, 0x00000000, c & 0xA0000000u); });
    add(2, [&](uint32_t c) { canvas.Text("Fleet", {10, 10}, 13, c, 0, 0, false, 0); });
    add(3, [&](uint32_t c) { canvas.FillRect({30, 40, 50, 20}, c & 0xC0FFFF40u); });
    add(4, [&](uint32_t c) { canvas.Commands().emplace_back(Sprite(3, {140, 60}, c == kWhite ? 0.3f : 1.2f, 40)); });
    add(5, [&](uint32_t c) { canvas.Line({5, 180}, {250, 20}, c & 0xA080FFFFu, {2, 0, 0, 0, 1}); });
    add(6, [&](uint32_t c) { canvas.PushClip({20.5f, 30, 150, 120}); canvas.FillCircle({90, 90}, 70, c & 0x6020FF20u); });
    add(7, [&](uint32_t c) { canvas.Text("Bold", {60, 100}, 12, c, 0, 0, true, 0); });
    add(8, [&](uint32_t c) { canvas.FillRect({100, 120, 40, 30}, c); });
    add(9, [&](uint32_t c) { canvas.PopClip(); canvas.FillPolygon({{200, 100}, {250, 180}, {150, 170}}, c & 0x90FFFFFFu); });
    add(10, [&](uint32_t c) { canvas.Glow({60, 150}, 40, c & 0x8040C0FFu, true); });
    return canvas;
  };
  constexpr size_t kAll = 100;
  const struct {
    size_t changed;
    size_t length;
  } kLists[] = {{kAll, kAll}, {10, kAll}, {10, kAll}, {kAll, kAll}, {8, kAll}, {3, kAll}, {kAll, kAll},
                {kAll, 6},    {5, kAll},  {kAll, 9},  {0, kAll},   {kAll, kAll}, {7, kAll}, {kAll, kAll},
                {3, kAll},    {8, kAll},  {8, kAll},  {5, kAll},   {8, kAll},    {5, kAll}, {9, kAll}};
  const auto read = [&] { return test::ReadTarget(renderer_).value_or(test::ColourPicture{}); };
  replayer_.SetGeometrySink(nullptr);
  CanvasReplayer whole(atlas_, sprites_);
  for (size_t i = 0; i < std::size(kLists); ++i) {
    SCOPED_TRACE(testing::Message() << "list " << i);
    const Canvas canvas = list(kLists[i].changed, kLists[i].length);
    ClearTarget(large);
    whole.Replay(renderer_, canvas);
    const test::ColourPicture expected = read();
    ClearTarget(large);
    replayer_.ReplayReusing(renderer_, large, canvas);
    EXPECT_FALSE(SDL_RenderClipEnabled(renderer_));
    const test::ColourPicture reused = read();
    ASSERT_EQ(reused.width, 256);
    EXPECT_TRUE(reused.pixels == expected.pixels);
  }
}

TEST_F(CanvasReplayerTest, WithoutAFontTextDrawsNothingAndShapesStillDraw) {
  TextAtlas fontless(test::NoFontFiles());
  testing::internal::CaptureStderr();
  CanvasReplayer replayer(fontless, sprites_);
  replayer.SetGeometrySink(&recorder_);
  Canvas canvas;
  canvas.Text("Fleet", {4, 4}, 13, kWhite, 0, 0, false, 0);
  canvas.FillRect({10, 10, 4, 4}, kWhite);
  SDL_SetRenderTarget(renderer_, target_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  replayer.Replay(renderer_, canvas);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(recorder_.Counts(), (std::vector<size_t>{6}));
  const std::optional<test::ColourPicture> picture = test::ReadTarget(renderer_);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->At(11, 11), kWhite);
}

}  // namespace
}  // namespace qor::native::space_battle
