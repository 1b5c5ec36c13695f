/*
 * Paints buttons, panels, starfields, emblems and icons in integer arithmetic, either on a fresh
 * Canvas that is returned or straight into the caller's. Pictures are built in layers, so order
 * matters: a bevel covers the area, ramps, words or shapes go over it, and pixels that must end up
 * keyed are set after whatever would cover them. Colours are palette indexes obtained from Shade,
 * which clamps levels, so sums that run past either end of a ramp are harmless. Button faces share
 * their look through TonesOf, and the curved or pointed shapes rest on Sine, Cosine and
 * FillTriangle. The random pictures seed their own generator on each call, and nothing is kept
 * between calls.
 */
#include "install/art_motifs.h"

#include <algorithm>
#include <cstdlib>

#include "install/pixel_font.h"

namespace qor::install {

namespace {

// Sine and cosine of whole degrees in units of 1/1024, by Bhaskara's rational approximation in integers,
// so every machine draws the same curves.
int32_t Sine(int32_t degrees) {
  // The remainder keeps the sign of the angle, so negative angles are lifted into 0 .. 359: -90
  // becomes 270, which folds to 90 with sign -1 and yields -1024.
  int32_t d = degrees % 360;
  if (d < 0) d += 360;
  const int32_t sign = d >= 180 ? -1 : 1;
  if (d >= 180) d -= 180;
  const int32_t product = d * (180 - d);
  // At 30 degrees the product is 4500 and the result 4 * 4500 * 1024 / 36000 = 512; at 90 it is
  // 8100 and the result exactly 1024. The numerator peaks at 33177600, within 32 bits, and the
  // divisor never falls below 32400.
  return sign * 4 * product * 1024 / (40500 - product);
}
int32_t Cosine(int32_t degrees) { return Sine(degrees + 90); }

// Points of a polygon's outline, for the filled shapes.
struct Point {
  int32_t x;
  int32_t y;
};

// Twice the signed area of the triangle a, b, c: positive when the turn is clockwise on a screen
// whose y grows downwards, zero when the points are in line. The products are taken in 64 bits so
// large coordinates don't overflow them.
int64_t Cross(Point a, Point b, Point c) {
  return int64_t{b.x - a.x} * (c.y - a.y) - int64_t{b.y - a.y} * (c.x - a.x);
}

// Tests every pixel of the bounding box against the three edges and accepts corners in either
// winding. Pixels exactly on an edge count as inside, so triangles sharing an edge leave no seam,
// and three corners in line still draw the segment between them.
void FillTriangle(Canvas& canvas, Point a, Point b, Point c, uint8_t index) {
  const int32_t left = std::min({a.x, b.x, c.x});
  const int32_t right = std::max({a.x, b.x, c.x});
  const int32_t top = std::min({a.y, b.y, c.y});
  const int32_t bottom = std::max({a.y, b.y, c.y});
  const bool clockwise = Cross(a, b, c) >= 0;
  for (int32_t y = top; y <= bottom; ++y) {
    for (int32_t x = left; x <= right; ++x) {
      const Point p{x, y};
      const int64_t e0 = Cross(a, b, p);
      const int64_t e1 = Cross(b, c, p);
      const int64_t e2 = Cross(c, a, p);
      const bool inside = clockwise ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0);
      if (inside) canvas.Set(x, y, index);
    }
  }
}

// A star of `points` points, its outer radius r and inner radius r * 2 / 5, first point straight up.
void FillStar(Canvas& canvas, int32_t cx, int32_t cy, int32_t radius, int32_t points, uint8_t index) {
  const int32_t inner = radius * 2 / 5;
  // points must be 1 to 360 and should divide 360, since the remainder is lost: 5 gives steps of
  // 72 degrees, while 7 gives 51 and leaves 3 degrees uncovered.
  const int32_t step = 360 / points;
  for (int32_t i = 0; i < points; ++i) {
    // Each ray is a kite of two triangles from the centre to the tip and the inner corners half a
    // step to either side. With five points the first tip is at -90 degrees, its corners at -126
    // and -54, and the next ray starts from that same -54.
    const int32_t tip = i * step - 90;
    const Point outer{cx + Cosine(tip) * radius / 1024, cy + Sine(tip) * radius / 1024};
    const Point left{cx + Cosine(tip - step / 2) * inner / 1024, cy + Sine(tip - step / 2) * inner / 1024};
    const Point right{cx + Cosine(tip + step / 2) * inner / 1024, cy + Sine(tip + step / 2) * inner / 1024};
    FillTriangle(canvas, outer, left, {cx, cy}, index);
    FillTriangle(canvas, outer, {cx, cy}, right, index);
  }
}

// The two pixels of each corner left keyed, so a face's corners look round.
void CutCorners(Canvas& canvas) {
  const int32_t w = canvas.width();
  const int32_t h = canvas.height();
  // Each corner loses the corner pixel and its neighbour along both edges. Call this after the
  // bevel and the words, which would otherwise paint over the key.
  for (const Point p : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{w - 1, 0}, Point{w - 2, 0}, Point{w - 1, 1},
                        Point{0, h - 1}, Point{1, h - 1}, Point{0, h - 2}, Point{w - 1, h - 1}, Point{w - 2, h - 1},
                        Point{w - 1, h - 2}}) {
    canvas.Set(p.x, p.y, kKeyIndex);
  }
}

// The largest scale at which the word fits the width with a margin of two pixels a side (at least 1).
int32_t FittingScale(std::string_view word, int32_t width, int32_t height, int32_t wanted) {
  // The height test leaves one pixel above and below. The search stops at 1 even if the word is
  // still too large, so an overlong word isn't shortened.
  int32_t scale = std::max(wanted, 1);
  while (scale > 1 && (TextWidth(word, scale) > width - 4 || kGlyphHeight * scale > height - 2)) --scale;
  return scale;
}

// What a look changes on a face: plate is a level of the face's hue, word and shadow are finished
// palette indexes, and shift moves the word right and down in pixels.
struct FaceTones {
  int32_t plate;
  Relief relief;
  uint8_t word;
  uint8_t shadow;
  int32_t shift;
};

// The plate brightens from dim (7) through down (9) and up (13) to lit (17). Only the down look
// moves the word, by one pixel, so that it seems to sink with the plate.
FaceTones TonesOf(Hue hue, Look look) {
  switch (look) {
    case Look::kDown: return {9, Relief::kSunken, Shade(Hue::kGold, 26), Shade(hue, 2), 1};
    case Look::kLit: return {17, Relief::kRaised, Shade(Hue::kGold, 30), Shade(hue, 6), 0};
    case Look::kDim: return {7, Relief::kFlat, Shade(Hue::kGrey, 17), kKeyIndex, 0};
    case Look::kUp: break;
  }
  // Reached by kUp, and also by any look added later without a case of its own.
  return {13, Relief::kRaised, Shade(Hue::kGrey, 31), Shade(hue, 3), 0};
}

}  // namespace

Hue SideHue(int32_t side) {
  if (side == 1) return Hue::kSteel;
  if (side == 2) return Hue::kCrimson;
  return Hue::kGrey;
}

Canvas ButtonFace(int32_t width, int32_t height, std::string_view word, Hue hue, Look look, int32_t scale) {
  Canvas face(width, height);
  const FaceTones tones = TonesOf(hue, look);
  face.Bevel(0, 0, width, height, hue, tones.plate, tones.relief);
  const int32_t fitted = FittingScale(word, width, height, scale);
  // Offsetting the rectangle while keeping its size moves the centred word by exactly the shift.
  face.CentredText(tones.shift, tones.shift, width, height, word, tones.word, tones.shadow, fitted);
  CutCorners(face);
  return face;
}

Canvas TwoLineFace(int32_t width, int32_t height, std::string_view first, std::string_view second, Hue hue, Look look) {
  Canvas face(width, height);
  const FaceTones tones = TonesOf(hue, look);
  face.Bevel(0, 0, width, height, hue, tones.plate, tones.relief);
  const int32_t line = kGlyphHeight + 3;
  // The block is two lines less the gap of 3 after the second, hence the + 3 when centring. The
  // words aren't fitted here, so the caller must choose lines that suit the width.
  const int32_t top = (height - 2 * line + 3) / 2 + tones.shift;
  face.CentredText(tones.shift, top, width, kGlyphHeight, first, tones.word, tones.shadow);
  face.CentredText(tones.shift, top + line, width, kGlyphHeight, second, tones.word, tones.shadow);
  CutCorners(face);
  return face;
}

Canvas GlowFace(int32_t width, int32_t height, std::string_view word, Hue hue, int32_t frame, int32_t count,
                int32_t scale) {
  // A triangle wave over the frames: 0 at the first, 8 half way.
  const int32_t half = std::max(count / 2, 1);
  const int32_t phase = frame % std::max(count, 1);
  // With a count of 8 the glow runs 0, 2, 4, 6, 8, 6, 4, 2, so the last frame leads smoothly back
  // to the first. An odd count holds the peak for two frames: 5 gives 0, 4, 8, 8, 4.
  const int32_t glow = (phase <= half ? phase : count - phase) * 8 / half;
  Canvas face(width, height);
  face.Bevel(0, 0, width, height, hue, 12 + glow / 3, Relief::kRaised);
  face.Frame(3, 3, width - 6, height - 6, Shade(hue, 16 + glow));
  // Fitted to a face four pixels smaller each way, to leave room for the glowing inner frame.
  const int32_t fitted = FittingScale(word, width - 4, height - 4, scale);
  face.CentredText(0, 0, width, height, word, Shade(Hue::kGold, 22 + glow), Shade(hue, 3), fitted);
  CutCorners(face);
  return face;
}

// The title strip is painted over the top of the body ramp, and the rule takes the row just below
// it. A title is drawn only when title_height is above zero; an empty title still gets its strip
// and rule.
void PaintPanel(Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height, Hue hue, std::string_view title,
                int32_t title_height) {
  canvas.Bevel(x, y, width, height, hue, 12, Relief::kRaised);
  canvas.VerticalRamp(x + 3, y + 3, width - 6, height - 6, hue, 6, 3);
  if (title_height > 0) {
    canvas.VerticalRamp(x + 3, y + 3, width - 6, title_height, hue, 13, 9);
    canvas.FillRect(x + 3, y + 3 + title_height, width - 6, 1, Shade(hue, 18));
    if (!title.empty()) {
      canvas.CentredText(x + 3, y + 3, width - 6, title_height, title, Shade(Hue::kGold, 29), Shade(hue, 2));
    }
  }
}

Canvas Panel(int32_t width, int32_t height, Hue hue, std::string_view title, int32_t title_height) {
  Canvas panel(width, height);
  PaintPanel(panel, 0, 0, width, height, hue, title, title_height);
  return panel;
}

void PaintWell(Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height, Hue hue) {
  canvas.Bevel(x, y, width, height, hue, 3, Relief::kSunken);
  canvas.FillRect(x + 2, y + 2, width - 4, height - 4, Shade(hue, 2));
}

void PaintSpace(Canvas& canvas, uint32_t seed, int32_t stars_per_thousand) {
  // The order of the draws is part of the picture: adding or moving one changes every later cloud
  // and star for the same seed.
  ArtRandom random(seed);
  const int32_t w = canvas.width();
  const int32_t h = canvas.height();
  canvas.VerticalRamp(0, 0, w, h, Hue::kSteel, 1, 2);
  // A few soft clouds: the level falls off with the distance from the middle, dithered at its edge.
  const int32_t clouds = 2 + random.Below(3);
  for (int32_t c = 0; c < clouds; ++c) {
    const int32_t cx = random.Below(std::max(w, 1));
    const int32_t cy = random.Below(std::max(h, 1));
    // The floors of 8 and 6 keep clouds visible on small pictures and keep the divisions by rx and
    // ry below from dividing by zero.
    const int32_t rx = std::max(w / 6 + random.Below(std::max(w / 4, 1)), 8);
    const int32_t ry = std::max(h / 8 + random.Below(std::max(h / 5, 1)), 6);
    const Hue hue = c % 2 == 0 ? Hue::kViolet : Hue::kTeal;
    for (int32_t y = std::max(cy - ry, 0); y < std::min(cy + ry, h); ++y) {
      for (int32_t x = std::max(cx - rx, 0); x < std::min(cx + rx, w); ++x) {
        // Scales the ellipse to a circle of radius 64, whose square is 4096. With rx 80, a pixel
        // 40 to the right of the middle has dx 32 and d 1024, so its strength is 3.
        const int32_t dx = (x - cx) * 64 / rx;
        const int32_t dy = (y - cy) * 64 / ry;
        const int32_t d = dx * dx + dy * dy;  // 0 .. 4096 inside
        if (d >= 4096) continue;
        const int32_t strength = (4096 - d) * 4 / 4096;  // 0 .. 3
        // The dither is hashed from the position rather than drawn from the generator, so it uses
        // up no random numbers and the cloud's size doesn't disturb what follows.
        const int32_t noise = static_cast<int32_t>((static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) >> 29);
        // Strength 2 and up (d to 2048) is solid, strength 1 (d to 3072) is painted only where the
        // noise bit is set, and strength 0 never is.
        if (strength + (noise & 1) >= 2) canvas.Set(x, y, Shade(hue, 1 + strength));
      }
    }
  }
  // Multiplied in 64 bits so a large picture can't overflow; 640 by 480 at 6 per thousand asks for
  // 1843 stars. They come last, to lie over the clouds.
  canvas.Stars(random, 0, 0, w, h, static_cast<int32_t>(int64_t{w} * h * stars_per_thousand / 1000));
}

void PaintGalaxy(Canvas& canvas, uint32_t seed, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t brightness) {
  ArtRandom random(seed);
  const int32_t cx = x + width / 2;
  const int32_t cy = y + height / 2;
  // The galaxy is drawn twice as wide as it is high, which is why the sines below are divided by
  // 2048. A 200 by 80 rectangle gives a reach of 80 across and 40 down.
  const int32_t reach = std::min(width, height * 2) / 2;
  // A glowing core.
  for (int32_t r = reach / 5; r > 0; --r) {
    const int32_t level = std::min(6 + brightness + (reach / 5 - r) * 14 / std::max(reach / 5, 1), kTopLevel);
    for (int32_t a = 0; a < 360; a += 3) {
      canvas.Set(cx + Cosine(a) * r / 1024, cy + Sine(a) * r / 2048, Shade(Hue::kGold, level));
    }
  }
  // Two arms, each a winding band of scattered stars that thins outwards.
  for (int32_t arm = 0; arm < 2; ++arm) {
    for (int32_t angle = 0; angle < 540; angle += 2) {
      // Over one and a half turns the radius grows from a sixth of the reach to about all of it:
      // for a reach of 80, from 13 to 80. The scatter added below isn't clipped to the rectangle.
      const int32_t radius = reach / 6 + angle * reach / 640;
      const int32_t turn = angle + arm * 180;
      const int32_t ax = cx + Cosine(turn) * radius / 1024;
      const int32_t ay = cy + Sine(turn) * radius / 2048;
      const int32_t spread = 3 + radius / 10;
      const int32_t count = std::max(6 - angle / 120, 2);
      for (int32_t i = 0; i < count; ++i) {
        // Each draw has a statement of its own because C++ leaves the order of evaluating function
        // arguments open, and a different order would change the picture.
        const int32_t sx = ax + random.Below(2 * spread + 1) - spread;
        const int32_t sy = ay + (random.Below(2 * spread + 1) - spread) / 2;
        const Hue hue = random.Below(4) == 0 ? Hue::kTeal : Hue::kGrey;
        canvas.Set(sx, sy, Shade(hue, std::min(8 + brightness + random.Below(10) - angle / 60, kTopLevel)));
      }
    }
  }
}

void PaintEmblem(Canvas& canvas, int32_t side, int32_t cx, int32_t cy, int32_t radius) {
  const Hue hue = SideHue(side);
  if (side == 1) {
    canvas.Ring(cx, cy, radius, std::max(radius / 6, 1), Shade(hue, 24));
    FillStar(canvas, cx, cy, radius * 3 / 4, 5, Shade(Hue::kGold, 27));
  } else if (side == 2) {
    const int32_t r = radius;
    FillTriangle(canvas, {cx - r, cy - r / 2}, {cx + r, cy - r / 2}, {cx, cy + r}, Shade(hue, 22));
    FillTriangle(canvas, {cx - r / 2, cy - r / 2}, {cx + r / 2, cy - r / 2}, {cx, cy + r / 2}, Shade(hue, 10));
    // Three gold spikes stand on the wedge's top edge. For a radius of 20 they are centred at -10,
    // 0 and 10, reach 4 to each side, and rise from 10 to 20 above the centre.
    for (int32_t i = -1; i <= 1; ++i) {
      FillTriangle(canvas, {cx + i * r / 2 - r / 5, cy - r / 2}, {cx + i * r / 2 + r / 5, cy - r / 2},
                   {cx + i * r / 2, cy - r}, Shade(Hue::kGold, 24));
    }
  } else {
    canvas.Ring(cx, cy, radius, std::max(radius / 5, 1), Shade(Hue::kGrey, 20));
  }
}

Canvas ShapeIcon(int32_t width, int32_t height, int32_t kind, Hue hue, int32_t level) {
  Canvas icon(width, height);
  const int32_t cx = width / 2;
  const int32_t cy = height / 2;
  const int32_t r = std::max(std::min(width, height) / 2 - 2, 1);
  const uint8_t fill = Shade(hue, level);
  const uint8_t edge = Shade(hue, level - 10);
  // Kinds 12 to 15 repeat shapes 0 to 3, and 11 takes the default.
  switch (kind % 12) {
    case 0:
      icon.Sphere(cx, cy, r, hue, level + 4);
      break;
    case 1:
      icon.Bevel(cx - r, cy - r, 2 * r + 1, 2 * r + 1, hue, level - 6, Relief::kRaised);
      break;
    case 2:
      FillTriangle(icon, {cx, cy - r}, {cx + r, cy + r}, {cx - r, cy + r}, fill);
      break;
    case 3:
      FillTriangle(icon, {cx, cy - r}, {cx + r, cy}, {cx, cy + r}, fill);
      FillTriangle(icon, {cx, cy - r}, {cx, cy + r}, {cx - r, cy}, fill);
      break;
    case 4:
      // The bars' odd sizes keep the cross symmetric about the centre pixel: r of 9 gives bars of
      // 19 by 7.
      icon.FillRect(cx - r, cy - r / 3, 2 * r + 1, 2 * (r / 3) + 1, fill);
      icon.FillRect(cx - r / 3, cy - r, 2 * (r / 3) + 1, 2 * r + 1, fill);
      break;
    case 5:
      icon.Ring(cx, cy, r, std::max(r / 3, 1), fill);
      break;
    case 6:
      FillStar(icon, cx, cy, r, 5, fill);
      break;
    case 7:
      // The outline is notched from the top down to the centre, so it is filled as four triangles
      // that all meet there.
      FillTriangle(icon, {cx - r, cy - r}, {cx, cy}, {cx - r, cy + r / 2}, fill);
      FillTriangle(icon, {cx + r, cy - r}, {cx + r, cy + r / 2}, {cx, cy}, fill);
      FillTriangle(icon, {cx - r, cy + r / 2}, {cx, cy}, {cx, cy + r}, fill);
      FillTriangle(icon, {cx + r, cy + r / 2}, {cx, cy + r}, {cx, cy}, fill);
      break;
    case 8:
      // For r of 10 the 21 rows split into three bars 6 high with a one-row gap after each.
      for (int32_t i = 0; i < 3; ++i) icon.FillRect(cx - r, cy - r + i * (2 * r + 1) / 3, 2 * r + 1, std::max((2 * r + 1) / 3 - 1, 1), fill);
      break;
    case 9:
      icon.Disc(cx, cy, r, edge);
      icon.Disc(cx, cy, r * 2 / 3, fill);
      break;
    case 10:
      FillTriangle(icon, {cx - r, cy + r}, {cx, cy - r}, {cx + r, cy + r}, edge);
      FillTriangle(icon, {cx - r / 2, cy + r}, {cx, cy}, {cx + r / 2, cy + r}, fill);
      break;
    default:
      icon.Sphere(cx, cy, r, hue, level);
      icon.Ring(cx, cy, r, 1, edge);
      break;
  }
  return icon;
}

// Only a dim id of 0 is skipped; normal and pressed are added for every set, so both need real
// ids.
void AddFaceSets(ResourceLibrary& art, int32_t width, int32_t height, Hue hue, std::initializer_list<FaceSet> sets) {
  for (const FaceSet& set : sets) {
    art.Bitmap(set.normal, ButtonFace(width, height, set.word, hue, Look::kUp).Dib());
    art.Bitmap(set.pressed, ButtonFace(width, height, set.word, hue, Look::kDown).Dib());
    if (set.dim != 0) art.Bitmap(set.dim, ButtonFace(width, height, set.word, hue, Look::kDim).Dib());
  }
}

Canvas SideFrame(int32_t width, int32_t height, int32_t side, int32_t thickness) {
  Canvas frame(width, height);
  const Hue hue = SideHue(side);
  frame.Bevel(0, 0, width, height, hue, 14, Relief::kRaised);
  // The dark inner edge fills the last two pixels before the opening, so thickness must be at
  // least 2. The opening is keyed afterwards because the bevel has covered it.
  frame.Frame(thickness - 2, thickness - 2, width - 2 * thickness + 4, height - 2 * thickness + 4, Shade(hue, 4), 2);
  frame.FillRect(thickness, thickness, width - 2 * thickness, height - 2 * thickness, kKeyIndex);
  // Rivets along the top and bottom edges.
  for (int32_t x = thickness + 8; x < width - thickness - 4; x += 40) {
    frame.Set(x, thickness / 2, Shade(Hue::kGold, 26));
    frame.Set(x, height - 1 - thickness / 2, Shade(Hue::kGold, 26));
  }
  // The first pixel is the key the copy takes.
  frame.Set(0, 0, kKeyIndex);
  return frame;
}

Canvas SideStrip(int32_t width, int32_t height, int32_t side, std::initializer_list<int32_t> tops, int32_t socket) {
  Canvas strip(width, height);
  const Hue hue = SideHue(side);
  strip.Bevel(0, 0, width, height, hue, 11, Relief::kRaised);
  strip.VerticalRamp(3, 3, width - 6, height - 6, hue, 9, 4);
  // Each well starts 3 pixels above its button and ends 3 below: a top of 40 with a socket of 24
  // fills rows 37 to 66.
  for (const int32_t top : tops) PaintWell(strip, 4, top - 3, width - 8, socket + 6, hue);
  // The radius follows the strip's width between 4 and 14, and the emblem's centre is set so that
  // 8 pixels remain beneath it.
  const int32_t radius = std::max(std::min(width / 2 - 8, 14), 4);
  PaintEmblem(strip, side, width / 2, height - radius - 8, radius);
  // Set last, since the bevel has covered it: the first pixel carries the key here as in
  // SideFrame.
  strip.Set(0, 0, kKeyIndex);
  return strip;
}

Canvas ArrowFace(int32_t width, int32_t height, bool right, Hue hue, Look look) {
  Canvas face = ButtonFace(width, height, {}, hue, look);
  // Must match the shift TonesOf gives the down look, so that arrows sink as far as words do.
  const int32_t shift = look == Look::kDown ? 1 : 0;
  const int32_t cx = width / 2 + shift;
  const int32_t cy = height / 2 + shift;
  const int32_t r = std::max(std::min(width, height) / 2 - 3, 2);
  const uint8_t ink = look == Look::kDim ? Shade(Hue::kGrey, 16) : Shade(Hue::kGold, 28);
  if (right) {
    // On a 20 by 20 up face r is 7, so the base stands at x 7 and the tip at x 14, over rows 3 to
    // 17. The left arrow mirrors this about the centre.
    FillTriangle(face, {cx - r / 2, cy - r}, {cx + r / 2 + 1, cy}, {cx - r / 2, cy + r}, ink);
  } else {
    FillTriangle(face, {cx + r / 2, cy - r}, {cx + r / 2, cy + r}, {cx - r / 2 - 1, cy}, ink);
  }
  return face;
}

}  // namespace qor::install
