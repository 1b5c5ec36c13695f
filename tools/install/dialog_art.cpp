#include "install/dialog_art.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "install/art_motifs.h"
#include "install/canvas.h"
#include "install/message_index_art.h"

namespace qor::install {

namespace {

// The vote's frame: the side's frame round the page, its right column a strip with a socket under each
// of the four page tabs.
Canvas VoteFrame(int32_t side) {
  Canvas frame = SideFrame(470, 331, side, 12);
  const std::initializer_list<int32_t> tops =
      side == 1 ? std::initializer_list<int32_t>{21, 81, 143, 205} : std::initializer_list<int32_t>{17, 80, 143, 206};
  frame.Blit(SideStrip(58, 331, side, tops, side == 1 ? 41 : 45), 412, 0);
  frame.Set(0, 0, kKeyIndex);
  return frame;
}

// A page of a battle's windows (400 wide at (12, 13)): space and the place's planet at the top, a well
// for the words or the list below. `well_top` 0 leaves the page one well.
Canvas BattlePage(int32_t width, int32_t height, int32_t side, uint32_t seed, int32_t well_top) {
  Canvas page(width, height);
  PaintSpace(page, seed, 5);
  const Hue hue = SideHue(side);
  if (well_top > 0) {
    page.Sphere(width - 70, 70, 46, side == 1 ? Hue::kTeal : Hue::kAmber, 24);
    PaintPanel(page, 0, well_top - 6, width, height - well_top + 6, hue);
    PaintWell(page, 20, well_top, width - 40, height - well_top - 6, hue);
  } else {
    PaintWell(page, 66, 12, 276, height - 24, hue);
  }
  return page;
}

// A report's picture button: a fleet of the side (1, 2) or the place's planet (0), framed; sunken when
// pressed.
Canvas ReportPicture(int32_t side, bool pressed) {
  Canvas picture(169, 96);
  PaintSpace(picture, 10764u + static_cast<uint32_t>(side), 4);
  if (side == 0) {
    picture.Sphere(84, 48, 34, Hue::kGreen, 24);
  } else {
    for (int32_t ship = 0; ship < 3; ++ship) {
      const int32_t x = 30 + 36 * ship;
      const int32_t y = 28 + 18 * (ship % 2);
      for (int32_t row = -4; row <= 4; ++row) {
        const int32_t reach = 22 - 4 * (row < 0 ? -row : row);
        picture.FillRect(x, y + row, reach, 1, Shade(SideHue(side), 18 + (row < 0 ? 8 : 0)));
      }
    }
  }
  picture.Frame(0, 0, 169, 96, Shade(Hue::kGold, pressed ? 14 : 26), 2);
  if (pressed) picture.Frame(2, 2, 165, 92, Shade(Hue::kGrey, 4), 2);
  return picture;
}

// The order confirmation's page of a side: its emblem over a panel with the order's box.
Canvas OrderPage(int32_t side) {
  Canvas page = Panel(424, 331, SideHue(side), {}, 24);
  PaintEmblem(page, side, 212, 90, 40);
  PaintWell(page, 16, 236, 318, 80, SideHue(side));
  return page;
}

Canvas OrderPicture(Hue hue, int32_t kind) {
  Canvas picture(120, 90);
  PaintSpace(picture, 1032u + static_cast<uint32_t>(kind), 6);
  picture.Sphere(60, 45, 26, hue, 24);
  return picture;
}

Canvas BattleInProgress() {
  Canvas picture(380, 200);
  PaintSpace(picture, 10769, 6);
  picture.Sphere(300, 150, 60, Hue::kTeal, 22);
  for (int32_t shot = 0; shot < 6; ++shot) {
    picture.Line(40 + 30 * shot, 40 + 12 * shot, 120 + 30 * shot, 30 + 10 * shot, Shade(shot % 2 == 0 ? Hue::kAmber : Hue::kGreen, 28));
  }
  return picture;
}

// The vote and battle windows: their frames, pages, tabs and buttons, and their texts. The battle
// window's frames (10335, 10336) and the Empire's summary tab (10520, 10521) are the finders'.
void AddBattleDialogArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(10710, VoteFrame(1).Dib()).Bitmap(10711, VoteFrame(2).Dib());
  // The description pages (the notice's words at (24, 203)) and the forces pages (the list at (71, 27)).
  art.Bitmap(10712, BattlePage(400, 280, 1, 10712, 200).Dib()).Bitmap(10713, BattlePage(400, 280, 2, 10713, 200).Dib());
  art.Bitmap(10714, BattlePage(400, 280, 1, 10714, 0).Dib()).Bitmap(10715, BattlePage(400, 280, 2, 10715, 0).Dib());
  // The vote's choices of each side: retreat, let the battle resolve itself, take command.
  AddFaceSets(art, 134, 27, Hue::kSteel,
              {{10974, 10975, 10976, "RETREAT"}, {10722, 10723, 10724, "AUTO"}, {10725, 10726, 10727, "COMMAND"}});
  AddFaceSets(art, 134, 27, Hue::kCrimson,
              {{10971, 10972, 10973, "RETREAT"}, {10716, 10717, 10718, "AUTO"}, {10719, 10720, 10721, "COMMAND"}});
  // The page tabs: the battle, each side's forces, the system, the summary.
  AddFaceSets(art, 41, 41, Hue::kSteel,
              {{10728, 10729, 0, "INFO"}, {10730, 10731, 0, "ALLY"}, {10732, 10733, 0, "EMP"}, {10734, 10735, 0, "SYS"},
               {10791, 10792, 0, "SUM"}});
  AddFaceSets(art, 44, 45, Hue::kCrimson,
              {{10738, 10739, 0, "INFO"}, {10740, 10741, 0, "ALLY"}, {10742, 10743, 0, "EMP"}, {10744, 10745, 0, "SYS"}});
  for (const uint16_t id : {10757, 10758, 10759, 10760, 11619}) {
    art.Bitmap(id, BattlePage(400, 290, id % 2 == 1 ? 1 : 2, id, 0).Dib());
  }
  for (uint16_t id = 10761; id <= 10763; ++id) art.Bitmap(id, BattlePage(400, 290, 1, id, 0).Dib());
  // The kinds' tabs of the reports and the encyclopedia: ships, fighters, troops, characters and the
  // systems, the Alliance's and the Empire's.
  AddFaceSets(art, 49, 42, Hue::kSteel,
              {{10348, 10347, 0, "SHIPS"}, {10354, 10353, 0, "CRAFT"}, {10352, 10351, 0, "TROOPS"},
               {10346, 10345, 0, "PEOPLE"}});
  AddFaceSets(art, 49, 42, Hue::kCrimson,
              {{10360, 10359, 0, "SHIPS"}, {10364, 10363, 0, "CRAFT"}, {10362, 10361, 0, "TROOPS"},
               {10358, 10357, 0, "PEOPLE"}, {10356, 10355, 0, "PROD"}});
  AddFaceSets(art, 49, 42, Hue::kTeal, {{10350, 10349, 0, "SYSTEMS"}});
  // The close faces the battle window shares with the message index.
  AddFaceSets(art, 32, 31, Hue::kSteel, {{10370, 10371, 0, "EXIT"}});
  AddFaceSets(art, 44, 41, Hue::kCrimson, {{10376, 10377, 0, "EXIT"}});
  art.Bitmap(10764, ReportPicture(0, false).Dib());
  art.Bitmap(10765, ReportPicture(1, false).Dib()).Bitmap(10766, ReportPicture(2, false).Dib());
  art.Bitmap(10767, ReportPicture(1, true).Dib()).Bitmap(10768, ReportPicture(2, true).Dib());
  for (const auto& [id, text] : std::initializer_list<std::pair<uint32_t, const char*>>{
           {6434, "The battle"}, {6435, "Alliance forces"}, {6436, "Empire forces"}, {6437, "The system"},
           {6438, "Resolve"}, {6439, "Take command"}, {6474, "Retreat"}, {6440, "Capital ships"},
           {6441, "Fighters"}, {6448, "Troops"}, {6449, "Characters"}, {6450, "Survived"}, {6451, "Destroyed"},
           {6452, "Survived"}, {6453, "Captured"}, {6454, "Killed"}, {6455, "Alliance"}, {6456, "Empire"},
           {6457, "Summary"}, {6464, "No survivors"}, {6465, "None lost"}, {6466, "Fleets"}, {6482, "Units"},
           {34086, "None"}}) {
    texts.String(id, text);
  }
}

void BuildDialogArt(ResourceLibrary& art, ResourceLibrary& texts) {
  // The order confirmation: the sides' backgrounds, send and cancel, and two order pictures.
  art.Bitmap(11125, OrderPage(1).Dib()).Bitmap(11126, OrderPage(2).Dib());
  AddFaceSets(art, 51, 35, Hue::kGreen, {{10926, 10927, 0, "SEND"}});
  AddFaceSets(art, 51, 35, Hue::kCrimson, {{10929, 10930, 0, "CANCEL"}});
  art.Bitmap(1032, OrderPicture(Hue::kTeal, 0).Dib()).Bitmap(1033, OrderPicture(Hue::kAmber, 1).Dib());
  texts.String(4864, "Send the order").String(4865, "Cancel the order");
  // The battle-in-progress panel.
  art.Bitmap(10769, BattleInProgress().Dib());
  texts.String(6656, "A battle is being fought");
  AddBattleDialogArt(art, texts);
  // The side strips of the battle window and the message index, which share them.
  AddSideStrips(art);
}

}  // namespace

void AddDialogArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildDialogArt>(art, texts); }

}  // namespace qor::install
