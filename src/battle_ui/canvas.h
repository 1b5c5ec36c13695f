// The battle screen's draw list: plain value types (points, rectangles, colours, strokes), the nine draw
// commands in screen pixels, and the Canvas that records them in drawing order with a stack of clips. The
// host renders the list; nothing here knows a texture, font or window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qor::battle_ui {

class ViewProjection;

// A full turn as the draw list writes it.
inline constexpr float kFullTurn = 6.2831855f;
// A sweep at least this large is taken as a full turn: float sums of sweeps fall just short of it.
inline constexpr float kFullTurnThreshold = 6.2830853f;

struct Vec2 {
  float x = 0;
  float y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// Left-top corner and size; holds (px, py) when x <= px < x + w and y <= py < y + h.
struct Rect {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Whether the two share an area: positive extent on both axes.
bool Overlaps(const Rect& a, const Rect& b);

// Four 8-bit channels; as one value 0xAABBGGRR (red in the low byte).
struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 0;
  constexpr Color() = default;
  // Implicit, so a colour reads as its 0xAABBGGRR value.
  constexpr Color(uint32_t value)  // NOLINT(google-explicit-constructor)
      : r(static_cast<uint8_t>(value)),
        g(static_cast<uint8_t>(value >> 8)),
        b(static_cast<uint8_t>(value >> 16)),
        a(static_cast<uint8_t>(value >> 24)) {}
  constexpr uint32_t Value() const {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
           static_cast<uint32_t>(a) << 24;
  }
  friend bool operator==(const Color&, const Color&) = default;
};

// A line's width, its dashes (on when dash and gap are both above 0) and its soft edge, in pixels.
struct StrokeStyle {
  float width = 1;
  float dash = 0;
  float gap = 0;
  float dashOffset = 0;
  float feather = 0;
  friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

struct ColoredVertex {
  Vec2 pos;
  Color colour;
  friend bool operator==(const ColoredVertex&, const ColoredVertex&) = default;
};

struct SpriteCmd {
  uint32_t spriteId = 0;
  bool angledView = false;
  bool reserved = false;
  Vec2 pos;
  float heading = 0;
  float size = 0;
  Color tint;
  bool additive = false;
  friend bool operator==(const SpriteCmd&, const SpriteCmd&) = default;
};

struct RectCmd {
  Rect rect;
  Color colour;
  float thickness = 0;  // 0 or less fills
  bool additive = false;
  friend bool operator==(const RectCmd&, const RectCmd&) = default;
};

struct PolylineCmd {
  std::vector<Vec2> points;
  Color colour;
  StrokeStyle stroke;
  bool closed = false;
  bool additive = false;
  friend bool operator==(const PolylineCmd&, const PolylineCmd&) = default;
};

// Angles in radians counter-clockwise on screen.
struct ArcCmd {
  Vec2 centre;
  float radius = 0;
  float start = 0;
  float sweep = 0;
  Color colour;
  StrokeStyle stroke;
  bool additive = false;
  friend bool operator==(const ArcCmd&, const ArcCmd&) = default;
};

struct DiscCmd {
  Vec2 centre;
  float innerRadius = 0;
  float outerRadius = 0;
  float start = 0;
  float sweep = 0;
  Color colour;
  bool additive = false;
  std::optional<Color> outerColour;  // shades from colour at the inner edge to this at the outer
  friend bool operator==(const DiscCmd&, const DiscCmd&) = default;
};

struct PolygonCmd {
  std::vector<Vec2> points;
  Color colour;
  bool additive = false;
  std::vector<Color> vertexColours;  // used when as many as the points
  friend bool operator==(const PolygonCmd&, const PolygonCmd&) = default;
};

struct TrianglesCmd {
  std::vector<ColoredVertex> vertices;  // three a triangle
  bool additive = false;
  friend bool operator==(const TrianglesCmd&, const TrianglesCmd&) = default;
};

struct TextCmd {
  std::string text;  // UTF-8
  Vec2 pos;
  float size = 0;
  Color colour;
  uint8_t hAlign = 0;  // 0 left, 1 centre, 2 right
  uint8_t vAlign = 0;  // 0 top, 1 middle, 2 baseline, 3 bottom
  bool bold = false;
  float maxWidth = 0;  // 0 or less: unlimited
  bool clipOverflow = false;
  friend bool operator==(const TextCmd&, const TextCmd&) = default;
};

struct ClipCmd {
  Rect rect;
  bool enabled = false;
  friend bool operator==(const ClipCmd&, const ClipCmd&) = default;
};

// The kind of a command is its index: 0 sprite, 1 rect, 2 polyline, 3 arc, 4 disc, 5 polygon, 6 triangles,
// 7 text, 8 clip.
using DrawCommand =
    std::variant<SpriteCmd, RectCmd, PolylineCmd, ArcCmd, DiscCmd, PolygonCmd, TrianglesCmd, TextCmd, ClipCmd>;

// One frame's drawing. Every operation appends; only FillRectGradient (empty rectangle) and Glow (no
// radius or no alpha) drop degenerate input, the host skips the rest. Main thread only.
class Canvas {
 public:
  const std::vector<DrawCommand>& Commands() const { return commands_; }
  std::vector<DrawCommand>& Commands() { return commands_; }
  const std::vector<Rect>& ClipStack() const { return clipStack_; }

  // Drops every command and clip; records nothing.
  void Clear();

  void FillRect(const Rect& rect, Color colour, bool additive = false);
  void StrokeRect(const Rect& rect, Color colour, float thickness);
  void Line(Vec2 from, Vec2 to, Color colour, const StrokeStyle& stroke, bool additive = false);
  void Polyline(std::vector<Vec2> points, Color colour, const StrokeStyle& stroke, bool closed, bool additive = false);
  void StrokeCircle(Vec2 centre, float radius, Color colour, const StrokeStyle& stroke, bool additive = false);
  void StrokeArc(Vec2 centre, float radius, float start, float sweep, Color colour, const StrokeStyle& stroke,
                 bool additive = false);
  void FillCircle(Vec2 centre, float radius, Color colour, bool additive = false);
  void FillRing(Vec2 centre, float inner, float outer, Color colour, bool additive = false);
  void FillRingSector(Vec2 centre, float inner, float outer, float start, float sweep, Color colour,
                      bool additive = false);
  void FillRingSectorGradient(Vec2 centre, float inner, float outer, float start, float sweep, Color innerColour,
                              Color outerColour, bool additive = false);
  // A radial fade from the colour at the centre to transparent at the radius.
  void Glow(Vec2 centre, float radius, Color colour, bool additive = false);
  void FillTriangle(Vec2 a, Vec2 b, Vec2 c, Color colour, bool additive = false);
  void FillPolygon(std::vector<Vec2> points, Color colour, bool additive = false);
  // The command's colour is the first vertex colour, white without any.
  void FillPolygonShaded(std::vector<Vec2> points, std::vector<Color> vertexColours, bool additive = false);
  // One RectCmd for equal colours, else two triangles over the rectangle's whole-pixel corners.
  void FillRectGradient(const Rect& rect, Color top, Color bottom, bool additive = false);
  void Triangles(std::vector<ColoredVertex> vertices, bool additive = false);
  // A tapered trail, additive: transparent at the tail, the colour across the head (width w), ending in a
  // short point at a third of its alpha. Nothing when the ends lie under half a pixel apart.
  void Streak(Vec2 tail, Vec2 head, float width, Color colour);
  void Text(std::string text, Vec2 pos, float size, Color colour, uint8_t hAlign, uint8_t vAlign, bool bold,
            float maxWidth);
  void AddText(TextCmd text);

  // Pushes the rectangle cut to the current clip (0 wide or high when they miss) and records it.
  void PushClip(const Rect& rect);
  // Pops the top clip and records the one now in force, or no clipping when none is left.
  void PopClip();

  // World shapes through the camera (world units, angles counter-clockwise with y up). Flat views record
  // one screen shape; the angled view tessellates the ellipse.
  void WorldArc(const ViewProjection& view, Vec2 centre, float radius, float start, float sweep, Color colour,
                const StrokeStyle& stroke, bool additive = false);
  void WorldCircle(const ViewProjection& view, Vec2 centre, float radius, Color colour, const StrokeStyle& stroke,
                   bool additive = false);
  void WorldRingSector(const ViewProjection& view, Vec2 centre, float inner, float outer, float start, float sweep,
                       Color colour, bool additive = false);
  void WorldRingSectorGradient(const ViewProjection& view, Vec2 centre, float inner, float outer, float start,
                               float sweep, Color innerColour, Color outerColour, bool additive = false);
  void WorldDisc(const ViewProjection& view, Vec2 centre, float radius, Color colour, bool additive = false);

 private:
  std::vector<DrawCommand> commands_;
  std::vector<Rect> clipStack_;
};

// The integer nearest to v, halves away from zero: how the draw list takes values to whole pixels.
float Nearest(float v);

}  // namespace qor::battle_ui
