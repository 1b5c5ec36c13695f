// The installation's recurring pictures, painted on a Canvas: button faces carrying their words, panels,
// starfields, and the emblems of the two sides. Each screen's art (the *_art.cpp files) is built from them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "install/canvas.h"
#include "install/resource_library.h"

namespace qor::install {

// How a button face looks in each of its states.
enum class Look : uint8_t { kUp, kDown, kLit, kDim };

// The two sides' hues: 1 the Alliance (steel), 2 the Empire (crimson); anything else the neutral grey.
Hue SideHue(int32_t side);

// A button face of the size: a bevelled plate of the hue with the word centred on it, its corners keyed
// (index 0) so the parent shows through them, and the whole face opaque inside them, so a shaped button
// takes a click anywhere on it.
Canvas ButtonFace(int32_t width, int32_t height, std::string_view word, Hue hue, Look look, int32_t scale = 1);
// A face with two lines of words.
Canvas TwoLineFace(int32_t width, int32_t height, std::string_view first, std::string_view second, Hue hue, Look look);
// Frame `frame` of `count` of an animated face: the up face with a glow around its word that swells and
// fades once over the frames.
Canvas GlowFace(int32_t width, int32_t height, std::string_view word, Hue hue, int32_t frame, int32_t count,
                int32_t scale = 1);

// A dialog panel: a raised border two pixels wide around a darker face of the hue, a rule under a title
// strip `title_height` high (0: none) with the title in it.
Canvas Panel(int32_t width, int32_t height, Hue hue, std::string_view title = {}, int32_t title_height = 0);
// The same panel painted into a region of a picture.
void PaintPanel(Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height, Hue hue,
                std::string_view title = {}, int32_t title_height = 0);
// A sunken well: where a list, a field or a map sits inside a panel.
void PaintWell(Canvas& canvas, int32_t x, int32_t y, int32_t width, int32_t height, Hue hue);

// Deep space over the whole picture: a dark blue floor, faint violet and teal clouds and stars, all from
// the seed.
void PaintSpace(Canvas& canvas, uint32_t seed, int32_t stars_per_thousand = 6);
// A spiral galaxy of two arms centred in the rectangle, drawn over what is there.
void PaintGalaxy(Canvas& canvas, uint32_t seed, int32_t x, int32_t y, int32_t width, int32_t height, int32_t brightness);

// The side's emblem centred at (cx, cy): the Alliance a ring with a rising star, the Empire a crowned
// wedge, the neutral side a plain circle.
void PaintEmblem(Canvas& canvas, int32_t side, int32_t cx, int32_t cy, int32_t radius);

// A small keyed icon of the size with a picture of the kind (0 .. 15 chooses the shape) in the hue.
Canvas ShapeIcon(int32_t width, int32_t height, int32_t kind, Hue hue, int32_t level = 24);

// The faces one button shows: `normal` up, `pressed` down and `dim` (0: none) dimmed, all carrying `word`.
struct FaceSet {
  uint16_t normal;
  uint16_t pressed;
  uint16_t dim;
  std::string_view word;
};
// Adds every set's faces of the size and hue to the library.
void AddFaceSets(ResourceLibrary& art, int32_t width, int32_t height, Hue hue, std::initializer_list<FaceSet> sets);

// A dialog's outer frame in the side's hue, `thickness` pixels wide and keyed inside, so the pages drawn
// under it show through.
Canvas SideFrame(int32_t width, int32_t height, int32_t side, int32_t thickness);
// The strip down a dialog's right side where its buttons stand: a raised column of the side's hue with a
// sunken socket `socket` pixels high under each button's top in `tops`, and the side's emblem at its foot.
Canvas SideStrip(int32_t width, int32_t height, int32_t side, std::initializer_list<int32_t> tops, int32_t socket);
// A small arrow button of the size pointing left or right.
Canvas ArrowFace(int32_t width, int32_t height, bool right, Hue hue, Look look);

}  // namespace qor::install
