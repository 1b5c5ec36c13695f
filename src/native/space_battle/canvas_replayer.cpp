#include "native/space_battle/canvas_replayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <type_traits>
#include <variant>

namespace qor::native::space_battle {

using battle_ui::Color;
using battle_ui::Vec2;

namespace {

constexpr float kPointEpsilon = 0.001f;
constexpr float kNormalEpsilon = 1e-6f;
constexpr float kMiterLimit = 100;
constexpr float kDashEpsilon = 1e-4f;
constexpr int32_t kMinSegments = 6;
constexpr int32_t kMaxSegments = 1024;
// The kept texture's mark: its clean-up runs when SDL destroys the texture, with its renderer or by us.
constexpr const char* kKeptTextureProperty = "qor.canvas_replayer.kept";
// Whole-pixel clip edges stay well inside int.
constexpr double kPixelLimit = 1 << 30;

SDL_FColor ToFloat(Color c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

SDL_FColor Clear(SDL_FColor c) {
  c.a = 0;
  return c;
}

Vec2 Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Scale(Vec2 a, float k) { return {a.x * k, a.y * k}; }
float Length(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// The unit normal (dy, -dx) of a segment, zero for one too short to have a direction.
Vec2 SegmentNormal(Vec2 from, Vec2 to) {
  const Vec2 d = Sub(to, from);
  const float length = Length(d);
  if (length <= kNormalEpsilon) return {0, 0};
  return {d.y / length, -d.x / length};
}

// The mean of two segment normals as a miter: scaled to reach the offset lines, at most kMiterLimit long.
Vec2 MiterNormal(Vec2 a, Vec2 b) {
  Vec2 mean{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const float squared = mean.x * mean.x + mean.y * mean.y;
  if (squared > kNormalEpsilon) mean = Scale(mean, std::min(kMiterLimit, 1 / squared));
  return mean;
}

// Segments of an arc or disc of the radius over the sweep: a quarter of the arc's length, 6 to 1024.
int32_t SegmentCount(float sweep, float radius) {
  const double count = std::ceil(static_cast<double>(std::fabs(sweep)) * radius * 0.25);
  if (!(count >= kMinSegments)) return kMinSegments;
  if (count >= kMaxSegments) return kMaxSegments;
  return static_cast<int32_t>(count);
}

Vec2 OnCircle(Vec2 centre, float radius, float angle) {
  return {centre.x + radius * std::cos(angle), centre.y - radius * std::sin(angle)};
}

int ClipEdge(double v) { return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit)); }

// The whole pixels an enabled clip command lets through.
SDL_Rect ClipRectOf(const battle_ui::ClipCmd& command) {
  const int x0 = ClipEdge(std::floor(static_cast<double>(command.rect.x)));
  const int y0 = ClipEdge(std::floor(static_cast<double>(command.rect.y)));
  const int x1 = ClipEdge(std::ceil(static_cast<double>(command.rect.x) + command.rect.w));
  const int y1 = ClipEdge(std::ceil(static_cast<double>(command.rect.y) + command.rect.h));
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// SDL's software renderer truncates each corner to a whole pixel, then tests the centre of every pixel in the
// triangle's bounding box (within the clip). A long thin triangle at a slant, a diagonal line's edge or a slice
// of a wide ring, has a box hundreds of times its area, so it is drawn a strip of rows at a time under clip
// rectangles that each hold only that strip's share of it. SDL works each pixel out from its position and
// the corners alone, whatever the clip, and the strips never overlap: the pixels are the same.
constexpr int64_t kThinBox = 2048;  // a smaller box costs less than a strip's calls
constexpr int64_t kThinRatio = 2;   // box over doubled area: a box over four times the triangle
constexpr double kStripCost = 500;  // a strip's calls, counted in tested pixels
constexpr double kMinStrip = 4;
constexpr size_t kMaxThinRun = 8;   // a line's bands go together, a ring's slices not all at once
constexpr float kCornerLimit = 1 << 28;

// A triangle's corners in SDL's whole pixels.
struct Corners {
  int64_t x[3];
  int64_t y[3];
};

// Pixels [x0, x1) x [y0, y1).
struct PixelBox {
  int64_t x0 = 0;
  int64_t y0 = 0;
  int64_t x1 = 0;
  int64_t y1 = 0;
  int64_t Area() const { return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0; }
};

PixelBox Meet(const PixelBox& a, const PixelBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

PixelBox Widened(const PixelBox& a) { return {a.x0 - 1, a.y0 - 1, a.x1 + 1, a.y1 + 1}; }

PixelBox Join(const PixelBox& a, const PixelBox& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// False for corners too far out to truncate as SDL does.
bool CornersOf(const SDL_Vertex* v, Corners& c) {
  for (int i = 0; i < 3; ++i) {
    const float x = v[i].position.x;
    const float y = v[i].position.y;
    if (!(std::fabs(x) < kCornerLimit && std::fabs(y) < kCornerLimit)) return false;
    c.x[i] = static_cast<int>(x);
    c.y[i] = static_cast<int>(y);
  }
  return true;
}

// The box SDL scans: a pixel at the largest corner's column or row has its centre outside. Pairs, not lists:
// this runs for every triangle of every batch.
PixelBox BoxOf(const Corners& c) {
  return {std::min(c.x[0], std::min(c.x[1], c.x[2])), std::min(c.y[0], std::min(c.y[1], c.y[2])),
          std::max(c.x[0], std::max(c.x[1], c.x[2])), std::max(c.y[0], std::max(c.y[1], c.y[2]))};
}

// Thin: its box, within the limit, is large and many times its area. A flat one draws nothing either way.
bool IsThin(const Corners& c, const PixelBox& limit, PixelBox& box) {
  box = BoxOf(c);
  const int64_t doubled = std::abs((c.x[1] - c.x[0]) * (c.y[2] - c.y[0]) - (c.y[1] - c.y[0]) * (c.x[2] - c.x[0]));
  return doubled > 0 && box.Area() > kThinRatio * doubled && Meet(box, limit).Area() >= kThinBox;
}

// All three corners fully transparent: SDL blends every pixel of it to what was there.
bool IsClear(const SDL_Vertex* v) { return v[0].color.a == 0 && v[1].color.a == 0 && v[2].color.a == 0; }

// All three corners fully opaque: SDL writes every pixel of it whatever was there.
bool IsOpaque(const SDL_Vertex* v) { return v[0].color.a >= 1 && v[1].color.a >= 1 && v[2].color.a >= 1; }

// All three corners sample the atlas's white patch, [low, high] in both coordinates: so does every pixel.
bool FromPatch(const SDL_Vertex* v, float low, float high) {
  for (int i = 0; i < 3; ++i) {
    const SDL_FPoint uv = v[i].tex_coord;
    if (!(uv.x >= low && uv.x <= high && uv.y >= low && uv.y <= high)) return false;
  }
  return true;
}

// Whether SDL might fill the triangle and a neighbour as one rectangle: one colour at its corners, to within
// the 8-bit step SDL works in, and two sides along the axes, to within a pixel.
bool MayHalveARectangle(const SDL_Vertex* v) {
  constexpr float kColourStep = 2.0f / 255;
  const auto near = [](float a, float b, float limit) { return std::fabs(a - b) < limit; };
  for (int i = 1; i < 3; ++i) {
    const SDL_FColor& a = v[0].color;
    const SDL_FColor& b = v[i].color;
    if (!(near(a.r, b.r, kColourStep) && near(a.g, b.g, kColourStep) && near(a.b, b.b, kColourStep) &&
          near(a.a, b.a, kColourStep))) {
      return false;
    }
  }
  for (int i = 0; i < 3; ++i) {
    const SDL_FPoint p = v[i].position;
    const SDL_FPoint q = v[(i + 1) % 3].position;
    const SDL_FPoint r = v[(i + 2) % 3].position;
    if ((near(p.x, q.x, 1) && near(p.y, r.y, 1)) || (near(p.y, q.y, 1) && near(p.x, r.x, 1))) return true;
  }
  return false;
}

// Widens [lo, hi] by the x of every point of the triangle with top <= y <= bottom: its corners there and where
// its edges cross the two lines.
void WidenBySlab(const Corners& c, double top, double bottom, double& lo, double& hi) {
  for (int i = 0; i < 3; ++i) {
    const double xi = static_cast<double>(c.x[i]);
    const double yi = static_cast<double>(c.y[i]);
    if (yi >= top && yi <= bottom) {
      lo = std::min(lo, xi);
      hi = std::max(hi, xi);
    }
    const int j = (i + 1) % 3;
    const double xj = static_cast<double>(c.x[j]);
    const double yj = static_cast<double>(c.y[j]);
    for (const double line : {top, bottom}) {
      if ((yi - line) * (yj - line) < 0) {
        const double x = xi + (line - yi) * (xj - xi) / (yj - yi);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  }
}

// A later opaque shape replaces every pixel it covers whatever was drawn there first, so what comes before it
// need not be drawn there: each triangle under a large cover is drawn under clips that leave the cover out,
// which SDL's pixel tests allow as they allow the strips. A cover is kept two pixels inside its shape, clear of
// where SDL's truncated corners and its edge rules put the shape's rim, and only a large one counts: each clip
// left costs a call.
constexpr int64_t kCoverWorth = 4096;
constexpr double kCoverMargin = 2;

PixelBox BoxOfRect(const SDL_Rect& r) {
  return {r.x, r.y, static_cast<int64_t>(r.x) + r.w, static_cast<int64_t>(r.y) + r.h};
}

// The pixels at least the margin inside [x0, x1) x [y0, y1).
PixelBox InsideOf(double x0, double y0, double x1, double y1) {
  const auto edge = [](double v) { return static_cast<int64_t>(std::clamp(v, -kPixelLimit, kPixelLimit)); };
  return {edge(std::ceil(x0) + kCoverMargin), edge(std::ceil(y0) + kCoverMargin), edge(std::floor(x1) - kCoverMargin),
          edge(std::floor(y1) - kCoverMargin)};
}

// Whether the polygon turns one way only, once round: a fan from its first corner then covers it and no more.
bool IsConvex(const std::vector<Vec2>& p) {
  const size_t n = p.size();
  double sign = 0;
  double turned = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = Sub(p[(i + 1) % n], p[i]);
    const Vec2 b = Sub(p[(i + 2) % n], p[(i + 1) % n]);
    const double cross = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y;
    if (cross * sign < 0) return false;
    if (cross != 0) sign = cross;
    turned += std::atan2(cross, dot);
  }
  return std::fabs(std::fabs(turned) - 2 * std::numbers::pi) < 0.01;
}

// The pixels well inside a convex polygon, a box for each band between the heights of its corners: within a
// band each side is straight, so the band's narrowest span is at its top or its bottom.
void InsideConvex(const std::vector<Vec2>& p, std::vector<PixelBox>& boxes) {
  if (!IsConvex(p)) return;
  std::vector<double> heights;
  for (const Vec2& v : p) heights.push_back(v.y);
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  const size_t n = p.size();
  const auto span = [&](double y, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (size_t i = 0; i < n; ++i) {
      const Vec2 a = p[i];
      const Vec2 b = p[(i + 1) % n];
      if (y < std::min<double>(a.y, b.y) || y > std::max<double>(a.y, b.y)) continue;
      if (a.y == b.y) {
        lo = std::min<double>({lo, a.x, b.x});
        hi = std::max<double>({hi, a.x, b.x});
        continue;
      }
      const double x = a.x + (y - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  };
  for (size_t k = 0; k + 1 < heights.size(); ++k) {
    double topLo = 0;
    double topHi = 0;
    double bottomLo = 0;
    double bottomHi = 0;
    span(heights[k], topLo, topHi);
    span(heights[k + 1], bottomLo, bottomHi);
    const PixelBox box = InsideOf(std::max(topLo, bottomLo), heights[k], std::min(topHi, bottomHi), heights[k + 1]);
    if (box.Area() > 0) boxes.push_back(box);
  }
}

// `pieces` less the covers that serve the commands first..last: those of later commands, and of none at or
// past the barrier for a command before it. Answers the latest cover that took pixels, if any.
std::optional<size_t> LeaveOutCovers(const std::vector<ReplayCover>& covers, size_t barrier, size_t first, size_t last,
                                     std::vector<PixelBox>& pieces, std::vector<PixelBox>& scratch) {
  std::optional<size_t> used;
  for (const ReplayCover& cover : covers) {
    if (cover.command <= last || (first < barrier && cover.command >= barrier)) continue;
    const PixelBox taken = BoxOfRect(cover.pixels);
    scratch.clear();
    for (const PixelBox& piece : pieces) {
      const PixelBox m = Meet(piece, taken);
      const int64_t area = m.Area();
      // A small bite is not worth the calls its pieces cost; a piece taken whole costs none.
      if (area == 0 || (area < kCoverWorth && area != piece.Area())) {
        scratch.push_back(piece);
        continue;
      }
      used = cover.command;
      // Above the bite, below it, and either side of it.
      for (const PixelBox& rest :
           {PixelBox{piece.x0, piece.y0, piece.x1, m.y0}, PixelBox{piece.x0, m.y1, piece.x1, piece.y1},
            PixelBox{piece.x0, m.y0, m.x0, m.y1}, PixelBox{m.x1, m.y0, piece.x1, m.y1}}) {
        if (rest.Area() > 0) scratch.push_back(rest);
      }
    }
    pieces.swap(scratch);
  }
  return used;
}

// SDL's own software renderer at one pixel a unit, the one the strips are worked out for.
bool RasterisesByBox(SDL_Renderer* renderer) {
  const char* name = SDL_GetRendererName(renderer);
  if (name == nullptr || SDL_strcmp(name, SDL_SOFTWARE_RENDERER) != 0) return false;
  float scaleX = 0;
  float scaleY = 0;
  SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
  return SDL_GetRenderScale(renderer, &scaleX, &scaleY) && scaleX == 1 && scaleY == 1 &&
         SDL_GetRenderLogicalPresentation(renderer, nullptr, nullptr, &mode) &&
         mode == SDL_LOGICAL_PRESENTATION_DISABLED;
}

// The strips of a run of thin triangles (at most kMaxThinRun), each handed to `draw`.
template <typename Draw>
void ForEachThinStrip(const SDL_Vertex* vertices, size_t count, const PixelBox& area, Draw draw) {
  // Strip height from the run's slant: taller strips for steep triangles, lower ones for flat.
  const double width = static_cast<double>(area.x1 - area.x0);
  const double height = static_cast<double>(area.y1 - area.y0);
  const auto step = static_cast<int64_t>(std::min(height, std::max(kMinStrip, std::sqrt(kStripCost * height / width))));
  Corners corners[kMaxThinRun];
  for (size_t i = 0; i < count; ++i) CornersOf(&vertices[3 * i], corners[i]);
  for (int64_t top = area.y0; top < area.y1; top += step) {
    const int64_t bottom = std::min(top + step, area.y1);
    // The centres of the strip's pixels lie within its rows' edges.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (size_t i = 0; i < count; ++i) {
      WidenBySlab(corners[i], static_cast<double>(top), static_cast<double>(bottom), lo, hi);
    }
    if (!(lo <= hi)) continue;
    // A pixel in column x holds its centre x + 0.5; a pixel either side covers any rounding of the crossings.
    const int64_t left = std::max(static_cast<int64_t>(std::floor(lo)) - 1, area.x0);
    const int64_t right = std::min(static_cast<int64_t>(std::ceil(hi)) + 1, area.x1);
    if (left >= right) continue;
    draw(PixelBox{left, top, right, bottom});
  }
}

}  // namespace

GeometrySink::~GeometrySink() = default;

CanvasReplayer::CanvasReplayer(TextAtlas& atlas, battle_ui::SpriteCatalog& sprites)
    : atlas_(atlas), sprites_(sprites) {}

CanvasReplayer::~CanvasReplayer() { ReleaseKeptTextures(); }

void CanvasReplayer::ForgetKeptTexture(void*, void* slot) {
  auto* kept = static_cast<KeptSlot*>(slot);
  kept->texture = nullptr;
  kept->renderer = nullptr;
  kept->pixels.reset();
}

void CanvasReplayer::ReleaseKeptTextures() {
  for (KeptSlot& slot : keptSlots_) {
    if (slot.texture != nullptr) SDL_DestroyTexture(slot.texture);  // its property clean-up forgets it
  }
}

bool CanvasReplayer::Serves(const KeptSlot& slot, const std::vector<battle_ui::DrawCommand>& commands,
                            SDL_Renderer* renderer) const {
  if (!slot.pixels.has_value() || slot.texture == nullptr || slot.pixels->atlasLayout != atlas_.Layout() ||
      slot.pixels->commands.size() > commands.size() ||
      !std::equal(slot.pixels->commands.begin(), slot.pixels->commands.end(), commands.begin())) {
    return false;
  }
  // The renderer draws the kept texture, copied whole, onto every pixel of the target and nowhere else.
  SDL_Rect viewport{};
  float scaleX = 0;
  float scaleY = 0;
  return SDL_GetRenderViewport(renderer, &viewport) && viewport.x == 0 && viewport.y == 0 &&
         viewport.w == keptWidth_ && viewport.h == keptHeight_ && SDL_GetRenderScale(renderer, &scaleX, &scaleY) &&
         scaleX == 1 && scaleY == 1;
}

void CanvasReplayer::Begin(SDL_Renderer* renderer) {
  renderer_ = renderer;
  strips_ = RasterisesByBox(renderer);
  clip_.reset();
  if (SDL_RenderClipEnabled(renderer)) {
    SDL_Rect rect;
    if (SDL_GetRenderClipRect(renderer, &rect)) clip_ = rect;
  }
  atlas_.BeginReplay();
  white_ = TextAtlas::WhiteTexel();
  batchTexture_ = nullptr;
  batchAdditive_ = false;
  batch_.clear();
  visiting_ = 0;
  drawnBefore_ = 0;
  drawnClip_ = clip_;
  batchCommands_.clear();
  covers_.clear();
  coverBarrier_ = std::numeric_limits<size_t>::max();
  latestCover_.reset();
}

void CanvasReplayer::Visit(const battle_ui::DrawCommand& command) {
  std::visit(
      [this](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, battle_ui::SpriteCmd>) {
          DrawSprite(c);
        } else if constexpr (std::is_same_v<T, battle_ui::RectCmd>) {
          DrawRect(c);
        } else if constexpr (std::is_same_v<T, battle_ui::PolylineCmd>) {
          DrawStroke(c.points, c.closed, c.colour, c.stroke, c.additive);
        } else if constexpr (std::is_same_v<T, battle_ui::ArcCmd>) {
          DrawArc(c);
        } else if constexpr (std::is_same_v<T, battle_ui::DiscCmd>) {
          DrawDisc(c);
        } else if constexpr (std::is_same_v<T, battle_ui::PolygonCmd>) {
          FillPolygon(c);
        } else if constexpr (std::is_same_v<T, battle_ui::TrianglesCmd>) {
          AddMesh(c);
        } else if constexpr (std::is_same_v<T, battle_ui::TextCmd>) {
          DrawText(c);
        } else {
          DrawClip(c);
        }
      },
      command);
  // A flush within the visit came before the command's own triangles.
  batchCommands_.resize(batch_.size() / 3, visiting_);
}

void CanvasReplayer::Replay(SDL_Renderer* renderer, const battle_ui::Canvas& canvas) {
  Begin(renderer);
  const std::vector<battle_ui::DrawCommand>& commands = canvas.Commands();
  FindCovers(commands, 0);
  for (size_t i = 0; i < commands.size(); ++i) {
    visiting_ = i;
    Visit(commands[i]);
  }
  Flush();
  SDL_SetRenderClipRect(renderer_, nullptr);
  renderer_ = nullptr;
}

void CanvasReplayer::Pass(const battle_ui::DrawCommand& command) {
  if (const auto* text = std::get_if<battle_ui::TextCmd>(&command)) {
    if (text->text.empty() || text->colour.a == 0) return;
    passed_.clear();
    atlas_.EmitText(*text, passed_);
  } else if (const auto* sprite = std::get_if<battle_ui::SpriteCmd>(&command)) {
    battle_ui::SpriteFrame frame;
    sprites_.DrawSprite(SpriteTargetOf(renderer_), static_cast<int32_t>(sprite->spriteId), sprite->angledView,
                        sprite->reserved, sprite->heading, sprite->size, frame);
  }
}

void CanvasReplayer::ReplayReusing(SDL_Renderer* renderer, SDL_Texture* target, const battle_ui::Canvas& canvas) {
  float width = 0;
  float height = 0;
  if (sink_ != nullptr || target == nullptr || !SDL_GetTextureSize(target, &width, &height)) {
    Replay(renderer, canvas);
    return;
  }
  if (renderer != keptRenderer_ || target != keptTarget_ || static_cast<int>(width) != keptWidth_ ||
      static_cast<int>(height) != keptHeight_) {
    keptRenderer_ = renderer;
    keptTarget_ = target;
    keptWidth_ = static_cast<int>(width);
    keptHeight_ = static_cast<int>(height);
    last_.clear();
    for (KeptSlot& slot : keptSlots_) slot.pixels.reset();
  }
  const std::vector<battle_ui::DrawCommand>& commands = canvas.Commands();
  Begin(renderer);
  // The kept pixels serve while the list repeats the commands they were kept with (see Keep): the batches
  // after them are then the ones a whole replay makes.
  size_t first = 0;
  const KeptSlot* restored = nullptr;
  const KeptSlot* serving = nullptr;
  for (const KeptSlot& slot : keptSlots_) {
    if (Serves(slot, commands, renderer) && (serving == nullptr || slot.pixels->restart > serving->pixels->restart)) {
      serving = &slot;
    }
  }
  if (serving != nullptr) {
    // Queued after the caller's clear, the copy replaces every pixel it left.
    SDL_SetRenderClipRect(renderer, nullptr);
    if (SDL_RenderTexture(renderer, serving->texture, nullptr, nullptr)) {
      first = serving->pixels->restart;
      restored = serving;
      clip_ = serving->pixels->clip;
      SDL_SetRenderClipRect(renderer, clip_.has_value() ? &*clip_ : nullptr);
      drawnBefore_ = first;
      drawnClip_ = clip_;
      for (size_t i = 0; i < first; ++i) Pass(commands[i]);
    }
  }
  // The next list most likely differs from this one where this one first differs from the last: the pixels
  // are kept there.
  const auto differs = std::mismatch(commands.begin(), commands.end(), last_.begin(), last_.end()).first;
  const size_t keepAt = static_cast<size_t>(differs - commands.begin());
  // The pixels kept at keepAt must be those a whole replay draws before it: no later cover leaves them out.
  coverBarrier_ = keepAt;
  FindCovers(commands, first);
  for (size_t i = first; i < commands.size(); ++i) {
    if (i == keepAt) Keep(commands, i, restored);
    visiting_ = i;
    Visit(commands[i]);
  }
  if (keepAt == commands.size()) Keep(commands, keepAt, restored);
  visiting_ = commands.size();
  Flush();
  SDL_SetRenderClipRect(renderer_, nullptr);
  renderer_ = nullptr;
  last_ = commands;
}

void CanvasReplayer::Keep(const std::vector<battle_ui::DrawCommand>& commands, size_t at, const KeptSlot* restored) {
  // Drawing the atlas batch so far cuts it where the next list differs; as long as its last triangle cannot be
  // half of a rectangle SDL would fill as one, the cut changes no pixel, whatever comes after it.
  size_t restart = drawnBefore_;
  size_t matched = drawnBefore_ + 1;  // a flush of the list's own: the command making it must come again
  if (batchTexture_ == nullptr && !batch_.empty() && !MayHalveARectangle(&batch_[batch_.size() - 3])) {
    visiting_ = at;
    Flush();
    restart = at;
    matched = at;
  }
  // Nothing drawn yet, or nothing since the kept pixels were copied back: nothing better to keep. Nor pixels
  // that a cover of a command not yet drawn left out.
  if (restart == 0 ||
      (restored != nullptr && restored->pixels.has_value() && restart == restored->pixels->restart)) {
    return;
  }
  if (latestCover_.has_value() && *latestCover_ >= restart) return;
  // Of the kept pixels, those the list begins with and that restart before these stay: the next list may differ
  // from this one before `restart` but after them. The other slot takes these.
  const KeptSlot* stays = nullptr;
  for (const KeptSlot& slot : keptSlots_) {
    if (Serves(slot, commands, renderer_) && slot.pixels->restart < restart &&
        (stays == nullptr || slot.pixels->restart > stays->pixels->restart)) {
      stays = &slot;
    }
  }
  KeptSlot& into = stays == &keptSlots_[0] ? keptSlots_[1] : keptSlots_[0];
  // The copy goes to a texture kept from keep to keep: a read-back would take two fresh buffers the size of the
  // target each time, and a copy back into the target another.
  into.pixels.reset();
  if (into.texture == nullptr || into.texture->w != keptWidth_ || into.texture->h != keptHeight_ ||
      into.texture->format != keptTarget_->format || into.renderer != renderer_) {
    if (into.texture != nullptr) SDL_DestroyTexture(into.texture);  // its property clean-up forgets it
    into.texture = SDL_CreateTexture(renderer_, keptTarget_->format, SDL_TEXTUREACCESS_TARGET, keptWidth_, keptHeight_);
    if (into.texture == nullptr) return;
    into.renderer = renderer_;
    // SDL destroys a renderer's textures with it; the clean-up keeps the replayer from holding on to this one.
    SDL_SetPointerPropertyWithCleanup(SDL_GetTextureProperties(into.texture), kKeptTextureProperty, &into,
                                      &CanvasReplayer::ForgetKeptTexture, this);
    SDL_SetTextureBlendMode(into.texture, SDL_BLENDMODE_NONE);
  }
  SDL_BlendMode targetBlend = SDL_BLENDMODE_NONE;
  SDL_GetTextureBlendMode(keptTarget_, &targetBlend);
  SDL_SetTextureBlendMode(keptTarget_, SDL_BLENDMODE_NONE);
  const bool copied =
      SDL_SetRenderTarget(renderer_, into.texture) && SDL_RenderTexture(renderer_, keptTarget_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, keptTarget_);
  SDL_SetTextureBlendMode(keptTarget_, targetBlend);
  SDL_SetRenderClipRect(renderer_, clip_.has_value() ? &*clip_ : nullptr);
  if (!copied) return;
  KeptPixels kept;
  kept.commands.assign(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(matched));
  kept.restart = restart;
  kept.clip = drawnClip_;
  kept.atlasLayout = atlas_.Layout();
  into.pixels = std::move(kept);
}

void CanvasReplayer::Flush() {
  if (batch_.empty()) return;
  drawnBefore_ = visiting_;
  drawnClip_ = clip_;
  const SDL_BlendMode blend = batchAdditive_ ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
  SDL_Texture* texture = batchTexture_;
  if (texture != nullptr) {
    SDL_SetTextureBlendMode(texture, blend);
  } else {
    texture = atlas_.EnsureTexture(renderer_);
    const float side = static_cast<float>(atlas_.Side());
    for (SDL_Vertex& vertex : batch_) {
      vertex.tex_coord.x /= side;
      vertex.tex_coord.y /= side;
    }
    if (texture != nullptr) {
      SDL_SetTextureBlendMode(texture, blend);
      // For the opaque shapes RenderInStrips draws untextured: they replace what was there.
      if (strips_ && !batchAdditive_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    } else {
      SDL_SetRenderDrawBlendMode(renderer_, blend);
    }
  }
  const int count = static_cast<int>(batch_.size());
  if (sink_ != nullptr) {
    sink_->RenderGeometry(renderer_, texture, batch_.data(), count);
  } else if (strips_ && texture != nullptr) {
    RenderInStrips(texture, batchTexture_ == nullptr);
  } else {
    SDL_RenderGeometry(renderer_, texture, batch_.data(), count, nullptr, 0);
  }
  batch_.clear();
  batchCommands_.clear();
}

void CanvasReplayer::RenderInStrips(SDL_Texture* texture, bool atlas) {
  const int count = static_cast<int>(batch_.size());
  SDL_Rect viewport{};
  SDL_GetRenderViewport(renderer_, &viewport);
  PixelBox limit{0, 0, viewport.w, viewport.h};
  if (clip_.has_value()) limit = Meet(limit, {clip_->x, clip_->y, clip_->x + clip_->w, clip_->y + clip_->h});
  // SDL picks one texture address mode for a call from all its coordinates: a batch reaching outside its
  // texture stays one call, as does one with nothing to draw.
  const bool inside = std::all_of(batch_.begin(), batch_.end(), [](const SDL_Vertex& v) {
    return v.tex_coord.x >= 0 && v.tex_coord.x <= 1 && v.tex_coord.y >= 0 && v.tex_coord.y <= 1;
  });
  if (!inside || limit.Area() == 0) {
    SDL_RenderGeometry(renderer_, texture, batch_.data(), count, nullptr, 0);
    return;
  }
  // An opaque shape's triangle from the white patch gives the same pixels untextured and unblended: each of its
  // pixels replaces what was there anyway, so SDL can write its colour straight instead of sampling, modulating
  // and blending the atlas at every pixel. Text, translucent and added shapes keep the atlas.
  const float side = static_cast<float>(atlas_.Side());
  const float patchLow = (white_.x - 1) / side;
  const float patchHigh = (white_.x + 1) / side;
  const auto textureOf = [&](size_t t) -> SDL_Texture* {
    return atlas && !batchAdditive_ && IsOpaque(&batch_[3 * t]) && FromPatch(&batch_[3 * t], patchLow, patchHigh)
               ? nullptr
               : texture;
  };
  // A thin triangle is never half of a rectangle SDL would fill as one, nor is one half of such a rectangle
  // drawn from the patch and the other not, so cutting the batch at either leaves SDL's pairing of the rest as
  // it was.
  const size_t triangles = batch_.size() / 3;
  size_t plain = 0;
  // The triangles from `plain` up to `end`, one call for each run of one texture.
  const auto drawPlain = [&](size_t end) {
    while (plain < end) {
      SDL_Texture* const own = textureOf(plain);
      size_t last = plain + 1;
      while (last < end && textureOf(last) == own) ++last;
      SDL_RenderGeometry(renderer_, own, &batch_[3 * plain], static_cast<int>(3 * (last - plain)), nullptr, 0);
      plain = last;
    }
  };
  // The triangles from `at` under the clip `region`, less the covers that serve them.
  std::vector<PixelBox> pieces;
  std::vector<PixelBox> spare;
  const auto drawUncovered = [&](SDL_Texture* own, size_t at, size_t count, const PixelBox& region) {
    pieces.assign(1, region);
    if (const std::optional<size_t> used = LeaveOutCovers(covers_, coverBarrier_, batchCommands_[at],
                                                          batchCommands_[at + count - 1], pieces, spare)) {
      latestCover_ = std::max(latestCover_.value_or(0), *used);
    }
    for (const PixelBox& piece : pieces) {
      const SDL_Rect rect{static_cast<int>(piece.x0), static_cast<int>(piece.y0), static_cast<int>(piece.x1 - piece.x0),
                          static_cast<int>(piece.y1 - piece.y0)};
      SDL_SetRenderClipRect(renderer_, &rect);
      SDL_RenderGeometry(renderer_, own, &batch_[3 * at], static_cast<int>(3 * count), nullptr, 0);
    }
  };
  // A triangle a later cover serving it bites into, drawn on its own; one that may be half of a rectangle SDL
  // fills as one stays with its neighbour.
  const auto underCover = [&](size_t at, const Corners& corners, PixelBox& own) {
    if (covers_.empty()) return false;
    own = Meet(BoxOf(corners), limit);
    if (own.Area() < kCoverWorth || MayHalveARectangle(&batch_[3 * at])) return false;
    const size_t command = batchCommands_[at];
    return std::any_of(covers_.begin(), covers_.end(), [&](const ReplayCover& cover) {
      return cover.command > command && (command >= coverBarrier_ || cover.command < coverBarrier_) &&
             Meet(own, BoxOfRect(cover.pixels)).Area() >= kCoverWorth;
    });
  };
  size_t t = 0;
  PixelBox box;
  Corners corners;
  while (t < triangles) {
    if (IsClear(&batch_[3 * t])) {
      drawPlain(t);
      plain = ++t;
      continue;
    }
    // Corners too far out to truncate as SDL does are neither thin nor under a cover.
    const bool known = CornersOf(&batch_[3 * t], corners);
    // A triangle whose box, a pixel wider all round for any rounding, misses the clip draws nothing, yet SDL
    // sets it up: it is left out as a clear one is, the batch cut there. The two halves of a rectangle SDL
    // would fill as one share their box: both go.
    if (known && Meet(Widened(BoxOf(corners)), limit).Area() == 0) {
      drawPlain(t);
      plain = ++t;
      continue;
    }
    if (!known || !IsThin(corners, limit, box)) {
      PixelBox own;
      if (known && underCover(t, corners, own)) {
        drawPlain(t);
        drawUncovered(textureOf(t), t, 1, own);
        SDL_SetRenderClipRect(renderer_, clip_.has_value() ? &*clip_ : nullptr);
        plain = ++t;
        continue;
      }
      ++t;
      continue;
    }
    drawPlain(t);
    // The bands of one line share a box: they take the same strips.
    SDL_Texture* const own = textureOf(t);
    size_t end = t + 1;
    PixelBox run = box;
    const int64_t first = box.Area();
    PixelBox next;
    while (end < triangles && end - t < kMaxThinRun && CornersOf(&batch_[3 * end], corners) &&
           IsThin(corners, limit, next) && Join(run, next).Area() <= 2 * first && textureOf(end) == own) {
      run = Join(run, next);
      ++end;
    }
    ForEachThinStrip(&batch_[3 * t], end - t, Meet(run, limit),
                     [&](const PixelBox& strip) { drawUncovered(own, t, end - t, strip); });
    SDL_SetRenderClipRect(renderer_, clip_.has_value() ? &*clip_ : nullptr);
    plain = t = end;
  }
  drawPlain(triangles);
}

void CanvasReplayer::FindCovers(const std::vector<battle_ui::DrawCommand>& commands, size_t first) {
  covers_.clear();
  if (!strips_ || sink_ != nullptr) return;
  SDL_Rect viewport{};
  SDL_GetRenderViewport(renderer_, &viewport);
  const PixelBox screen{0, 0, viewport.w, viewport.h};
  std::optional<SDL_Rect> clip = clip_;
  std::vector<PixelBox> inside;
  for (size_t j = first; j < commands.size(); ++j) {
    inside.clear();
    if (const auto* c = std::get_if<battle_ui::ClipCmd>(&commands[j])) {
      clip = c->enabled ? std::optional<SDL_Rect>(ClipRectOf(*c)) : std::nullopt;
      continue;
    }
    // The shapes that draw opaque from the white patch: filled rectangles and their sides, and polygons.
    if (const auto* r = std::get_if<battle_ui::RectCmd>(&commands[j])) {
      if (r->additive || r->colour.a != 255) continue;
      const float x0 = battle_ui::Nearest(r->rect.x);
      const float y0 = battle_ui::Nearest(r->rect.y);
      const float x1 = battle_ui::Nearest(r->rect.x + r->rect.w);
      const float y1 = battle_ui::Nearest(r->rect.y + r->rect.h);
      if (r->thickness <= 0) {
        inside.push_back(InsideOf(x0, y0, x1, y1));
      } else {
        const float t = std::max(1.0f, battle_ui::Nearest(r->thickness));
        inside.push_back(InsideOf(x0, y0, x1, y0 + t));
        inside.push_back(InsideOf(x0, y1 - t, x1, y1));
        inside.push_back(InsideOf(x0, y0 + t, x0 + t, y1 - t));
        inside.push_back(InsideOf(x1 - t, y0 + t, x1, y1 - t));
      }
    } else if (const auto* p = std::get_if<battle_ui::PolygonCmd>(&commands[j])) {
      const bool shaded = p->vertexColours.size() == p->points.size();
      const bool opaque =
          shaded ? std::all_of(p->vertexColours.begin(), p->vertexColours.end(), [](Color c) { return c.a == 255; })
                 : p->colour.a == 255;
      // Its fan is drawn over its inset corners.
      if (p->additive || !opaque || !Inset(p->points)) continue;
      InsideConvex(inner_, inside);
    }
    for (const PixelBox& box : inside) {
      PixelBox kept = Meet(box, screen);
      if (clip.has_value()) kept = Meet(kept, BoxOfRect(*clip));
      if (kept.Area() < kCoverWorth) continue;
      covers_.push_back({j, SDL_Rect{static_cast<int>(kept.x0), static_cast<int>(kept.y0),
                                     static_cast<int>(kept.x1 - kept.x0), static_cast<int>(kept.y1 - kept.y0)}});
    }
  }
}

void CanvasReplayer::UseAtlas(bool additive) {
  if (batchTexture_ != nullptr || batchAdditive_ != additive) Flush();
  batchTexture_ = nullptr;
  batchAdditive_ = additive;
}

void CanvasReplayer::AddVertex(Vec2 p, const SDL_FColor& colour) { batch_.push_back({{p.x, p.y}, colour, white_}); }

void CanvasReplayer::AddTriangle(Vec2 a, const SDL_FColor& ca, Vec2 b, const SDL_FColor& cb, Vec2 c,
                                 const SDL_FColor& cc) {
  AddVertex(a, ca);
  AddVertex(b, cb);
  AddVertex(c, cc);
}

void CanvasReplayer::AddBand(Vec2 a0, Vec2 a1, const SDL_FColor& ca, Vec2 b0, Vec2 b1, const SDL_FColor& cb) {
  AddTriangle(a0, ca, a1, ca, b1, cb);
  AddTriangle(a0, ca, b1, cb, b0, cb);
}

void CanvasReplayer::FillBox(float x0, float y0, float x1, float y1, const SDL_FColor& colour) {
  if (x0 >= x1 || y0 >= y1) return;
  // The corners sample a texel either side of the white texel, all inside the white patch.
  const float u0 = white_.x - 1;
  const float v0 = white_.y - 1;
  const float u1 = white_.x + 1;
  const float v1 = white_.y + 1;
  const SDL_Vertex topLeft{{x0, y0}, colour, {u0, v0}};
  const SDL_Vertex topRight{{x1, y0}, colour, {u1, v0}};
  const SDL_Vertex bottomRight{{x1, y1}, colour, {u1, v1}};
  const SDL_Vertex bottomLeft{{x0, y1}, colour, {u0, v1}};
  batch_.insert(batch_.end(), {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
}

void CanvasReplayer::DrawRect(const battle_ui::RectCmd& command) {
  UseAtlas(command.additive);
  const float x0 = battle_ui::Nearest(command.rect.x);
  const float y0 = battle_ui::Nearest(command.rect.y);
  const float x1 = battle_ui::Nearest(command.rect.x + command.rect.w);
  const float y1 = battle_ui::Nearest(command.rect.y + command.rect.h);
  const SDL_FColor colour = ToFloat(command.colour);
  if (command.thickness <= 0) {
    FillBox(x0, y0, x1, y1, colour);
    return;
  }
  const float t = std::max(1.0f, battle_ui::Nearest(command.thickness));
  FillBox(x0, y0, x1, y0 + t, colour);
  FillBox(x0, y1 - t, x1, y1, colour);
  FillBox(x0, y0 + t, x0 + t, y1 - t, colour);
  FillBox(x1 - t, y0 + t, x1, y1 - t, colour);
}

void CanvasReplayer::StrokePath(const std::vector<Vec2>& points, bool closed, SDL_FColor colour, float width,
                                float feather) {
  kept_.clear();
  for (const Vec2& p : points) {
    if (kept_.empty() || Length(Sub(p, kept_.back())) > kPointEpsilon) kept_.push_back(p);
  }
  if (closed && kept_.size() > 2 && Length(Sub(kept_.back(), kept_.front())) <= kPointEpsilon) kept_.pop_back();
  const size_t n = kept_.size();
  if (n < 2) return;
  if (width < 1) {
    colour.a *= width;
    width = 1;
  }
  const size_t segments = closed ? n : n - 1;
  segmentNormals_.resize(segments);
  for (size_t i = 0; i < segments; ++i) segmentNormals_[i] = SegmentNormal(kept_[i], kept_[(i + 1) % n]);
  pointNormals_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (closed) {
      pointNormals_[i] = MiterNormal(segmentNormals_[(i + segments - 1) % segments], segmentNormals_[i]);
    } else if (i == 0) {
      pointNormals_[i] = segmentNormals_[0];
    } else if (i == n - 1) {
      pointNormals_[i] = segmentNormals_[segments - 1];
    } else {
      pointNormals_[i] = MiterNormal(segmentNormals_[i - 1], segmentNormals_[i]);
    }
  }
  const float core = std::max((width - 1) / 2, 0.0f);
  const float outer = core + std::max(feather, 1.0f);
  const SDL_FColor clear = Clear(colour);
  for (size_t i = 0; i < segments; ++i) {
    const size_t j = (i + 1) % n;
    const Vec2 a = kept_[i];
    const Vec2 b = kept_[j];
    const Vec2 na = pointNormals_[i];
    const Vec2 nb = pointNormals_[j];
    if (core > 0) {
      AddBand(Add(a, Scale(na, core)), Add(b, Scale(nb, core)), colour, Sub(a, Scale(na, core)),
              Sub(b, Scale(nb, core)), colour);
    }
    for (const float side : {1.0f, -1.0f}) {
      AddBand(Add(a, Scale(na, side * core)), Add(b, Scale(nb, side * core)), colour, Add(a, Scale(na, side * outer)),
              Add(b, Scale(nb, side * outer)), clear);
    }
  }
}

void CanvasReplayer::DrawStroke(const std::vector<Vec2>& points, bool closed, Color colour,
                                const battle_ui::StrokeStyle& pen, bool additive) {
  UseAtlas(additive);
  if (colour.a == 0 || points.size() < 2) return;
  const SDL_FColor fill = ToFloat(colour);
  if (!(pen.dash > 0 && pen.gap > 0)) {
    StrokePath(points, closed, fill, pen.width, pen.feather);
    return;
  }
  const float period = pen.dash + pen.gap;
  float phase = std::fmod(pen.dashOffset, period);
  if (phase < 0) phase += period;
  bool inDash = phase < pen.dash;
  float remaining = inDash ? pen.dash - phase : period - phase;
  dash_.clear();
  if (inDash) dash_.push_back(points.front());
  const size_t n = points.size();
  const size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const Vec2 a = points[i];
    const Vec2 b = points[(i + 1) % n];
    const float length = Length(Sub(b, a));
    float at = 0;
    while (at < length) {
      const float step = std::min(remaining, length - at);
      at += step;
      remaining -= step;
      if (remaining > kDashEpsilon) {
        if (inDash) dash_.push_back(b);
        break;
      }
      const Vec2 p = at >= length ? b : Add(a, Scale(Sub(b, a), at / length));
      if (inDash) {
        dash_.push_back(p);
        StrokePath(dash_, false, fill, pen.width, pen.feather);
        dash_.clear();
      } else {
        dash_.assign(1, p);
      }
      inDash = !inDash;
      remaining = inDash ? pen.dash : pen.gap;
    }
  }
  if (inDash && dash_.size() >= 2) StrokePath(dash_, false, fill, pen.width, pen.feather);
}

void CanvasReplayer::DrawArc(const battle_ui::ArcCmd& command) {
  UseAtlas(command.additive);
  if (!(command.radius > 0)) return;
  const bool full = std::fabs(command.sweep) >= battle_ui::kFullTurnThreshold;
  const float sweep = full ? battle_ui::kFullTurn : command.sweep;
  const int32_t n = SegmentCount(sweep, command.radius);
  arc_.clear();
  const int32_t last = full ? n - 1 : n;
  for (int32_t i = 0; i <= last; ++i) {
    arc_.push_back(OnCircle(command.centre, command.radius, command.start + static_cast<float>(i) * sweep / n));
  }
  DrawStroke(arc_, full, command.colour, command.stroke, command.additive);
}

void CanvasReplayer::DrawDisc(const battle_ui::DiscCmd& command) {
  UseAtlas(command.additive);
  const bool edgeVisible = command.outerColour.has_value() && command.outerColour->a != 0;
  if (!(command.outerRadius > 0) || (command.colour.a == 0 && !edgeVisible)) return;
  const bool full = std::fabs(command.sweep) >= battle_ui::kFullTurnThreshold;
  const float sweep = full ? battle_ui::kFullTurn : command.sweep;
  const int32_t n = SegmentCount(sweep, command.outerRadius);
  const SDL_FColor inside = ToFloat(command.colour);
  const SDL_FColor edge = ToFloat(command.outerColour.value_or(command.colour));
  const float a = std::max(command.outerRadius - 0.5f, 0.0f);
  const bool ring = command.innerRadius > 0;
  const float b = ring ? std::max(command.innerRadius - 0.5f, 0.0f) : 0;
  const float c = ring ? std::min(command.innerRadius + 0.5f, a) : 0;
  const float rim = command.outerRadius + 0.5f;
  const Vec2 centre = command.centre;
  for (int32_t i = 0; i < n; ++i) {
    // A full turn ends exactly where it began.
    const float t0 = command.start + static_cast<float>(i) * sweep / n;
    const float t1 = full && i == n - 1 ? command.start : command.start + static_cast<float>(i + 1) * sweep / n;
    if (!ring) {
      AddTriangle(centre, inside, OnCircle(centre, a, t0), edge, OnCircle(centre, a, t1), edge);
    } else {
      AddBand(OnCircle(centre, c, t0), OnCircle(centre, c, t1), inside, OnCircle(centre, a, t0),
              OnCircle(centre, a, t1), edge);
      AddBand(OnCircle(centre, b, t0), OnCircle(centre, b, t1), Clear(inside), OnCircle(centre, c, t0),
              OnCircle(centre, c, t1), inside);
    }
    AddBand(OnCircle(centre, a, t0), OnCircle(centre, a, t1), edge, OnCircle(centre, rim, t0),
            OnCircle(centre, rim, t1), Clear(edge));
  }
}

bool CanvasReplayer::Inset(const std::vector<Vec2>& points) {
  const size_t n = points.size();
  if (n < 3) return false;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const Vec2 p = points[i];
    const Vec2 q = points[(i + 1) % n];
    sum += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
  }
  if (!(std::fabs(sum) >= 1e-4)) return false;
  const float sign = sum > 0 ? 1.0f : -1.0f;
  segmentNormals_.resize(n);
  for (size_t i = 0; i < n; ++i) segmentNormals_[i] = Scale(SegmentNormal(points[i], points[(i + 1) % n]), sign);
  inner_.resize(n);
  outer_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec2 normal = MiterNormal(segmentNormals_[(i + n - 1) % n], segmentNormals_[i]);
    inner_[i] = Sub(points[i], Scale(normal, 0.5f));
    outer_[i] = Add(points[i], Scale(normal, 0.5f));
  }
  return true;
}

void CanvasReplayer::FillPolygon(const battle_ui::PolygonCmd& command) {
  UseAtlas(command.additive);
  const std::vector<Vec2>& points = command.points;
  const size_t n = points.size();
  if (n < 3 || (command.colour.a == 0 && command.vertexColours.empty())) return;
  if (!Inset(points)) return;
  const bool shaded = command.vertexColours.size() == n;
  colours_.resize(n);
  for (size_t i = 0; i < n; ++i) colours_[i] = ToFloat(shaded ? command.vertexColours[i] : command.colour);
  for (size_t i = 1; i + 1 < n; ++i) {
    AddTriangle(inner_[0], colours_[0], inner_[i], colours_[i], inner_[i + 1], colours_[i + 1]);
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    AddTriangle(inner_[i], colours_[i], inner_[j], colours_[j], outer_[j], Clear(colours_[j]));
    AddTriangle(inner_[i], colours_[i], outer_[j], Clear(colours_[j]), outer_[i], Clear(colours_[i]));
  }
}

void CanvasReplayer::AddMesh(const battle_ui::TrianglesCmd& command) {
  UseAtlas(command.additive);
  // A trailing one or two vertices would shift every later triangle of the batch.
  const size_t whole = command.vertices.size() - command.vertices.size() % 3;
  for (size_t i = 0; i < whole; ++i) {
    const battle_ui::ColoredVertex& v = command.vertices[i];
    AddVertex(v.pos, ToFloat(v.colour));
  }
}

void CanvasReplayer::DrawText(const battle_ui::TextCmd& command) {
  if (command.text.empty() || command.colour.a == 0) return;
  UseAtlas(false);
  atlas_.EmitText(command, batch_);
}

void CanvasReplayer::DrawClip(const battle_ui::ClipCmd& command) {
  Flush();
  if (!command.enabled) {
    clip_.reset();
    SDL_SetRenderClipRect(renderer_, nullptr);
    return;
  }
  const SDL_Rect rect = ClipRectOf(command);
  clip_ = rect;
  SDL_SetRenderClipRect(renderer_, &rect);
}

void CanvasReplayer::DrawSprite(const battle_ui::SpriteCmd& command) {
  battle_ui::SpriteFrame frame;
  if (!sprites_.DrawSprite(SpriteTargetOf(renderer_), static_cast<int32_t>(command.spriteId), command.angledView,
                           command.reserved, command.heading, command.size, frame)) {
    return;
  }
  auto* texture = static_cast<SDL_Texture*>(const_cast<void*>(frame.texture));
  if (texture == nullptr || !(frame.scale > 0)) return;
  float textureW = 0;
  float textureH = 0;
  if (!SDL_GetTextureSize(texture, &textureW, &textureH) || textureW <= 0 || textureH <= 0) return;
  if (batchTexture_ != texture || batchAdditive_ != command.additive) {
    Flush();
    batchTexture_ = texture;
    batchAdditive_ = command.additive;
  }
  const float k = command.size / frame.scale;
  const float w = frame.source.w * k;
  const float h = frame.source.h * k;
  const float left = -frame.anchor.x * w;
  const float top = -frame.anchor.y * h;
  const float theta = command.angledView ? 0.0f : command.heading - frame.heading;
  const float cosine = std::cos(theta);
  const float sine = std::sin(theta);
  const Vec2 at = command.pos;
  const auto corner = [&](float dx, float dy, float u, float v) {
    return SDL_Vertex{{at.x + dx * cosine + dy * sine, at.y - dx * sine + dy * cosine},
                      ToFloat(command.tint),
                      {u / textureW, v / textureH}};
  };
  const float u0 = frame.source.x;
  const float v0 = frame.source.y;
  const float u1 = frame.source.x + frame.source.w;
  const float v1 = frame.source.y + frame.source.h;
  const SDL_Vertex topLeft = corner(left, top, u0, v0);
  const SDL_Vertex topRight = corner(left + w, top, u1, v0);
  const SDL_Vertex bottomRight = corner(left + w, top + h, u1, v1);
  const SDL_Vertex bottomLeft = corner(left, top + h, u0, v1);
  batch_.insert(batch_.end(), {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
}

}  // namespace qor::native::space_battle
