// The battle host's draw-list replay: a full 1280 x 720 frame of a large battle as the battle screen's
// drawing code records it today (300 units with their rings, dots, bars and labels, beams and explosions,
// and the HUD's panels, buttons, meters and lists of text) replayed with every glyph cached. Measured with
// the batches thrown away (the CPU tessellation alone; the goal: under 2 ms on one core) and drawn by
// SDL's software renderer. Also the ellipsis shortening of a 500-character text (the goal: under 50 us,
// which no full layout per removed character could reach). The font is Debian's Liberation Sans.
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_surface.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"
#include "battle_ui/canvas.h"
#include "battle_ui/styled_shapes.h"
#include "battle_ui/theme.h"
#include "battle_ui/ui.h"
#include "battle_ui/view_projection.h"
#include "native/space_battle/battle_text_atlas.h"
#include "native/space_battle/canvas_replayer.h"

namespace {

namespace bu = qor::battle_ui;
namespace sb = qor::native::space_battle;

// Takes a callable that returns the font paths, not the paths themselves. Each call builds a
// separate atlas, so the replay scenes and the ellipsis benchmark each warm up their own.
sb::TextAtlas MakeAtlas() {
  return sb::TextAtlas([] {
    return qor::minwin::mwgdi::FontFiles{"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                         "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", "bench"};
  });
}

// Stands in for the renderer at the end of a replay, so that only the work of producing the
// vertices is timed. The two counters run on until the sink is assigned afresh.
class DiscardingSink final : public sb::GeometrySink {
 public:
  void RenderGeometry(SDL_Renderer*, SDL_Texture*, const SDL_Vertex* vertices, int count) override {
    // Keeps the compiler from treating the vertices as unused, since nothing here reads them.
    benchmark::DoNotOptimize(vertices);
    vertices_ += count;
    ++calls_;
  }
  int64_t vertices_ = 0;
  int64_t calls_ = 0;
};

// A renderer on a surface of its own: no window or video driver needed.
class SoftwareTarget {
 public:
  // A failed surface leaves both pointers null, and a failed renderer leaves its own null; the
  // constructor reports neither, renderer() just returns null.
  SoftwareTarget()
      : surface_(SDL_CreateSurface(1280, 720, SDL_PIXELFORMAT_ARGB8888)),
        renderer_(surface_ != nullptr ? SDL_CreateSoftwareRenderer(surface_) : nullptr) {}
  // The renderer draws into the surface, so it has to go first.
  ~SoftwareTarget() {
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_DestroySurface(surface_);
  }
  // A copy would hold the same two pointers and destroy them a second time.
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  // Declared before renderer_ because members are initialised in this order and renderer_'s
  // initialiser reads surface_.
  SDL_Surface* surface_;
  SDL_Renderer* renderer_;
};

// The large frame: units spread over the plane in the angled view (its rings are tessellated ellipses),
// then the HUD through the widget context.
void RecordFrame(bu::Canvas& canvas, const bu::TextMeasurer& measurer) {
  const bu::Theme& theme = bu::Theme::Default();
  bu::ViewProjection view;
  view.angledView = true;
  view.zoom = 0.03f;
  canvas.FillRectGradient({0, 0, 1280, 720}, 0xFF201008, 0xFF000000);
  // 21 positions from -20000 to 20000, each giving one line along either axis: 42 grid lines.
  for (int i = -10; i <= 10; ++i) {
    const float at = static_cast<float>(i) * 2000;
    canvas.Line(view.WorldToScreen({at, -20000}), view.WorldToScreen({at, 20000}), 0x30FFFFFF, {1, 0, 0, 0, 0});
    canvas.Line(view.WorldToScreen({-20000, at}), view.WorldToScreen({20000, at}), 0x30FFFFFF, {1, 0, 0, 0, 0});
  }
  for (int32_t unit = 0; unit < 300; ++unit) {
    // Each unit stands 0.61803 of a turn on from the last, which scatters them without randomness,
    // so every run records the same frame. The radius climbs by 300 and starts over every 50
    // units, from 2000 to 16700, inside the grid. Unit 51, for example, has radius 2300 and an
    // angle of about 31.52 turns, just past half a turn.
    const float angle = static_cast<float>(unit) * 0.61803f * 6.2831855f;
    const float radius = 2000 + static_cast<float>(unit % 50) * 300;
    const bu::Vec2 world{radius * std::cos(angle), radius * std::sin(angle)};
    const bu::Vec2 screen = view.WorldToScreen(world);
    const bu::Color side = theme.sideColour[static_cast<size_t>(unit % 2)];
    canvas.WorldCircle(view, world, 400, bu::WithAlpha(side, 120), {1, 4, 3, 0, 0});
    canvas.FillCircle(screen, 3, side);
    bu::SpriteCmd sprite;
    sprite.spriteId = static_cast<uint32_t>(unit % 12);
    sprite.pos = screen;
    sprite.size = 24;
    sprite.angledView = true;
    sprite.tint = 0xFFFFFFFF;
    // The sprite goes straight into the command list, between the unit's dot and its bars, so the
    // list keeps the drawing order.
    canvas.Commands().emplace_back(sprite);
    bu::DrawDualBar(canvas, {screen.x - 12, screen.y + 8, 24, 4}, 0.7f, 0.5f, theme.healthGood, theme, 1);
    canvas.Text("Frigate " + std::to_string(unit), {screen.x, screen.y - 14}, 11, theme.text, 1, 2, false, 90);
  }
  for (int32_t beam = 0; beam < 60; ++beam) {
    // Start points run right from -9000 to 8700 while end points run left from 7000 to -7750, so
    // the beams slant at many angles and cross one another.
    const bu::Vec2 from = view.WorldToScreen({static_cast<float>(beam) * 300 - 9000, -4000});
    const bu::Vec2 to = view.WorldToScreen({static_cast<float>(beam) * -250 + 7000, 5000});
    canvas.Line(from, to, 0xC060FF60, {2, 0, 0, 0, 1}, true);
  }
  for (int32_t blast = 0; blast < 30; ++blast) {
    canvas.Glow(view.WorldToScreen({static_cast<float>(blast) * 600 - 9000, 1000}), 18, 0xA040C0FF, true);
  }

  bu::Ui ui(theme);
  // From here to EndFrame the widgets record into the same canvas, after the battle's commands and
  // so on top of them.
  ui.BeginFrame(canvas, measurer, qor::ViewportInfo{}, 1.0);
  const bu::Rect roster = ui.Panel({8, 8, 280, 520}, "Fleet roster");
  ui.ListBox(1, roster, 40, 22, 3, [&](int32_t index, const bu::Rect& row, bool, bool) {
    ui.Text({row.x + 24, row.y, row.w - 90, row.h}, "Task group " + std::to_string(index) + " of the line",
            {0, 0, 0, 1, false});
    ui.Meter({row.x + row.w - 60, row.y + 8, 50, 6}, 0.6f, theme.healthGood, theme.emptySlot);
  });
  const bu::Rect log = ui.Panel({980, 400, 292, 312}, "Event log");
  for (int32_t line = 0; line < 12; ++line) {
    ui.Text({log.x, log.y + static_cast<float>(line) * 20, log.w, 20},
            "00:" + std::to_string(10 + line) + " Squadron " + std::to_string(line) + " engaged the enemy carrier",
            {11, 0, 0, 1, false});
  }
  const bu::Rect orders = ui.Panel({300, 640, 670, 72}, "Orders");
  const char* const kOrders[] = {"Attack", "Move", "Hold", "Escort", "Withdraw", "Formation", "Focus", "Screen"};
  for (int32_t i = 0; i < 8; ++i) {
    // Numbered from 100 to keep clear of the roster list's 1. The row takes 7 * 82 + 78 = 652
    // pixels of the 670-wide panel.
    ui.Button(100 + static_cast<uint64_t>(i), {orders.x + static_cast<float>(i) * 82, orders.y, 78, 26}, kOrders[i]);
  }
  bu::DrawPanelFrame(canvas, {980, 8, 292, 380}, theme, 1, 1);
  for (int32_t i = 0; i < 12; ++i) {
    // Fills go from 0 to 11/12, so an empty meter is among those drawn.
    bu::DrawMeter(canvas, {992, 40 + static_cast<float>(i) * 26, 268, 10}, static_cast<float>(i) / 12, theme.accent,
                  theme, 1, 10);
  }
  ui.EndFrame();
}

// The recorded frame with all that replaying it needs. atlas_ and sprites_ must stay declared
// ahead of replayer_, which is constructed from them. Recording waits for the constructor's body,
// when canvas_ and atlas_ exist; the atlas that measures the text while recording also serves the
// replay.
class ReplayScene {
 public:
  ReplayScene() : atlas_(MakeAtlas()), replayer_(atlas_, sprites_) { RecordFrame(canvas_, atlas_); }
  bu::Canvas canvas_;
  sb::TextAtlas atlas_;
  bu::NoSpriteSource sprites_;
  sb::CanvasReplayer replayer_;
  SoftwareTarget target_;
};

void BM_ReplayLargeFrameTessellation(benchmark::State& state) {
  ReplayScene scene;
  DiscardingSink sink;
  scene.replayer_.SetGeometrySink(&sink);
  scene.replayer_.Replay(scene.target_.renderer(), scene.canvas_);  // caches every glyph
  // Drops the warm-up's counts, so the division by the iterations below gives figures for one
  // replay. Assigning to the same object keeps the pointer the replayer was given valid.
  sink = DiscardingSink();
  for (auto _ : state) scene.replayer_.Replay(scene.target_.renderer(), scene.canvas_);
  state.counters["commands"] = static_cast<double>(scene.canvas_.Commands().size());
  state.counters["vertices"] = static_cast<double>(sink.vertices_) / static_cast<double>(state.iterations());
  state.counters["batches"] = static_cast<double>(sink.calls_) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReplayLargeFrameTessellation)->Unit(benchmark::kMicrosecond);

// No sink is set here, so the batches go to SDL's renderer. The replay before the loop keeps
// first-time glyph work out of the timing.
void BM_ReplayLargeFrameSoftwareRenderer(benchmark::State& state) {
  ReplayScene scene;
  SDL_Renderer* renderer = scene.target_.renderer();
  scene.replayer_.Replay(renderer, scene.canvas_);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    scene.replayer_.Replay(renderer, scene.canvas_);
    // SDL queues draw commands; without the flush the timing could miss the rasterising itself.
    SDL_FlushRenderer(renderer);
  }
}
BENCHMARK(BM_ReplayLargeFrameSoftwareRenderer)->Unit(benchmark::kMillisecond);

void BM_ShortenLongTextWithEllipsis(benchmark::State& state) {
  sb::TextAtlas atlas = MakeAtlas();
  bu::TextCmd text;
  // Stops at 506 characters, after "Squadron 42 "; the resize then cuts it to exactly 500.
  for (int i = 0; text.text.size() < 500; ++i) text.text += "Squadron " + std::to_string(i) + " ";
  text.text.resize(500);
  text.size = 13;
  text.colour = 0xFFFFFFFF;
  text.maxWidth = static_cast<float>(state.range(0));
  std::vector<SDL_Vertex> vertices;
  // Caches the glyphs and grows the vector before timing; clear() keeps the capacity for the loop.
  atlas.EmitText(text, vertices);
  for (auto _ : state) {
    vertices.clear();
    atlas.EmitText(text, vertices);
    benchmark::DoNotOptimize(vertices.data());
  }
  // Six vertices, two triangles, make one glyph's quad; the vector still holds the last
  // iteration's output, so this counts what was left after shortening.
  state.counters["glyphs"] = static_cast<double>(vertices.size() / 6);
}
// The width limits: 200 leaves room for a part of the text, 2 for next to nothing.
BENCHMARK(BM_ShortenLongTextWithEllipsis)->Arg(200)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
