#include "install/strategy_screen_art.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "install/art_motifs.h"
#include "install/canvas.h"
#include "install/galaxy_layout.h"
#include "install/sound_art.h"
#include "ui/map/galaxy_background.h"

namespace qor::install {
namespace {


// A plate for a counter: its caption left of a sunken well the counter is written into.
void CounterPlate(Canvas& frame, int32_t side, int32_t x, int32_t y, int32_t well_x, const char* caption) {
  const Hue hue = SideHue(side);
  frame.Text(x + 2, y + 5, caption, Shade(Hue::kGold, 26));
  PaintWell(frame, well_x - 2, y - 1, 67, 19, hue);
}

// The frame's plates round the map window, in the side's hue; the map window itself and the first pixel
// (the frame's key) are transparent.
Canvas Frame(int32_t side) {
  const Hue hue = SideHue(side);
  const FrameMapWindow& open = kFrameMapWindow[side - 1];
  Canvas frame(640, 480);
  frame.VerticalRamp(0, 0, 640, 480, hue, 9, 5);
  const Canvas plain = frame;
  // Nothing crosses the columns a wider screen repeats to fill its margins (the background's bands: side 1
  // 78 and 560 at the top, 55 to 70 and 506 to 529 at the bottom; side 2 128 and 590 at the top, 140 and 590
  // below the map, and below row 422 everything right of a diagonal), so a wide screen shows plain plates
  // there, not smeared words.
  if (side == 1) {
    // The top strip: the day (its speed picture right of it) and the three counters.
    PaintWell(frame, 101, 15, 64, 21, hue);
    CounterPlate(frame, side, 240, 16, 265, "RAW");
    CounterPlate(frame, side, 335, 16, 360, "REF");
    CounterPlate(frame, side, 430, 16, 457, "MNT");
    // The message buttons' column and the options button; the icon bar and the advisor on the right.
    PaintPanel(frame, 0, 100, 34, 236, hue);
    frame.Text(4, 90, "MSGS", Shade(Hue::kGold, 24));
    PaintWell(frame, 540, 57, 70, 266, hue);
    frame.Text(551, 46, "OPEN", Shade(Hue::kGold, 24));
    PaintWell(frame, 538, 334, 73, 122, hue);
    // The view buttons' strip and the second figure's well.
    PaintPanel(frame, 98, 398, 200, 34, hue);
    PaintPanel(frame, 386, 398, 96, 34, hue);
    PaintWell(frame, 313, 408, 53, 72, hue);
  } else {
    frame.Text(476, 23, "DAY", Shade(Hue::kGold, 26));
    PaintWell(frame, 497, 15, 66, 21, hue);
    CounterPlate(frame, side, 149, 19, 175, "RAW");
    CounterPlate(frame, side, 248, 19, 273, "REF");
    CounterPlate(frame, side, 345, 19, 371, "MNT");
    PaintPanel(frame, 606, 100, 34, 236, hue);
    frame.Text(607, 90, "MSGS", Shade(Hue::kGold, 24));
    PaintWell(frame, 17, 44, 62, 298, hue);
    frame.Text(30, 34, "OPEN", Shade(Hue::kGold, 24));
    PaintWell(frame, 0, 344, 110, 136, hue);
    // Below row 422 the frame's columns from 130 - (row - 422) on move with the centred map: the well
    // ends on that diagonal.
    for (int32_t row = 422; row < 480; ++row) {
      for (int32_t x = std::max(71, 130 - (row - 422)); x <= 110; ++x) frame.Set(x, row, plain.At(x, row));
    }
    PaintPanel(frame, 136, 426, 164, 40, hue);
    PaintPanel(frame, 404, 426, 160, 40, hue);
    PaintWell(frame, 299, 398, 107, 82, hue);
  }
  frame.FillRect(open.left, open.top, open.right - open.left, open.bottom - open.top, kKeyIndex);
  frame.Set(0, 0, kKeyIndex);
  return frame;
}

// The galaxy picture under the map window: deep space and a spiral galaxy, brighter while a view is shown.
Canvas Galaxy(bool bright) {
  Canvas galaxy(600, 440);
  PaintSpace(galaxy, 902, bright ? 9 : 6);
  PaintGalaxy(galaxy, 903, 90, 70, 420, 300, bright ? 10 : 3);
  if (bright) {
    // A faint grid, so a view reads as an overlay on the map.
    for (int32_t x = 0; x < 600; x += 40) {
      for (int32_t y = 0; y < 440; y += 2) galaxy.Set(x, y, Shade(Hue::kTeal, 6));
    }
    for (int32_t y = 0; y < 440; y += 40) {
      for (int32_t x = 0; x < 600; x += 2) galaxy.Set(x, y, Shade(Hue::kTeal, 6));
    }
  }
  return galaxy;
}

// A system's star on the galaxy picture: a bright middle in a cross of its hue and a faint halo, which the
// map's icon (17 x 17, its middle on the star) covers under a view. The core's systems gold, the rim's teal.
// One picture serves every galaxy size, so the systems a smaller galaxy leaves out are fainter: those of
// galaxy size 2 a dimmer star without the halo, those of size 3 a dim point.
void PaintSystemStar(Canvas& galaxy, int32_t x, int32_t y, uint32_t type_code, int32_t galaxy_size, bool bright) {
  const Hue hue = type_code == 0x90 ? Hue::kGold : Hue::kTeal;
  const int32_t lift = bright ? 4 : 0;
  const int32_t fade = 6 * (std::clamp(galaxy_size, 1, 3) - 1);
  const int32_t halo = galaxy_size <= 1 ? 5 : galaxy_size == 2 ? 1 : 0;
  for (int32_t dy = -2; dy <= 2; ++dy) {
    for (int32_t dx = -2; dx <= 2; ++dx) {
      const int32_t reach = dx * dx + dy * dy;
      if (reach == 0 || reach > halo) continue;
      galaxy.Set(x + dx, y + dy, Shade(hue, (reach == 1 ? 20 : 9) + lift - fade));
    }
  }
  galaxy.Set(x, y, Shade(hue, kTopLevel - fade));
}

// The map icons (17 x 17, keyed): a world of its side's hue that grows with the level, the contested
// icon of both hues, the headquarters marker a ring of gold, the unexplored marker a grey query.
Canvas SystemIcon(int32_t side_code, int32_t level) {
  Canvas icon(17, 17);
  const Hue hue = side_code == 3 ? Hue::kGrey : SideHue(side_code);
  icon.Sphere(8, 8, 3 + level, hue, 22 + 2 * level);
  if (level == 3) icon.Ring(8, 8, 8, 1, Shade(hue, 26));
  return icon;
}

Canvas ContestedIcon() {
  Canvas icon(17, 17);
  icon.Sphere(8, 8, 6, Hue::kSteel, 26);
  for (int32_t y = 0; y < 17; ++y) {
    for (int32_t x = 0; x < 17; ++x) {
      if (x + y > 16 && icon.At(x, y) != kKeyIndex) icon.Set(x, y, Shade(Hue::kCrimson, 24 - (x + y - 16) / 2));
    }
  }
  return icon;
}

Canvas HeadquartersMarker() {
  Canvas marker(17, 17);
  marker.Ring(8, 8, 8, 2, Shade(Hue::kGold, 28));
  return marker;
}

Canvas UnexploredMarker() {
  Canvas marker(17, 17);
  marker.Ring(8, 8, 6, 1, Shade(Hue::kGrey, 16));
  marker.Text(6, 5, "?", Shade(Hue::kGrey, 22));
  marker.Set(8, 8, Shade(Hue::kGrey, 22));
  return marker;
}

// The view buttons of both sides, in the order 301 .. 307: their words and sizes; a normal and a pressed
// face each (pressed first, at the lower id).
struct ViewButton {
  const char* word;
  int32_t width[2];
  int32_t height[2];
};
constexpr ViewButton kViewButtons[] = {
    {"SYS", {27, 37}, {16, 24}}, {"FLT", {27, 37}, {15, 24}}, {"PPL", {27, 34}, {16, 22}},
    {"TRP", {27, 34}, {16, 22}}, {"ENC", {27, 35}, {16, 24}}, {"VIEW", {27, 37}, {16, 25}},
    {"OPT", {27, 35}, {41, 57}},
};

// The message buttons 310 .. 318: the word of the category each opens the message index at (the names are
// the message index's tabs'); side 1's normal faces are 10060 .., its dim ones 10050 .., side 2's 10040 ..
// and 10030 ...
constexpr const char* kMessageWords[] = {"SYS", "FLT", "PPL", "EVT", "PRD", "FOR", "BTL", "TIPS", "CHAT"};

// The game's speed as a row of four chevrons, as many lit as the level; two bars when paused.
Canvas SpeedPicture(int32_t side, int32_t level) {
  Canvas picture(36, 13);
  picture.Bevel(0, 0, 36, 13, SideHue(side), 4, Relief::kSunken);
  if (level == 0) {
    picture.FillRect(14, 3, 3, 7, Shade(Hue::kGold, 28));
    picture.FillRect(19, 3, 3, 7, Shade(Hue::kGold, 28));
    return picture;
  }
  for (int32_t chevron = 0; chevron < 4; ++chevron) {
    const uint8_t ink = chevron < level ? Shade(Hue::kGold, 28) : Shade(SideHue(side), 12);
    const int32_t x = 5 + 7 * chevron;
    for (int32_t i = 0; i < 4; ++i) {
      picture.Set(x + i, 3 + i, ink);
      picture.Set(x + i, 9 - i, ink);
      picture.Set(x + i + 1, 3 + i, ink);
      picture.Set(x + i + 1, 9 - i, ink);
    }
  }
  return picture;
}

void BuildStrategyScreenArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(900, Frame(1).Dib()).Bitmap(901, Frame(2).Dib());
  art.Bitmap(902, Galaxy(false).Dib()).Bitmap(903, Galaxy(true).Dib());
  for (int32_t side = 1; side <= 2; ++side) {
    const uint16_t first = side == 1 ? 10001 : 10015;
    for (int32_t i = 0; i < 7; ++i) {
      const ViewButton& button = kViewButtons[i];
      const int32_t w = button.width[side - 1];
      const int32_t h = button.height[side - 1];
      const Hue hue = SideHue(side);
      art.Bitmap(static_cast<uint16_t>(first + 2 * i), ButtonFace(w, h, button.word, hue, Look::kDown).Dib());
      art.Bitmap(static_cast<uint16_t>(first + 2 * i + 1), ButtonFace(w, h, button.word, hue, Look::kUp).Dib());
    }
    const uint16_t normal = side == 1 ? 10060 : 10040;
    const uint16_t dim = side == 1 ? 10050 : 10030;
    for (int32_t i = 0; i < 9; ++i) {
      art.Bitmap(static_cast<uint16_t>(normal + i), ButtonFace(27, 22, kMessageWords[i], Hue::kGold, Look::kLit).Dib());
      art.Bitmap(static_cast<uint16_t>(dim + i), ButtonFace(27, 22, kMessageWords[i], SideHue(side), Look::kUp).Dib());
    }
  }
  for (int32_t level = 0; level < 4; ++level) {
    art.Bitmap(static_cast<uint16_t>(10149 - level), SystemIcon(1, level).Dib());
    art.Bitmap(static_cast<uint16_t>(10150 + level), SystemIcon(2, level).Dib());
    art.Bitmap(static_cast<uint16_t>(10154 + level), SystemIcon(3, level).Dib());
  }
  art.Bitmap(10158, UnexploredMarker().Dib()).Bitmap(10160, ContestedIcon().Dib()).Bitmap(10166, HeadquartersMarker().Dib());
  // The icons between them that no view draws yet, so every id of the row is a picture.
  for (const uint16_t id : {10159, 10161, 10162, 10163, 10164, 10165}) art.Bitmap(id, ShapeIcon(17, 17, id - 10150, Hue::kTeal).Dib());
  art.Bitmap(10168, ButtonFace(30, 30, "KEY", Hue::kGold, Look::kUp).Dib());
  // The counters' and the day's tooltips, and the view buttons' and the legend button's.
  texts.String(5392, "Raw materials").String(5393, "Refined materials").String(5394, "Maintenance: available/total");
  // The sector word of a sector's hover label: these texts are of version 1.00, under which the label is the
  // sector's name directly followed by the word, so the word brings its own line break (on one line the
  // label ran past the part of the screen its hover repaints).
  texts.String(5395, "Day").String(5653, "Loyalty").String(5947, "\nSector").String(4866, "Overflow");
  AddGalaxyButtonTips(texts);
  // The speed pictures beside the day: levels 0 to 3 and 4 of each side (11580 .. 11583 and 11588 for the
  // Alliance, 11584 .. 11587 and 11589 for the Empire).
  for (int32_t side = 1; side <= 2; ++side) {
    for (int32_t level = 0; level <= 4; ++level) {
      const int32_t id = level < 4 ? (side == 1 ? 11580 : 11584) + level : (side == 1 ? 11588 : 11589);
      art.Bitmap(static_cast<uint16_t>(id), SpeedPicture(side, level).Dib());
    }
  }
  // The screens' sounds: clicks for the windows opening, the views and the orders (600 to 621), chimes for
  // the notices (1100 to 1159).
  for (uint16_t id = 600; id <= 621; ++id) art.Wave(id, SoundWave(SoundKind::kClick, id));
  for (uint16_t id = 1100; id <= 1159; ++id) art.Wave(id, SoundWave(SoundKind::kChime, id));
}

}  // namespace

void AddGalaxyButtonTips(ResourceLibrary& texts) {
  const char* view_tips[] = {"Options", "Find a system", "Find a fleet", "Find personnel", "Find troops",
                             "Encyclopedia", "Display modes"};
  for (uint32_t i = 0; i < 7; ++i) texts.String(5376 + i, view_tips[i]);
  texts.String(5948, "Legend");
}

void AddStrategyScreenArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildStrategyScreenArt>(art, texts); }

void AddGalaxyMapArt(ResourceLibrary& art, const CampaignGalaxy& galaxy) {
  const GalaxyLayout layout = LayOutGalaxy(galaxy);
  std::map<uint32_t, int32_t> sector_size;
  for (const CampaignSector& sector : galaxy.sectors) sector_size.emplace(sector.id, sector.minimum_galaxy_size);
  for (bool bright : {false, true}) {
    Canvas picture = Galaxy(bright);
    for (size_t i = 0; i < galaxy.systems.size(); ++i) {
      const CampaignSystem& system = galaxy.systems[i];
      const map::MapPoint at = map::GalaxyPicturePoint(PackedPosition(layout.systems[i]));
      const int32_t middle = map::kSystemIconSize / 2;
      const auto size = sector_size.find(system.sector_id);
      PaintSystemStar(picture, at.x + middle, at.y + middle, system.type_code,
                      size != sector_size.end() ? size->second : 1, bright);
    }
    art.Bitmap(bright ? 903 : 902, picture.Dib());
  }
}

uint8_t StrategyIconLevel(uint16_t id) {
  static const ResourceLibrary icons = [] {
    ResourceLibrary art;
    ResourceLibrary texts;
    AddStrategyScreenArt(art, texts);
    return art;
  }();
  // The middle pixel of the picture, rows stored from the top after the header and the 256 colours.
  const auto found = icons.Bitmaps().find(id);
  if (found == icons.Bitmaps().end()) return kKeyIndex;
  const std::vector<uint8_t>& dib = *found->second;
  const size_t stride = (17 + 3) / 4 * 4;
  return dib[40 + 4 * 256 + 8 * stride + 8];
}

}  // namespace qor::install
