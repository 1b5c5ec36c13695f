// The battle screen's draw list replayed through SDL: every command becomes batched triangles for
// SDL_RenderGeometry. Solid shapes sample the text atlas's white patch, so they share a batch (and a
// texture) with text; sprites draw from their own textures. Shapes carry a one-pixel transparent fringe
// made here instead of relying on the renderer's anti-aliasing. Main thread only.
#pragma once

#include <SDL3/SDL_render.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"
#include "battle_ui/canvas.h"
#include "native/space_battle/battle_text_atlas.h"

namespace qor::native::space_battle {

// The sprite catalogue's render target is the SDL renderer and its frame textures are SDL textures.
inline battle_ui::SpriteTarget* SpriteTargetOf(SDL_Renderer* renderer) {
  return reinterpret_cast<battle_ui::SpriteTarget*>(renderer);
}
inline SDL_Renderer* RendererOf(battle_ui::SpriteTarget* target) { return reinterpret_cast<SDL_Renderer*>(target); }

// Where a flushed batch goes; SDL_RenderGeometry unless a test records the calls.
class GeometrySink {
 public:
  virtual ~GeometrySink();
  // The texture's (or, without one, the renderer's) blend mode is already set.
  virtual void RenderGeometry(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices,
                              int count) = 0;
};

// The pixels a command's opaque shape is sure to replace, whatever was drawn there before it.
struct ReplayCover {
  size_t command = 0;
  SDL_Rect pixels{};
};

class CanvasReplayer {
 public:
  // Neither is owned; both outlive the replayer.
  CanvasReplayer(TextAtlas& atlas, battle_ui::SpriteCatalog& sprites);
  ~CanvasReplayer();
  CanvasReplayer(const CanvasReplayer&) = delete;
  CanvasReplayer& operator=(const CanvasReplayer&) = delete;

  // Draws the list on the renderer's current target, which the caller has chosen and cleared; leaves no
  // clip rectangle behind.
  void Replay(SDL_Renderer* renderer, const battle_ui::Canvas& canvas);

  // Replay onto `target`, the renderer's current target, which the caller has just cleared to opaque black:
  // where the list begins as an earlier one replayed here did, the pixels that beginning drew are copied back
  // instead of drawn again. Any other target, size or renderer starts afresh.
  void ReplayReusing(SDL_Renderer* renderer, SDL_Texture* target, const battle_ui::Canvas& canvas);

  // Null restores SDL_RenderGeometry.
  void SetGeometrySink(GeometrySink* sink) { sink_ = sink; }

 private:
  // What the kept texture holds: the target's pixels once the commands before `restart` were drawn. With the
  // clip the list had set then and the commands a list must begin with for them to serve.
  struct KeptPixels {
    std::vector<battle_ui::DrawCommand> commands;
    size_t restart = 0;
    std::optional<SDL_Rect> clip;
    uint32_t atlasLayout = 0;  // the glyphs drawn sampled the atlas as it was laid out then
  };
  // A texture kept from keep to keep and the pixels it holds, if any.
  struct KeptSlot {
    std::optional<KeptPixels> pixels;
    SDL_Texture* texture = nullptr;
    SDL_Renderer* renderer = nullptr;
  };
  static void SDLCALL ForgetKeptTexture(void* self, void* slot);
  void ReleaseKeptTextures();
  // The slot's pixels serve a list beginning with their commands, on this replayer's target as it is now.
  bool Serves(const KeptSlot& slot, const std::vector<battle_ui::DrawCommand>& commands, SDL_Renderer* renderer) const;
  void Begin(SDL_Renderer* renderer);
  // The covers of the commands from `first` on, on SDL's software renderer (see the source).
  void FindCovers(const std::vector<battle_ui::DrawCommand>& commands, size_t first);
  // The polygon's edge normals and its corners half a pixel in and out; false for one too small to draw.
  bool Inset(const std::vector<battle_ui::Vec2>& points);
  void Visit(const battle_ui::DrawCommand& command);
  // What a skipped command leaves behind besides pixels: its glyphs in the atlas, its sprite's frame made.
  void Pass(const battle_ui::DrawCommand& command);
  // Keeps the target's pixels as they stand before command `at`, drawing the batch first where that changes no
  // pixel, else as the last flush left them; not the ones just copied back from `restored`.
  void Keep(const std::vector<battle_ui::DrawCommand>& commands, size_t at, const KeptSlot* restored);
  void Flush();
  // The batch on SDL's software renderer, its long thin triangles through clip strips and, for an atlas batch,
  // its opaque shapes untextured; see the source.
  void RenderInStrips(SDL_Texture* texture, bool atlas);
  // Untextured geometry of the blend: flushes a sprite batch or one of the other blend first.
  void UseAtlas(bool additive);
  void AddVertex(battle_ui::Vec2 p, const SDL_FColor& colour);
  void AddTriangle(battle_ui::Vec2 a, const SDL_FColor& ca, battle_ui::Vec2 b, const SDL_FColor& cb,
                   battle_ui::Vec2 c, const SDL_FColor& cc);
  // The quad a0 a1 b1 b0 (a0 a1 one edge in colour ca, b0 b1 the other in cb).
  void AddBand(battle_ui::Vec2 a0, battle_ui::Vec2 a1, const SDL_FColor& ca, battle_ui::Vec2 b0, battle_ui::Vec2 b1,
               const SDL_FColor& cb);
  void FillBox(float x0, float y0, float x1, float y1, const SDL_FColor& colour);
  void DrawRect(const battle_ui::RectCmd& command);
  void StrokePath(const std::vector<battle_ui::Vec2>& points, bool closed, SDL_FColor colour, float width,
                  float feather);
  void DrawStroke(const std::vector<battle_ui::Vec2>& points, bool closed, battle_ui::Color colour,
                  const battle_ui::StrokeStyle& pen, bool additive);
  void DrawArc(const battle_ui::ArcCmd& command);
  void DrawDisc(const battle_ui::DiscCmd& command);
  void FillPolygon(const battle_ui::PolygonCmd& command);
  void AddMesh(const battle_ui::TrianglesCmd& command);
  void DrawText(const battle_ui::TextCmd& command);
  void DrawClip(const battle_ui::ClipCmd& command);
  void DrawSprite(const battle_ui::SpriteCmd& command);

  TextAtlas& atlas_;
  battle_ui::SpriteCatalog& sprites_;
  SDL_Renderer* renderer_ = nullptr;
  std::vector<SDL_Vertex> batch_;
  SDL_Texture* batchTexture_ = nullptr;  // null: the atlas
  bool batchAdditive_ = false;
  SDL_FPoint white_{2, 2};
  GeometrySink* sink_ = nullptr;
  bool strips_ = false;            // the renderer rasterises triangles by their bounding boxes
  std::optional<SDL_Rect> clip_;   // as last set by the list
  // Scratch lists reused from command to command.
  std::vector<battle_ui::Vec2> kept_;
  std::vector<battle_ui::Vec2> segmentNormals_;
  std::vector<battle_ui::Vec2> pointNormals_;
  std::vector<battle_ui::Vec2> dash_;
  std::vector<battle_ui::Vec2> arc_;
  std::vector<battle_ui::Vec2> inner_;
  std::vector<battle_ui::Vec2> outer_;
  std::vector<SDL_FColor> colours_;
  std::vector<SDL_Vertex> passed_;
  // ReplayReusing's memory: what the last replay drew on which target, and the pixels kept from it.
  SDL_Renderer* keptRenderer_ = nullptr;
  SDL_Texture* keptTarget_ = nullptr;
  int keptWidth_ = 0;
  int keptHeight_ = 0;
  std::vector<battle_ui::DrawCommand> last_;
  // Two: a list often differs from the last both where the view moved, early, and late in the HUD, so the pixels
  // before the early difference are kept beside the later ones.
  std::array<KeptSlot, 2> keptSlots_;
  size_t visiting_ = 0;
  size_t drawnBefore_ = 0;  // the command whose flush last drew: those before it are on the target
  std::optional<SDL_Rect> drawnClip_;
  std::vector<size_t> batchCommands_;  // the command each triangle of the batch comes from
  std::vector<ReplayCover> covers_;
  size_t coverBarrier_ = 0;             // a command before it is served by no cover at or after it
  std::optional<size_t> latestCover_;   // of those that left pixels out so far
};

}  // namespace qor::native::space_battle
