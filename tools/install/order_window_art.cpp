#include "install/order_window_art.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "install/art_motifs.h"
#include "install/canvas.h"

namespace qor::install {

namespace {

// Both windows are the same for either side but for the title strip the program lays over their top.
constexpr Hue kPanelHue = Hue::kGrey;

// A caption painted into a panel: small gold letters with a dark shadow.
void Caption(Canvas& canvas, int32_t x, int32_t y, std::string_view word) {
  canvas.Text(x + 1, y + 1, word, Shade(kPanelHue, 1));
  canvas.Text(x, y, word, Shade(Hue::kGold, 27));
}

// The build window, 210 x 261: a well for the kind box, wells for the cost and upkeep, the two day counts
// and the quantity, and under the quantity a rule over the three buttons' row.
Canvas BuildPage() {
  Canvas page = Panel(210, 261, kPanelHue);
  PaintWell(page, 4, 20, 202, 67, kPanelHue);
  PaintWell(page, 34, 108, 68, 27, kPanelHue);
  PaintWell(page, 136, 108, 68, 27, kPanelHue);
  Caption(page, 8, 118, "COST");
  Caption(page, 104, 113, "UP-");
  Caption(page, 104, 122, "KEEP");
  PaintWell(page, 138, 143, 64, 19, kPanelHue);
  PaintWell(page, 138, 163, 64, 19, kPanelHue);
  page.FillRect(6, 188, 198, 1, Shade(kPanelHue, 14));
  PaintWell(page, 139, 194, 49, 21, kPanelHue);
  page.FillRect(6, 219, 198, 1, Shade(kPanelHue, 14));
  return page;
}

// The mission window's page of its kinds (151): the kind box's well, the target's well with a plate for
// its name under it; or of its team (152): the members' and decoys' wells side by side.
Canvas MissionPage(bool team) {
  Canvas page = Panel(259, 355, kPanelHue);
  if (team) {
    PaintWell(page, 6, 91, 112, 217, kPanelHue);
    PaintWell(page, 134, 91, 112, 217, kPanelHue);
  } else {
    PaintWell(page, 32, 60, 206, 117, kPanelHue);
    PaintWell(page, 48, 208, 171, 85, kPanelHue);
    page.Bevel(35, 292, 189, 16, kPanelHue, 9, Relief::kSunken);
  }
  page.FillRect(6, 314, 247, 1, Shade(kPanelHue, 14));
  return page;
}

// A side's title strip: a band of its hue lit along its top, the same across (the mission window lays two
// copies 30 pixels apart), light enough for the mission window's black title and dark enough for the build
// window's white one.
Canvas TitleStrip(int32_t side) {
  Canvas strip(206, 16);
  strip.VerticalRamp(0, 0, 206, 16, SideHue(side), 19, 12);
  strip.FillRect(0, 0, 206, 1, Shade(SideHue(side), 25));
  strip.FillRect(0, 15, 206, 1, Shade(SideHue(side), 6));
  return strip;
}

// A quantity step: a small plate with an arrow up or down.
Canvas StepFace(bool up, bool pressed) {
  Canvas face(16, 9);
  face.Bevel(0, 0, 16, 9, kPanelHue, pressed ? 10 : 16, pressed ? Relief::kSunken : Relief::kRaised);
  const int32_t shift = pressed ? 1 : 0;
  for (int32_t row = 0; row < 4; ++row) {
    const int32_t y = up ? 2 + row : 6 - row;
    face.FillRect(8 - row - 1 + shift, y + shift, 2 * row + 2, 1, Shade(Hue::kGold, pressed ? 22 : 29));
  }
  face.Set(0, 0, kKeyIndex);
  return face;
}

// A heading over one of the team's lists, in the side's hue.
Canvas Heading(int32_t side, std::string_view word) {
  Canvas heading(108, 26);
  heading.Bevel(0, 0, 108, 26, SideHue(side), 12, Relief::kRaised);
  heading.CentredText(0, 0, 108, 26, word, Shade(Hue::kGold, 29), Shade(SideHue(side), 3));
  return heading;
}

void BuildOrderWindowArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(10800, BuildPage().Dib());
  art.Bitmap(11100, MissionPage(false).Dib()).Bitmap(11101, MissionPage(true).Dib());
  art.Bitmap(10801, TitleStrip(1).Dib()).Bitmap(10802, TitleStrip(2).Dib());
  // The buttons both windows share: help, send or place the order, cancel; the build window's send face
  // while it cannot be sent; the kind list's opener.
  AddFaceSets(art, 64, 33, Hue::kTeal, {{10592, 10593, 0, "HELP"}});
  AddFaceSets(art, 64, 33, Hue::kGreen, {{10594, 10595, 0, "OK"}});
  AddFaceSets(art, 64, 33, Hue::kCrimson, {{10596, 10597, 0, "CANCEL"}});
  art.Bitmap(11620, ButtonFace(64, 33, "OK", Hue::kGreen, Look::kDim).Dib());
  AddFaceSets(art, 65, 18, Hue::kSteel, {{10606, 10607, 0, "CHOOSE"}});
  art.Bitmap(10610, StepFace(true, false).Dib()).Bitmap(10611, StepFace(true, true).Dib());
  art.Bitmap(10612, StepFace(false, false).Dib()).Bitmap(10613, StepFace(false, true).Dib());
  // The kind lists' rows lie over this, tiled.
  art.Bitmap(10598, Canvas(16, 16, Shade(kPanelHue, 3)).Dib());
  // The mission window's page tabs (its kinds, its team) and the team's headings, each side's; the
  // arrows that move a member to the decoys and back.
  AddFaceSets(art, 116, 33, Hue::kSteel, {{11103, 11104, 0, "MISSION"}, {11107, 11108, 0, "TEAM"}});
  AddFaceSets(art, 116, 33, Hue::kCrimson, {{11105, 11106, 0, "MISSION"}, {11109, 11110, 0, "TEAM"}});
  art.Bitmap(11121, Heading(1, "AGENTS").Dib()).Bitmap(11122, Heading(1, "DECOYS").Dib());
  art.Bitmap(11123, Heading(2, "AGENTS").Dib()).Bitmap(11124, Heading(2, "DECOYS").Dib());
  art.Bitmap(11117, ArrowFace(16, 16, true, kPanelHue, Look::kUp).Dib());
  art.Bitmap(11118, ArrowFace(16, 16, true, kPanelHue, Look::kDown).Dib());
  art.Bitmap(11119, ArrowFace(16, 16, false, kPanelHue, Look::kUp).Dib());
  art.Bitmap(11120, ArrowFace(16, 16, false, kPanelHue, Look::kDown).Dib());
  for (const auto& [id, text] : std::initializer_list<std::pair<uint16_t, const char*>>{
           {14352, "Production order"}, {14353, "Quantity"}, {14354, "Production time"},
           {14355, "Delivery time"}, {6403, "Close"}, {6406, "Choose what to build"}, {6407, "One more"},
           {6408, "One fewer"}, {6409, "Place the order"}, {6410, "Cancel the order"},
           {6411, "Read about it"}, {6412, "How many to build"}, {34055, "New mission"}, {34052, "Target"},
           {34064, "Choose the mission"}, {34050, "Send the team"}, {34051, "Cancel the mission"},
           {34053, "Make a decoy"}, {34054, "Make a team member"}, {34080, "The mission's kind"}}) {
    texts.String(id, text);
  }
}

}  // namespace

void AddOrderWindowArt(ResourceLibrary& art, ResourceLibrary& texts) {
  AddBuiltOnce<&BuildOrderWindowArt>(art, texts);
}

}  // namespace qor::install
